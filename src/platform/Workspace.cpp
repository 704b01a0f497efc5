/*
 * Passes requests to show files, folders and web addresses on to the desktop. A reveal is first
 * sent to the file manager over D-Bus. If the bus is down or the call ends in an error, the parent
 * folder goes to the stored opener instead, and revealFinished reports which way it went. Reveals
 * and folder openings called from another thread are queued to the object's own thread, while
 * openAddress runs the opener on the caller's.
 */
#include "platform/Workspace.h"

#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QStringList>
#include <QThread>

Workspace& Workspace::standard()
{
    static DesktopWorkspace* instance = [] {
        auto* workspace = new DesktopWorkspace();
        // Queued calls run in the event loop of the object's thread, so the object must not stay
        // with whichever thread asked for it first.
        if (QCoreApplication* app = QCoreApplication::instance())
            workspace->moveToThread(app->thread());
        return workspace;
    }();
    return *instance;
}

DesktopWorkspace::DesktopWorkspace(QDBusConnection connection, OpenUrl openUrl, int timeoutMs, QObject* parent)
    : QObject(parent),
      connection_(std::move(connection)),
      openUrl_(openUrl ? std::move(openUrl) : OpenUrl(&DesktopWorkspace::openWithDesktop)),
      timeoutMs_(timeoutMs)
{
}

bool DesktopWorkspace::openWithDesktop(const QUrl& url)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    return QDesktopServices::openUrl(url);
}

void DesktopWorkspace::revealInFileManager(const QString& path)
{
    if (QThread::currentThread() == thread()) {
        showItems(path);
        return;
    }
    // The lambda holds its own copy of the path, since the caller's string may be gone when the
    // queued call runs.
    QMetaObject::invokeMethod(this, [this, path] { showItems(path); }, Qt::QueuedConnection);
}

void DesktopWorkspace::openFolder(const QString& path)
{
    if (QThread::currentThread() == thread()) {
        openUrl_(QUrl::fromLocalFile(path));
        return;
    }
    QMetaObject::invokeMethod(this, [this, path] { openUrl_(QUrl::fromLocalFile(path)); }, Qt::QueuedConnection);
}

bool DesktopWorkspace::openFullDiskAccessSettings()
{
    return false;
}

bool DesktopWorkspace::openAddress(const QUrl& address)
{
    const QString scheme = address.scheme();
    if (!address.isValid() || address.host().isEmpty()
        || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return false;
    return openUrl_(address);
}

std::optional<QString> DesktopWorkspace::applicationPath(const QString&)
{
    return std::nullopt;
}

void DesktopWorkspace::showItems(const QString& path)
{
    if (!connection_.isConnected()) {
        openContainingFolder(path);
        return;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(
        QLatin1String(serviceName), QLatin1String(objectPath), QLatin1String(interfaceName),
        QStringLiteral("ShowItems"));
    message << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)}  // the items
            << QString();                                                          // startup id: none
    auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(message, timeoutMs_), this);
    // A time-out also arrives here as an error. With `this` as context, the lambda is dropped if
    // the workspace goes first.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, path](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<> reply = *call;
        if (reply.isError()) {
            openContainingFolder(path);
            return;
        }
        Q_EMIT revealFinished(path, true);
    });
}

void DesktopWorkspace::openContainingFolder(const QString& path)
{
    openUrl_(QUrl::fromLocalFile(Paths::deletingLastComponent(path)));
    Q_EMIT revealFinished(path, false);
}
