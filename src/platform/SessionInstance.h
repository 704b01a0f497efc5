#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

// One running program per user session. The first start holds a well-known
// name on the session bus (the program's desktop-entry name) and serves
// "Activate" there; a later start asks the holder to show itself and ends.
// Without a session bus, or when the holder does not answer in time, the
// start runs on its own. Lives on the GUI thread.
class SessionInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.sorvane.Instance")

public:
    static constexpr const char* objectPath = "/com/sorvane/Instance";
    static constexpr const char* interfaceName = "com.sorvane.Instance";
    static constexpr int defaultTimeoutMs = 3000;

    enum class Role {
        first,      // this start holds the name: it runs and answers later starts
        forwarded,  // the running program was asked to show itself: end this start
        alone,      // no bus or no answer: run without the name
    };

    explicit SessionInstance(QString serviceName, QDBusConnection connection = QDBusConnection::sessionBus(),
                             int timeoutMs = defaultTimeoutMs, QObject* parent = nullptr);
    ~SessionInstance() override;

    // Takes the name or hands the start over; once. Waits for the holder's
    // answer (at most the time-out) with a local event loop.
    Role claim();

public Q_SLOTS:
    // Called over the bus by a later start.
    Q_SCRIPTABLE void Activate();

Q_SIGNALS:
    // A later start asked the program to show itself.
    void activationRequested();

private:
    const QString serviceName_;
    QDBusConnection connection_;
    const int timeoutMs_;
    bool holdsName_ = false;
};
