#include "platform/AppBundle.h"
#include "platform/PropertyList.h"
#include "support/AppBundleFixture.h"
#include "support/Fixture.h"

#include <QDateTime>
#include <QVariantList>
#include <QVariantMap>
#include <QtEndian>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using AppBundleFixture::Format;

namespace {

QByteArray xmlPlist(const QByteArray& body)
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
)" + body + "\n</plist>\n";
}

}  // namespace

TEST(PropertyList, XmlValuesKeepTheirKinds)
{
    const auto value = PropertyList::parse(xmlPlist(R"(<dict>
    <key>Snapshots</key>
    <array>
        <dict>
            <key>SnapshotName</key><string>com.apple.TimeMachine.2024-01-15-123456.local</string>
            <key>DataSize</key><integer>1073741824</integer>
            <key>Negative</key><integer>-5</integer>
            <key>Purgeable</key><true/>
            <key>Ratio</key><real>0.5</real>
            <key>Created</key><date>2024-01-15T12:34:56Z</date>
            <key>Blob</key><data>AAEC</data>
            <key>Text</key><string>caf&#233; &lt;x&gt;</string>
        </dict>
    </array>
</dict>)"));
    ASSERT_TRUE(value.has_value());
    ASSERT_EQ(value->metaType().id(), QMetaType::QVariantMap);
    const QVariant snapshots = value->toMap().value(QStringLiteral("Snapshots"));
    ASSERT_EQ(snapshots.metaType().id(), QMetaType::QVariantList);
    ASSERT_EQ(snapshots.toList().size(), 1);
    const QVariantMap entry = snapshots.toList().first().toMap();

    auto kind = [&](const char* key) { return entry.value(QString::fromLatin1(key)).metaType().id(); };
    EXPECT_EQ(kind("SnapshotName"), QMetaType::QString);
    EXPECT_EQ(entry.value(QStringLiteral("SnapshotName")).toString(),
              QStringLiteral("com.apple.TimeMachine.2024-01-15-123456.local"));
    EXPECT_EQ(kind("DataSize"), QMetaType::LongLong);
    EXPECT_EQ(entry.value(QStringLiteral("DataSize")).toLongLong(), 1073741824);
    EXPECT_EQ(entry.value(QStringLiteral("Negative")).toLongLong(), -5);
    EXPECT_EQ(kind("Purgeable"), QMetaType::Bool);
    EXPECT_TRUE(entry.value(QStringLiteral("Purgeable")).toBool());
    EXPECT_EQ(kind("Ratio"), QMetaType::Double);
    EXPECT_EQ(kind("Created"), QMetaType::QDateTime);
    EXPECT_EQ(entry.value(QStringLiteral("Created")).toDateTime(),
              QDateTime(QDate(2024, 1, 15), QTime(12, 34, 56), Qt::UTC));
    EXPECT_EQ(kind("Blob"), QMetaType::QByteArray);
    EXPECT_EQ(entry.value(QStringLiteral("Blob")).toByteArray(), QByteArray("\x00\x01\x02", 3));
    EXPECT_EQ(entry.value(QStringLiteral("Text")).toString(), QString::fromUtf8("caf\u00e9 <x>"));
}

TEST(PropertyList, BinaryFormIsRead)
{
    // bplist00 holding the dictionary {"a": 1, "n": "x"}.
    const auto value = PropertyList::parse(QByteArray::fromHex(
        "62706c6973743030d2010203045161516e10015178080d0f11130000000000000101000000000000000500000000000000000000"
        "000000000015"));
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->toMap().value(QStringLiteral("a")).toLongLong(), 1);
    EXPECT_EQ(value->toMap().value(QStringLiteral("n")).toString(), QStringLiteral("x"));
}

TEST(PropertyList, AnythingElseIsAbsent)
{
    for (const QByteArray& bytes : {QByteArray(), QByteArray("not a plist"), QByteArray("{\"a\": 1}"),
                                    xmlPlist("<dict><key>a</key>"), QByteArray("bplist00\x01\x02", 10)}) {
        EXPECT_FALSE(PropertyList::parse(bytes).has_value()) << bytes.toStdString();
    }
}

