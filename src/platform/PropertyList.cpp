#include "platform/PropertyList.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QVariantList>
#include <QVariantMap>

#include "platform/Paths.h"

#include <QStringDecoder>

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

#include <plist/plist.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PropertyList {

namespace {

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

quint64 readBigEndian(const uchar* bytes, int count)
{
    quint64 value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

// The binary parser follows object references recursively and parses a
// shared object once per reference. Walk the reference graph first, without
// recursion, and refuse lists that nest too deep or expand too far.
bool binaryListIsBounded(const QByteArray& data)
{
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    const quint64 size = quint64(data.size());
    if (size < 8 + 32)
        return false;
    const uchar* trailer = bytes + size - 32;
    const int offsetSize = trailer[6];
    const int referenceSize = trailer[7];
    const quint64 objectCount = readBigEndian(trailer + 8, 8);
    const quint64 topObject = readBigEndian(trailer + 16, 8);
    const quint64 tableOffset = readBigEndian(trailer + 24, 8);
    const quint64 tableEnd = size - 32;
    if (offsetSize < 1 || offsetSize > 8 || referenceSize < 1 || referenceSize > 8)
        return false;
    if (objectCount == 0 || topObject >= objectCount || tableOffset < 8 || tableOffset > tableEnd)
        return false;
    if (objectCount > (tableEnd - tableOffset) / quint64(offsetSize))
        return false;

    struct Pending {
        quint64 object;
        int depth;
    };
    std::vector<Pending> pending{{topObject, 0}};
    qint64 nodes = 1;
    while (!pending.empty()) {
        const Pending current = pending.back();
        pending.pop_back();
        if (current.depth > maxDepth)
            return false;
        const quint64 offset = readBigEndian(bytes + tableOffset + current.object * quint64(offsetSize), offsetSize);
        if (offset < 8 || offset >= tableOffset)
            return false;
        const uchar marker = bytes[offset];
        const int type = marker >> 4;
        const bool isArrayOrSet = type == 0xA || type == 0xB || type == 0xC;
        const bool isDictionary = type == 0xD;
        if (!isArrayOrSet && !isDictionary)
            continue;
        quint64 count = marker & 0x0F;
        quint64 position = offset + 1;
        if (count == 0x0F) {
            if (position >= tableOffset)
                return false;
            const uchar countMarker = bytes[position];
            if ((countMarker >> 4) != 0x1 || (countMarker & 0x0F) > 3)
                return false;
            const int countSize = 1 << (countMarker & 0x0F);
            if (position + 1 + quint64(countSize) > tableOffset)
                return false;
            count = readBigEndian(bytes + position + 1, countSize);
            position += 1 + quint64(countSize);
        }
        if (count > size)
            return false;
        const quint64 references = isDictionary ? 2 * count : count;
        if (references > (tableOffset - position) / quint64(referenceSize))
            return false;
        nodes += qint64(references);
        if (nodes > maxNodes)
            return false;
        for (quint64 i = 0; i < references; ++i) {
            const quint64 object = readBigEndian(bytes + position + i * quint64(referenceSize), referenceSize);
            if (object >= objectCount)
                return false;
            pending.push_back({object, current.depth + 1});
        }
    }
    return true;
}

// The XML parser recurses once per nested array or dictionary: measure the
// nesting first. Comments, CDATA sections, processing instructions and the
// document type are passed over; "<array/>" and "<dict/>" open nothing.
bool xmlListIsBounded(const QByteArray& data)
{
    const qsizetype size = data.size();
    const char* text = data.constData();
    int depth = 0;
    auto skipPast = [&](qsizetype from, const char* terminator) {
        const qsizetype at = data.indexOf(terminator, from);
        return at < 0 ? size : at + qsizetype(qstrlen(terminator));
    };
    auto isNameChar = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
               c == ':' || c == '.';
    };
    qsizetype i = 0;
    while (i < size) {
        if (text[i] != '<') {
            ++i;
            continue;
        }
        const QByteArrayView rest(text + i, size - i);
        if (rest.startsWith("<!--")) {
            i = skipPast(i + 4, "-->");
        } else if (rest.startsWith("<![CDATA[")) {
            i = skipPast(i + 9, "]]>");
        } else if (rest.startsWith("<?")) {
            i = skipPast(i + 2, "?>");
        } else if (rest.startsWith("<!")) {
            i = skipPast(i + 2, ">");
        } else {
            const bool closing = rest.startsWith("</");
            qsizetype nameStart = i + (closing ? 2 : 1);
            qsizetype nameEnd = nameStart;
            while (nameEnd < size && isNameChar(text[nameEnd]))
                ++nameEnd;
            const QByteArrayView name(text + nameStart, nameEnd - nameStart);
            const qsizetype tagEnd = data.indexOf('>', nameEnd);
            if (tagEnd < 0)
                return false;
            const bool container = name == "array" || name == "dict";
            if (container && closing) {
                --depth;
            } else if (container && text[tagEnd - 1] != '/') {
                if (++depth > maxDepth)
                    return false;
            }
            i = tagEnd + 1;
        }
    }
    return true;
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

std::optional<QByteArray> readRegularFile(const QString& path)
{
    // O_NONBLOCK: opening a pipe never waits for a writer; the type is checked
    // on the open descriptor before anything is read.
    const int fd = ::open(Paths::encode(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > maxFileSize) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray data;
    data.resize(qsizetype(st.st_size));
    qsizetype filled = 0;
    while (filled < data.size()) {
        const ssize_t n = ::read(fd, data.data() + filled, size_t(data.size() - filled));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;  // the file shrank while it was read
        filled += n;
    }
    ::close(fd);
    data.truncate(filled);
    return data;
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
    const bool binary = bytes.startsWith("bplist00");
    if (binary ? !binaryListIsBounded(bytes) : !xmlListIsBounded(bytes))
        return std::nullopt;
    plist_t raw = nullptr;
    plist_from_memory(bytes.constData(), uint32_t(bytes.size()), &raw);
    OwnedPlist root(raw);
    if (!root)
        return std::nullopt;
    return convert(root.get(), 0);
}


std::optional<QVariant> readFile(const QString& path)
{
    const auto bytes = readRegularFile(path);
    if (!bytes)
        return std::nullopt;
    return parse(*bytes);
}

std::optional<QVariantMap> parseStrings(const QByteArray& bytes)
{
    const QByteArray start = bytes.left(64).trimmed();
    if (bytes.startsWith("bplist00") || start.startsWith("<?xml") || start.startsWith("<plist") ||
        start.startsWith("<!DOCTYPE")) {
        const auto list = parse(bytes);
        if (!list || list->typeId() != QMetaType::QVariantMap)
            return std::nullopt;
        return list->toMap();
    }
    const auto text = decodeStringsText(bytes);
    if (!text)
        return std::nullopt;
    return StringsParser(*text).parse();
}

std::optional<QVariantMap> readStringsFile(const QString& path)
{
    const auto bytes = readRegularFile(path);
    if (!bytes)
        return std::nullopt;
    return parseStrings(*bytes);
}

}  // namespace PropertyList
