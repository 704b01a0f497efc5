#include "models/ApplicationUpdaterError.h"

#include <QCoreApplication>

QString ApplicationUpdaterError::description() const
{
    const auto tr = [](const char* text) { return QCoreApplication::translate("Localizable", text); };
    switch (kind_) {
    case Kind::invalidCaskIdentifier:
        return tr("Homebrew returned an invalid cask identifier: ") + payload_;
    case Kind::commandFailed:
        return payload_;
    case Kind::homebrewNotInstalled:
        return tr("Homebrew was not found in a standard installation location.");
    case Kind::invalidResponse:
        return tr("Homebrew returned update information Sorvane could not read.");
    case Kind::noSelection:
        return tr("Select at least one app to update.");
    case Kind::timedOut:
        return tr("Homebrew did not finish before the operation timed out.");
    case Kind::outputLimitExceeded:
        return tr("Homebrew produced more output than Sorvane could safely retain.");
    }
    return {};
}
