#include "platform/PropertyList.h"

#include "platform/Paths.h"

#include <QDateTime>
#include <QStringDecoder>
#include <QVariantList>

#include <plist/plist.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PropertyList {

namespace {

// Seconds between the Unix epoch and the property-list epoch (2001-01-01 UTC).
constexpr qint64 kReferenceDateOffset = 978307200;

struct PlistDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistHandle = std::unique_ptr<void, PlistDeleter>;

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
    std::vector<Pending> pending{{topObject, 1}};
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
    if (!node || depth > maxDepth)
        return std::nullopt;
    switch (plist_get_node_type(node)) {
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter iterator = nullptr;
        plist_dict_new_iter(node, &iterator);
        if (!iterator)
            return std::nullopt;
        for (;;) {
            char* key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, iterator, &key, &value);
            if (!value) {
                std::free(key);
                break;
            }
            const QString name = QString::fromUtf8(key ? key : "");
            std::free(key);
            auto converted = convert(value, depth + 1);
            if (!converted) {
                std::free(iterator);
                return std::nullopt;
            }
            map.insert(name, std::move(*converted));
        }
        std::free(iterator);
        return QVariant(map);
    }
    case PLIST_ARRAY: {
        QVariantList list;
        const uint32_t count = plist_array_get_size(node);
        list.reserve(qsizetype(count));
        for (uint32_t i = 0; i < count; ++i) {
            auto converted = convert(plist_array_get_item(node, i), depth + 1);
            if (!converted)
                return std::nullopt;
            list.append(std::move(*converted));
        }
        return QVariant(list);
    }
    case PLIST_STRING: {
        uint64_t length = 0;
        const char* value = plist_get_string_ptr(node, &length);
        return QVariant(QString::fromUtf8(value ? value : "", value ? qsizetype(length) : 0));
    }
    case PLIST_KEY: {
        char* value = nullptr;
        plist_get_key_val(node, &value);
        const QString text = QString::fromUtf8(value ? value : "");
        std::free(value);
        return QVariant(text);
    }
    case PLIST_UINT: {
        // Stored as 64 bits; negative integers come back in two's complement.
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return QVariant(qint64(value));
    }
    case PLIST_UID: {
        uint64_t value = 0;
        plist_get_uid_val(node, &value);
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
        const qint64 milliseconds = (kReferenceDateOffset + qint64(seconds)) * 1000 + microseconds / 1000;
        return QVariant(QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC));
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const char* value = plist_get_data_ptr(node, &length);
        return QVariant(QByteArray(value, value ? qsizetype(length) : 0));
    }
    default:
        return std::nullopt;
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

std::optional<QVariant> fromData(const QByteArray& data)
{
    if (data.isEmpty() || data.size() > maxFileSize)
        return std::nullopt;
    const bool binary = data.startsWith("bplist00");
    if (binary ? !binaryListIsBounded(data) : !xmlListIsBounded(data))
        return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(data.constData(), uint32_t(data.size()), &root);
    const PlistHandle handle(root);
    return convert(root, 1);
}

std::optional<QVariant> readFile(const QString& path)
{
    const auto data = readRegularFile(path);
    if (!data)
        return std::nullopt;
    return fromData(*data);
}

std::optional<QVariantMap> stringsFromData(const QByteArray& data)
{
    if (data.startsWith("bplist00") || data.trimmed().startsWith("<?xml") || data.trimmed().startsWith("<plist")) {
        const auto list = fromData(data);
        if (!list || list->typeId() != QMetaType::QVariantMap)
            return std::nullopt;
        return list->toMap();
    }
    const auto text = decodeStringsText(data);
    if (!text)
        return std::nullopt;
    return StringsParser(*text).parse();
}

std::optional<QVariantMap> readStringsFile(const QString& path)
{
    const auto data = readRegularFile(path);
    if (!data)
        return std::nullopt;
    return stringsFromData(*data);
}

}  // namespace PropertyList
