/*
 * Assembles small HEIF files in memory from a list of items, with the sizes and locations each
 * item is told to declare. The byte helpers at the top build boxes, and BitWriter packs the HEVC
 * and AV1 headers bit by bit. file() collects the entries, references and properties of the items,
 * then lays the whole file out twice: once to measure it and once with the real offset of the
 * media data. grid() is a ready-made case on top of gridData() and file().
 */
#include "HeifItems.h"

namespace HeifItems {

namespace {

// Keeps the low `width` bytes and drops anything above them without notice: 0x12345 in 2 bytes
// gives 23 45. Callers pick a width that holds the value.
QByteArray bigEndian(quint64 value, int width)
{
    QByteArray bytes;
    for (int i = width - 1; i >= 0; --i)
        bytes += char((value >> (8 * i)) & 0xFF);
    return bytes;
}

QByteArray box(const char* type, const QByteArray& payload)
{
    return bigEndian(quint64(8 + payload.size()), 4) + QByteArray(type, 4) + payload;
}

QByteArray fullBox(const char* type, int version, const QByteArray& payload)
{
    return box(type, bigEndian(quint64(version) << 24, 4) + payload);
}

// An HEVC configuration holding `units` (sequence parameter sets): enough
// for libheif to read the file, nothing a decoder can make a picture of.
QByteArray hevcConfiguration(const QList<QByteArray>& units)
{
    // The last of these 22 bytes, 3, says that units in the item data carry four-byte lengths
    // (length size minus one), which is what lengthPrefixed() writes.
    QByteArray record = QByteArray(1, 1) + QByteArray(20, 0) + QByteArray(1, 3);
    record += char(units.isEmpty() ? 0 : 1);
    if (!units.isEmpty()) {
        record += char(33) + bigEndian(quint64(units.size()), 2);
        for (const QByteArray& unit : units)
            record += bigEndian(quint64(unit.size()), 2) + unit;
    }
    return box("hvcC", record);
}

QByteArray av1Configuration(const QList<QByteArray>& obus)
{
    return box("av1C", QByteArray("\x81\x00\x0C\x00", 4) + obus.join());
}

// Writes bits, the most significant first.
class BitWriter {
public:
    void put(quint64 value, int count)
    {
        for (int i = count - 1; i >= 0; --i)
            bits_.append((value >> i) & 1);
    }
    void golomb(quint64 value)
    {
        // Exp-Golomb: as many zeros as `coded` has bits after its first, then `coded` itself. For
        // 4, `coded` is 5 (101), the width is 2 and the bits are 00101; for 0 it is the single bit
        // 1.
        const quint64 coded = value + 1;
        int width = 0;
        while ((coded >> width) > 1)
            ++width;
        put(0, width);
        put(coded, width + 1);
    }
    // The bits, a stop bit and zeros to the byte.
    QByteArray bytes(bool stopBit)
    {
        // The padding is appended to the stored bits, so call this once, after the last put().
        // Input that ends on a byte still grows by one byte when a stop bit is asked for: 16 bits
        // become 24.
        if (stopBit)
            bits_.append(true);
        while (bits_.size() % 8)
            bits_.append(false);
        QByteArray out;
        for (qsizetype i = 0; i < bits_.size(); i += 8) {
            int byte = 0;
            for (int b = 0; b < 8; ++b)
                byte = byte << 1 | int(bits_[i + b]);
            out += char(byte);
        }
        return out;
    }

private:
    QList<bool> bits_;
};

}  // namespace

QByteArray hevcSequenceParameterSet(QSize size)
{
    BitWriter bits;
    bits.put(0, 4);       // video parameter set
    bits.put(0, 3);       // one sub-layer
    bits.put(1, 1);       // temporal nesting
    bits.put(1, 8);       // profile space, tier, Main profile
    bits.put(0x60000000, 32);
    bits.put(0x9, 4);     // progressive, frame only
    bits.put(0, 44);
    bits.put(93, 8);      // level 3.1
    bits.golomb(0);       // its own id
    bits.golomb(1);       // 4:2:0
    bits.golomb(quint64(size.width()));
    bits.golomb(quint64(size.height()));
    const QByteArray payload = bits.bytes(true);
    // Emulation prevention: a 3 after two zero bytes before any byte up to 3.
    QByteArray escaped;
    int zeros = 0;
    for (char c : payload) {
        // Five zero bytes, 00 00 00 00 00, become 00 00 03 00 00 03 00. The count restarts at an
        // inserted 3, and the zero that follows it counts as the first again.
        if (zeros >= 2 && uchar(c) <= 3) {
            escaped += char(3);
            zeros = 0;
        }
        zeros = c == 0 ? zeros + 1 : 0;
        escaped += c;
    }
    return QByteArray("\x42\x01", 2) + escaped;
}

QByteArray lengthPrefixed(const QByteArray& unit)
{
    return bigEndian(quint64(unit.size()), 4) + unit;
}

QByteArray av1SequenceHeader(QSize size)
{
    BitWriter bits;
    bits.put(0, 3);  // profile
    bits.put(1, 1);  // still picture
    bits.put(1, 1);  // reduced header
    bits.put(8, 5);  // level
    // 15 means that the two size fields below are 16 bits wide. They hold the size minus one, so
    // each side may be 1 to 65536.
    bits.put(15, 4);
    bits.put(15, 4);
    bits.put(quint64(size.width() - 1), 16);
    bits.put(quint64(size.height() - 1), 16);
    const QByteArray payload = bits.bytes(true);
    return QByteArray(1, 0x0A) + char(payload.size()) + payload;
}

QByteArray withIspe(QByteArray file, QSize size)
{
    // The size starts 8 bytes after the start of the type: four bytes of type, four of version and
    // flags. Eight bytes replace eight, so the offsets and box sizes in the file do not change.
    for (qsizetype at = file.indexOf("ispe"); at >= 0; at = file.indexOf("ispe", at + 4))
        file.replace(at + 8, 8, bigEndian(quint64(size.width()), 4) + bigEndian(quint64(size.height()), 4));
    return file;
}

QByteArray gridData(int rows, int columns, QSize output, bool wideFields)
{
    // The flag byte tells the reader which field width follows. Rows and columns are stored minus
    // one in a byte each, so each may be 1 to 256.
    const int field = wideFields ? 4 : 2;
    return QByteArray(1, 0) + char(wideFields ? 1 : 0) + char(rows - 1) + char(columns - 1)
           + bigEndian(quint64(output.width()), field) + bigEndian(quint64(output.height()), field);
}

QByteArray overlayData(QSize output, int references)
{
    QByteArray data = QByteArray(2, 0) + QByteArray(8, char(0xFF)) + bigEndian(quint64(output.width()), 2)
                      + bigEndian(quint64(output.height()), 2);
    for (int i = 0; i < references; ++i)
        data += QByteArray(4, 0);
    return data;
}

QByteArray file(const QList<Item>& items, quint16 primary)
{
    const QByteArray ftyp = box("ftyp", QByteArray("heic") + bigEndian(0, 4) + "mif1heic");
    const QByteArray hdlr = fullBox("hdlr", 0, bigEndian(0, 4) + "pict" + QByteArray(12, 0) + QByteArray(1, 0));
    const QByteArray pitm = fullBox("pitm", 0, bigEndian(primary, 2));

    QByteArray entries;
    QByteArray references;
    QByteArray properties;
    QByteArray associations;
    int propertyCount = 0;
    QByteArray idat;
    QByteArray mdat;
    for (const Item& item : items) {
        entries += fullBox("infe", 2, bigEndian(item.id, 2) + bigEndian(0, 2) + item.type.left(4) + QByteArray(1, 0));
        if (!item.derivedFrom.isEmpty()) {
            QByteArray reference = bigEndian(item.id, 2) + bigEndian(quint64(item.derivedFrom.size()), 2);
            for (quint16 source : item.derivedFrom)
                reference += bigEndian(source, 2);
            references += box("dimg", reference);
        }
        QByteArray indexes;
        if (item.type == "hvc1" || item.type == "av01") {
            properties += item.type == "hvc1" ? hevcConfiguration(item.configuration)
                                               : av1Configuration(item.configuration);
            // Properties are numbered from 1 in the order they are added, and the top bit marks
            // one the reader must understand. For a grid followed by its tile, the grid gets 01
            // and the tile gets 82 03.
            indexes += char(0x80 | ++propertyCount);  // essential
        }
        if (item.ispe) {
            properties += fullBox("ispe", 0, bigEndian(quint64(item.ispe->width()), 4)
                                                 + bigEndian(quint64(item.ispe->height()), 4));
            indexes += char(++propertyCount);
        }
        associations += bigEndian(item.id, 2) + char(indexes.size()) + indexes;
    }
    const QByteArray iinf = fullBox("iinf", 0, bigEndian(quint64(items.size()), 2) + entries);
    const QByteArray iref = references.isEmpty() ? QByteArray() : fullBox("iref", 0, references);
    const QByteArray iprp = box("iprp", box("ipco", properties)
                                            + fullBox("ipma", 0, bigEndian(quint64(items.size()), 4) + associations));

    // The item locations: version 1, 32-bit offsets and lengths; data in
    // 'mdat' is placed once the length of everything before it is known.
    const auto locations = [&](quint64 mdatStart) {
        QByteArray iloc = QByteArray(1, 0x44) + QByteArray(1, 0x00) + bigEndian(quint64(items.size()), 2);
        quint64 idatAt = 0;
        quint64 mdatAt = mdatStart;
        for (const Item& item : items) {
            const bool inIdat = item.place == Place::idat;
            quint64 offset = inIdat ? idatAt : mdatAt;
            if (item.place == Place::outsideTheFile)
                offset = quint64(1) << 30;
            iloc += bigEndian(item.id, 2) + bigEndian(inIdat ? 1 : 0, 2) + bigEndian(0, 2) + bigEndian(1, 2)
                    + bigEndian(offset, 4) + bigEndian(quint64(item.data.size()), 4);
            (inIdat ? idatAt : mdatAt) += quint64(item.data.size());
        }
        return fullBox("iloc", 1, iloc);
    };
    for (const Item& item : items)
        (item.place == Place::idat ? idat : mdat) += item.place == Place::outsideTheFile ? QByteArray() : item.data;

    const auto whole = [&](quint64 mdatStart) {
        const QByteArray meta =
            fullBox("meta", 0, hdlr + pitm + iinf + iref + iprp + locations(mdatStart) + box("idat", idat));
        return ftyp + meta + box("mdat", mdat);
    };
    // Offsets have a fixed width, so the file is as long with a start of 0 as with the real one.
    // The media data comes last, so the total minus its length is where it begins.
    const quint64 mdatStart = quint64(whole(0).size() - mdat.size());
    return whole(mdatStart);
}

QByteArray grid(int rows, int columns, QSize output, QSize ispe, Place place, bool wideFields)
{
    Item gridItem{1, "grid", gridData(rows, columns, output, wideFields), place, ispe, {}};
    for (int i = 0; i < rows * columns; ++i)
        gridItem.derivedFrom.append(2);
    // Rounds up so that the tiles cover the output: 1000 pixels in 3 columns give tiles 334 wide.
    const QSize tileSize((output.width() + columns - 1) / columns, (output.height() + rows - 1) / rows);
    const Item tile{2, "hvc1", QByteArray("\x00\x00\x00\x04\x40\x01\x0c\x01", 8), Place::mdat, tileSize, {}};
    return file({gridItem, tile}, 1);
}

}  // namespace HeifItems
