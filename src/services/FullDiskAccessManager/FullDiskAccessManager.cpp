/*
 * Finds out whether protected locations are readable by trying to read them, and runs the system
 * tool that resets the permission. The probe works on the caller's thread, while registration and
 * reset are queued on one serial executor and so run one after the other. Their jobs use `this`,
 * which is why the destructor has to wait for the executor before the members go away.
 */
#include "services/FullDiskAccessManager/FullDiskAccessManager.h"

#include "logic/utilities/Logger.h"
#include "platform/AppBundle.h"
#include "platform/FileOperations.h"
#include "platform/Home.h"
#include "platform/Paths.h"
#include "platform/Places.h"
#include "platform/PlatformLayout.h"
#include "platform/Workspace.h"
#include "platform/SupervisedProcessRunner.h"

namespace {

const QString privacyDatabase = QStringLiteral("/Library/Application Support/com.apple.TCC/TCC.db");

}  // namespace

FullDiskAccessManager& FullDiskAccessManager::shared()
{
    static FullDiskAccessManager instance;
    return instance;
}

FullDiskAccessManager::FullDiskAccessManager() : FullDiskAccessManager(Options()) {}

FullDiskAccessManager::FullDiskAccessManager(Options options)
    : files_(options.files ? *options.files : FileOperations::standard()),
      workspace_(options.workspace ? *options.workspace : Workspace::standard()),
      bundle_(options.bundle ? *options.bundle : AppBundle::main()),
      resetTimeout_(options.resetTimeout),
      grace_(options.grace),
      executor_(QStringLiteral("FullDiskAccessManager"))
{
}

FullDiskAccessManager::~FullDiskAccessManager()
{
    // The stop request comes first; the other way round, the wait would last until the reset tool
    // ended or timed out by itself.
    stop_.request_stop();
    executor_.waitForIdle();
}

QStringList FullDiskAccessManager::probePaths()
{
    return Places::locateAll(
        {privacyDatabase, QStringLiteral("~/Library/Safari/CloudTabs.db"), QStringLiteral("~/Library/Mail")},
        Home::path());
}

QStringList FullDiskAccessManager::registrationPaths()
{
    // Contains all three probe locations, in a different order, plus further ones that only
    // registration touches.
    return Places::locateAll(
        {
            privacyDatabase,
            QStringLiteral("~/Library/Mail"),
            QStringLiteral("~/Library/Safari/CloudTabs.db"),
            QStringLiteral("~/Library/Safari/Bookmarks.plist"),
            QStringLiteral("~/Library/Cookies"),
            QStringLiteral("~/Library/HTTPStorages"),
            QStringLiteral("~/Library/Application Support/com.apple.TCC"),
        },
        Home::path());
}

bool FullDiskAccessManager::canActuallyRead(const QString& path)
{
    if (!Paths::exists(path))
        return false;
    if (Paths::isDirectory(path)) {
        QStringList names;
        // Only the success of the listing counts; the names are dropped. The file calls return
        // something that tests true on failure, hence the negation.
        return !files_.contentsOfDirectory(path, names);
    }
    QByteArray data;
    // Reading an empty file can succeed without delivering a byte, which proves nothing, so the
    // data is checked as well.
    return !files_.readFirstBytes(path, 1, data) && !data.isEmpty();
}

bool FullDiskAccessManager::hasFullDiskAccess()
{
    // This desktop has no such privacy gate: every place the program reads
    // is open to it as to any program of the user.
    if (PlatformLayout::isDesktop())
        return true;
    const QStringList paths = probePaths();
    // One readable location is enough, so a user without Safari or Mail data can still get true
    // through the privacy database.
    for (const QString& path : paths) {
        if (canActuallyRead(path))
            return true;
    }
    return false;
}

QFuture<void> FullDiskAccessManager::triggerRegistration()
{
    // The locations are worked out now, from the caller's home.
    return executor_.run([this, paths = registrationPaths()](const CancelToken&) {
        // The token is ignored and no stop token is passed in, so a destructor that meets this job
        // waits until the whole list has been tried.
        for (const QString& path : paths)
            canActuallyRead(path);
    });
}

void FullDiskAccessManager::revealAppInFinder()
{
    workspace_.revealInFileManager(bundle_.bundlePath());
}

QFuture<bool> FullDiskAccessManager::resetFullDiskAccess()
{
    // The identifier is settled on the caller's thread before the job is queued; the job carries
    // the finished argument list.
    QString identifier = bundle_.bundleIdentifier();
    if (identifier.isEmpty())
        identifier = QLatin1String(fallbackBundleIdentifier);
    const QStringList arguments{QStringLiteral("reset"), QStringLiteral("SystemPolicyAllFiles"), identifier};
    return executor_.run(
        [this, arguments](const CancelToken& cancel) {
            // Blocks the executor's thread until the tool ends, so a registration queued later
            // waits behind it.
            const SupervisedProcessResult result =
                SupervisedProcessRunner::run(ChildProcess::Command::systemTool(QStringLiteral("/usr/bin/tccutil"))
                                                 .arguments(arguments)
                                                 .timeout(ChildProcess::timeoutFromSeconds(resetTimeout_))
                                                 .cancel(cancel)
                                                 .grace(grace_));
            // A tool that ran to its end but exited with a nonzero status answers false without a
            // log line; the warnings below are for runs that did not complete.
            if (result.succeeded())
                return result.output().status == 0;
            // Stays empty when the run was cancelled, so stopping the manager during a reset logs
            // no warning.
            QString why;
            if (const ProcessLaunchError* launch = result.launchError())
                why = QStringLiteral("could not be started (%1)").arg(launch->description());
            else if (const ApplicationUpdaterError* error = result.updaterError();
                     error && error->kind() == ApplicationUpdaterError::Kind::timedOut)
                why = QStringLiteral("did not finish within %1 s and was stopped").arg(resetTimeout_);
            else if (!result.isCancelled())
                why = QStringLiteral("printed more output than expected and was stopped");
            if (!why.isEmpty()) {
                Logger::shared().log(QStringLiteral("tccutil reset %1").arg(why), LogLevel::warning,
                                     QStringLiteral("FullDiskAccessManager::resetFullDiskAccess()"));
            }
            return false;
        },
        stop_.get_token());
}
