#include "platform/HeifDeclaredSizes.h"

#include <QByteArray>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <limits>

#include <sys/stat.h>
#include <unistd.h>

namespace HeifDeclaredSizes {

namespace {

// The item boxes of a real file take kilobytes; a larger 'meta' box is not read.
constexpr quint64 maxMetaSize = 32 * 1024 * 1024;
// Real files hold a handful of top-level boxes (ftyp, meta, mdat, free).
constexpr int maxTopLevelBoxes = 4096;
// The bytes of a derived image's data that hold its output size: an
// overlay with 32-bit fields has the most in front of it.
constexpr qsizetype declarationBytes = 18;

constexpr quint32 code(const char (&text)[5])
{
    return quint32(uchar(text[0])) << 24 | quint32(uchar(text[1])) << 16 | quint32(uchar(text[2])) << 8
           | quint32(uchar(text[3]));
}

// Reads big-endian fields from a span of bytes; every read past the end fails.
class Cursor {
public:
    Cursor(QByteArrayView data, qsizetype at, qsizetype end) : data_(data), at_(at), end_(end) {}

    bool read(int width, quint64& value)
    {
        if (width < 0 || width > 8 || end_ - at_ < width)
            return false;
        value = 0;
        for (int i = 0; i < width; ++i)
            value = value << 8 | uchar(data_[at_ + i]);
        at_ += width;
        return true;
    }
    bool skip(qsizetype count)
    {
        if (count < 0 || end_ - at_ < count)
            return false;
        at_ += count;
        return true;
    }
    qsizetype at() const { return at_; }

private:
    QByteArrayView data_;
    qsizetype at_;
    qsizetype end_;
};

// Calls `visit(type, payloadStart, end)` for each box between `begin` and
// `end`; false when a box does not fit or `visit` says false.
template <typename Visit>
bool forEachBox(QByteArrayView data, qsizetype begin, qsizetype end, Visit visit)
{
    qsizetype at = begin;
    while (at < end) {
        Cursor cursor(data, at, end);
        quint64 size = 0;
        quint64 type = 0;
        if (!cursor.read(4, size) || !cursor.read(4, type))
            return false;
        if (size == 1 && !cursor.read(8, size))
            return false;
        const quint64 available = quint64(end - at);
        if (size == 0)
            size = available;
        if (size < quint64(cursor.at() - at) || size > available)
            return false;
        const qsizetype boxEnd = at + qsizetype(size);
        if (!visit(quint32(type), cursor.at(), boxEnd))
            return false;
        at = boxEnd;
    }
    return true;
}

quint64 saturatingArea(quint64 width, quint64 height)
{
    // Both are at most 32 bits wide, so the product fits 64 unsigned bits.
    return std::min<quint64>(width * height, quint64(std::numeric_limits<qint64>::max()));
}

bool readAt(int fd, quint64 offset, qsizetype length, QByteArray& out)
{
    out.resize(length);
    qsizetype filled = 0;
    while (filled < length) {
        const ssize_t count = ::pread(fd, out.data() + filled, size_t(length - filled), off_t(offset + quint64(filled)));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        filled += count;
    }
    return true;
}

// Where a derived item's data lies, as one 'iloc' entry gives it.
struct Location {
    quint32 item = 0;
    int method = 0;          // 0: in the file, 1: in 'idat', 2: in another item
    quint64 reference = 0;   // 0: this file
    quint64 base = 0;
    QList<std::pair<quint64, quint64>> extents;  // offset, length (0: to the end)
};

bool parseLocations(QByteArrayView meta, qsizetype begin, qsizetype end, QList<Location>& locations)
{
    Cursor cursor(meta, begin, end);
    quint64 version = 0;
    quint64 sizes = 0;
    quint64 moreSizes = 0;
    if (!cursor.read(1, version) || !cursor.skip(3) || version > 2 || !cursor.read(1, sizes)
        || !cursor.read(1, moreSizes))
        return false;
    const int offsetSize = int(sizes >> 4);
    const int lengthSize = int(sizes & 0x0F);
    const int baseSize = int(moreSizes >> 4);
    const int indexSize = version >= 1 ? int(moreSizes & 0x0F) : 0;
    for (int size : {offsetSize, lengthSize, baseSize, indexSize}) {
        if (size != 0 && size != 4 && size != 8)
            return false;
    }
    quint64 count = 0;
    if (!cursor.read(version < 2 ? 2 : 4, count))
        return false;
    for (quint64 i = 0; i < count; ++i) {
        Location location;
        quint64 item = 0;
        quint64 method = 0;
        quint64 extentCount = 0;
        if (!cursor.read(version < 2 ? 2 : 4, item))
            return false;
        if (version >= 1 && !cursor.read(2, method))
            return false;
        if (!cursor.read(2, location.reference) || !cursor.read(baseSize, location.base)
            || !cursor.read(2, extentCount))
            return false;
        location.item = quint32(item);
        location.method = int(method & 0x0F);
        for (quint64 e = 0; e < extentCount; ++e) {
            quint64 index = 0;
            quint64 offset = 0;
            quint64 length = 0;
            if (!cursor.read(indexSize, index) || !cursor.read(offsetSize, offset) || !cursor.read(lengthSize, length))
                return false;
            location.extents.append({offset, length});
        }
        locations.append(std::move(location));
    }
    return true;
}

// The first `declarationBytes` of an item's data (fewer when it is shorter),
// its extents joined as libheif joins them.
std::optional<QByteArray> leadingData(int fd, quint64 fileSize, QByteArrayView idat, const Location& location)
{
    if (location.reference != 0 || (location.method != 0 && location.method != 1))
        return std::nullopt;
    const quint64 containerSize = location.method == 0 ? fileSize : quint64(idat.size());
    QByteArray joined;
    for (const auto& [offset, length] : location.extents) {
        if (joined.size() >= declarationBytes)
            break;
        if (location.base > containerSize || offset > containerSize - location.base)
            return std::nullopt;
        const quint64 start = location.base + offset;
        const quint64 rest = containerSize - start;
        if (length > rest)
            return std::nullopt;
        const qsizetype wanted =
            qsizetype(std::min<quint64>(length == 0 ? rest : length, quint64(declarationBytes - joined.size())));
        if (location.method == 1) {
            joined += idat.sliced(qsizetype(start), wanted);
        } else {
            QByteArray part;
            if (!readAt(fd, start, wanted, part))
                return std::nullopt;
            joined += part;
        }
    }
    return joined;
}

// The output area a grid or an overlay declares in its data.
std::optional<quint64> derivedArea(quint32 type, QByteArrayView data)
{
    if (data.size() < 2)
        return std::nullopt;
    const int field = (uchar(data[1]) & 1) ? 4 : 2;
    // A grid: version, flags, rows − 1, columns − 1, then the size; an
    // overlay: version, flags, four 16-bit fill values, then the size.
    Cursor cursor(data, type == code("grid") ? 4 : 10, data.size());
    quint64 width = 0;
    quint64 height = 0;
    if (!cursor.read(field, width) || !cursor.read(field, height))
        return std::nullopt;
    return saturatingArea(width, height);
}

}  // namespace

std::optional<qint64> largestPicture(int fd)
{
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0)
        return std::nullopt;
    const quint64 fileSize = quint64(status.st_size);

