/*
 * A short-lived thread leaves the shared mount namespace, does the bind and runs the work, so the
 * calling thread's view of the file system never changes.
 */
#include "support/PrivateBindMount.h"

#include <QFile>

#include <thread>

#include <sched.h>
#include <sys/mount.h>

bool withPrivateBindMount(const QString& source, const QString& target, const std::function<void()>& work)
{
    bool mounted = false;
    std::thread([&] {
        const QByteArray at = QFile::encodeName(target);
        // Private propagation comes first, or the bind would spread outside.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(QFile::encodeName(source).constData(), at.constData(), nullptr, MS_BIND, nullptr) != 0)
            return;
        mounted = true;
        work();
        ::umount2(at.constData(), MNT_DETACH);
    }).join();
    return mounted;
}
