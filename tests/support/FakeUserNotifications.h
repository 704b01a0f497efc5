#pragma once

#include "platform/UserNotifications.h"

#include <QList>

// Records the notices posted, in order, instead of showing them.
class FakeUserNotifications : public UserNotifications {
public:
    void post(const UserNotification& notification) override { posted.append(notification); }

    QList<UserNotification> posted;
};
