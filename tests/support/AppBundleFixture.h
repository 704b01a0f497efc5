#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

// Application bundles for tests, with information lists written by libplist.
namespace AppBundleFixture {

enum class Format { xml, binary };

// `value` (maps, lists, text, integers, reals, booleans, dates, data) as a
// property list in `format`.
QByteArray propertyList(const QVariant& value, Format format);

// Writes "<bundle>/Contents/Info.plist" holding `info` and an executable of
// `payloadBytes` bytes in "Contents/MacOS".
void makeApp(const QString& bundle, const QVariantMap& info, Format format = Format::xml, qint64 payloadBytes = 0);

// The usual keys: an identifier and a name (each left out when empty).
QVariantMap info(const QString& identifier, const QString& name = QString());

}  // namespace AppBundleFixture
