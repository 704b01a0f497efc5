#pragma once

#include <QString>

// Bundle identifiers of other programs that more than one scanner names.
namespace KnownBundleIdentifiers {

// OrbStack (its application bundle); its cache folder in the user's Caches
// carries this name. The user-cache scan leaves that folder to the Docker
// scan, which measures it.
inline QString orbStack()
{
    return QStringLiteral("dev.kdrag0n.MacVirt");
}

}  // namespace KnownBundleIdentifiers
