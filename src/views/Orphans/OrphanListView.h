#pragma once

#include "platform/CancelToken.h"
#include "views/Components/PathSizes.h"
#include "views/design/ListPage.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AppState;
class QLabel;
class QListView;
class QMenu;
class QPushButton;

namespace Design {
class Alert;
}  // namespace Design

namespace OrphanRow {
class Delegate;
class Model;
}  // namespace OrphanRow

// The orphans page: starts the orphan search, lists what it found with
// sizes, and lets the user tick entries, reveal them, copy their paths,
// ignore them for good or remove them (behind a confirmation). It shows
// exactly one of: the progress while a search runs, the list, or the empty
// state (also before any search). The removal runs in the state object,
// which outlives the page; the page keeps only its selection, which a new
// search does not clear.
//
// Sizes are measured in one background job per list of entries; its map
// replaces the size cache whole, and the map of a job that was overtaken (or
// whose page went) is dropped.
class OrphanListView : public QWidget {
    Q_OBJECT
public:
    using Options = PathSizes::PageOptions;

    explicit OrphanListView(AppState& state, QWidget* parent = nullptr);
    OrphanListView(AppState& state, Options options, QWidget* parent = nullptr);
    ~OrphanListView() override;

    // "Orphaned Files (%lld)", "Ignore Selected (%lld)", "Remove Selected (%lld)".
    static QString title(qsizetype count);
    static QString ignoreSelectedLabel(qsizetype count);
    static QString removeSelectedLabel(qsizetype count);
    // "Deselect All" when as many are ticked as listed, else "Select All".
    static QString selectAllLabel(qsizetype selected, qsizetype listed);
    // Where a reveal goes: the entry when it exists, else its folder when
    // that exists, else nowhere.
    static std::optional<QString> revealTarget(const QString& path);

    // The ticked entries; may hold entries that an older search found.
    const QSet<QString>& selection() const { return selection_; }
    void setSelected(const QString& path, bool selected);
    // The first toolbar button: everything listed, or nothing.
    void toggleAll();
    // Puts the ticked entries on the ignore list and unticks them.
    void ignoreSelected();
    void ignore(const QString& path);
    // Asks to remove `paths`; a confirmed removal goes to the state object.
    void requestRemoval(const QSet<QString>& paths);
    void reveal(const QString& path);
    void copyPath(const QString& path);
    // The context menu of a row (owned by the caller), or null.
    std::unique_ptr<QMenu> menuFor(int row);

    const QHash<QString, qint64>& sizeCache() const { return sizeCache_; }
    QLabel* titleLabel() const { return title_; }
    QPushButton* selectAllButton() const { return selectAll_; }
    QPushButton* scanButton() const { return scan_; }
    QPushButton* ignoreButton() const { return ignore_; }
    QPushButton* removeButton() const { return remove_; }
    Design::ListPage* content() const { return content_; }
    QListView* list() const { return list_; }
    OrphanRow::Model* model() const { return model_; }
    // The open failure alert, or null.
    Design::Alert* failureAlert() const;

private:
    void refresh();
    void refreshToolbar();
    void measureSizes();
    void showFailure();
    QStringList ordered(const QSet<QString>& paths) const;

    AppState& state_;
    const PathSizes::PageServices services_;
    QSet<QString> selection_;
    QHash<QString, qint64> sizeCache_;
    PathSizes::Measurer sizes_{QStringList()};

    QLabel* title_;
    QPushButton* selectAll_;
    QPushButton* scan_;
    QPushButton* ignore_;
    QPushButton* remove_;
    Design::ListPage* content_;
    QListView* list_;
    OrphanRow::Model* model_;
    OrphanRow::Delegate* delegate_;
    QPointer<Design::Alert> alert_;
};
