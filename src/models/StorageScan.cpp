/*
 * Derives an entry's display name from its path and turns an explorer error into translated text.
 */
#include "models/StorageScan.h"

#include "models/Localizable.h"

QString StorageEntry::name() const
{
    // "/home/a/b" has its last slash at 7, so the name is mid(8), "b"; a path without a slash is
    // returned whole.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

QString StorageExplorerError::description() const
{
    const char* text = nullptr;
    switch (kind) {
    case Kind::notDirectory:
        text = QT_TRANSLATE_NOOP("Localizable", "The selected item is not a folder: %@");
        break;
    case Kind::symbolicLink:
        text = QT_TRANSLATE_NOOP("Localizable", "Symbolic links cannot be scanned: %@");
        break;
    case Kind::package:
        text = QT_TRANSLATE_NOOP("Localizable", "App and document packages are excluded: %@");
        break;
    case Kind::cloudOnly:
        text = QT_TRANSLATE_NOOP("Localizable", "The selected folder is stored in the cloud and has not been downloaded: %@");
        break;
    case Kind::unavailable:
        text = QT_TRANSLATE_NOOP("Localizable", "The selected folder could not be read: %@");
        break;
    }
    // The path goes in after the lookup, because the translation key is the sentence with its "%@"
    // still in place.
    return Localizable::tr(text).replace(QLatin1String("%@"), path);
}
