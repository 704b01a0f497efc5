#include "platform/HeifDeclaredSizes.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace HeifDeclaredSizes {

namespace {

// The item boxes of a real file take kilobytes; a larger 'meta' box is not read.
constexpr quint64 maxMetaSize = 32 * 1024 * 1024;
// Real files hold a handful of top-level boxes (ftyp, meta, mdat, free).
constexpr int maxTopLevelBoxes = 4096;
// A coded image holds a few NAL units or OBUs; one with more is not read.
constexpr int maxUnitsPerItem = 4096;
// Far more than any parameter set or sequence header takes.
constexpr qsizetype maxHeaderBytes = 4096;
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

// Bits, the most significant first; every read past the end fails.
class Bits {
public:
    explicit Bits(QByteArrayView data) : data_(data) {}

    bool read(int count, quint64& value)
    {
        if (count < 0 || count > 64 || quint64(data_.size()) * 8 - at_ < quint64(count))
            return false;
        value = 0;
        for (int i = 0; i < count; ++i, ++at_)
            value = value << 1 | ((uchar(data_[qsizetype(at_ / 8)]) >> (7 - at_ % 8)) & 1);
        return true;
    }
    bool skip(int count)
    {
        quint64 ignored = 0;
        for (; count > 64; count -= 64) {
            if (!read(64, ignored))
                return false;
        }
        return read(count, ignored);
    }
    // An unsigned Exp-Golomb number, ue(v).
    bool golomb(quint64& value)
    {
        int zeros = 0;
        if (!leadingZeros(zeros) || zeros > 32)
            return false;
        return rest(zeros, value);
    }
    // AV1's uvlc(): the same, but a run of 32 zeros or more means 2^32 − 1.
    bool uvlc(quint64& value)
    {
        int zeros = 0;
        if (!leadingZeros(zeros))
            return false;
        if (zeros >= 32) {
            value = (quint64(1) << 32) - 1;
            return true;
        }
        return rest(zeros, value);
    }

private:
    // The zeros before the next 1 bit, which is read too.
    bool leadingZeros(int& zeros)
    {
        for (quint64 bit = 0;; ++zeros) {
            if (!read(1, bit))
                return false;
            if (bit)
                return true;
        }
    }
    // A number after `zeros` leading zeros: 2^zeros − 1 plus the next `zeros` bits.
    bool rest(int zeros, quint64& value)
    {
        quint64 bits = 0;
        if (!read(zeros, bits))
            return false;
        value = (quint64(1) << zeros) - 1 + bits;
        return true;
    }

