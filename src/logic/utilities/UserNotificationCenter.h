#pragma once

class UserNotifications;

// The process-wide place where the program posts its notices.
namespace UserNotificationCenter {

// The desktop's notification service on the session bus, posting under the
// program's name. A notice that no service takes is written to the log and
// dropped; the user is never told. GUI thread only.
UserNotifications& current();

}  // namespace UserNotificationCenter
