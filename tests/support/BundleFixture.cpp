/*
 * Produces test input for code that reads universal binaries, property lists and code-signing
 * output. Fat files come from slice records that laidOut can place, fatHeader serializes and
 * writeFatFile stretches to full length without writing slice contents. Property lists are made in
 * two ways: xmlPlist assembles a flat dictionary as text, while propertyList builds a libplist
 * tree that can nest and can also be binary. The functions share no state; the results are byte
 * arrays or files written through Fixture.
 */
#include "support/BundleFixture.h"

#include "support/Fixture.h"

#include "platform/SystemRoot.h"

#include <QDateTime>

#include <plist/plist.h>

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace BundleFixture {

namespace {

// Appends the low `width` bytes of `value`, highest first, whatever the byte order of the host.
// With width 4, 16384 (0x4000) becomes 00 00 40 00. Bits above the width are dropped.
void appendBigEndian(QByteArray& bytes, quint64 value, int width)
{
    for (int i = width - 1; i >= 0; --i)
        bytes.append(char((value >> (8 * i)) & 0xFF));
}

// Keys and texts may contain characters such as < or &, which would break the XML if inserted as
// they are.
QString escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

}  // namespace

QByteArray fatHeader(const QList<Slice>& slices, bool wide, std::optional<quint32> count)
{
    QByteArray bytes;
    appendBigEndian(bytes, wide ? 0xCAFEBABF : 0xCAFEBABE, 4);
    // The override changes this field alone; the loop below still writes one record per slice. A
    // test can thus announce 5 records and supply 2, giving a header of 8 + 2 * 20 = 48 bytes in
    // the narrow form.
    appendBigEndian(bytes, count.value_or(quint32(slices.size())), 4);
    for (const Slice& slice : slices) {
        appendBigEndian(bytes, slice.cpuType, 4);
        appendBigEndian(bytes, slice.cpuSubtype, 4);
        if (wide) {
            appendBigEndian(bytes, slice.offset, 8);
            appendBigEndian(bytes, slice.size, 8);
            // The alignment is an exponent of two: 2^14 = 16384, the same step that laidOut uses
            // for its offsets. Change both together.
            appendBigEndian(bytes, 14, 4);  // alignment
            appendBigEndian(bytes, 0, 4);   // reserved
        } else {
            appendBigEndian(bytes, slice.offset, 4);
            appendBigEndian(bytes, slice.size, 4);
            appendBigEndian(bytes, 14, 4);
        }
    }
    return bytes;
}

QList<Slice> laidOut(const QList<QPair<quint32, quint64>>& cpuTypesAndSizes)
{
    QList<Slice> slices;
    quint64 offset = 16384;
    for (const auto& [cpuType, size] : cpuTypesAndSizes) {
        slices.append(Slice{cpuType, 0, offset, size});
        // Rounds the size up to whole 16384-byte steps. After a slice of 20000 bytes at 16384,
        // (20000 + 16383) / 16384 gives 2, so the next one starts at 16384 + 32768 = 49152. A size
        // that is already a multiple adds exactly itself, and a size of 0 does not move the
        // offset.
        offset += (size + 16383) / 16384 * 16384;
    }
    return slices;
}

void writeFatFile(const QString& path, const QByteArray& header, qint64 fileSize)
{
    Fixture::writeFile(path, header);
    QFile file(path);
    // The file must exist before it is resized, so the header is written first. Taking the larger
    // length keeps a small `fileSize` from cutting the header off. A failed assertion returns from
    // this function but does not stop its caller.
    ASSERT_TRUE(file.resize(std::max<qint64>(fileSize, header.size()))) << path.toStdString();
}

void writeFatFile(const QString& path, const QList<Slice>& slices, bool wide)
{
    // The furthest end is searched for, so slices may come in any order. Without slices it stays 0
    // and the file is as long as its 8-byte header.
    quint64 end = 0;
    for (const Slice& slice : slices)
        end = std::max(end, slice.offset + slice.size);
    writeFatFile(path, fatHeader(slices, wide), qint64(end));
}

QByteArray xmlPlist(const QMap<QString, QVariant>& values)
{
    QString xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n<dict>\n");
    // QMap iterates in key order, so equal maps give identical bytes regardless of insertion
    // order.
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        xml += QStringLiteral("  <key>") + escaped(it.key()) + QStringLiteral("</key>\n");
        // The stored type decides the element and nothing is converted beforehand: a bool true
        // becomes a true element, while the text "true" stays a string. Types not tested for here
        // end up as their text in the last branch.
        if (it.value().typeId() == QMetaType::QStringList) {
            xml += QStringLiteral("  <array>\n");
            for (const QString& item : it.value().toStringList())
                xml += QStringLiteral("    <string>") + escaped(item) + QStringLiteral("</string>\n");
            xml += QStringLiteral("  </array>\n");
        } else if (it.value().typeId() == QMetaType::Bool) {
            xml += it.value().toBool() ? QStringLiteral("  <true/>\n") : QStringLiteral("  <false/>\n");
        } else if (it.value().typeId() == QMetaType::Int || it.value().typeId() == QMetaType::LongLong) {
            xml += QStringLiteral("  <integer>") + QString::number(it.value().toLongLong())
                   + QStringLiteral("</integer>\n");
        } else {
            xml += QStringLiteral("  <string>") + escaped(it.value().toString()) + QStringLiteral("</string>\n");
        }
    }
    xml += QStringLiteral("</dict>\n</plist>\n");
    return xml.toUtf8();
}

