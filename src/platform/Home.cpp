/*
 * Finds the home folder in three steps: a non-empty HOME, then the account's passwd entry, and
 * finally "/".
 */
#include "platform/Home.h"

#include <pwd.h>
#include <unistd.h>

namespace Home {

QString path()
{
    QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty())
        return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir)
        return QString::fromLocal8Bit(entry->pw_dir);
    return QStringLiteral("/");
}

}  // namespace Home
