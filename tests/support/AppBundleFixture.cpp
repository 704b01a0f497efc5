/*
 * Builds application bundles on disk for tests. A QVariant tree becomes a libplist tree, is
 * serialized as XML or binary, and is written as the bundle's information list beside a payload of
 * the requested size. A caller can pass the map from info to makeApp, which goes through
 * propertyList and toNode. Nothing is kept between calls.
 */
#include "support/AppBundleFixture.h"

#include "support/Fixture.h"

#include <QDateTime>

#include <plist/plist.h>

namespace AppBundleFixture {

namespace {

// Recurses through maps and lists. A child node handed to its parent container belongs to that
// container from then on, so freeing the root releases the whole tree.
plist_t toNode(const QVariant& value)
{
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
        // libplist counts dates from the start of 2001 rather than 1970, hence the subtraction.
        // For example, 978307201500 ms leaves 1500, stored as 1 second and 500000 microseconds.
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

QByteArray propertyList(const QVariant& value, Format format)
{
    plist_t root = toNode(value);
    char* bytes = nullptr;
    uint32_t length = 0;
    if (format == Format::binary)
        plist_to_bin(root, &bytes, &length);
    else
        plist_to_xml(root, &bytes, &length);
    // Copies the bytes, because the libplist buffer is released just below with the function that
    // matches the writer used.
    QByteArray result(bytes, qsizetype(length));
    if (format == Format::binary)
        plist_to_bin_free(bytes);
    else
        plist_to_xml_free(bytes);
    plist_free(root);
    return result;
}

void makeApp(const QString& bundle, const QVariantMap& info, Format format, qint64 payloadBytes)
{
    Fixture::writeFile(bundle + QStringLiteral("/Contents/Info.plist"), propertyList(info, format));
    Fixture::writeFile(bundle + QStringLiteral("/Contents/MacOS/main"), payloadBytes);
}

QVariantMap info(const QString& identifier, const QString& name)
{
    QVariantMap map;
    if (!identifier.isEmpty())
        map.insert(QStringLiteral("CFBundleIdentifier"), identifier);
    if (!name.isEmpty())
        map.insert(QStringLiteral("CFBundleName"), name);
    return map;
}

}  // namespace AppBundleFixture