    // The one top-level 'meta' box.
    std::optional<std::pair<quint64, quint64>> metaSpan;  // payload start, end
    quint64 at = 0;
    for (int boxes = 0; at < fileSize; ++boxes) {
        if (boxes == maxTopLevelBoxes)
            return std::nullopt;
        QByteArray header;
        if (!readAt(fd, at, qsizetype(std::min<quint64>(16, fileSize - at)), header))
            return std::nullopt;
        Cursor cursor(header, 0, header.size());
        quint64 size = 0;
        quint64 type = 0;
        if (!cursor.read(4, size) || !cursor.read(4, type))
            return std::nullopt;
        if (size == 1 && !cursor.read(8, size))
            return std::nullopt;
        if (size == 0)
            size = fileSize - at;
        if (size < quint64(cursor.at()) || size > fileSize - at)
            return std::nullopt;
        if (type == code("meta")) {
            if (metaSpan)
                return std::nullopt;
            metaSpan = std::pair{at + quint64(cursor.at()), at + size};
        }
        at += size;
    }
    if (!metaSpan || metaSpan->second - metaSpan->first > maxMetaSize)
        return std::nullopt;
    QByteArray meta;
    if (!readAt(fd, metaSpan->first, qsizetype(metaSpan->second - metaSpan->first), meta) || meta.size() < 4)
        return std::nullopt;

