#pragma once

#include <QObject>
#include <QString>

// The process-wide named notifications, as signals of one object that lives
// on the GUI thread. Posting from another thread is safe: connections to
// receivers on the GUI thread are queued.
class Notifier : public QObject {
    Q_OBJECT

public:
    static Notifier& shared();

Q_SIGNALS:
    // "Sorvane.ExternalUninstall": an application bundle handed over for removal (key "path").
    void externalUninstall(const QString& path);
    // "Sorvane.MenuBarMonitorChanged": the menu-bar monitor setting changed.
    void menuBarMonitorChanged();
    // "Sorvane.MenuBarMetricChanged": the metric shown in the menu bar changed.
    void menuBarMetricChanged();

private:
    Notifier() = default;
};
