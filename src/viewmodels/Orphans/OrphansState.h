#pragma once

#include "models/InstalledApp.h"
#include "platform/SerialExecutor.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class CleaningService;
class FileOperations;
class Logger;
class Preferences;

// The orphans' part of the state object: the search for files that no
// installed application owns, the list of ignored ones and their removal.
// The search and the Trash moves run off the GUI thread; the administrator
// pass is the cleaning service's; every field is written on the GUI thread.
// It is owned by AppState, which announces every assignment as
// `AppState::changed` with the field of the same name.
class OrphansState : public QObject {
    Q_OBJECT

public:
    enum class Field {
        // The stored list of ignored orphans changed (it is read from the
        // preferences).
        ignoredOrphans,
        orphanedFiles,
        isSearchingOrphans,
        isRemovingOrphans,
        orphanRemovalError,
    };
    Q_ENUM(Field)

    // The orphaned files that orphan scans leave out (a list of paths).
    static inline const QString ignoredOrphansKey = QStringLiteral("settings.orphans.ignored");

    struct Context {
        QString home;
        Preferences& preferences;
        Logger& logger;
        // Runs the administrator pass (not owned).
        CleaningService& cleaning;
        // The installed applications as listed now.
        std::function<QList<InstalledApp>()> installedApps;
        // What the search lists and the removal moves with;
        // FileOperations::standard() when null.
        FileOperations* files = nullptr;
    };
    explicit OrphansState(Context context, QObject* parent = nullptr);

    // The last search's finds, less what was ignored or removed since.
    const QStringList& orphanedFiles() const { return orphanedFiles_; }
    bool isSearchingOrphans() const { return isSearching_; }
    bool isRemovingOrphans() const { return isRemoving_; }
    // The text of the last removal that left failures.
    const std::optional<QString>& orphanRemovalError() const { return error_; }
    void setOrphanRemovalError(std::optional<QString> value);

    // Searches for orphans off the GUI thread over the installed list as it
    // is now and the stored ignore list. Not guarded: a second search runs
    // beside the first, and the one that ends last stays.
    void findOrphans();
    // Puts the paths on the ignore list and takes them out of the finds.
    void ignoreOrphans(const QStringList& paths);
    // Removes the ignore list (the key, not its contents), so the next search
    // leaves nothing out.
    void forgetIgnoredOrphans();
    // Moves the paths to the Trash after the safety policy and the pre-move
    // check; what the Trash refuses for lack of permission goes to one
    // administrator pass (nothing runs when the policy refuses any of it).
    // Ignored while a removal runs. `removed`, when given, is called on the
    // GUI thread with the paths that went, once the outcome is published (the
    // orphans page takes them out of its selection; it holds itself through a
    // QPointer, as the removal outlives it).
    void removeOrphans(const QStringList& paths, std::function<void(const QStringList& removed)> removed = {});
    // "%lld item(s) failed to delete." with the first three failures.
    static QString orphanFailureMessage(const QStringList& failures);

Q_SIGNALS:
    void changed(OrphansState::Field field);

private:
    QStringList orphanedFiles_;
    bool isSearching_ = false;
    bool isRemoving_ = false;
    std::optional<QString> error_;
    const QString home_;
    Preferences& preferences_;
    Logger& logger_;
    CleaningService& cleaning_;
    std::function<QList<InstalledApp>()> installedApps_;
    FileOperations* files_;
    // The searches and the moves to the Trash, in the order asked. Last:
    // destroyed first, it waits for the one under way.
    SerialExecutor work_{QStringLiteral("OrphansState")};
};
