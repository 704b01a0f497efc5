#pragma once

#include "models/LoginItem.h"
#include "views/design/Alert.h"
#include "views/design/ListPage.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class AppState;
class QLabel;
class QListView;
class QMenu;
class QPushButton;
class Workspace;

namespace LoginItemRow {
class Model;
class Delegate;
}  // namespace LoginItemRow

// The Login Items page: what starts when the user logs in, as the state
// object lists it. Shows exactly one of: the loading bar while a listing
// runs, the empty state when there is nothing, or the list. Each time it is
// shown with an empty list and no listing running it starts one.
class LoginItemsView : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // Where "Reveal in Finder" goes; Workspace::standard() when null.
        Workspace* workspace = nullptr;
    };

    explicit LoginItemsView(AppState& state, QWidget* parent = nullptr);
    LoginItemsView(AppState& state, Options options, QWidget* parent = nullptr);
    ~LoginItemsView() override;

    // "Login Items (%lld)" for `count`.
    static QString title(qsizetype count);

    // The context menu of a row (owned by the caller); empty when the row
    // has no entries.
    std::unique_ptr<QMenu> menuFor(int row);

    QLabel* titleLabel() const { return title_; }
    QPushButton* refreshButton() const { return refresh_; }
    Design::ListPage* content() const { return content_; }
    QListView* list() const { return list_; }
    LoginItemRow::Delegate* delegate() const { return delegate_; }
    // The open failure alert, or null.
    Design::Alert* alert() const { return alert_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void showError();
    void reveal(const LoginItem& item);

    AppState& state_;
    Workspace& workspace_;
    QLabel* title_;
    QPushButton* refresh_;
    Design::ListPage* content_;
    QListView* list_;
    LoginItemRow::Model* model_;
    LoginItemRow::Delegate* delegate_;
    QPointer<Design::Alert> alert_;
};
