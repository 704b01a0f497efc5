/*
 * Turns a Homebrew updater error into the sentence shown to the user, choosing by kind and
 * bringing in the payload only for the two kinds that carry one.
 */
#include "models/ApplicationUpdaterError.h"

#include "models/Localizable.h"


QString ApplicationUpdaterError::description() const
{
    switch (kind_) {
    case Kind::invalidCaskIdentifier:
        return Localizable::tr("Homebrew returned an invalid cask identifier: ") + payload_;
    case Kind::commandFailed:
        // The message is passed on as given, without translation, so an empty message gives an
        // empty description.
        return payload_;
    case Kind::homebrewNotInstalled:
        return Localizable::tr("Homebrew was not found in a standard installation location.");
    case Kind::invalidResponse:
        return Localizable::tr("Homebrew returned update information Sorvane could not read.");
    case Kind::noSelection:
        return Localizable::tr("Select at least one app to update.");
    case Kind::timedOut:
        return Localizable::tr("Homebrew did not finish before the operation timed out.");
    case Kind::outputLimitExceeded:
        return Localizable::tr("Homebrew produced more output than Sorvane could safely retain.");
    }
    return {};
}
