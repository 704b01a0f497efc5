#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

// Packages: folders that the file browser shows as one item (applications,
// bundles, frameworks, plug-ins, document packages). A folder is a package
// when its name's extension is one of a fixed list, compared without regard
// to case. Every walk that enters or skips packages asks here.
namespace Packages {

// The extensions, without the dot.
const QStringList& extensions();

// True when the name (one path component, file-system bytes) ends in a
// package extension. Says nothing about whether the entry is a folder.
bool hasPackageExtension(QByteArrayView name);
bool hasPackageExtension(const QString& name);

// True when `path` names a real folder (not a link to one) with a package extension.
bool isPackage(const QString& path);

}  // namespace Packages
