/*
 * Handles program-wide events: the end of launching, the closing of the last window and a request
 * to uninstall an application. The menu bar monitor follows one preference, read afresh at launch,
 * at each change notice and when deciding whether to quit, so no copy of the setting is kept here.
 */
#include "views/Shell/AppDelegate.h"

#include "models/Localizable.h"
#include "platform/ExternalUninstallBuffer.h"
#include "platform/Notifier.h"
#include "platform/Paths.h"
#include "platform/Preferences.h"
#include "platform/TestHarness.h"
#include "services/FullDiskAccessManager/FullDiskAccessManager.h"

#include <QMimeData>
#include <QUrl>

AppDelegate::AppDelegate(QObject* parent) : AppDelegate(Options{}, parent) {}

AppDelegate::AppDelegate(Options options, QObject* parent)
    : QObject(parent),
      preferences_(options.preferences ? *options.preferences : Preferences::standard()),
      makeMonitor_(options.menuBarMonitor ? std::move(options.menuBarMonitor) : MenuBarMonitorFactory(
                                                                                   &MenuBarMonitors::makeDefault)),
      accessManager_(options.accessManager),
      trayAvailable_(std::move(options.trayAvailable))
{
}

// With the preference on, the monitor still exists at exit and gets the same teardown as when it
// is switched off.
AppDelegate::~AppDelegate()
{
    if (monitor_)
        monitor_->teardown();
}

void AppDelegate::applicationDidFinishLaunching()
{
    if (!TestHarness::isActive()) {
        // The first call applies the stored setting; the connection then follows later changes.
        syncMenuBarMonitor();
        connect(&Notifier::shared(), &Notifier::menuBarMonitorChanged, this, &AppDelegate::syncMenuBarMonitor);
    }
    // Reads of the protected places, on the manager's own thread.
    (accessManager_ ? *accessManager_ : FullDiskAccessManager::shared()).triggerRegistration();
}

// Acts only when the wish and the present state differ, so repeated notices neither build a second
// monitor nor tear one down twice. A missing preference counts as off.
void AppDelegate::syncMenuBarMonitor()
{
    const bool wanted = preferences_.boolValue(menuBarMonitorKey).value_or(false);
    if (wanted && !monitor_) {
        monitor_ = makeMonitor_();
    } else if (!wanted && monitor_) {
        monitor_->teardown();
        monitor_.reset();
    }
}

// The program stays alive without windows only if the monitor is wanted and lacksPlace answers
// false.
bool AppDelegate::applicationShouldTerminateAfterLastWindowClosed() const
{
    return !preferences_.boolValue(menuBarMonitorKey).value_or(false) || MenuBarMonitors::lacksPlace(trayAvailable_);
}

// Hands over the first match and ignores the rest: "/a/notes.txt", "/a/One.app/" and "/a/Two.app"
// give "/a/One.app". `pasteboard`, `error` and `activate` may be null or empty, and `error` is
// written only on failure.
bool AppDelegate::uninstallApp(const QMimeData* pasteboard, QString* error, const std::function<void()>& activate)
{
    const QList<QUrl> urls = pasteboard && pasteboard->hasUrls() ? pasteboard->urls() : QList<QUrl>();
    for (const QUrl& url : urls) {
        if (!url.isLocalFile())
            continue;
        QString path = url.toLocalFile();
        // A folder's URL may end in "/"; its path does not.
        while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
            path.chop(1);
        // A URL may spell a NUL ("%00"), which would end the path where the
        // system reads it.
        if (Paths::extension(path) != QLatin1String("app") || Paths::holdsNul(path))
            continue;
        if (activate)
            activate();
        // Set before the signal goes out, so a slot called directly by it already finds the path
        // pending.
        ExternalUninstallBuffer::setPendingPath(path);
        Q_EMIT Notifier::shared().externalUninstall(path);
        return true;
    }
    if (error)
        *error = Localizable::tr("Select an application (.app) to uninstall.");
    return false;
}
