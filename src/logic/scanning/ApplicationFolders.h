#pragma once

#include "platform/FileOperations.h"

#include <QString>
#include <QStringList>

namespace ApplicationFolders {

// The application bundles of an applications folder: its "*.app" entries and
// those one sub-folder down (for example "Utilities/Terminal.app"), in
// listing order. A folder that cannot be listed contributes nothing.
QStringList bundlesIn(const QString& folder, FileOperations& files);

}  // namespace ApplicationFolders
