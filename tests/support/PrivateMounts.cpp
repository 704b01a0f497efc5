/*
 * Makes the bind mounts in list order on a joined thread with its own mount namespace, then runs
 * the body and unmounts.
 */
#include "support/PrivateMounts.h"

#include <QFile>

#include <thread>

#include <sched.h>
#include <sys/mount.h>

namespace PrivateMounts {

bool run(const QList<QPair<QString, QString>>& binds, const std::function<void()>& body)
{
    bool mounted = false;
    std::thread([&] {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return;
        for (const auto& [folder, place] : binds) {
            // Binds made before a failure go with the namespace when the thread ends.
            if (::mount(QFile::encodeName(folder).constData(), QFile::encodeName(place).constData(), nullptr,
                        MS_BIND, nullptr) != 0)
                return;
        }
        mounted = true;
        body();
        // Undone in reverse, since a later place may lie inside an earlier one.
        for (qsizetype i = binds.size() - 1; i >= 0; --i)
            ::umount2(QFile::encodeName(binds[i].second).constData(), MNT_DETACH);
    }).join();
    return mounted;
}

}  // namespace PrivateMounts
