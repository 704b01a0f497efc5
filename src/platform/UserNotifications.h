#pragma once

#include <QString>

// A notice for the user, shown by the desktop at once. Title and body are
// plain text.
struct UserNotification {
    QString title;
    QString body;
    // Whether the desktop's default notification sound plays with it.
    bool playsSound = true;

    friend bool operator==(const UserNotification&, const UserNotification&) = default;
};

// Where the program posts its notices. Posting is fire and forget: it never
// waits for the desktop and reports nothing to the caller, so a notice that is
// refused or that no one takes is simply not shown.
class UserNotifications {
public:
    virtual ~UserNotifications() = default;

    virtual void post(const UserNotification& notification) = 0;
};
