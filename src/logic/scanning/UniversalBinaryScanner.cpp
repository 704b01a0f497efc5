/*
 * Finds applications whose fat Mach-O files carry slices for processors other than this machine's,
 * and adds up the bytes those slices take. A scan goes from folders to bundles, drops the excluded
 * and protected ones, then reads the property list, the main executable and the frameworks of
 * those left. The binaries all go through one header parser, which works from the first bytes of a
 * file and refuses the whole header when one record does not hold up. A file or bundle that yields
 * nothing is left out and the scan goes on. This code only measures; it changes no binary.
 */
#include "logic/scanning/UniversalBinaryScanner.h"

#include "logic/scanning/ApplicationFolders.h"

#include "logic/utilities/CodeSignatureInspector.h"
#include "logic/utilities/Logger.h"
#include "platform/AppBundle.h"
#include "platform/HostArchitecture.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "platform/RegularFile.h"
#include "platform/SystemRoot.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The header is big-endian on every machine, so these values are compared after a big-endian read.
// Java class files begin with 0xCAFEBABE too: the magic alone proves nothing, and the record count
// and slice checks must also pass.
constexpr quint32 kFatMagic = 0xCAFEBABE;
constexpr quint32 kFatMagic64 = 0xCAFEBABF;
constexpr qsizetype kFatHeaderSize = 8;
// Five fields of four bytes: type, subtype, offset, size and alignment. The 64-bit record widens
// offset and size to eight bytes and adds a reserved field, which makes 32.
constexpr qsizetype kFatArchSize = 20;
constexpr qsizetype kFatArch64Size = 32;

constexpr quint32 kCpuTypeX86 = 7;
constexpr quint32 kCpuTypeArm = 12;
// The 64-bit types are the 32-bit ones with 0x01000000 added: 7 becomes 0x01000007 and 12 becomes
// 0x0100000C.
constexpr quint32 kCpuTypeX86_64 = 0x01000007;
constexpr quint32 kCpuTypeArm64 = 0x0100000C;
constexpr quint32 kCpuSubtypeX86_64H = 8;
constexpr quint32 kCpuSubtypeArm64E = 2;
// The top byte of a subtype holds capability flags, not the variant. Without the mask, 0x80000002
// would not be recognised as arm64e.
constexpr quint32 kCpuSubtypeMask = 0x00FFFFFF;

const QString kParseSource = QStringLiteral("parseFatFile(at:)");
const QString kInspectSource = QStringLiteral("inspectApp(at:)");

void logLine(const QString& message, LogLevel level, const QString& source)
{
    Logger::shared().log(message, level, source);
}

// A big-endian value of `width` bytes at `offset`; absent past the end.
std::optional<quint64> bigEndian(const QByteArray& bytes, qsizetype offset, int width)
{
    // The width is subtracted from the size instead of added to the offset, so a large offset
    // cannot overflow. With 3 bytes and a width of 4 the limit is -1, and even offset 0 is
    // refused.
    if (offset < 0 || offset > bytes.size() - width)
        return std::nullopt;
    quint64 value = 0;
    for (int i = 0; i < width; ++i)
        value = (value << 8) | uchar(bytes[offset + i]);
    return value;
}

std::optional<quint32> be32(const QByteArray& bytes, qsizetype offset)
{
    const std::optional<quint64> value = bigEndian(bytes, offset, 4);
    return value ? std::optional<quint32>(quint32(*value)) : std::nullopt;
}

// What a header record stands for on this machine.
enum class SliceKind { native, removable, unknown };

// The 32-bit types are removable on either host; the 64-bit ones depend on `hostIsARM64`. Variants
// count as native with their family, so arm64e stays on an ARM host and x86_64h on an Intel one.
// `name` is left untouched for an unknown type, so callers may use it only for the other kinds.
SliceKind classify(quint32 cpuType, quint32 cpuSubtype, bool hostIsARM64, QString& name)
{
    const quint32 subtype = cpuSubtype & kCpuSubtypeMask;
    switch (cpuType) {
    case kCpuTypeX86:
        name = QStringLiteral("i386");
        return SliceKind::removable;
    case kCpuTypeArm:
        name = QStringLiteral("arm");
        return SliceKind::removable;
    case kCpuTypeX86_64:
        name = subtype == kCpuSubtypeX86_64H ? QStringLiteral("x86_64h") : QStringLiteral("x86_64");
        return hostIsARM64 ? SliceKind::removable : SliceKind::native;
    case kCpuTypeArm64:
        name = subtype == kCpuSubtypeArm64E ? QStringLiteral("arm64e") : QStringLiteral("arm64");
        return hostIsARM64 ? SliceKind::native : SliceKind::removable;
    default:
        return SliceKind::unknown;
    }
}

