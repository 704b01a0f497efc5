#include "platform/PropertyList.h"

#include "platform/Paths.h"
#include "platform/RegularFile.h"

#include <QDate>
#include <QDateTime>
#include <QStringDecoder>
#include <QTime>
#include <QVariantList>
#include <QVariantMap>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <plist/plist.h>

namespace PropertyList {

namespace {

// ---- binary lists ----------------------------------------------------------
//
// The parser of the library follows references recursively and copies every
// value that is referenced more than once, so a small file whose references
// loop, nest deeply or fan out can exhaust the stack or the memory: 100 KB
// whose array refers ten thousand times to one string of 90 KB unfold into
// 900 MB. The walk below reads the object table itself, without recursion,
// and lets a list through only when every reachable object lies inside the
// file and the unfolded tree keeps within the limits of depth, values and
// string and data bytes.
//
// The library also stops the process on its own assertion when a dictionary
// key holds a NUL character (its key accessor insists that the text's length
// is its C-string length), so such a key refuses the list. Only UTF-16 keys
// trip it today; ASCII keys with a NUL are cut short silently and could then
// collide with another key, so they are refused as well.

constexpr QByteArrayView kBinaryMagic("bplist00");
constexpr qsizetype kTrailerSize = 32;

quint64 bigEndian(const uchar* bytes, int width)
{
    quint64 value = 0;
    for (int i = 0; i < width; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

class BinaryCheck {
public:
    explicit BinaryCheck(QByteArrayView data)
        : data_(reinterpret_cast<const uchar*>(data.data())), size_(quint64(data.size()))
    {
    }

    bool passes()
    {
        if (size_ < quint64(kBinaryMagic.size() + kTrailerSize))
            return false;
        const uchar* trailer = data_ + size_ - kTrailerSize;
        offsetSize_ = trailer[6];
        refSize_ = trailer[7];
        objectCount_ = bigEndian(trailer + 8, 8);
        const quint64 root = bigEndian(trailer + 16, 8);
        tableOffset_ = bigEndian(trailer + 24, 8);
        const quint64 tableEnd = size_ - kTrailerSize;
        if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8)
            return false;
        if (objectCount_ == 0 || root >= objectCount_)
            return false;
        if (tableOffset_ < quint64(kBinaryMagic.size()) || tableOffset_ > tableEnd)
            return false;
        if (objectCount_ > (tableEnd - tableOffset_) / offsetSize_)
            return false;

        state_.assign(size_t(objectCount_), State::unvisited);
        depth_.assign(size_t(objectCount_), 0);
        nodes_.assign(size_t(objectCount_), 0);
        bytes_.assign(size_t(objectCount_), 0);
        keyCheck_.assign(size_t(objectCount_), KeyCheck::unchecked);
        if (!walk(root))
            return false;
        return depth_[root] <= maxDepth && nodes_[root] <= maxNodes && bytes_[root] <= maxBytes;
    }

private:
    enum class State : uchar { unvisited, open, done };

    struct Object {
        bool container = false;
        quint64 refsAt = 0;    // offset of the first reference
        quint64 refCount = 0;  // references that follow
        quint64 keyCount = 0;  // of a dictionary: the first references are its keys
        // Of a string: where its characters start, how many, and their width.
        quint64 textAt = 0;
        quint64 textLength = 0;
        int textWidth = 0;
        // Of a string or data: the bytes of its value.
        quint64 valueBytes = 0;
    };

    enum class KeyCheck : uchar { unchecked, fine, refused };

    struct Frame {
        quint64 index;
        Object object;
        quint64 next = 0;
        int childDepth = 0;
        qint64 childNodes = 0;
        qint64 childBytes = 0;
    };

    // The object's bytes, checked to lie between the header and the offset table.
    bool readObject(quint64 index, Object& object) const
    {
        const quint64 offset = bigEndian(data_ + tableOffset_ + index * offsetSize_, offsetSize_);
        const quint64 end = tableOffset_;
        if (offset < quint64(kBinaryMagic.size()) || offset >= end)
            return false;
        const uchar marker = data_[offset];
        const int type = marker >> 4;
        const int low = marker & 0x0F;
        quint64 at = offset + 1;

        auto fits = [&](quint64 length) { return length <= end - at; };
        // A length in the marker, or an integer object after it.
        auto length = [&](quint64& out) {
            if (low != 0x0F) {
                out = quint64(low);
                return true;
            }
            if (!fits(1) || (data_[at] >> 4) != 0x1)
                return false;
            const int width = 1 << (data_[at] & 0x0F);
            if (width > 8 || !fits(1 + quint64(width)))
                return false;
            out = bigEndian(data_ + at + 1, width);
            at += 1 + quint64(width);
            return true;
        };

        quint64 count = 0;
        switch (type) {
        case 0x0:  // null, false, true, fill
            return low == 0x0 || low == 0x8 || low == 0x9 || low == 0xF;
        case 0x1:  // integer of 2^n bytes
            return low <= 4 && fits(quint64(1) << low);
        case 0x2:  // real of 2^n bytes
            return low <= 3 && fits(quint64(1) << low);
        case 0x3:  // date
            return low == 0x3 && fits(8);
        case 0x4:  // data
            if (!length(count) || !fits(count))
                return false;
            object.valueBytes = count;
            return true;
        case 0x5:  // ASCII string
        case 0x6:  // UTF-16 string
            if (!length(count))
                return false;
            object.textWidth = type == 0x5 ? 1 : 2;
            object.textAt = at;
            object.textLength = count;
            if (count > (end - at) / quint64(object.textWidth))
                return false;
            object.valueBytes = count * quint64(object.textWidth);
            return true;
        case 0x8:  // uid of n + 1 bytes
            return fits(quint64(low) + 1);
        case 0xA:  // array
        case 0xC:  // set
        case 0xD:  // dictionary: the keys, then the values
            if (!length(count))
                return false;
            if (type == 0xD) {
                if (count > (end - at) / 2)
                    return false;
                object.keyCount = count;
                count *= 2;
            }
            if (count > (end - at) / refSize_)
                return false;
            object.container = true;
            object.refsAt = at;
            object.refCount = count;
            return true;
        default:
            return false;
        }
    }

    // Whether the object can stand as a dictionary key: a string without a NUL
    // character. Judged once per object, however many dictionaries use it.
    bool acceptableKey(quint64 index)
    {
        if (keyCheck_[index] == KeyCheck::unchecked) {
            Object object;
            bool fine = readObject(index, object) && object.textWidth != 0;
            for (quint64 i = 0; fine && i < object.textLength; ++i)
                fine = bigEndian(data_ + object.textAt + i * quint64(object.textWidth), object.textWidth) != 0;
            keyCheck_[index] = fine ? KeyCheck::fine : KeyCheck::refused;
        }
        return keyCheck_[index] == KeyCheck::fine;
    }

    // Depth-first over the reachable objects with an explicit stack; a loop
    // fails, shared objects are measured once and counted at every use.
    bool walk(quint64 root)
    {
        std::vector<Frame> stack;
        auto enter = [&](quint64 index) {
            Object object;
            if (!readObject(index, object))
                return false;
            if (!object.container) {
                state_[index] = State::done;
                depth_[index] = 1;
                nodes_[index] = 1;
                bytes_[index] = qint64(std::min<quint64>(object.valueBytes, quint64(maxBytes) + 1));
                return true;
            }
            if (stack.size() >= size_t(maxDepth))
                return false;
            state_[index] = State::open;
            stack.push_back(Frame{index, object});
            return true;
        };
        auto addChild = [&](Frame& frame, quint64 child) {
            frame.childDepth = std::max(frame.childDepth, depth_[child]);
            frame.childNodes = std::min(frame.childNodes + nodes_[child], maxNodes + 1);
            frame.childBytes = std::min(frame.childBytes + bytes_[child], maxBytes + 1);
        };

        if (!enter(root))
            return false;
        while (!stack.empty()) {
            Frame& frame = stack.back();
            if (frame.next < frame.object.refCount) {
                const quint64 child = bigEndian(data_ + frame.object.refsAt + frame.next * refSize_, refSize_);
                const bool isKey = frame.next < frame.object.keyCount;
                ++frame.next;
                if (child >= objectCount_)
                    return false;
                if (isKey && !acceptableKey(child))
                    return false;
                switch (state_[child]) {
                case State::open:
                    return false;
                case State::done:
                    addChild(frame, child);
                    break;
                case State::unvisited:
                    if (!enter(child))
                        return false;
                    if (state_[child] == State::done)
                        addChild(stack.back(), child);
                    break;
                }
                continue;
            }
            const quint64 index = frame.index;
            depth_[index] = std::min(frame.childDepth + 1, maxDepth + 1);
            nodes_[index] = std::min(frame.childNodes + 1, maxNodes + 1);
            bytes_[index] = frame.childBytes;
            state_[index] = State::done;
            stack.pop_back();
            if (!stack.empty())
                addChild(stack.back(), index);
        }
        return true;
    }

    const uchar* data_;
    quint64 size_;
    int offsetSize_ = 0;
    int refSize_ = 0;
    quint64 objectCount_ = 0;
    quint64 tableOffset_ = 0;
    std::vector<State> state_;
    std::vector<int> depth_;
    std::vector<qint64> nodes_;
    std::vector<qint64> bytes_;
    std::vector<KeyCheck> keyCheck_;
};

// ---- XML lists -------------------------------------------------------------
//
// The library parses XML without recursion but frees and converts the tree
// recursively, so the element nesting is measured first. The measure must
// read the markup exactly where the library does: a construct that it ended
// sooner or later than the library would let text that the library reads as
// elements pass as a comment or a quoted value, or the other way round.
//
// As the library reads it: a tag runs from its name to the first ">" outside
// double-quoted values, and closes itself when that ">" follows a "/";
// processing instructions end at the first "?>" outside quoted values; a
// DOCTYPE ends at the first ">" outside quoted values unless an internal
// subset ("[") comes first, which ends at the first "]>" outside quoted
// values; comments and CDATA sections end at the first "-->" and "]]>", with
// no quoting inside. Every other "<name" that does not close itself opens a
// level, every "</" closes one. Markup that the library refuses ("<!" of
// another kind, a "<" inside a tag) only ever counts a level more than it
// would, never one less.

// Which quotes enclose values inside markup. The library honours double
// quotes only; XML honours single quotes as well. Both readings are measured,
// so that neither can hide levels from the other.
enum class Quotes { doubleOnly, doubleAndSingle };

bool xmlNestingWithinLimit(QByteArrayView data, Quotes quotes)
{
    const qsizetype size = data.size();
    auto isQuote = [&](char c) { return c == '"' || (c == '\'' && quotes == Quotes::doubleAndSingle); };
    // The end of the quoted value that starts at `quote`, past its closing quote.
    auto pastQuoted = [&](qsizetype quote) {
        const qsizetype close = data.indexOf(data[quote], quote + 1);
        return close < 0 ? size : close + 1;
    };
    // The first of `stops` at or after `from` outside quoted values, or the end.
    auto findUnquoted = [&](qsizetype from, QByteArrayView stops) {
        while (from < size) {
            if (stops.contains(data[from]))
                return from;
            from = isQuote(data[from]) ? pastQuoted(from) : from + 1;
        }
        return size;
    };
    // Just past the first `terminator` at or after `from`, outside quoted
    // values when `quoted`, or the end.
    auto past = [&](qsizetype from, QByteArrayView terminator, bool quoted) {
        while (from < size) {
            if (data.sliced(from).startsWith(terminator))
                return from + terminator.size();
            from = quoted && isQuote(data[from]) ? pastQuoted(from) : from + 1;
        }
        return size;
    };
    // Where the tag whose name starts at `name` ends: its ">", a "<" that cuts
    // it short, or the end.
    auto tagEnd = [&](qsizetype name) {
        qsizetype end = name;
        while (end < size && !QByteArrayView(" \r\n\t<>").contains(data[end]))
            ++end;
        if (end < size && data[end] != '>')
            end = findUnquoted(end, "<>");
        return end;
    };

    int depth = 0;
    qsizetype at = 0;
    while (at < size) {
        const qsizetype open = data.indexOf('<', at);
        if (open < 0)
            break;
        const QByteArrayView rest = data.sliced(open + 1);
        if (rest.startsWith("!--")) {
            at = past(open + 4, "-->", false);
        } else if (rest.startsWith("![CDATA[")) {
            at = past(open + 9, "]]>", false);
        } else if (rest.startsWith("?")) {
            at = past(open + 1, "?>", true);
        } else if (rest.startsWith("!DOCTYPE")) {
            const qsizetype end = findUnquoted(open + 9, "[>");
            at = end < size && data[end] == '[' ? past(end, "]>", true) : end + 1;
        } else if (rest.startsWith("!")) {
            at = open + 1;
        } else {
            const bool closing = rest.startsWith("/");
            const qsizetype end = tagEnd(open + 1);
            const bool complete = end < size && data[end] == '>';
            at = complete ? end + 1 : end;
            if (closing)
                depth = std::max(0, depth - 1);
            else if (!(complete && data[end - 1] == '/') && ++depth > maxDepth)
                return false;
        }
    }
    return true;
}

// ---- conversion ------------------------------------------------------------

struct PlistDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};
using OwnedPlist = std::unique_ptr<void, PlistDeleter>;

struct MallocDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};

// Property-list dates count seconds from 2001-01-01 00:00:00 UTC.
QDateTime referenceDate()
{
    return QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
}

std::optional<QVariant> convert(plist_t node, int depth)
{
    if (depth > maxDepth)
        return std::nullopt;

    switch (plist_get_node_type(node)) {
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter rawIterator = nullptr;
        plist_dict_new_iter(node, &rawIterator);
        std::unique_ptr<void, MallocDeleter> iterator(rawIterator);
        if (!iterator)
            return std::nullopt;
        for (;;) {
            char* rawKey = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, iterator.get(), &rawKey, &value);
            std::unique_ptr<char, MallocDeleter> key(rawKey);
            if (!key || !value)
                break;
            std::optional<QVariant> converted = convert(value, depth + 1);
            if (!converted)
                return std::nullopt;
            map.insert(QString::fromUtf8(key.get()), std::move(*converted));
        }
        return QVariant(std::move(map));
    }
    case PLIST_ARRAY: {
        QVariantList list;
        const uint32_t size = plist_array_get_size(node);
        list.reserve(qsizetype(size));
        for (uint32_t i = 0; i < size; ++i) {
            std::optional<QVariant> converted = convert(plist_array_get_item(node, i), depth + 1);
            if (!converted)
                return std::nullopt;
            list.append(std::move(*converted));
        }
        return QVariant(std::move(list));
    }
    case PLIST_STRING: {
        uint64_t length = 0;
        const char* text = plist_get_string_ptr(node, &length);
        if (!text || length > uint64_t(std::numeric_limits<qsizetype>::max()))
            return QVariant(QString());
        return QVariant(QString::fromUtf8(text, qsizetype(length)));
    }
    case PLIST_UINT: {
        // Integers are kept as 64-bit patterns; negative values come back as
        // their two's complement.
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return QVariant(qint64(value));
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return QVariant(value);
    }
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return QVariant(value != 0);
    }
    case PLIST_DATE: {
        int32_t seconds = 0;
        int32_t microseconds = 0;
        plist_get_date_val(node, &seconds, &microseconds);
        return QVariant(referenceDate().addSecs(seconds).addMSecs(microseconds / 1000));
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const char* data = plist_get_data_ptr(node, &length);
        if (!data || length > uint64_t(std::numeric_limits<qsizetype>::max()))
            return QVariant(QByteArray());
        return QVariant(QByteArray(data, qsizetype(length)));
    }
    default:
        return QVariant();
    }
}

