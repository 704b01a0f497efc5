#pragma once

#include "platform/FileOperations.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// One universal (fat) file inside an application that holds at least one
// slice for a processor family this machine never runs.
struct FatBinary {
    // The file's path as composed during the search (links not resolved).
    QString path;
    // Names of the removable slices in the order of the file's header records
    // ("i386", "x86_64", ...); a name repeats when the header repeats it.
    QStringList removableArchs;
    // Sum of the sizes that the header gives those slices.
    qint64 reclaimableBytes = 0;

    friend bool operator==(const FatBinary&, const FatBinary&) = default;
};

// One application with removable slices.
struct UniversalBinaryFinding {
    QUuid id;  // new for every inspection
    // The bundle path as the caller or the folder listing gave it.
    QString appPath;
    // "CFBundleDisplayName", else "CFBundleName" (texts, even empty), else the
    // bundle folder's name without its extension.
    QString appName;
    // <appPath>/Contents/MacOS/<CFBundleExecutable>, whether or not that file
    // contributed anything.
    QString executablePath;
    // "arm64" on a 64-bit ARM machine, else "x86_64": the machine, not the file.
    QString nativeArch;
    // The distinct names over all fat binaries, in character-code order.
    QStringList removableArchs;
    // Sum over the fat binaries; always more than 0.
    qint64 reclaimableBytes = 0;
    // "_MASReceipt" exists directly inside the bundle's "Contents" folder.
    bool appStore = false;
    // The main executable first (when it holds removable slices), then the
    // libraries and frameworks in search order; never empty.
    QList<FatBinary> fatBinaries;
};

// Finds applications whose main executable, top-level libraries
// (Contents/Frameworks/*.dylib) or framework versions
// (Contents/Frameworks/*.framework/Versions/*/*) are universal files with
// slices for the other processor family (or for 32-bit processors), and
// measures those slices from the universal header alone. It changes nothing.
//
// Only the first 4096 bytes of a file are read. A header is used only when
// everything it says fits the file: 1 to 16 records, each complete within
// the bytes read, each slice larger than 0, lying after the header and
// inside the file, and no two slices overlapping. Anything else makes the
// file contribute nothing.
class UniversalBinaryScanner {
public:
    // `files` lists the folders.
    explicit UniversalBinaryScanner(FileOperations& files = FileOperations::standard()) : files_(files) {}

    // Findings for the bundles in `applicationDirs` (each folder's "*.app"
    // entries and those one sub-folder down), largest reclaimable size first;
    // equal sizes keep folder and listing order. Bundles that resolve under
    // "/System" or to this program, and bundles with a real signature
    // (CodeSignatureInspector), are passed over. Never fails.
    QList<UniversalBinaryFinding> scan(const QStringList& applicationDirs) const;

    // A fresh finding for one bundle, wherever it lies and however it is
    // signed; absent when it resolves under "/System" or to this program, has
    // no readable information list with an executable name, or holds nothing
    // removable. `appPath` is kept as given.
    std::optional<UniversalBinaryFinding> finding(const QString& appPath) const;

    // The removable slices of one file (links followed for reading; the size
    // limit is the entry's own size, so a link to a fat file gives nothing).
    static std::optional<FatBinary> parseFatFile(const QString& path);

    // At most this many bytes of a file are read.
    static constexpr qsizetype headerReadLimit = 4096;
    // Header record counts outside 1 ... maxRecords are not fat files.
    static constexpr quint32 maxRecords = 16;

private:
    std::optional<UniversalBinaryFinding> inspectApp(const QString& appPath) const;
    QList<FatBinary> fatFrameworkBinaries(const QString& contentsPath) const;
    // Resolved under "/System", or this program's own bundle.
    static bool isExcludedBundle(const QString& resolvedPath, const QString& ownResolvedPath);

    FileOperations& files_;
};
