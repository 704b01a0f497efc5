/*
 * Decides at start-up whether this process is the session's one instance, using ownership of a bus
 * name as the lock. claim() publishes the object, tries for the name, and on losing it calls
 * Activate on the holder, whose signal tells the program to show itself. The destructor gives back
 * only what a successful claim took.
 */
#include "platform/SessionInstance.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QEventLoop>
#include <QTimer>

SessionInstance::SessionInstance(QString serviceName, QDBusConnection connection, int timeoutMs, QObject* parent)
    : QObject(parent), serviceName_(std::move(serviceName)), connection_(std::move(connection)), timeoutMs_(timeoutMs)
{
}

SessionInstance::~SessionInstance()
{
    if (!holdsName_)
        return;
    connection_.unregisterObject(QString::fromLatin1(objectPath));
    connection_.unregisterService(serviceName_);
}

SessionInstance::Role SessionInstance::claim()
{
    if (!connection_.isConnected() || !connection_.interface())
        return Role::alone;
    // The object first, so that whoever finds the name finds it answering.
    const QString path = QString::fromLatin1(objectPath);
    if (!connection_.registerObject(path, this, QDBusConnection::ExportScriptableSlots))
        return Role::alone;
    // Without queueing, a losing start gets its answer at once and does not inherit the name
    // later; without replacement, the holder cannot be pushed out.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = connection_.interface()->registerService(
        serviceName_, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        holdsName_ = true;
        return Role::first;
    }
    connection_.unregisterObject(path);
    if (!reply.isValid())
        return Role::alone;

    // Another start holds the name: ask it to show itself.
    const QDBusMessage call =
        QDBusMessage::createMethodCall(serviceName_, path, QString::fromLatin1(interfaceName), QStringLiteral("Activate"));
    QDBusPendingCallWatcher watcher(connection_.asyncCall(call, timeoutMs_));
    if (!watcher.isFinished()) {
        QEventLoop loop;
        connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        // A backstop 500 ms after the call's own time-out (3500 ms by default), so the loop ends
        // even if the watcher never reports.
        QTimer::singleShot(timeoutMs_ + 500, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return watcher.isFinished() && !watcher.isError() ? Role::forwarded : Role::alone;
}

void SessionInstance::Activate()
{
    // Directly connected receivers run before the reply goes back, so slow ones use up the waiting
    // start's time-out.
    Q_EMIT activationRequested();
}