// ---- files and strings tables ----------------------------------------------

// The bytes of the regular file at `path`, at most `maxFileSize` of them.
std::optional<QByteArray> readRegularFile(const QString& path)
{
    return RegularFile::read(path, maxFileSize, RegularFile::Cap::wholeFile).bytes;
}

// The text form of a strings table.
class StringsParser {
public:
    explicit StringsParser(QString text) : text_(std::move(text)) {}

    std::optional<QVariantMap> parse()
    {
        QVariantMap table;
        for (;;) {
            if (!skipSpaceAndComments())
                return std::nullopt;
            if (at_ >= text_.size())
                return table;
            auto key = readString();
            if (!key || !skipSpaceAndComments() || at_ >= text_.size())
                return std::nullopt;
            QString value = *key;  // `"key";` maps the key to itself
            if (text_[at_] == u'=') {
                ++at_;
                if (!skipSpaceAndComments())
                    return std::nullopt;
                auto read = readString();
                if (!read || !skipSpaceAndComments() || at_ >= text_.size())
                    return std::nullopt;
                value = *read;
            }
            if (text_[at_] != u';')
                return std::nullopt;
            ++at_;
            table.insert(*key, value);
        }
    }

private:
    bool skipSpaceAndComments()
    {
        while (at_ < text_.size()) {
            const QChar c = text_[at_];
            if (c.isSpace()) {
                ++at_;
            } else if (text_.mid(at_, 2) == QLatin1String("//")) {
                while (at_ < text_.size() && text_[at_] != u'\n')
                    ++at_;
            } else if (text_.mid(at_, 2) == QLatin1String("/*")) {
                const qsizetype end = text_.indexOf(QLatin1String("*/"), at_ + 2);
                if (end < 0)
                    return false;
                at_ = end + 2;
            } else {
                break;
            }
        }
        return true;
    }

