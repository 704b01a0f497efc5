#pragma once

#include <QString>

// The machine's feedback devices: a haptic pulse where there is hardware for
// it, and short system sounds. Injectable so that tests can see what played.
class SystemFeedback {
public:
    virtual ~SystemFeedback() = default;

    // The real devices.
    static SystemFeedback& standard();

    // A level-change haptic pulse, performed now. There is no haptic engine
    // here, so this does nothing.
    virtual void performLevelChange();

    // Plays the named system sound and answers whether a sound was played.
    // There are no named sounds here: every name plays the desktop's short
    // alert sound, and nothing plays without a desktop application object.
    virtual bool playSound(const QString& name);
};
