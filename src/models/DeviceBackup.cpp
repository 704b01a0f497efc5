/*
 * Supplies a backup's folder name, cut from its path, and the translated line for a cancelled
 * removal.
 */
#include "models/DeviceBackup.h"

#include "models/Localizable.h"

QString DeviceBackup::name() const
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // "/a/b" gives "b"; a path without a slash is returned whole.
    return slash < 0 ? path : path.mid(slash + 1);
}

QString DeviceBackupRemovalResult::cancellationLine()
{
    return Localizable::tr("Backup removal was cancelled. Remaining backups were left in place.");
}