    static bool isUnquotedChar(QChar c)
    {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
               c == u'$' || c == u'+' || c == u'/' || c == u':' || c == u'.' || c == u'-';
    }

    std::optional<QString> readString()
    {
        if (at_ >= text_.size())
            return std::nullopt;
        const QChar quote = text_[at_];
        if (quote != u'"' && quote != u'\'') {
            const qsizetype start = at_;
            while (at_ < text_.size() && isUnquotedChar(text_[at_]))
                ++at_;
            if (at_ == start)
                return std::nullopt;
            return text_.mid(start, at_ - start);
        }
        ++at_;
        QString result;
        while (at_ < text_.size()) {
            const QChar c = text_[at_++];
            if (c == quote)
                return result;
            if (c != u'\\') {
                result.append(c);
                continue;
            }
            if (at_ >= text_.size())
                return std::nullopt;
            const QChar e = text_[at_++];
            switch (e.unicode()) {
            case 'n': result.append(u'\n'); break;
            case 't': result.append(u'\t'); break;
            case 'r': result.append(u'\r'); break;
            case 'a': result.append(u'\a'); break;
            case 'b': result.append(u'\b'); break;
            case 'f': result.append(u'\f'); break;
            case 'v': result.append(u'\v'); break;
            case 'U':
            case 'u': {
                char16_t code = 0;
                int digits = 0;
                while (digits < 4 && at_ < text_.size() && isHexDigit(text_[at_])) {
                    code = char16_t(code * 16 + hexValue(text_[at_++]));
                    ++digits;
                }
                if (digits == 0)
                    return std::nullopt;
                result.append(QChar(code));
                break;
            }
            default:
                if (e >= u'0' && e <= u'7') {
                    int code = e.unicode() - '0';
                    for (int digits = 1; digits < 3 && at_ < text_.size() && text_[at_] >= u'0' && text_[at_] <= u'7';
                         ++digits)
                        code = code * 8 + (text_[at_++].unicode() - '0');
                    result.append(QChar(char16_t(code)));
                } else {
                    result.append(e);  // \" \' \\ and any other character stand for themselves
                }
            }
        }
        return std::nullopt;  // unterminated
    }