namespace {

class PropertyListTest : public FixtureTest {};

QVariantMap everyKind()
{
    return QVariantMap{
        {QStringLiteral("text"), QStringLiteral("Gr\u00fc\u00dfe \u2014 \u65e5\u672c")},
        {QStringLiteral("negative"), qint64(-5)},
        {QStringLiteral("large"), qint64(1) << 40},
        {QStringLiteral("real"), 2.5},
        {QStringLiteral("yes"), true},
        {QStringLiteral("no"), false},
        {QStringLiteral("date"), QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC)},
        {QStringLiteral("data"), QByteArray("\x00\x01\xff", 3)},
        {QStringLiteral("list"), QVariantList{QStringLiteral("a"), qint64(1), QVariantMap{}}},
        {QStringLiteral("nested"), QVariantMap{{QStringLiteral("inner"), QVariantList{}}}},
    };
}

// A hand-written binary list: `objects` are the encoded objects in order,
// references one byte wide, offsets four bytes wide, the first object on top.
QByteArray binaryList(const QList<QByteArray>& objects, int referenceSize = 1)
{
    QByteArray data("bplist00");
    QList<quint32> offsets;
    for (const QByteArray& object : objects) {
        offsets.append(quint32(data.size()));
        data += object;
    }
    const quint64 tableOffset = quint64(data.size());
    for (quint32 offset : offsets) {
        char be[4];
        qToBigEndian(offset, be);
        data.append(be, 4);
    }
    QByteArray trailer(6, '\0');
    trailer.append(char(4));
    trailer.append(char(referenceSize));
    char be[8];
    qToBigEndian(quint64(objects.size()), be);
    trailer.append(be, 8);
    qToBigEndian(quint64(0), be);
    trailer.append(be, 8);
    qToBigEndian(tableOffset, be);
    trailer.append(be, 8);
    return data + trailer;
}

QByteArray reference(quint64 object, int size)
{
    QByteArray bytes;
    for (int i = size - 1; i >= 0; --i)
        bytes.append(char((object >> (8 * i)) & 0xff));
    return bytes;
}

}  // namespace

TEST(PropertyList, WrittenXmlAndBinaryListsReadBack)
{
    for (Format format : {Format::xml, Format::binary}) {
        const auto read = PropertyList::parse(AppBundleFixture::propertyList(everyKind(), format));
        ASSERT_TRUE(read.has_value()) << int(format);
        const QVariantMap map = read->toMap();
        EXPECT_EQ(map.value("text").typeId(), QMetaType::QString);
        EXPECT_EQ(map.value("text").toString(), everyKind().value("text").toString());
        EXPECT_EQ(map.value("negative"), QVariant(qint64(-5)));
        EXPECT_EQ(map.value("large"), QVariant(qint64(1) << 40));
        EXPECT_EQ(map.value("real"), QVariant(2.5));
        EXPECT_EQ(map.value("yes"), QVariant(true));
        EXPECT_EQ(map.value("no"), QVariant(false));
        EXPECT_EQ(map.value("date").toDateTime(), QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        EXPECT_EQ(map.value("data").toByteArray(), QByteArray("\x00\x01\xff", 3));
        const QVariantList list = map.value("list").toList();
        ASSERT_EQ(list.size(), 3);
        EXPECT_EQ(list[2].typeId(), QMetaType::QVariantMap);
        EXPECT_EQ(map.value("nested").toMap().value("inner").typeId(), QMetaType::QVariantList);
    }
}

TEST(PropertyList, MalformedInputIsAbsent)
{
    const QByteArray binary = AppBundleFixture::propertyList(everyKind(), Format::binary);
    const QByteArray xml = AppBundleFixture::propertyList(everyKind(), Format::xml);
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray("not a property list"),
        QByteArray("{\"json\": true}"),
        xml.left(xml.size() / 2),
        QByteArray("<?xml version=\"1.0\"?><plist><dict><key>a</key></plist>"),
        QByteArray("bplist00") + QByteArray(40, '\xff'),
        binary.left(binary.size() - 1),
        binary.left(binary.size() / 2) + binary.right(32),
        // a reference to an object that does not exist
        binaryList({QByteArray("\xA1") + reference(7, 1), QByteArray("\x08")}),
    };
    for (const QByteArray& data : cases)
        EXPECT_FALSE(PropertyList::parse(data).has_value()) << data.left(60).toStdString();
}

