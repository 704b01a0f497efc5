/*
 * Turns an application's kind into the translated texts shown for it: a label for its origin, and
 * a note when isRemovable rules out removal.
 */
#include "models/InstalledApp.h"

#include "models/Localizable.h"

namespace AppKinds {

QString label(AppKind kind)
{
    switch (kind) {
    case AppKind::bundle:
        return {};
    case AppKind::appImage:
        return Localizable::tr("AppImage");
    case AppKind::userEntry:
        return Localizable::tr("Your desktop entry");
    case AppKind::flatpakUser:
        return Localizable::tr("Flatpak (user)");
    case AppKind::flatpakSystem:
        return Localizable::tr("Flatpak (system)");
    case AppKind::snap:
        return Localizable::tr("Snap");
    case AppKind::systemPackage:
        return Localizable::tr("System package");
    }
    // Reached only by a value outside the enum; the switch has no default, so compilers can warn
    // about an unhandled kind.
    return {};
}

QString removalNote(AppKind kind)
{
    return isRemovable(kind) ? QString() : Localizable::tr("Installed by the system's package manager");
}

}  // namespace AppKinds
