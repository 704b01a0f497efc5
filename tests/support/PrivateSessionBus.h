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
