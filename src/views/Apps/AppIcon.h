#pragma once

#include "models/InstalledApp.h"

#include <QIcon>

// The icon of an installed application: its bundle's icon file, else the
// file icon of the bundle.
QIcon appIcon(const InstalledApp& app);
