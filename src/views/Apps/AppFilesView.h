#pragma once

#include "models/InstalledApp.h"
#include "platform/CancelToken.h"
#include "views/Apps/LeftoverGroup.h"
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
class QGridLayout;
class QLabel;
class QPushButton;
class QTreeView;

namespace AppFileRow {
class Delegate;
class Model;
}  // namespace AppFileRow

namespace Design {
class Alert;
class CountUpBytes;
class GlowProminentButton;
class ToneLabel;
}  // namespace Design

// The related files page: for the chosen application, what the search found,
// grouped by kind, with sizes, the selection and the removal. It starts no
// search; it removes only through the state object, behind a confirmation,
// and hands files that failed for lack of Full Disk Access to the access
// request (when the state object reports them, and when the page is made
// while they wait).
//
// Sizes are measured in one background job per list of found files; its
// map replaces the page's size cache whole, and the map of a job that was
// overtaken (or whose page went) is dropped.
class AppFilesView : public QWidget {
    Q_OBJECT
public:
    // The line below the application's name: its identifier, its kind and,
    // for what the system installed, that only its home files are chosen.
    static QString appSubtitle(const InstalledApp& app);

    using SizeOf = PathSizes::SizeOf;
    using Options = PathSizes::PageOptions;

    AppFilesView(AppState& state, InstalledApp app, QWidget* parent = nullptr);
    AppFilesView(AppState& state, InstalledApp app, Options options, QWidget* parent = nullptr);
    ~AppFilesView() override;

    // Shows another application; the folded groups and the sizes stay until
    // the new files are measured.
    void setApp(const InstalledApp& app);
    const InstalledApp& app() const { return app_; }

    // The selected bytes by the size cache, and the removal button's text.
    qint64 totalSelectedSize() const;
    static QString removeFilesLabel(qsizetype count, qint64 bytes);
    const QHash<QString, qint64>& sizeCache() const { return sizeCache_; }
    const QSet<LeftoverGroup>& collapsedGroups() const { return collapsed_; }
    void setGroupExpanded(LeftoverGroup group, bool expanded);

    // The bulk removal: captures the selection and asks; the single removal
    // of one row: asks, then removes that file alone.
    void requestBulkRemoval();
    void requestSingleRemoval(const QString& path);

    Design::ListPage* content() const { return content_; }
    QTreeView* list() const { return list_; }
    AppFileRow::Model* model() const { return model_; }
    AppFileRow::Delegate* delegate() const { return delegate_; }
    Design::GlowProminentButton* removeButton() const { return remove_; }
    QPushButton* selectAllButton() const { return selectAll_; }
    QPushButton* deselectAllButton() const { return deselectAll_; }
    QLabel* scanningDetail() const;
    Design::Alert* failureAlert() const;

private:
    void refresh();
    void refreshHeader();
    void measureSizes();
    void showFailure();
    void handOffToFullDiskAccess();
    void applyExpansion();
    void arrangeBar();
    bool eventFilter(QObject* watched, QEvent* event) override;

    AppState& state_;
    InstalledApp app_;
    const PathSizes::PageServices services_;

    QSet<LeftoverGroup> collapsed_;
    QHash<QString, qint64> sizeCache_;
    QSet<QString> pendingRemoval_;
    bool neededAccess_ = false;

    // The list the running or last measurement is for, and how to stop it.
    PathSizes::Measurer sizes_;

    QLabel* icon_;
    Design::ToneLabel* name_;
    Design::ToneLabel* identifier_;
    QWidget* totals_;
    Design::CountUpBytes* selectedSize_;
    Design::ToneLabel* fileCount_;
    Design::ListPage* content_;
    Design::ToneLabel* scanningDetail_;
    QWidget* listPane_;
    QTreeView* list_;
    AppFileRow::Model* model_;
    AppFileRow::Delegate* delegate_;
    QPushButton* selectAll_;
    QPushButton* deselectAll_;
    Design::GlowProminentButton* remove_;
    QGridLayout* bar_;
    bool barStacked_ = false;
    QPointer<Design::Alert> alert_;
};
