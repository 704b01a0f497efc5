#include "platform/MountTable.h"

#include "platform/Paths.h"
#include "platform/RegularFile.h"
#include "platform/SystemRoot.h"

namespace MountTable {

namespace {

// The kernel writes blank, tab, line feed and backslash as "\ooo". A field
// that does not decode to text without a NUL (a broken escape, bytes that are
// not UTF-8) would name another path than the kernel's: no value.
std::optional<QString> unescaped(const QByteArray& field)
{
    QByteArray text;
    text.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field.at(i) != '\\') {
            text.append(field.at(i));
            continue;
        }
        int value = 0;
        for (qsizetype k = i + 1; k <= i + 3; ++k) {
            if (k >= field.size() || field.at(k) < '0' || field.at(k) > '7')
                return std::nullopt;
            value = value * 8 + (field.at(k) - '0');
        }
        if (value == 0 || value > 0377)
            return std::nullopt;
        text.append(char(value));
        i += 3;
    }
    if (text.contains('\0'))
        return std::nullopt;
    return Paths::decodeFileName(text.constData(), size_t(text.size()));
}

}  // namespace

QList<Entry> parse(const QByteArray& table)
{
    // "36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3 /dev/root rw": the
    // optional fields end at "-", after which come the type and the source.
    QList<Entry> entries;
    for (const QByteArray& line : table.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype separator = fields.indexOf("-");
        if (fields.size() < 6 || separator < 6 || separator + 2 >= fields.size())
            continue;
        const QList<QByteArray> device = fields.at(2).split(':');
        bool majorOK = false;
        bool minorOK = false;
        Entry entry;
        if (device.size() == 2) {
            entry.major = device.at(0).toUInt(&majorOK);
            entry.minor = device.at(1).toUInt(&minorOK);
        }
        const std::optional<QString> point = unescaped(fields.at(4));
        if (!majorOK || !minorOK || !point || !point->startsWith(QLatin1Char('/')))
            continue;
        entry.mountPoint = *point;
        entry.fileSystemType = fields.at(separator + 1);
        entry.source = unescaped(fields.at(separator + 2)).value_or(QString());
        entries.append(entry);
    }
    return entries;
}

QList<Entry> read()
{
    // The kernel's table reports no size, so it is read to its end, capped.
    const RegularFile::Contents contents =
        RegularFile::read(SystemRoot::resolve(QStringLiteral("/proc/self/mountinfo")), 16 << 20,
                          RegularFile::Cap::firstBytes);
    return contents.bytes ? parse(*contents.bytes) : QList<Entry>{};
}

std::optional<Entry> containing(const QString& path, const QList<Entry>& entries)
{
    std::optional<Entry> found;
    for (const Entry& entry : entries) {
        if (!Paths::isAtOrInside(path, entry.mountPoint) && entry.mountPoint != QLatin1String("/"))
            continue;
        if (!found || entry.mountPoint.size() >= found->mountPoint.size())
            found = entry;
    }
    return found;
}

}  // namespace MountTable