// Sizes come from file headers and can be huge. A sum past the range stays at the maximum instead
// of wrapping to a negative number, which `inspectApp` would take for nothing to reclaim. Meant
// for amounts of 0 or more, as overflow is answered with the maximum only.
qint64 saturatingAdd(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return std::numeric_limits<qint64>::max();
    return sum;
}

// Uses `lstat`, so a symbolic link is not a regular file even when it leads to one. This keeps a
// library with several linked names from being counted once per name.
bool isRegularFile(const QString& path)
{
    struct stat st;
    return ::lstat(Paths::encode(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isRealDirectory(const QString& path)
{
    struct stat st;
    return ::lstat(Paths::encode(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A single file name: nothing that leads out of the folder it is joined to.
bool isPlainFileName(const QString& name)
{
    return !name.contains(QLatin1Char('/')) && !name.contains(QChar(0)) && name != QLatin1String(".")
           && name != QLatin1String("..");
}

// Resolved like the bundles it is compared with, since the same application may be reached through
// a link. Empty when there is no bundle path, which turns that exclusion off.
QString ownResolvedBundlePath()
{
    const QString own = AppBundle::main().bundlePath();
    return own.isEmpty() ? QString() : Paths::resolvingSymlinks(own);
}

}  // namespace

// Reads the header, checks the records one by one while collecting names and sizes, then checks
// how the slices lie relative to each other. Absent both for a file that is not fat or not sound
// and for one with nothing removable, so callers cannot tell these apart. On an ARM host, a file
// with an x86_64 slice of 3 MB and an arm64 slice of 2 MB answers x86_64 and 3 MB.
std::optional<FatBinary> UniversalBinaryScanner::parseFatFile(const QString& path)
{
    // Only regular files are opened: a named pipe would block the scan and a
    // device is no executable.
    const RegularFile::Contents head = RegularFile::read(path, headerReadLimit, RegularFile::Cap::firstBytes);
    if (!head.bytes) {
        if (head.failure == RegularFile::Failure::cannotOpen)
            logLine(QStringLiteral("Universal binary scan: cannot open ") + path, LogLevel::warning, kParseSource);
        return std::nullopt;
    }
    if (head.bytes->size() < kFatHeaderSize)
        return std::nullopt;
    const QByteArray& bytes = *head.bytes;

    // Both reads lie within the 8 bytes just checked, so the values are present and can be taken
    // directly.
    const quint32 magic = *be32(bytes, 0);
    const quint32 count = *be32(bytes, 4);
    if (magic != kFatMagic && magic != kFatMagic64)
        return std::nullopt;
    // The count comes from the file; the limit bounds the loop and keeps the table arithmetic
    // below small.
    if (count < 1 || count > maxRecords)
        return std::nullopt;
    const bool wide = magic == kFatMagic64;
    const qsizetype recordSize = wide ? kFatArch64Size : kFatArchSize;

    // The size of the entry itself: a link reports its own small size.
    std::optional<quint64> fileSize;
    struct stat own;
    // When this fails the size stays absent and the checks against it are skipped; those between
    // the slices still apply.
    if (::lstat(Paths::encode(path).constData(), &own) == 0 && own.st_size >= 0)
        fileSize = quint64(own.st_size);

    const bool hostIsARM64 = HostArchitecture::isARM64();
    FatBinary binary;
    binary.path = path;
    struct Extent {
        quint64 offset;
        quint64 size;
    };
    std::vector<Extent> extents;
    for (quint32 i = 0; i < count; ++i) {
        const qsizetype base = kFatHeaderSize + qsizetype(i) * recordSize;
        // The record table may reach past the bytes read. Record 1 of a 32-bit header starts at 8
        // + 20 = 28, so its type and subtype need 36 bytes and its offset and size need 44.
        if (bytes.size() < base + 8) {
            logLine(QStringLiteral("Universal binary scan: truncated FAT header in ") + path, LogLevel::warning,
                    kParseSource);
            return std::nullopt;
        }
        const quint32 cpuType = *be32(bytes, base);
        const quint32 cpuSubtype = *be32(bytes, base + 4);
        quint64 offset = 0;
        qint64 size = 0;
        if (wide) {
            if (bytes.size() < base + 24) {
                logLine(QStringLiteral("Universal binary scan: truncated fat_arch_64 in ") + path, LogLevel::warning,
                        kParseSource);
                return std::nullopt;
            }
            offset = *bigEndian(bytes, base + 8, 8);
            // A 64-bit size of 2^63 or more turns negative here and is refused below with the zero
            // sizes.
            size = qint64(*bigEndian(bytes, base + 16, 8));
        } else {
            if (bytes.size() < base + 16) {
                logLine(QStringLiteral("Universal binary scan: truncated fat_arch in ") + path, LogLevel::warning,
                        kParseSource);
                return std::nullopt;
            }
            offset = *be32(bytes, base + 8);
            size = qint64(*be32(bytes, base + 12));
        }
        // Every record, whatever its kind, must describe a real slice.
        if (size <= 0 || (fileSize && quint64(size) > *fileSize))
            return std::nullopt;
        // Recorded before the kind is known, so native and unknown slices take part in the overlap
        // check too.
        extents.push_back({offset, quint64(size)});

        QString name;
        switch (classify(cpuType, cpuSubtype, hostIsARM64, name)) {
        case SliceKind::native:
            break;
        // An unknown slice is neither offered nor counted, but it does not spoil the file for the
        // others.
        case SliceKind::unknown:
            logLine(QStringLiteral("Universal binary scan: unknown cputype 0x") + QString::number(cpuType, 16)
                        + QStringLiteral(" in ") + path,
                    LogLevel::debug, kParseSource);
            break;
        case SliceKind::removable:
            binary.removableArchs.append(name);
            // Only the slice's own size counts, not the alignment padding around it.
            binary.reclaimableBytes = saturatingAdd(binary.reclaimableBytes, size);
            break;
        }
    }

    // The slices must lie after the header, inside the file and apart from
    // each other; a header that says otherwise is not trusted for any slice.
    const quint64 headerEnd = quint64(kFatHeaderSize) + quint64(count) * quint64(recordSize);
    // Records may come in any order. Once sorted by offset, comparing each slice with the end of
    // the one before finds every overlap in one pass.
    std::sort(extents.begin(), extents.end(), [](const Extent& a, const Extent& b) { return a.offset < b.offset; });
    quint64 previousEnd = headerEnd;
    for (const Extent& extent : extents) {
        quint64 end = 0;
        // Slices may touch but not overlap: after one at 4096 of 1000 bytes, the next may start at
        // 5096 but not at 5000. The overflow test comes first, as a wrapped end would look small
        // and pass the file size check.
        if (extent.offset < previousEnd || __builtin_add_overflow(extent.offset, extent.size, &end))
            return std::nullopt;
        if (fileSize && end > *fileSize)
            return std::nullopt;
        previousEnd = end;
    }

    if (binary.removableArchs.isEmpty())
        return std::nullopt;
    return binary;
}

// Looks at libraries directly in "Frameworks" and at files directly in each version folder of a
// framework; deeper folders are not entered. Framework files are tried whatever their name, and
// the parser sorts out the binaries. A folder that cannot be listed adds nothing.
QList<FatBinary> UniversalBinaryScanner::fatFrameworkBinaries(const QString& contentsPath) const
{
    QList<FatBinary> binaries;
    const QString frameworks = Paths::appendingComponent(contentsPath, QStringLiteral("Frameworks"));
    QStringList names;
    if (files_.contentsOfDirectory(frameworks, names))
        return binaries;
    for (const QString& name : std::as_const(names)) {
        const QString path = Paths::appendingComponent(frameworks, name);
        if (name.endsWith(QLatin1String(".dylib"))) {
            if (!isRegularFile(path))
                continue;
            if (std::optional<FatBinary> binary = parseFatFile(path))
                binaries.append(std::move(*binary));
        } else if (name.endsWith(QLatin1String(".framework"))) {
            const QString versions = Paths::appendingComponent(path, QStringLiteral("Versions"));
            QStringList versionNames;
            if (files_.contentsOfDirectory(versions, versionNames))
                continue;
            for (const QString& versionName : std::as_const(versionNames)) {
                // Real folders only: the "Current" link names a version that
                // is listed on its own.
                const QString version = Paths::appendingComponent(versions, versionName);
                if (!isRealDirectory(version))
                    continue;
                QStringList entries;
                if (files_.contentsOfDirectory(version, entries))
                    continue;
                for (const QString& entry : std::as_const(entries)) {
                    const QString file = Paths::appendingComponent(version, entry);
                    if (!isRegularFile(file))
                        continue;
                    if (std::optional<FatBinary> binary = parseFatFile(file))
                        binaries.append(std::move(*binary));
                }
            }
        }
    }
    return binaries;
}

// Gathers the fat files of one bundle into a finding, the main executable first. Absent when the
// property list names no usable executable or when no file has anything to reclaim. A main
// executable that is not fat does not end the search, since the frameworks may still hold
// removable slices.
std::optional<UniversalBinaryFinding> UniversalBinaryScanner::inspectApp(const QString& appPath) const
{
    const QString contents = Paths::appendingComponent(appPath, QStringLiteral("Contents"));
    const QString infoPath = Paths::appendingComponent(contents, QStringLiteral("Info.plist"));
    const std::optional<QVariantMap> info = PropertyList::readDictionary(infoPath);
    const QVariant executable = info ? info->value(QStringLiteral("CFBundleExecutable")) : QVariant();
    // A name that leads out of the "MacOS" folder is no executable of this bundle.
    if (executable.typeId() != QMetaType::QString || !isPlainFileName(executable.toString())) {
        logLine(QStringLiteral("Universal binary scan: unreadable Info.plist at ") + infoPath, LogLevel::warning,
                kInspectSource);
        return std::nullopt;
    }
    const QString executablePath = contents + QStringLiteral("/MacOS/") + executable.toString();

    QList<FatBinary> binaries;
    if (std::optional<FatBinary> main = parseFatFile(executablePath))
        binaries.append(std::move(*main));
    binaries.append(fatFrameworkBinaries(contents));

    qint64 total = 0;
    QStringList archs;
    for (const FatBinary& binary : std::as_const(binaries)) {
        total = saturatingAdd(total, binary.reclaimableBytes);
        for (const QString& arch : binary.removableArchs) {
            // Several binaries usually carry the same architecture; it is named once while the
            // bytes of all of them are added.
            if (!archs.contains(arch))
                archs.append(arch);
        }
    }
    if (total <= 0)
        return std::nullopt;
    std::sort(archs.begin(), archs.end());

    UniversalBinaryFinding finding;
    finding.id = QUuid::createUuid();
    finding.appPath = appPath;
    // `info` is present here: without it the executable name would have been missing and the
    // method would have returned. The display name wins over the bundle name, and the folder name
    // is the last resort.
    const QVariant displayName = info->value(QStringLiteral("CFBundleDisplayName"));
    const QVariant bundleName = info->value(QStringLiteral("CFBundleName"));
    if (displayName.typeId() == QMetaType::QString)
        finding.appName = displayName.toString();
    else if (bundleName.typeId() == QMetaType::QString)
        finding.appName = bundleName.toString();
    else
        finding.appName = Paths::withoutExtension(Paths::lastComponent(appPath));
    finding.executablePath = executablePath;
    // The family name only, even where the native slice is the arm64e or x86_64h variant.
    finding.nativeArch = HostArchitecture::isARM64() ? QStringLiteral("arm64") : QStringLiteral("x86_64");
    finding.removableArchs = archs;
    finding.reclaimableBytes = total;
    finding.appStore = Paths::exists(Paths::appendingComponent(contents, QStringLiteral("_MASReceipt")));
    finding.fatBinaries = std::move(binaries);
    return finding;
}

// Both paths must already have their links resolved, as they are compared as text. The system
// folder is tested as written and under the system root, which may lie elsewhere.
bool UniversalBinaryScanner::isExcludedBundle(const QString& resolvedPath, const QString& ownResolvedPath)
{
    const QString system = QStringLiteral("/System");
    if (resolvedPath.startsWith(system) || resolvedPath.startsWith(SystemRoot::resolve(system)))
        return true;
    return !ownResolvedPath.isEmpty() && resolvedPath == ownResolvedPath;
}

// The cheaper exclusions come before the signature check, and the binaries are read last. The
// answer is ordered by reclaimable bytes, largest first; equal amounts keep the order in which the
// folders and their bundles were visited.
QList<UniversalBinaryFinding> UniversalBinaryScanner::scan(const QStringList& applicationDirs) const
{
    const QString own = ownResolvedBundlePath();
    QList<UniversalBinaryFinding> findings;
    for (const QString& folder : applicationDirs) {
        for (const QString& bundle : ApplicationFolders::bundlesIn(folder, files_)) {
            if (isExcludedBundle(Paths::resolvingSymlinks(bundle), own))
                continue;
            // Only unsigned and ad hoc signed applications can lose slices
            // without breaking their signature.
            if (CodeSignatureInspector::hasProtectedSignature(bundle))
                continue;
            if (std::optional<UniversalBinaryFinding> finding = inspectApp(bundle))
                findings.append(std::move(*finding));
        }
    }
    std::stable_sort(findings.begin(), findings.end(),
                     [](const UniversalBinaryFinding& a, const UniversalBinaryFinding& b) {
                         return a.reclaimableBytes > b.reclaimableBytes;
                     });
    return findings;
}

// Inspects one application afresh, with the same exclusion of system and own bundles as `scan`.
// The finding gets a new id each time, so match it to an earlier one by path.
std::optional<UniversalBinaryFinding> UniversalBinaryScanner::finding(const QString& appPath) const
{
    if (isExcludedBundle(Paths::resolvingSymlinks(appPath), ownResolvedBundlePath()))
        return std::nullopt;
    return inspectApp(appPath);
}
