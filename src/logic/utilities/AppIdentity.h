#pragma once

#include <QString>
#include <QUrl>

// How the program names itself to the user.
namespace AppIdentity {

// The bundle's "CFBundleName" when it is text (even empty), else the fixed fallback.
QString name();

// The one line that states the terms the program is distributed under, as
// the welcome page and the settings show it (in the interface language).
QString licenceLine();

// The address of the program's public source page.
QUrl upstreamURL();

}  // namespace AppIdentity