    QByteArrayView data_;
    quint64 at_ = 0;
};

quint64 saturatingArea(quint64 width, quint64 height)
{
    if (width != 0 && height > quint64(std::numeric_limits<qint64>::max()) / width)
        return quint64(std::numeric_limits<qint64>::max());
    return width * height;
}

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

// ---- what the coded images declare ------------------------------------------

// A NAL unit or OBU payload without its emulation-prevention bytes (a 3
// after two zero bytes).
QByteArray unescaped(QByteArrayView data)
{
    QByteArray out;
    out.reserve(data.size());
    int zeros = 0;
    for (char c : data) {
        if (zeros >= 2 && c == 3) {
            zeros = 0;
            continue;
        }
        zeros = c == 0 ? zeros + 1 : 0;
        out += c;
    }
    return out;
}

// The picture an HEVC sequence parameter set declares, its NAL unit header
// included: the luma samples the decoder allocates, before any cropping.
std::optional<quint64> hevcSequenceArea(QByteArrayView unit)
{
    const QByteArray payload = unescaped(unit);
    Bits bits(payload);
    quint64 forbidden = 0, type = 0, layer = 0, value = 0, subLayers = 0;
    if (!bits.read(1, forbidden) || !bits.read(6, type) || !bits.read(6, layer) || !bits.skip(3))
        return std::nullopt;
    // Another layer's set has another form; no single-layer file has one.
    if (forbidden != 0 || type != 33 || layer != 0)
        return std::nullopt;
    if (!bits.skip(4) || !bits.read(3, subLayers) || !bits.skip(1))
        return std::nullopt;
    // profile_tier_level: the general profile and level, then per sub-layer.
    if (!bits.skip(96))
        return std::nullopt;
    bool profilePresent[8] = {};
    bool levelPresent[8] = {};
    for (quint64 i = 0; i < subLayers; ++i) {
        quint64 profile = 0, level = 0;
        if (!bits.read(1, profile) || !bits.read(1, level))
            return std::nullopt;
        profilePresent[i] = profile;
        levelPresent[i] = level;
    }
    if (subLayers > 0 && !bits.skip(int(2 * (8 - subLayers))))
        return std::nullopt;
    for (quint64 i = 0; i < subLayers; ++i) {
        if ((profilePresent[i] && !bits.skip(88)) || (levelPresent[i] && !bits.skip(8)))
            return std::nullopt;
    }
    quint64 chroma = 0, width = 0, height = 0;
    if (!bits.golomb(value) || !bits.golomb(chroma) || (chroma == 3 && !bits.skip(1)) || !bits.golomb(width)
        || !bits.golomb(height))
        return std::nullopt;
    return saturatingArea(width, height);
}

// The largest frame an AV1 sequence header OBU's payload declares.
std::optional<quint64> av1SequenceArea(QByteArrayView payload)
{
    Bits bits(payload);
    quint64 reduced = 0, flag = 0, value = 0;
    if (!bits.skip(3 + 1) || !bits.read(1, reduced))
        return std::nullopt;
    if (reduced) {
        if (!bits.skip(5))
            return std::nullopt;
    } else {
        quint64 timing = 0, decoderModel = 0, displayDelay = 0, points = 0, bufferDelayLength = 0;
        if (!bits.read(1, timing))
            return std::nullopt;
        if (timing) {
            if (!bits.skip(64) || !bits.read(1, flag) || (flag && !bits.uvlc(value)) || !bits.read(1, decoderModel))
                return std::nullopt;
            if (decoderModel && (!bits.read(5, bufferDelayLength) || !bits.skip(32 + 5 + 5)))
                return std::nullopt;
        }
        if (!bits.read(1, displayDelay) || !bits.read(5, points))
            return std::nullopt;
        for (quint64 i = 0; i <= points; ++i) {
            quint64 level = 0;
            if (!bits.skip(12) || !bits.read(5, level) || (level > 7 && !bits.skip(1)))
                return std::nullopt;
            if (decoderModel) {
                if (!bits.read(1, flag) || (flag && !bits.skip(int(2 * (bufferDelayLength + 1) + 1))))
                    return std::nullopt;
            }
            if (displayDelay && (!bits.read(1, flag) || (flag && !bits.skip(4))))
                return std::nullopt;
        }
    }
    quint64 widthBits = 0, heightBits = 0, width = 0, height = 0;
    if (!bits.read(4, widthBits) || !bits.read(4, heightBits) || !bits.read(int(widthBits) + 1, width)
        || !bits.read(int(heightBits) + 1, height))
        return std::nullopt;
    return saturatingArea(width + 1, height + 1);
}

// An item's data, its extents joined as libheif joins them, read piece by piece.
class ItemData {
public:
    struct Extent {
        quint64 start;  // in the file, or in 'idat'
        quint64 length;
    };

    ItemData(int fd, QByteArrayView idat, bool inIdat, QList<Extent> extents)
        : fd_(fd), idat_(idat), inIdat_(inIdat), extents_(std::move(extents))
    {
        for (const Extent& extent : extents_)
            size_ += extent.length;
    }

    quint64 size() const { return size_; }

