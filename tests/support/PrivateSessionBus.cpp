/*
 * Runs a dbus-daemon as a child process with a configuration written for the test, and learns the
 * bus address from the line the daemon prints. The test fixture starts that bus, then opens two
 * named connections to it, so a fake service and its client talk as separate peers. Teardown
 * closes both connections before the bus member's destructor stops the daemon.
 */
#include "support/PrivateSessionBus.h"

#include "support/Fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStandardPaths>

PrivateSessionBus::~PrivateSessionBus()
{
    if (daemon_.state() != QProcess::NotRunning) {
        daemon_.terminate();
        // Five seconds to end politely, then a kill; the second wait reaps the process.
        if (!daemon_.waitForFinished(5000))
            daemon_.kill();
        daemon_.waitForFinished(5000);
    }
}

bool PrivateSessionBus::start(const QString& folder)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (program.isEmpty())
        return false;
    Fixture::makeDir(folder);
    // Socket paths are short on Linux; a long build path falls back to an abstract socket.
    const QString socket = folder + QStringLiteral("/bus");
    // A Linux socket path holds about 108 bytes, so 100 leaves a margin. A 120-byte path in
    // process 4242 gives unix:abstract=sorvane-tests-4242 instead.
    const QString listen = socket.toUtf8().size() < 100
                               ? QStringLiteral("unix:path=") + socket
                               : QStringLiteral("unix:abstract=sorvane-tests-%1").arg(QCoreApplication::applicationPid());
    const QString config = folder + QStringLiteral("/bus.conf");
    const char* configText =
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig>\n"
        "  <type>session</type>\n"
        "  <listen>%1</listen>\n"
        "  <auth>EXTERNAL</auth>\n"
        "  <policy context=\"default\">\n"
        "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
        "    <allow eavesdrop=\"true\"/>\n"
        "    <allow own=\"*\"/>\n"
        "  </policy>\n"
        "</busconfig>\n";
    Fixture::writeFile(config, QString::fromLatin1(configText).arg(listen).toUtf8());
    daemon_.setProgram(program);
    // Without a fork the daemon stays this QProcess's direct child, so terminate and kill reach
    // it. The address goes to descriptor 1, standard output, which is read below.
    daemon_.setArguments({QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                          QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    daemon_.setProcessChannelMode(QProcess::SeparateChannels);
    daemon_.start();
    if (!daemon_.waitForStarted(5000))
        return false;
    QElapsedTimer clock;
    clock.start();
    // Waits until a whole line is there, for about 10 seconds at most. If none comes, the address
    // stays empty and the start counts as failed.
    while (!daemon_.canReadLine() && clock.elapsed() < 10000)
        daemon_.waitForReadyRead(500);
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    return !address_.isEmpty();
}

namespace {
const QString kServerName = QStringLiteral("test-server");
const QString kClientName = QStringLiteral("test-client");
}  // namespace

void PrivateBusTest::SetUp()
{
    FixtureTest::SetUp();
    if (!bus.start(scratch() + QStringLiteral("/dbus")))
        GTEST_SKIP() << "no dbus-daemon here";
    serverConnection = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(bus.address(), kServerName));
    clientConnection = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(bus.address(), kClientName));
    ASSERT_TRUE(serverConnection->isConnected()) << serverConnection->lastError().message().toStdString();
    ASSERT_TRUE(clientConnection->isConnected());
}

void PrivateBusTest::TearDown()
{
    // TearDown also runs after a skipped SetUp, when neither connection exists.
    if (serverConnection) {
        if (!servedPath_.isEmpty())
            serverConnection->unregisterObject(servedPath_);
        // Our handle is dropped before the connection is closed by name.
        serverConnection.reset();
        QDBusConnection::disconnectFromBus(kServerName);
    }
    if (clientConnection) {
        clientConnection.reset();
        QDBusConnection::disconnectFromBus(kClientName);
    }
}

void PrivateBusTest::serve(QObject* object, const QString& path, const QString& service)
{
    // Remembered before the asserts, so that TearDown unregisters the object even if claiming the
    // service name fails.
    servedPath_ = path;
    ASSERT_TRUE(serverConnection->registerObject(path, object, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(serverConnection->registerService(service));
}
