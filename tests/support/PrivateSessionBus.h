#pragma once

#include <QProcess>
#include <QString>

// A message bus of the test's own (a dbus-daemon), listening under a folder of
// the test, for tests of code that talks to desktop services over the bus.
class PrivateSessionBus {
public:
    ~PrivateSessionBus();

    // Starts the bus; false when there is no dbus-daemon to start.
    bool start(const QString& folder);

    QString address() const { return address_; }

private:
    QProcess daemon_;
    QString address_;
};

#include "support/Fixture.h"

#include <QDBusConnection>
#include <QDBusError>

#include <memory>

// A test with a private bus and two connections to it: one where the test
// serves a fake desktop service, one for the code under test.
class PrivateBusTest : public FixtureTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Serves `object`'s slots at `path` under the well-known `service` name.
    void serve(QObject* object, const QString& path, const QString& service);

    PrivateSessionBus bus;
    std::unique_ptr<QDBusConnection> serverConnection;
    std::unique_ptr<QDBusConnection> clientConnection;

private:
    QString servedPath_;
};
