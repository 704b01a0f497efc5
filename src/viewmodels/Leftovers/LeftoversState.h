#pragma once

#include "models/LeftoverAlert.h"
#include "platform/SerialExecutor.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>

class FileOperations;
class LeftoversWatcherService;
class Logger;
class Preferences;

// The leftovers watcher's part of the state object: the switch, the alerts
// and their cleaning. The watcher polls on the GUI thread and hands each
// alert here; the Trash moves run off it. It lives on the GUI thread and is
// owned by AppState, which announces every assignment as `AppState::changed`
// with the field of the same name.
class LeftoversState : public QObject {
    Q_OBJECT

public:
    enum class Field { leftoversWatcherEnabled, leftoverAlerts };
    Q_ENUM(Field)

    static inline const QString leftoversWatcherKey = QStringLiteral("settings.general.leftoversWatcher");

    struct Context {
        QString home;
        Preferences& preferences;
        Logger& logger;
        // What the Trash moves use; FileOperations::standard() when null.
        FileOperations* files = nullptr;
    };
    // A watcher for the home folder with a 5-second poll when `watcher` is
    // null. The switch is read from the preferences; nothing starts here.
    LeftoversState(std::unique_ptr<LeftoversWatcherService> watcher, Context context, QObject* parent = nullptr);
    ~LeftoversState() override;

    // The switch, as read at start and switched since.
    bool leftoversWatcherEnabled() const { return enabled_; }
    // The newest alerts first, at most 20.
    const QList<LeftoverAlert>& leftoverAlerts() const { return alerts_; }
    LeftoversWatcherService& leftoversWatcher() const { return *watcher_; }
    // Stores the switch and starts or stops the watcher; alerts stay.
    void setLeftoversWatcher(bool enabled);
    // Moves the alert's items whose paths are in `selected` to the Trash
    // (each after the pre-move check) and takes what went, or was already
    // gone, out of the alert; an alert left empty goes. A refused or failed
    // file stays with a warning in the log.
    void cleanLeftovers(const LeftoverAlert& alert, const QSet<QString>& selected);
    void dismissLeftoverAlert(const LeftoverAlert& alert);

Q_SIGNALS:
    void changed(LeftoversState::Field field);

private:
    const QString home_;
    Preferences& preferences_;
    Logger& logger_;
    FileOperations* files_;
    bool enabled_ = false;
    QList<LeftoverAlert> alerts_;
    // The moves to the Trash; its destruction waits for the one under way.
    SerialExecutor moves_{QStringLiteral("LeftoversState")};
    std::unique_ptr<LeftoversWatcherService> watcher_;  // last: released first
};