TEST(PropertyList, NestingAndSharedReferencesAreBounded)
{
    // Nesting the parsers would follow until the stack runs out.
    QByteArray deepXml("<?xml version=\"1.0\"?><plist version=\"1.0\">");
    deepXml += QByteArray("<array>").repeated(100000) + QByteArray("</array>").repeated(100000) + "</plist>";
    EXPECT_FALSE(PropertyList::parse(deepXml).has_value());

    QByteArray fineXml("<?xml version=\"1.0\"?><plist version=\"1.0\"><!-- <array><array> -->");
    fineXml += QByteArray("<array>").repeated(100) + "<array/><dict/>" + QByteArray("</array>").repeated(100) +
               "</plist>";
    EXPECT_TRUE(PropertyList::parse(fineXml).has_value());

    QList<QByteArray> chain;
    for (int i = 0; i < 100000; ++i)
        chain.append(QByteArray("\xA1") + reference(quint64(i + 1), 4));
    chain.append(QByteArray("\x08"));
    EXPECT_FALSE(PropertyList::parse(binaryList(chain, 4)).has_value());

    // Every array holds its successor twice: 40 objects expand to 2^40 values.
    auto fanOut = [](int levels) {
        QList<QByteArray> objects;
        for (int i = 0; i < levels; ++i)
            objects.append(QByteArray("\xA2") + reference(quint64(i + 1), 1) + reference(quint64(i + 1), 1));
        objects.append(QByteArray("\x09"));
        return binaryList(objects);
    };
    EXPECT_FALSE(PropertyList::parse(fanOut(40)).has_value());
    const auto small = PropertyList::parse(fanOut(3));
    ASSERT_TRUE(small.has_value());
    EXPECT_EQ(small->toList().value(1).toList().value(0).toList().value(1), QVariant(true));
}

TEST_F(PropertyListTest, FilesThatAreNotPlainOrTooLargeAreNotRead)
{
    const QString plain = scratch() + "/Info.plist";
    Fixture::writeFile(plain, AppBundleFixture::propertyList(everyKind(), Format::xml));
    EXPECT_TRUE(PropertyList::readFile(plain).has_value());
    Fixture::makeLink(plain, scratch() + "/link.plist");
    EXPECT_TRUE(PropertyList::readFile(scratch() + "/link.plist").has_value());

    // A pipe with no writer would block an ordinary open for ever.
    const QString fifo = scratch() + "/fifo.plist";
    ASSERT_EQ(::mkfifo(fifo.toUtf8().constData(), 0600), 0);
    EXPECT_FALSE(PropertyList::readFile(fifo).has_value());
    EXPECT_FALSE(PropertyList::readStringsFile(fifo).has_value());

    EXPECT_FALSE(PropertyList::readFile(scratch()).has_value());
    EXPECT_FALSE(PropertyList::readFile(scratch() + "/missing.plist").has_value());

    const QString huge = scratch() + "/huge.plist";
    Fixture::writeFile(huge, QByteArray("<?xml version=\"1.0\"?>"));
    ASSERT_EQ(::truncate(huge.toUtf8().constData(), PropertyList::maxFileSize + 1), 0);
    EXPECT_FALSE(PropertyList::readFile(huge).has_value());
}

TEST(PropertyList, StringsTablesInTextAndListForm)
{
    const QByteArray text =
        "/* Localized */\n"
        "CFBundleName = \"Vue\";\n"
        "// a comment\n"
        "\"CFBundleDisplayName\" = \"Vue \\\"Pro\\\"\\n\\U00e9\";\n"
        "\"Same\";\n";
    const auto table = PropertyList::parseStrings(text);
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(table->value("CFBundleName"), QVariant(QStringLiteral("Vue")));
    EXPECT_EQ(table->value("CFBundleDisplayName"), QVariant(QStringLiteral("Vue \"Pro\"\n\u00e9")));
    EXPECT_EQ(table->value("Same"), QVariant(QStringLiteral("Same")));

    const QString utf16Source = QStringLiteral("\"CFBundleName\" = \"\u30d3\u30e5\u30fc\";");
    QByteArray utf16("\xFF\xFE");
    utf16.append(reinterpret_cast<const char*>(utf16Source.utf16()), utf16Source.size() * 2);
    EXPECT_EQ(PropertyList::parseStrings(utf16)->value("CFBundleName"), QVariant(QStringLiteral("\u30d3\u30e5\u30fc")));

    const QVariantMap map{{QStringLiteral("CFBundleName"), QStringLiteral("Bin")}};
    EXPECT_EQ(PropertyList::parseStrings(AppBundleFixture::propertyList(map, Format::binary)), map);
    EXPECT_EQ(PropertyList::parseStrings(QByteArray()), QVariantMap());

    for (const QByteArray& bad : {QByteArray("\"a\" = \"b\""), QByteArray("\"a\" = \"b"), QByteArray("a = ;"),
                                  QByteArray("/* open"), QByteArray("\xff\xfe\x41", 3),
                                  AppBundleFixture::propertyList(QVariantList{}, Format::binary)})
        EXPECT_FALSE(PropertyList::parseStrings(bad).has_value()) << bad.toStdString();
}

