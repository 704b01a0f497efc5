#pragma once

#include <QString>
#include <QStringList>

// Every absolute system location the program reads or removes, and every
// outside tool it starts, resolves through one root: "/" by default, or the
// folder named by SORVANE_SYSTEM_ROOT, read once when first needed.
namespace SystemRoot {

// The root folder, without a trailing "/" unless it is "/" itself.
QString path();

// `absolutePath` (for example "/Library/Caches") placed under the root.
QString resolve(const QString& absolutePath);

// The system's own links under the root ("/tmp" and "/var"): the only links
// that a removal or a move to the Trash follows on its way below the root.
QStringList systemLinks();

}  // namespace SystemRoot
