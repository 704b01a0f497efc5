#pragma once

#include <QString>

// How the program names itself to the user.
namespace AppIdentity {

// The bundle's "CFBundleName" when it is text (even empty), else the fixed fallback.
QString name();
}  // namespace AppIdentity
