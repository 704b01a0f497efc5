#pragma once

#include "models/AIAdvice.h"
#include "models/DevCleanupItem.h"
#include "views/design/ListPage.h"

#include <QPointer>
#include <QSet>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>

class AIAdvisor;
class AIAdvisorBanner;
class AppState;
class AskAIButton;
class Confirmer;
class QLabel;
class QListView;
class QMenu;
class QProgressBar;
class QPushButton;
class Workspace;

namespace Design {
class Alert;
}  // namespace Design

namespace DevCleanupRow {
class Model;
class Delegate;
}  // namespace DevCleanupRow

// The Developer Junk page: what the developer cleanup found, grouped by kind,
// with a page-local selection, the advisor's verdicts, the project search
// and the confirmed clean. It reads and calls only the state object's
// developer cleanup (`AppState::devCleanup()`). Shown with an empty list and
// no scan running, it starts one scan by itself, once per page.
class DevCleanupView : public QWidget {
    Q_OBJECT
public:
    // Shows a folder chooser starting in `startFolder` (empty: wherever it
    // likes) and calls `chosen` with the folders picked, in their order, only
    // when the user confirmed with at least one.
    using FolderChooser =
        std::function<void(QWidget* parent, const QString& startFolder, std::function<void(const QStringList&)> chosen)>;

    // Pointers are not owned; null or empty means the standard object.
    struct Options {
        Workspace* workspace = nullptr;  // Workspace::standard(): "Reveal in Finder"
        AIAdvisor* advisor = nullptr;    // AIAdvisor::shared()
        Confirmer* confirmer = nullptr;  // Confirmer::standard(): the clean's question
        FolderChooser chooseFolders{};   // Qt's own dialog, several folders at once
    };

    // The standard chooser: Qt's own folder dialog, opened over `parent`.
    static void chooseFoldersWithDialog(QWidget* parent, const QString& startFolder,
                                        std::function<void(const QStringList&)> chosen);

    explicit DevCleanupView(AppState& state, QWidget* parent = nullptr);
    DevCleanupView(AppState& state, Options options, QWidget* parent = nullptr);
    ~DevCleanupView() override;

    // ---- texts ----
    static QString title(qsizetype count);              // "Developer Junk (%lld)"
    static QString cleanLabel(qsizetype count);         // "Clean Selected (%lld)"
    static QString confirmationTitle(qsizetype count);  // "Clean %lld item(s)?"
    static QString confirmationMessage(const QList<DevCleanupItem>& items);
    static QString reclaimableText(qint64 bytes);       // "%@ reclaimable"
    // The items offered to the advisor: every listed item, in list order.
    static QList<AIAdvisorItem> advisorItems(const QList<DevCleanupItem>& items);

    // ---- the page-local selection ----
    const QSet<QUuid>& selected() const { return selected_; }
    void setItemSelected(const QUuid& id, bool selected);
    // The listed items whose ids are selected, in list order.
    QList<DevCleanupItem> selectedItems() const;
    // The selected ids the advisor says to keep.
    QSet<QUuid> keepAdvisedSelection() const;

    // ---- actions ----
    void chooseProjectFolder();
    void revealInFinder(const DevCleanupItem& item);
    // Asks to clean the selection (the toolbar's clean button).
    void confirmClean();
    // The context menu of a row (owned by the caller); null when it has no entries.
    std::unique_ptr<QMenu> menuFor(int row);

    // ---- parts, for tests and the gallery ----
    QLabel* reclaimableLabel() const { return reclaimable_; }
    QPushButton* scanProjectsButton() const { return scanProjects_; }
    QPushButton* rescanButton() const { return rescan_; }
    AskAIButton* askAIButton() const { return askAI_; }
    QPushButton* cleanButton() const { return clean_; }
    Design::ListPage* content() const { return content_; }
    QProgressBar* progressBar() const { return progress_; }
    QListView* list() const { return list_; }
    DevCleanupRow::Model* model() const { return model_; }
    AIAdvisorBanner* banner() const { return banner_; }
    Design::Alert* alert() const { return alert_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void refreshSelection();
    void autoSelectCaches();
    void startAutomaticScan();
    void showError();

    AppState& state_;
    Workspace& workspace_;
    AIAdvisor& advisor_;
    Confirmer& confirmer_;
    FolderChooser chooseFolders_;

    QSet<QUuid> selected_;
    bool didAutoScan_ = false;
    qsizetype shownCount_ = 0;

    QLabel* reclaimable_;
    QPushButton* scanProjects_;
    QPushButton* rescan_;
    AskAIButton* askAI_;
    QPushButton* clean_;
    Design::ListPage* content_;
    QProgressBar* progress_;
    QListView* list_;
    DevCleanupRow::Model* model_;
    DevCleanupRow::Delegate* delegate_;
    AIAdvisorBanner* banner_;
    QPointer<Design::Alert> alert_;
};
