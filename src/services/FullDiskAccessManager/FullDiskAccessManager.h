#pragma once

#include "platform/SerialExecutor.h"
#include "platform/TerminationGrace.h"

#include <QFuture>
#include <QString>
#include <QStringList>

#include <stop_token>

class AppBundle;
class FileOperations;
class Workspace;

// Whether the program may read the user's and the system's protected places
// ("Full Disk Access"), and the few things that help the user grant it.
//
// The probe tries to read locations that only a program holding that access
// can read. In the desktop layout no such permission exists and the answer is
// "granted": nothing stands between the program and the places it reads. In
// the macOS layout the probe answers whether those locations (their places
// under the system root and the home folder) can be read; a location that
// does not exist counts as not readable, and nothing claims access that the
// probe has not seen.
//
// Every operation may be called on any thread. `hasFullDiskAccess` reads the
// file system on the caller's thread; GUI-thread callers run it on an
// executor of their own. Registration and the reset work on the manager's own
// thread and return at once.
class FullDiskAccessManager {
public:
    static constexpr const char* fallbackBundleIdentifier = "com.sorvane.app";
    // The reset tool's time-out, in seconds.
    static constexpr double defaultResetTimeout = 30.0;

    // The process-wide manager: the real file system, the desktop, the main
    // bundle.
    static FullDiskAccessManager& shared();

    // What the manager works with. Pointers are not owned and must outlive
    // the manager; an empty member means the standard object.
    struct Options {
        // Reads the probe locations; the standard file operations when null.
        FileOperations* files = nullptr;
        // Reveals the program; the desktop's workspace when null.
        Workspace* workspace = nullptr;
        // Whose identifier the reset names; the main bundle when null.
        const AppBundle* bundle = nullptr;
        // The reset tool's time-out, in seconds.
        double resetTimeout = defaultResetTimeout;
        ChildProcess::TerminationGrace grace{};
    };

    FullDiskAccessManager();
    explicit FullDiskAccessManager(Options options);
    // Stops a reset still running (its tool is terminated) and waits for the
    // manager's work to end.
    virtual ~FullDiskAccessManager();

    FullDiskAccessManager(const FullDiskAccessManager&) = delete;
    FullDiskAccessManager& operator=(const FullDiskAccessManager&) = delete;

    // The locations the probe tries, in order: the system's privacy database,
    // then the home folder's synced browser tabs and mail folder (those that
    // have a place here).
    static QStringList probePaths();
    // The locations registration touches, in order.
    static QStringList registrationPaths();

    // True in the desktop layout. Otherwise true at the first probe location
    // that `canActuallyRead` (the rest are then not touched); false when none
    // is. At most three small reads.
    virtual bool hasFullDiskAccess();

    // Whether `path` can really be read: a folder whose listing succeeds
    // (empty or not), or a file of which at least one byte can be read. A
    // missing path, a failed listing or open, and an empty file are false.
    bool canActuallyRead(const QString& path);

    // Tries to read each registration location once, in order, ignoring the
    // answers, on the manager's thread; returns at once. Elsewhere the
    // attempt makes the system list the program where access is granted.
    virtual QFuture<void> triggerRegistration();

    // Shows the program's bundle folder selected in a file manager window.
    virtual void revealAppInFinder();

    // Runs "/usr/bin/tccutil" (under the system root) with "reset",
    // "SystemPolicyAllFiles" and the bundle identifier (the fallback
    // identifier when the bundle has none) on the manager's thread, under the
    // reset time-out; returns at once. The future answers true only when the
    // tool exited with status 0; false when it is missing, cannot start,
    // passes the time-out (it is then terminated), or exits otherwise.
    virtual QFuture<bool> resetFullDiskAccess();

private:
    FileOperations& files_;
    Workspace& workspace_;
    const AppBundle& bundle_;
    const double resetTimeout_;
    const ChildProcess::TerminationGrace grace_;
    std::stop_source stop_;
    SerialExecutor executor_;
};
