#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// Application bundles and universal (fat) Mach-O files for tests.
namespace BundleFixture {

// CPU types of the universal header.
inline constexpr quint32 cpuI386 = 7;
inline constexpr quint32 cpuArm = 12;
inline constexpr quint32 cpuX86_64 = 0x01000007;
inline constexpr quint32 cpuArm64 = 0x0100000C;

struct Slice {
    quint32 cpuType = 0;
    quint32 cpuSubtype = 0;
    quint64 offset = 0;
    quint64 size = 0;
};

// The header bytes: magic, record count, then one record per slice (20 bytes
// each, or 32 with `wide`). `count` overrides the record count written.
QByteArray fatHeader(const QList<Slice>& slices, bool wide = false, std::optional<quint32> count = std::nullopt);

// Slices of `size` bytes each, laid out one after another from 16 KiB on, as
// a linker would lay them out.
QList<Slice> laidOut(const QList<QPair<quint32, quint64>>& cpuTypesAndSizes);

// Writes `header` at the start of `path` and sets the file's length to
// `fileSize` (a sparse file; at least the header's length).
void writeFatFile(const QString& path, const QByteArray& header, qint64 fileSize);
// Writes a well-formed fat file holding `slices` (long enough for all of them).
void writeFatFile(const QString& path, const QList<Slice>& slices, bool wide = false);

// An XML property list holding a dictionary of texts (values of type
// QStringList become arrays of texts).
QByteArray xmlPlist(const QMap<QString, QVariant>& values);

// <bundle>/Contents/Info.plist with `values`.
void writeInfoPlist(const QString& bundle, const QMap<QString, QVariant>& values);

enum class PlistFormat { xml, binary };

// `value` (maps, lists, text, integers, reals, booleans, dates, data) as a
// property list written by libplist in `format`.
QByteArray propertyList(const QVariant& value, PlistFormat format);

// An application bundle: "<bundle>/Contents/Info.plist" holding `info` in
// `format`, and an executable of `payloadBytes` bytes in "Contents/MacOS".
void makeApp(const QString& bundle, const QMap<QString, QVariant>& info, PlistFormat format = PlistFormat::xml,
             qint64 payloadBytes = 0);

// The usual information keys: an identifier and a name, each left out when empty.
QMap<QString, QVariant> appInfo(const QString& identifier, const QString& name = QString());

// A fake code-signing tool under the system root that answers `output` on
// standard error with exit status `status`.
void writeCodesign(const QByteArray& output, int status = 0);

}  // namespace BundleFixture
