#pragma once

#include <QString>

// Whether a browser is running on its data, read from the locks the browser
// itself keeps, so that nothing is moved from under it.
//
// - The Chromium family: the user-data folder's "SingletonLock", a symbolic
//   link whose target is "<host name>-<pid>".
// - Firefox: a profile's "lock", a symbolic link whose target is
//   "<address>:+<pid>", or its ".parentlock" with an fcntl lock held by
//   another process (the kernel lets go of it when that process ends).
//
// A lock naming a process that is gone, or another machine (a home shared
// over the network), does not count; neither does a lock that cannot be read.
// Firefox names the machine by an address: a loopback address or one of
// this machine's interfaces' is this machine.
namespace BrowserProfileLock {

struct Host {
    // This machine's host name.
    QString name;
    // Where the live processes show as folders named by their pid ("/proc").
    QString processes;

    // The machine's name and SystemRoot::resolve("/proc").
    static Host current();
};

bool chromiumInUse(const QString& userDataFolder, const Host& host);
bool firefoxInUse(const QString& profileFolder, const Host& host);

}  // namespace BrowserProfileLock
