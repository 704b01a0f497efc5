#include "HeifItems.h"

namespace HeifItems {

namespace {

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

// An HEVC configuration without parameter sets: enough for libheif to
// read the file, nothing a decoder can make a picture of.
QByteArray hevcConfiguration()
{
    return box("hvcC", QByteArray(1, 1) + QByteArray(20, 0) + QByteArray(1, 3) + QByteArray(1, 0));
}

}  // namespace

QByteArray gridData(int rows, int columns, QSize output, bool wideFields)
{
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
        if (item.type == "hvc1") {
            properties += hevcConfiguration();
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
    const quint64 mdatStart = quint64(whole(0).size() - mdat.size());
    return whole(mdatStart);
}

QByteArray grid(int rows, int columns, QSize output, QSize ispe, Place place, bool wideFields)
{
    Item gridItem{1, "grid", gridData(rows, columns, output, wideFields), place, ispe, {}};
    for (int i = 0; i < rows * columns; ++i)
        gridItem.derivedFrom.append(2);
    const QSize tileSize((output.width() + columns - 1) / columns, (output.height() + rows - 1) / rows);
    const Item tile{2, "hvc1", QByteArray("\x00\x00\x00\x04\x40\x01\x0c\x01", 8), Place::mdat, tileSize, {}};
    return file({gridItem, tile}, 1);
}

}  // namespace HeifItems
