/*
 * Supplies the fixed identifiers and the display texts for the kinds of Apple storage, and the
 * identifiers for an item's status. Raw values are plain literals, while titles and details pass
 * through Localizable::tr, so display wording can change without touching an identifier. Reading a
 * kind back reuses rawValue over a list of the kinds, which keeps the two directions in step.
 */
#include "models/AppleStorage.h"

#include "models/CaseTable.h"
#include "models/Localizable.h"

namespace AppleStorageKinds {

QString rawValue(AppleStorageKind kind)
{
    switch (kind) {
    case AppleStorageKind::intelligenceModels:
        return QStringLiteral("intelligenceModels");
    case AppleStorageKind::screenSavers:
        return QStringLiteral("screenSavers");
    case AppleStorageKind::garageBand:
        return QStringLiteral("garageBand");
    case AppleStorageKind::appleLoops:
        return QStringLiteral("appleLoops");
    case AppleStorageKind::deviceBackups:
        return QStringLiteral("deviceBackups");
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // that checks enum switches can point out a kind added without its text here.
    return {};
}

std::optional<AppleStorageKind> fromRawValue(const QString& raw)
{
    // Kept by hand: a new kind left out of this list still gets a raw value but cannot be read
    // back from it.
    constexpr AppleStorageKind kinds[] = {AppleStorageKind::intelligenceModels, AppleStorageKind::screenSavers,
                                          AppleStorageKind::garageBand, AppleStorageKind::appleLoops,
                                          AppleStorageKind::deviceBackups};
    return CaseTable::withRawValue(kinds, rawValue, raw);
}

QString title(AppleStorageKind kind)
{
    switch (kind) {
    case AppleStorageKind::intelligenceModels:
        return Localizable::tr("Apple Intelligence models");
    case AppleStorageKind::screenSavers:
        return Localizable::tr("Downloaded screen savers");
    case AppleStorageKind::garageBand:
        return Localizable::tr("GarageBand support files");
    case AppleStorageKind::appleLoops:
        return Localizable::tr("Apple Loops");
    case AppleStorageKind::deviceBackups:
        return Localizable::tr("iPhone and iPad backups");
    }
    return {};
}

// Each text carries the caution for its kind, such as that the models' size is no promise of
// recoverable space or that a backup may be the only restore copy. Keep that meaning when
// rewording.
QString detail(AppleStorageKind kind)
{
    switch (kind) {
    case AppleStorageKind::intelligenceModels:
        return Localizable::tr("The known generative-model folder. macOS manages these assets; this size is not a "
                               "promise of space you can recover.");
    case AppleStorageKind::screenSavers:
        return Localizable::tr("Downloaded Apple aerial assets. Change the selected wallpaper or screen saver in "
                               "System Settings.");
    case AppleStorageKind::garageBand:
        return Localizable::tr("Sound libraries and support files may be shared with music apps. Review Music "
                               "Creation in Storage settings.");
    case AppleStorageKind::appleLoops:
        return Localizable::tr("Loops used by GarageBand and Logic Pro. Review Music Creation in Storage settings "
                               "before removing sounds.");
    case AppleStorageKind::deviceBackups:
        return Localizable::tr("Local device backups can contain your only restore copy. Review individual backups "
                               "below or use Finder's Manage Backups.");
    }
    return {};
}

}  // namespace AppleStorageKinds

// Spells each status like its enumerator and leaves it untranslated, as with the kinds; a value
// outside the four cases gives an empty string.
QString AppleStorageItem::rawValue(Status status)
{
    switch (status) {
    case Status::complete:
        return QStringLiteral("complete");
    case Status::partial:
        return QStringLiteral("partial");
    case Status::unavailable:
        return QStringLiteral("unavailable");
    case Status::notPresent:
        return QStringLiteral("notPresent");
    }
    return {};
}