TEST_F(PropertyListTest, BundlesOpenFromFoldersWithOrWithoutAnInformationList)
{
    const QString app = scratch() + "/Viewer.app";
    AppBundleFixture::makeApp(app, AppBundleFixture::info("com.example.viewer", "Viewer"), Format::binary);
    const auto bundle = AppBundle::open(app);
    ASSERT_TRUE(bundle.has_value());
    EXPECT_EQ(bundle->bundleIdentifier(), QStringLiteral("com.example.viewer"));
    EXPECT_EQ(bundle->localizedInfoValue("CFBundleName"), QVariant(QStringLiteral("Viewer")));
    EXPECT_EQ(bundle->bundlePath(), app);

    Fixture::makeDir(scratch() + "/Bare.app");
    Fixture::writeFile(scratch() + "/Broken.app/Contents/Info.plist", QByteArray("<plist><dict><key>"));
    for (const char* name : {"/Bare.app", "/Broken.app"}) {
        const auto empty = AppBundle::open(scratch() + name);
        ASSERT_TRUE(empty.has_value()) << name;
        EXPECT_EQ(empty->bundleIdentifier(), QString());
        EXPECT_FALSE(empty->infoValue("CFBundleName").isValid());
    }

    Fixture::writeFile(scratch() + "/File.app", 10);
    Fixture::makeLink(scratch() + "/Loop.app", scratch() + "/Loop.app");
    Fixture::makeLink(app, scratch() + "/Linked.app");
    EXPECT_FALSE(AppBundle::open(scratch() + "/File.app").has_value());
    EXPECT_FALSE(AppBundle::open(scratch() + "/Loop.app").has_value());
    EXPECT_FALSE(AppBundle::open(scratch() + "/Missing.app").has_value());
    ASSERT_TRUE(AppBundle::open(scratch() + "/Linked.app").has_value());
    EXPECT_EQ(AppBundle::open(scratch() + "/Linked.app")->bundleIdentifier(), QStringLiteral("com.example.viewer"));
}

TEST_F(PropertyListTest, LocalizedValuesFollowThePreferredLanguagesThenTheDevelopmentRegion)
{
    const QString app = scratch() + "/Viewer.app";
    QVariantMap info = AppBundleFixture::info("com.example.viewer", "Viewer");
    info.insert("CFBundleDevelopmentRegion", "en");
    AppBundleFixture::makeApp(app, info);
    const QString resources = app + "/Contents/Resources/";
    Fixture::writeFile(resources + "English.lproj/InfoPlist.strings", QByteArray("CFBundleName = \"Viewer EN\";"));
    Fixture::writeFile(resources + "fr.lproj/InfoPlist.strings", QByteArray("CFBundleName = \"Visionneuse\";"));
    Fixture::writeFile(resources + "pt_BR.lproj/InfoPlist.strings", QByteArray("CFBundleName = \"Visualizador\";"));
    Fixture::writeFile(resources + "de.lproj/InfoPlist.strings", QByteArray("broken"));
    Fixture::makeDir(resources + "ja.lproj");

    const struct {
        QStringList languages;
        const char* name;
    } cases[] = {
        {{"fr-FR", "fr"}, "Visionneuse"},
        {{"fr-CA"}, "Visionneuse"},
        {{"pt-BR"}, "Visualizador"},
        {{"ja", "fr"}, "Viewer"},   // Japanese has no strings: the list's own value
        {{"de"}, "Viewer"},         // unreadable strings: the list's own value
        {{"C"}, "Viewer EN"},       // nothing matches: the development region
        {{"es", "en-GB"}, "Viewer EN"},
    };
    for (const auto& c : cases) {
        const auto bundle = AppBundle::open(app, c.languages);
        ASSERT_TRUE(bundle.has_value());
        EXPECT_EQ(bundle->localizedInfoValue("CFBundleName").toString(), QLatin1String(c.name))
            << c.languages.join(u',').toStdString();
        EXPECT_EQ(bundle->infoValue("CFBundleName").toString(), QStringLiteral("Viewer"));
    }
}