    // `length` bytes from `offset` on; false past the end.
    bool read(quint64 offset, qsizetype length, QByteArray& out) const
    {
        out.clear();
        if (length < 0 || offset > size_ || quint64(length) > size_ - offset)
            return false;
        for (const Extent& extent : extents_) {
            if (out.size() == length)
                break;
            if (offset >= extent.length) {
                offset -= extent.length;
                continue;
            }
            const qsizetype part = qsizetype(std::min<quint64>(extent.length - offset, quint64(length - out.size())));
            if (inIdat_) {
                out += idat_.sliced(qsizetype(extent.start + offset), part);
            } else {
                QByteArray piece;
                if (!readAt(fd_, extent.start + offset, part, piece))
                    return false;
                out += piece;
            }
            offset = 0;
        }
        return out.size() == length;
    }

private:
    int fd_;
    QByteArrayView idat_;
    bool inIdat_;
    QList<Extent> extents_;
    quint64 size_ = 0;
};

// Reads the `length` bytes of a parameter set or sequence header at `at`
// (no more than any of them takes) and keeps in `largest` the larger of it
// and the area `measure` finds there; false when either fails.
bool measureHeader(const ItemData& data, quint64 at, quint64 length,
                   std::optional<quint64> (*measure)(QByteArrayView), quint64& largest)
{
    QByteArray header;
    if (!data.read(at, qsizetype(std::min<quint64>(length, maxHeaderBytes)), header))
        return false;
    const std::optional<quint64> area = measure(header);
    if (!area)
        return false;
    largest = std::max(largest, *area);
    return true;
}

// The largest picture the sequence parameter sets among an HEVC item's NAL
// units declare (0: none); absent when the units cannot be read.
std::optional<quint64> hevcItemArea(const ItemData& data, int lengthSize)
{
    quint64 largest = 0;
    quint64 at = 0;
    for (int units = 0; at < data.size(); ++units) {
        QByteArray prefix;
        if (units == maxUnitsPerItem || !data.read(at, lengthSize + 2, prefix))
            return std::nullopt;
        quint64 length = 0;
        Cursor(prefix, 0, lengthSize).read(lengthSize, length);
        if (length < 2 || length > data.size() - at - quint64(lengthSize))
            return std::nullopt;
        if (((uchar(prefix[lengthSize]) >> 1) & 0x3F) == 33
            && !measureHeader(data, at + quint64(lengthSize), length, hevcSequenceArea, largest))
            return std::nullopt;
        at += quint64(lengthSize) + length;
    }
    return largest;
}

// The largest frame the sequence headers among an AV1 item's OBUs declare
// (0: none); absent when the OBUs cannot be read.
std::optional<quint64> av1ItemArea(const ItemData& data)
{
    quint64 largest = 0;
    quint64 at = 0;
    for (int units = 0; at < data.size(); ++units) {
        QByteArray header;
        const qsizetype available = qsizetype(std::min<quint64>(10, data.size() - at));
        if (units == maxUnitsPerItem || !data.read(at, available, header))
            return std::nullopt;
        const uchar first = uchar(header[0]);
        const int type = (first >> 3) & 0x0F;
        qsizetype headerLength = (first & 0x04) ? 2 : 1;
        quint64 size = 0;
        if (first & 0x02) {
            // leb128
            int shift = 0;
            for (;; ++headerLength, shift += 7) {
                if (headerLength >= header.size() || shift > 56)
                    return std::nullopt;
                const uchar byte = uchar(header[headerLength]);
                size |= quint64(byte & 0x7F) << shift;
                if (!(byte & 0x80)) {
                    ++headerLength;
                    break;
                }
            }
        } else {
            if (quint64(headerLength) > data.size() - at)
                return std::nullopt;
            size = data.size() - at - quint64(headerLength);
        }
        if (size > data.size() - at - quint64(headerLength))
            return std::nullopt;
        if (type == 1 && !measureHeader(data, at + quint64(headerLength), size, av1SequenceArea, largest))
            return std::nullopt;
        at += quint64(headerLength) + size;
    }
    return largest;
}

// ---- the item boxes ---------------------------------------------------------

// Where an item's data lies, as one 'iloc' entry gives it.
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

// The item's data as its location gives it; absent when it lies elsewhere
// or outside its container.
std::optional<ItemData> itemData(int fd, quint64 fileSize, QByteArrayView idat, const Location& location)
{
    if (location.reference != 0 || (location.method != 0 && location.method != 1))
        return std::nullopt;
    const quint64 containerSize = location.method == 0 ? fileSize : quint64(idat.size());
    QList<ItemData::Extent> extents;
    for (const auto& [offset, length] : location.extents) {
        if (location.base > containerSize || offset > containerSize - location.base)
            return std::nullopt;
        const quint64 start = location.base + offset;
        const quint64 rest = containerSize - start;
        if (length > rest)
            return std::nullopt;
        extents.append({start, length == 0 ? rest : length});
    }
    return ItemData(fd, idat, location.method == 1, std::move(extents));
}

// The output area a grid or an overlay declares in its data.
std::optional<quint64> derivedArea(quint32 type, const ItemData& item)
{
    QByteArray data;
    if (!item.read(0, qsizetype(std::min<quint64>(declarationBytes, item.size())), data) || data.size() < 2)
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

using Span = std::pair<qsizetype, qsizetype>;  // payload start, end in 'meta'

// One item property, by its place in 'ipco'.
struct Property {
    quint32 type = 0;
    Span span;
};

// The properties each item is associated with, from every 'ipma'.
bool parseAssociations(QByteArrayView meta, Span ipma, QHash<quint32, QList<quint32>>& associations)
{
    Cursor cursor(meta, ipma.first, ipma.second);
    quint64 version = 0, flags = 0, count = 0;
    if (!cursor.read(1, version) || !cursor.read(3, flags) || !cursor.read(4, count))
        return false;
    for (quint64 i = 0; i < count; ++i) {
        quint64 item = 0, associationCount = 0;
        if (!cursor.read(version < 1 ? 2 : 4, item) || !cursor.read(1, associationCount))
            return false;
        for (quint64 a = 0; a < associationCount; ++a) {
            quint64 value = 0;
            if (!cursor.read((flags & 1) ? 2 : 1, value))
                return false;
            associations[quint32(item)].append(quint32(value & ((flags & 1) ? 0x7FFF : 0x7F)));
        }
    }
    return true;
}

// The largest picture an HEVC or AV1 configuration record declares in its
// parameter sets or sequence headers (0: none), and for HEVC the width of
// the NAL unit lengths in the item data.
struct Configuration {
    quint64 area = 0;
    int lengthSize = 4;
};

std::optional<Configuration> hevcConfiguration(QByteArrayView meta, Span span)
{
    Cursor cursor(meta, span.first, span.second);
    quint64 lengthByte = 0, arrays = 0;
    if (!cursor.skip(21) || !cursor.read(1, lengthByte) || !cursor.read(1, arrays))
        return std::nullopt;
    Configuration configuration;
    configuration.lengthSize = int(lengthByte & 0x03) + 1;
    if (configuration.lengthSize == 3)
        return std::nullopt;
    for (quint64 a = 0; a < arrays; ++a) {
        quint64 type = 0, units = 0;
        if (!cursor.read(1, type) || !cursor.read(2, units))
            return std::nullopt;
        for (quint64 u = 0; u < units; ++u) {
            quint64 length = 0;
            const qsizetype start = cursor.at() + 2;
            if (!cursor.read(2, length) || !cursor.skip(qsizetype(length)))
                return std::nullopt;
            if (length >= 2 && ((uchar(meta[start]) >> 1) & 0x3F) == 33) {
                const std::optional<quint64> area = hevcSequenceArea(meta.sliced(start, qsizetype(length)));
                if (!area)
                    return std::nullopt;
                configuration.area = std::max(configuration.area, *area);
            }
        }
    }
    return configuration;
}

std::optional<Configuration> av1Configuration(QByteArrayView meta, Span span)
{
    if (span.second - span.first < 4)
        return std::nullopt;
    const QByteArrayView obus = meta.sliced(span.first + 4, span.second - span.first - 4);
    const std::optional<quint64> area =
        av1ItemArea(ItemData(-1, obus, true, {{0, quint64(obus.size())}}));
    if (!area)
        return std::nullopt;
    return Configuration{*area, 0};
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
    std::optional<Span> iinf, iloc, idat, iprp;
    const bool listed = forEachBox(meta, 4, meta.size(), [&](quint32 type, qsizetype begin, qsizetype end) {
        for (auto [wanted, slot] : {std::pair{code("iinf"), &iinf}, std::pair{code("iloc"), &iloc},
                                    std::pair{code("idat"), &idat}, std::pair{code("iprp"), &iprp}}) {
            if (type != wanted)
                continue;
            if (*slot)
                return false;
            *slot = Span{begin, end};
        }
        return true;
    });
    if (!listed)
        return std::nullopt;

    quint64 largest = 0;

    // The item properties: every 'ispe', the coding configurations, and
    // which item has which.
    QList<Property> properties;
    QHash<quint32, QList<quint32>> associations;  // item → property indexes from 1
    QHash<qsizetype, Configuration> configurations;  // property index → its record
    if (iprp) {
        bool ipco = false;
        bool ipma = false;
        const bool read = forEachBox(meta, iprp->first, iprp->second, [&](quint32 type, qsizetype begin, qsizetype end) {
            if (type == code("ipma")) {
                if (std::exchange(ipma, true))
                    return false;
                return parseAssociations(meta, {begin, end}, associations);
            }
            if (type != code("ipco"))
                return true;
            if (std::exchange(ipco, true))
                return false;
            return forEachBox(meta, begin, end, [&](quint32 propertyType, qsizetype from, qsizetype to) {
                properties.append({propertyType, {from, to}});
                return true;
            });
        });
        if (!read)
            return std::nullopt;
    }
    for (qsizetype i = 0; i < properties.size(); ++i) {
        const Property& property = properties[i];
        std::optional<Configuration> configuration;
        if (property.type == code("ispe")) {
            Cursor cursor(meta, property.span.first, property.span.second);
            quint64 width = 0;
            quint64 height = 0;
            if (!cursor.skip(4) || !cursor.read(4, width) || !cursor.read(4, height))
                return std::nullopt;
            largest = std::max(largest, saturatingArea(width, height));
            continue;
        }
        if (property.type == code("hvcC"))
            configuration = hevcConfiguration(meta, property.span);
        else if (property.type == code("av1C"))
            configuration = av1Configuration(meta, property.span);
        else
            continue;
        if (!configuration)
            return std::nullopt;
        largest = std::max(largest, configuration->area);
        configurations.insert(i + 1, *configuration);
    }

    // The items whose own data declares a size: grids and overlays, and
    // the coded images, whose streams carry their own parameter sets.
    QHash<quint32, quint32> declaring;  // item → type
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
            if (itemType == code("grid") || itemType == code("iovl") || itemType == code("hvc1")
                || itemType == code("av01")) {
                if (declaring.contains(quint32(item)) && declaring.value(quint32(item)) != quint32(itemType))
                    return false;
                declaring.insert(quint32(item), quint32(itemType));
            }
            return true;
        });
        if (!read)
            return std::nullopt;
    }
    if (declaring.isEmpty())
        return qint64(largest);

    QList<Location> locations;
    if (!iloc || !parseLocations(meta, iloc->first, iloc->second, locations))
        return std::nullopt;
    const QByteArrayView idatData =
        idat ? QByteArrayView(meta).sliced(idat->first, idat->second - idat->first) : QByteArrayView();
    QSet<quint32> measured;
    for (const Location& location : std::as_const(locations)) {
        const auto type = declaring.constFind(location.item);
        if (type == declaring.constEnd())
            continue;
        const std::optional<ItemData> data = itemData(fd, fileSize, idatData, location);
        if (!data)
            return std::nullopt;
        std::optional<quint64> area;
        if (*type == code("grid") || *type == code("iovl")) {
            area = derivedArea(*type, *data);
        } else {
            // The coding configuration the item is associated with.
            const quint32 wanted = *type == code("hvc1") ? code("hvcC") : code("av1C");
            std::optional<Configuration> configuration;
            for (quint32 index : associations.value(location.item)) {
                if (index >= 1 && index <= quint32(properties.size()) && properties[index - 1].type == wanted) {
                    configuration = configurations.value(qsizetype(index));
                    break;
                }
            }
            if (!configuration)
                return std::nullopt;
            area = *type == code("hvc1") ? hevcItemArea(*data, configuration->lengthSize) : av1ItemArea(*data);
        }
        if (!area)
            return std::nullopt;
        largest = std::max(largest, *area);
        measured.insert(location.item);
    }
    // An item without data cannot be decoded; one that libheif might find
    // where this did not look is not decoded either.
    if (measured.size() != declaring.size())
        return std::nullopt;
    return qint64(largest);
}

}  // namespace HeifDeclaredSizes
