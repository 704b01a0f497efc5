#include "platform/PropertyList.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QVariantList>
#include <QVariantMap>

#include <cstdlib>
#include <limits>
#include <memory>

#include <plist/plist.h>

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

}  // namespace

std::optional<QVariant> parse(const QByteArray& bytes)
{
    if (bytes.isEmpty() || quint64(bytes.size()) > std::numeric_limits<uint32_t>::max())
        return std::nullopt;
    plist_t raw = nullptr;
    plist_from_memory(bytes.constData(), uint32_t(bytes.size()), &raw);
    OwnedPlist root(raw);
    if (!root)
        return std::nullopt;
    return convert(root.get(), 0);
}

}  // namespace PropertyList