    // Its children: one of each that is read.
    std::optional<std::pair<qsizetype, qsizetype>> iinf, iloc, idat, iprp;
    const bool listed = forEachBox(meta, 4, meta.size(), [&](quint32 type, qsizetype begin, qsizetype end) {
        for (auto [wanted, slot] : {std::pair{code("iinf"), &iinf}, std::pair{code("iloc"), &iloc},
                                    std::pair{code("idat"), &idat}, std::pair{code("iprp"), &iprp}}) {
            if (type != wanted)
                continue;
            if (*slot)
                return false;
            *slot = std::pair{begin, end};
        }
        return true;
    });
    if (!listed)
        return std::nullopt;

    quint64 largest = 0;

    // Every 'ispe' of the item properties.
    if (iprp) {
        const auto ispe = [&](quint32 type, qsizetype begin, qsizetype end) {
            if (type != code("ispe"))
                return true;
            Cursor cursor(meta, begin, end);
            quint64 width = 0;
            quint64 height = 0;
            if (!cursor.skip(4) || !cursor.read(4, width) || !cursor.read(4, height))
                return false;
            largest = std::max(largest, saturatingArea(width, height));
            return true;
        };
        const bool read = forEachBox(meta, iprp->first, iprp->second, [&](quint32 type, qsizetype begin, qsizetype end) {
            return type != code("ipco") || forEachBox(meta, begin, end, ispe);
        });
        if (!read)
            return std::nullopt;
    }

    // The grids and overlays among the items.
    QHash<quint32, quint32> derived;  // item → type
    if (iinf) {
        Cursor cursor(meta, iinf->first, iinf->second);
        quint64 version = 0;
        if (!cursor.read(1, version) || !cursor.skip(3) || !cursor.skip(version == 0 ? 2 : 4))
            return std::nullopt;
        const bool read = forEachBox(meta, cursor.at(), iinf->second, [&](quint32 type, qsizetype begin, qsizetype end) {
            if (type != code("infe"))
                return true;
            Cursor entry(meta, begin, end);
            quint64 entryVersion = 0;
            if (!entry.read(1, entryVersion) || !entry.skip(3))
                return false;
            if (entryVersion < 2)
                return true;  // the old form names no item type
            quint64 item = 0;
            quint64 itemType = 0;
            if (!entry.read(entryVersion == 2 ? 2 : 4, item) || !entry.skip(2) || !entry.read(4, itemType))
                return false;
            if (itemType == code("grid") || itemType == code("iovl")) {
                if (derived.contains(quint32(item)) && derived.value(quint32(item)) != quint32(itemType))
                    return false;
                derived.insert(quint32(item), quint32(itemType));
            }
            return true;
        });
        if (!read)
            return std::nullopt;
    }
    if (derived.isEmpty())
        return qint64(largest);

    QList<Location> locations;
    if (!iloc || !parseLocations(meta, iloc->first, iloc->second, locations))
        return std::nullopt;
    const QByteArrayView idatData =
        idat ? QByteArrayView(meta).sliced(idat->first, idat->second - idat->first) : QByteArrayView();
    QSet<quint32> measured;
    for (const Location& location : std::as_const(locations)) {
        const auto type = derived.constFind(location.item);
        if (type == derived.constEnd())
            continue;
        const std::optional<QByteArray> data = leadingData(fd, fileSize, idatData, location);
        const std::optional<quint64> area = data ? derivedArea(*type, *data) : std::nullopt;
        if (!area)
            return std::nullopt;
        largest = std::max(largest, *area);
        measured.insert(location.item);
    }
    // A derived item without data cannot be decoded; one that libheif might
    // find where this did not look is not decoded either.
    if (measured.size() != derived.size())
        return std::nullopt;
    return qint64(largest);
}

}  // namespace HeifDeclaredSizes