    static bool isHexDigit(QChar c)
    {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    }
    static int hexValue(QChar c)
    {
        if (c >= u'0' && c <= u'9')
            return c.unicode() - '0';
        if (c >= u'a' && c <= u'f')
            return c.unicode() - 'a' + 10;
        return c.unicode() - 'A' + 10;
    }

    QString text_;
    qsizetype at_ = 0;
};

std::optional<QString> decodeStringsText(const QByteArray& data)
{
    QStringConverter::Encoding encoding = QStringConverter::Utf8;
    if (data.startsWith("\xFF\xFE"))
        encoding = QStringConverter::Utf16LE;
    else if (data.startsWith("\xFE\xFF"))
        encoding = QStringConverter::Utf16BE;
    if (encoding != QStringConverter::Utf8 && data.size() % 2 != 0)
        return std::nullopt;  // a unit cut in half
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(data);
    if (decoder.hasError())
        return std::nullopt;
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

}  // namespace

std::optional<QVariant> parse(const QByteArray& bytes)
{
    if (bytes.isEmpty() || quint64(bytes.size()) > std::numeric_limits<uint32_t>::max())
        return std::nullopt;
    plist_t raw = nullptr;
    if (bytes.startsWith(kBinaryMagic)) {
        if (!BinaryCheck(bytes).passes())
            return std::nullopt;
        plist_from_bin(bytes.constData(), uint32_t(bytes.size()), &raw);
    } else if (bytes.startsWith("bplist")) {
        return std::nullopt;  // a binary version this reader does not know
    } else {
        if (!xmlNestingWithinLimit(bytes, Quotes::doubleOnly) || !xmlNestingWithinLimit(bytes, Quotes::doubleAndSingle))
            return std::nullopt;
        plist_from_xml(bytes.constData(), uint32_t(bytes.size()), &raw);
    }
    OwnedPlist root(raw);
    if (!root)
        return std::nullopt;
    return convert(root.get(), 0);
}

std::optional<QVariant> readFile(const QString& path)
{
    const std::optional<QByteArray> data = readRegularFile(path);
    if (!data)
        return std::nullopt;
    return parse(*data);
}

std::optional<QVariantMap> readDictionary(const QString& path)
{
    std::optional<QVariant> value = readFile(path);
    if (!value || value->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return value->toMap();
}

std::optional<QVariantMap> parseStrings(const QByteArray& bytes)
{
    const QByteArray start = bytes.left(64).trimmed();
    if (bytes.startsWith("bplist") || start.startsWith("<?xml") || start.startsWith("<plist") ||
        start.startsWith("<!DOCTYPE")) {
        const std::optional<QVariant> list = parse(bytes);
        if (!list || list->typeId() != QMetaType::QVariantMap)
            return std::nullopt;
        return list->toMap();
    }
    const std::optional<QString> text = decodeStringsText(bytes);
    if (!text)
        return std::nullopt;
    return StringsParser(*text).parse();
}

std::optional<QVariantMap> readStringsFile(const QString& path)
{
    const std::optional<QByteArray> data = readRegularFile(path);
    if (!data)
        return std::nullopt;
    return parseStrings(*data);
}

}  // namespace PropertyList