void writeInfoPlist(const QString& bundle, const QMap<QString, QVariant>& values)
{
    Fixture::writeFile(bundle + QStringLiteral("/Contents/Info.plist"), xmlPlist(values));
}

void writeCodesign(const QByteArray& output, int status)
{
    // The quoted 'EOF' stops the shell from expanding $ or backquotes, so `output` is printed
    // literally, followed by one added newline. A line in `output` consisting of EOF alone would
    // end the text early.
    QByteArray script = "cat >&2 <<'EOF'\n" + output + "\nEOF\nexit " + QByteArray::number(status) + "\n";
    Fixture::writeExecutable(SystemRoot::resolve(QStringLiteral("/usr/bin/codesign")), script);
}

namespace {

// A libplist node for `value`.

plist_t toNode(const QVariant& value)
{
    // Containers recurse and take ownership of their children, so propertyList frees the root
    // alone. Types without a case of their own are stored as their text.
    switch (value.typeId()) {
    case QMetaType::QVariantMap: {
        plist_t dict = plist_new_dict();
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            plist_dict_set_item(dict, it.key().toUtf8().constData(), toNode(it.value()));
        return dict;
    }
    case QMetaType::QVariantList: {
        plist_t array = plist_new_array();
        for (const QVariant& item : value.toList())
            plist_array_append_item(array, toNode(item));
        return array;
    }
    case QMetaType::Bool:
        return plist_new_bool(value.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::LongLong:
        return plist_new_uint(uint64_t(value.toLongLong()));
    case QMetaType::Double:
        return plist_new_real(value.toDouble());
    case QMetaType::QDateTime: {
        // Moves the time from the 1970 epoch to the 2001 epoch of libplist, then splits it: a
        // remainder of 2250 ms becomes 2 seconds and 250000 microseconds.
        const qint64 ms = value.toDateTime().toMSecsSinceEpoch() - 978307200000LL;
        return plist_new_date(int32_t(ms / 1000), int32_t((ms % 1000) * 1000));
    }
    case QMetaType::QByteArray: {
        const QByteArray data = value.toByteArray();
        return plist_new_data(data.constData(), uint64_t(data.size()));
    }
    default:
        return plist_new_string(value.toString().toUtf8().constData());
    }
}

}  // namespace

QByteArray propertyList(const QVariant& value, PlistFormat format)
{
    plist_t root = toNode(value);
    char* bytes = nullptr;
    uint32_t length = 0;
    if (format == PlistFormat::binary)
        plist_to_bin(root, &bytes, &length);
    else
        plist_to_xml(root, &bytes, &length);
    // The result needs its own copy, since the buffer and the tree are both released before
    // returning.
    QByteArray result(bytes, qsizetype(length));
    if (format == PlistFormat::binary)
        plist_to_bin_free(bytes);
    else
        plist_to_xml_free(bytes);
    plist_free(root);
    return result;
}

void makeApp(const QString& bundle, const QMap<QString, QVariant>& info, PlistFormat format, qint64 payloadBytes)
{
    Fixture::writeFile(bundle + QStringLiteral("/Contents/Info.plist"), propertyList(info, format));
    Fixture::writeFile(bundle + QStringLiteral("/Contents/MacOS/main"), payloadBytes);
}

QMap<QString, QVariant> appInfo(const QString& identifier, const QString& name)
{
    // QVariantMap is the same type as the declared return type. With both arguments empty the map
    // is empty, which still serializes as a dictionary.
    QVariantMap map;
    if (!identifier.isEmpty())
        map.insert(QStringLiteral("CFBundleIdentifier"), identifier);
    if (!name.isEmpty())
        map.insert(QStringLiteral("CFBundleName"), name);
    return map;
}

}  // namespace BundleFixture
