#pragma once

#include "models/CleaningCategory.h"
#include "services/CleaningService/CleaningService.h"
#include "services/ScanService/ScanService.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class Preferences;

// The menu-bar monitor's two quick actions, Free RAM and Quick Clean, with a
// junk scanner, a cleaning engine and a maintenance runner of their own, so
// that nothing here shows in or changes the main window's results.
//
// Shared-owned: the panel holds it, and a running action holds it too until
// it has published its outcome, so closing the panel or removing the
// monitor never cuts an action short. One action at a time.
//
// Quick Clean deletes for good (the Trash's contents too). With "Confirm
// before deleting files" on, it stops after its scans with what it found in
// `pendingRemoval` until the panel asks the person and answers
// `answerRemoval`; the question has no time limit.
class MenuBarActionsModel : public QObject {
    Q_OBJECT

public:
    // What a maintenance task answers.
    struct MaintenanceOutcome {
        bool success = false;
        QString output;  // its last lines, possibly empty
    };
    // Runs the maintenance task "purgeMemory"; absent when no such task exists.
    using PurgeMemory = std::function<std::optional<QFuture<MaintenanceOutcome>>()>;

    struct Options {
        // A ScanEngine for the home folder when null.
        std::unique_ptr<ScanService> scanService{};
        // A CleaningEngine for the home folder when null.
        std::unique_ptr<CleaningService> cleaningService{};
        // The maintenance catalog's "purgeMemory" on a MaintenanceService of
        // the model's own when empty.
        PurgeMemory purgeMemory{};
        // Home::path() when empty.
        QString homeDirectory{};
        // Holds "Confirm before deleting files"; Preferences::standard() when null.
        Preferences* preferences = nullptr;
    };

    // "Confirm before deleting files" (on when absent).
    static inline const QString confirmBeforeDeleteKey = QStringLiteral("settings.general.confirmBeforeDelete");

    static std::shared_ptr<MenuBarActionsModel> make();
    static std::shared_ptr<MenuBarActionsModel> make(Options options);
    ~MenuBarActionsModel() override;

    // systemJunk, userCache and trashBins, in this order.
    static const QList<CleaningCategory>& quickCleanCategories();

    // Where a running Quick Clean is: scanning the quick categories one after
    // the other, then removing what they preselected.
    struct QuickCleanProgress {
        enum class Step { scanning, removing };
        Step step = Step::scanning;
        // Scanning: the category being scanned and how many came before it.
        CleaningCategory category = CleaningCategory::systemJunk;
        int categoriesDone = 0;
        // Removing: how many items, and the share of their scanned bytes
        // handled (0 to 1), moving within an item as its files go.
        qsizetype itemCount = 0;
        double fraction = 0;

        friend bool operator==(const QuickCleanProgress&, const QuickCleanProgress&) = default;
    };

    bool isFreeingRAM() const { return isFreeingRAM_; }
    bool isQuickCleaning() const { return isQuickCleaning_; }
    bool isBusy() const { return isFreeingRAM_ || isQuickCleaning_; }
    // The outcome line of the last action; absent while one runs.
    const std::optional<QString>& statusMessage() const { return statusMessage_; }

    // Absent unless a Quick Clean runs and is not waiting for an answer.
    const std::optional<QuickCleanProgress>& quickCleanProgress() const { return progress_; }
    // What a Quick Clean waits to remove until the person answers: the
    // preselected items of the three categories, in the scanner's order.
    const std::optional<QList<CleanableItem>>& pendingRemoval() const { return pendingRemoval_; }

    // Both return at once and do nothing while either action runs.
    void freeRAM();
    // Scans the three categories and removes their preselected items (the
    // engine applies the exclusions and every safety rule), then runs the
    // administrator pass over what needed it. With "Confirm before deleting
    // files" on (read now), it waits between the two for `answerRemoval`.
    void quickClean();
    // The answer to `pendingRemoval`: true removes the items; false leaves
    // everything and ends the Quick Clean without a message. Nothing when no
    // answer is awaited.
    void answerRemoval(bool confirmed);

Q_SIGNALS:
    // After the flags, the message or the progress changed.
    void changed();

private:
    explicit MenuBarActionsModel(Options options);
    void scanNext(int index, QList<CleanableItem> collected);
    void setRemovalShare(quint64 run, double fraction);
    void remove(QList<CleanableItem> items);
    void finishClean(qint64 freed, int cleaned);
    void finish(bool& flag, std::optional<QString> message);

    std::weak_ptr<MenuBarActionsModel> weakSelf_;
    // Set while an action runs, so that the action outlives every other holder.
    std::shared_ptr<MenuBarActionsModel> running_;
    bool isFreeingRAM_ = false;
    bool isQuickCleaning_ = false;
    std::optional<QString> statusMessage_;
    std::optional<QuickCleanProgress> progress_;
    std::optional<QList<CleanableItem>> pendingRemoval_;
    // Whether the running Quick Clean asks before it removes.
    bool asksFirst_ = true;
    Preferences& preferences_;
    // Tells a late progress report of an earlier Quick Clean from the current one's.
    quint64 cleanRun_ = 0;
    PurgeMemory purgeMemory_;
    std::unique_ptr<CleaningService> cleaningService_;
    std::unique_ptr<ScanService> scanService_;
};
