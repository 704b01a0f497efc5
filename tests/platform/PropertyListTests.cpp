#include "platform/PropertyList.h"

#include <QDateTime>
#include <QVariantList>
#include <QVariantMap>

#include "support/Fixture.h"

#include <plist/plist.h>

#include <cstdlib>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

QByteArray xmlPlist(const QByteArray& body)
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
)" + body + "\n</plist>\n";
}

// A binary list built object by object: `objects` are the encoded objects,
// references are `refSize` bytes wide, the top object is the first.
QByteArray binaryList(const QList<QByteArray>& objects, int refSize = 1, quint64 top = 0)
{
    QByteArray data("bplist00");
    QList<quint64> offsets;
    for (const QByteArray& object : objects) {
        offsets.append(quint64(data.size()));
        data += object;
    }
    const quint64 table = quint64(data.size());
    for (quint64 offset : offsets)
        for (int i = 7; i >= 0; --i)
            data += char((offset >> (8 * i)) & 0xFF);
    QByteArray trailer(6, 0);
    trailer += char(8);
    trailer += char(refSize);
    for (quint64 value : {quint64(objects.size()), top, table})
        for (int i = 7; i >= 0; --i)
            trailer += char((value >> (8 * i)) & 0xFF);
    return data + trailer;
}

// An array object of one-byte references.
QByteArray array(std::initializer_list<int> refs)
{
    QByteArray object(1, char(0xA0 | int(refs.size())));
    for (int ref : refs)
        object += char(ref);
    return object;
}

// What the library itself writes for `node`.
QByteArray libraryBinary(plist_t node)
{
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(node, &bytes, &length);
    QByteArray data(bytes, qsizetype(length));
    std::free(bytes);
    plist_free(node);
    return data;
}

class PropertyListFileTest : public FixtureTest {};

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

TEST(PropertyList, BinaryListsFromTheLibraryAndSharedValues)
{
    plist_t dict = plist_new_dict();
    plist_dict_set_item(dict, "CFBundleDevelopmentRegion", plist_new_string("ja"));
    plist_t languages = plist_new_array();
    plist_array_append_item(languages, plist_new_string("pt-BR"));
    plist_dict_set_item(dict, "AppleLanguages", languages);
    plist_dict_set_item(dict, "Size", plist_new_uint(70000));
    const QByteArray data = libraryBinary(dict);
    ASSERT_TRUE(data.startsWith("bplist00"));

    const std::optional<QVariant> value = PropertyList::parse(data);
    ASSERT_TRUE(value);
    const QVariantMap map = value->toMap();
    EXPECT_EQ(map.value("CFBundleDevelopmentRegion"), QVariant(QStringLiteral("ja")));
    EXPECT_EQ(map.value("AppleLanguages").toList(), QVariantList{QStringLiteral("pt-BR")});
    EXPECT_EQ(map.value("Size"), QVariant(qint64(70000)));

    // One object referenced from two places is read at both.
    const std::optional<QVariant> shared =
        PropertyList::parse(binaryList({array({1, 1}), QByteArray("\x51x", 2)}));
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->toList(), (QVariantList{QStringLiteral("x"), QStringLiteral("x")}));
}

// Lists from other programs are refused, without a crash, when their
// structure would take the parser too deep or too far.
TEST(PropertyList, RefusesHostileBinaryLists)
{
    const QByteArray string("\x51x", 2);
    // Arrays nested deeper than the limit, each holding the next.
    QList<QByteArray> deep;
    for (int i = 0; i < PropertyList::maxDepth + 10; ++i) {
        const int next = i + 1;
        deep.append(QByteArray(1, char(0xA1)) + char(next >> 8) + char(next & 0xFF));
    }
    deep.append(string);
    // 40 levels of arrays holding the next level twice: 2^40 values unfolded.
    QList<QByteArray> fanOut;
    for (int i = 0; i < 40; ++i)
        fanOut.append(array({i + 1, i + 1}));
    fanOut.append(string);
    QByteArray badOffset = binaryList({array({1}), string});
    badOffset[badOffset.size() - 32 - 1] = char(0x70);  // the string's offset, past the table

    const QList<std::pair<const char*, QByteArray>> cases{
        {"nesting past the limit", binaryList(deep, 2)},
        {"fan-out", binaryList(fanOut)},
        {"loop", binaryList({array({1}), array({0})})},
        {"array holding itself", binaryList({array({0})})},
        {"reference past the objects", binaryList({array({5}), string})},
        {"object offset past the table", badOffset},
        {"array longer than the file", binaryList({QByteArray("\xAF\x11\xFF\xFF", 4)})},
        {"string longer than the file", binaryList({QByteArray("\x5F\x13\x00\x00\x00\x00\x7F\xFF\xFF\xFF", 10)})},
        {"unknown object type", binaryList({QByteArray("\xF0", 1)})},
        {"top object past the objects", binaryList({string}, 1, 3)},
        {"trailer only", QByteArray("bplist00") + QByteArray(32, 0)},
        {"cut short", binaryList({array({1}), string}).left(12)},
        {"other binary version", QByteArray("bplist15") + QByteArray(40, 0)},
    };
    for (const auto& [name, data] : cases)
        EXPECT_FALSE(PropertyList::parse(data)) << name;

    // Just within the limit is fine.
    QList<QByteArray> limit;
    for (int i = 0; i < PropertyList::maxDepth - 1; ++i) {
        const int next = i + 1;
        limit.append(QByteArray(1, char(0xA1)) + char(next >> 8) + char(next & 0xFF));
    }
    limit.append(string);
    EXPECT_TRUE(PropertyList::parse(binaryList(limit, 2)));
}

// Shared values are copied at every use, so what a binary list unfolds into
// is measured in string and data bytes as well as in values.
TEST(PropertyList, RefusesBinaryListsThatUnfoldIntoTooManyBytes)
{
    // An array of `count` two-byte references to the object after it.
    const auto references = [](int count) {
        QByteArray object("\xAF\x11", 2);
        object += char(count >> 8);
        object += char(count & 0xFF);
        for (int i = 0; i < count; ++i)
            object += QByteArray("\x00\x01", 2);
        return object;
    };
    // A data object of `size` bytes.
    const auto data = [](int size) {
        QByteArray object("\x4F\x12", 2);
        for (int i = 3; i >= 0; --i)
            object += char((size >> (8 * i)) & 0xFF);
        return object + QByteArray(size, 'x');
    };

    // 110 KB: ten thousand uses of one value of 90 KB, 900 MB unfolded.
    const QByteArray fanOut = binaryList({references(10000), data(90000)}, 2);
    ASSERT_LT(fanOut.size(), 120 * 1024);
    EXPECT_FALSE(PropertyList::parse(fanOut));
    // The same through two levels of sharing, 8 KB of file.
    const QByteArray nested = binaryList({array({1, 1, 1, 1, 1, 1, 1, 1, 1, 1}), array({2, 2, 2, 2, 2, 2, 2, 2, 2, 2}),
                                          QByteArray("\xAF\x10\x64", 3) + QByteArray(100, 3), data(8000)});
    EXPECT_FALSE(PropertyList::parse(nested));

    // Exactly the limit is read, whole; a byte more is not.
    const int uses = 1024;
    const int size = int(PropertyList::maxBytes / uses);
    const std::optional<QVariant> atLimit = PropertyList::parse(binaryList({references(uses), data(size)}, 2));
    ASSERT_TRUE(atLimit);
    ASSERT_EQ(atLimit->toList().size(), uses);
    EXPECT_EQ(atLimit->toList().last().toByteArray(), QByteArray(size, 'x'));
    EXPECT_FALSE(PropertyList::parse(binaryList({references(uses), data(size + 1)}, 2)));
}

TEST(PropertyList, RefusesDeepXml)
{
    const int levels = 100000;
    const QByteArray deep = "<plist version=\"1.0\">" + QByteArray("<array>").repeated(levels)
                            + QByteArray("</array>").repeated(levels) + "</plist>";
    EXPECT_FALSE(PropertyList::parse(deep));
    // Closing tags first do not make room for deeper nesting.
    const QByteArray unbalanced = "<plist>" + QByteArray("</array>").repeated(levels)
                                  + QByteArray("<array>").repeated(levels) + QByteArray("</array>").repeated(levels)
                                  + "</plist>";
    EXPECT_FALSE(PropertyList::parse(unbalanced));
    for (const QByteArray& junk : {QByteArray("not a list"), QByteArray("<plist><dict><key>a</key>"), QByteArray()})
        EXPECT_FALSE(PropertyList::parse(junk)) << junk.constData();
}

TEST_F(PropertyListFileTest, Files)
{
    const QString list = scratch() + "/Info.plist";
    Fixture::writeFile(list, QByteArray("<plist><dict><key>a</key><string>b</string></dict></plist>"));
    ASSERT_TRUE(PropertyList::readDictionary(list));
    EXPECT_EQ(PropertyList::readDictionary(list)->value("a"), QVariant(QStringLiteral("b")));
    Fixture::makeLink(list, scratch() + "/link.plist");
    EXPECT_TRUE(PropertyList::readDictionary(scratch() + "/link.plist")) << "links are followed";

    const QString arrayList = scratch() + "/array.plist";
    Fixture::writeFile(arrayList, QByteArray("<plist><array/></plist>"));
    EXPECT_TRUE(PropertyList::readFile(arrayList));
    EXPECT_FALSE(PropertyList::readDictionary(arrayList)) << "not a dictionary";

    // Too large: refused before it is parsed.
    const QString large = scratch() + "/large.plist";
    Fixture::writeFile(large, "<plist><string>" + QByteArray(PropertyList::maxFileSize, 'x') + "</string></plist>");
    EXPECT_FALSE(PropertyList::readFile(large));

    // A named pipe would block the read; a folder and a missing file cannot be read.
    ASSERT_EQ(::mkfifo((scratch() + "/pipe.plist").toUtf8().constData(), 0644), 0);
    EXPECT_FALSE(PropertyList::readFile(scratch() + "/pipe.plist"));
    EXPECT_FALSE(PropertyList::readFile(scratch()));
    EXPECT_FALSE(PropertyList::readFile(scratch() + "/missing.plist"));
}

// The library stops the process on its own assertion when it hands out a
// dictionary key holding a NUL, so such a list is refused beforehand.
TEST(PropertyList, RefusesDictionaryKeysHoldingNul)
{
    const QByteArray one("\x10\x01", 2);             // the integer 1
    const QByteArray utf16Nul("\x62\x00\x61\x00\x00", 5);  // UTF-16 "a" NUL
    const QList<std::pair<const char*, QByteArray>> cases{
        // {"a\0": 1}: the crashing list (53 bytes when written with one-byte offsets).
        {"UTF-16 key", binaryList({QByteArray("\xD1\x01\x02", 3), utf16Nul, one})},
        {"UTF-16 key of a NUL alone", binaryList({QByteArray("\xD1\x01\x02", 3), QByteArray("\x61\x00\x00", 3), one})},
        {"ASCII key", binaryList({QByteArray("\xD1\x01\x02", 3), QByteArray("\x52\x61\x00", 3), one})},
        // {"a": 1, "b\0": 1}: every key is looked at, not only the first.
        {"second key",
         binaryList({QByteArray("\xD2\x01\x02\x03\x03", 5), QByteArray("\x51\x61", 2), QByteArray("\x52\x62\x00", 3),
                     one})},
        // ["a\0", {"a\0": "a\0"}]: the string is met as a value before it is a key.
        {"key met first as a value", binaryList({array({1, 2}), utf16Nul, QByteArray("\xD1\x01\x01", 3)})},
    };
    for (const auto& [name, data] : cases)
        EXPECT_FALSE(PropertyList::parse(data)) << name;

    // A NUL in a value is harmless and kept; a UTF-16 key without one is read.
    const std::optional<QVariant> value =
        PropertyList::parse(binaryList({QByteArray("\xD1\x01\x02", 3), QByteArray("\x61\x00\xE9", 3), utf16Nul}));
    ASSERT_TRUE(value);
    EXPECT_EQ(value->toMap().value(QString::fromUtf8("\u00e9")).toString(), QString::fromUtf16(u"a\0", 2));
}

// Markup whose quoted values or declarations hold "<!--", "/>" or ">" must
// not hide elements from the nesting limit: 200,000 levels overflow the
// library's stack when it frees the tree.
TEST(PropertyList, RefusesDeepXmlHiddenInMarkup)
{
    const int levels = 200000;
    struct Case {
        const char* name;
        QByteArray before;
        QByteArray level;
    };
    const QList<Case> cases{
        {"\"/>\" in a quoted value", "<plist>", R"(<array a="/>">)"},
        {"\">\" in a quoted value, then a comment opener", "<plist>", R"(<array a="><!--">)"},
        {"single-quoted value, as XML reads it", "<plist>", "<array a='/>'>"},
        {"closing tag with a quoted \">\"", R"(<plist><array><array></array a="><!--">)", "<array>"},
        {"DOCTYPE with a quoted \">\"", R"(<!DOCTYPE plist "><!--"><plist>)", "<array>"},
        {"DOCTYPE with an internal subset", R"(<!DOCTYPE plist [<!ENTITY a "b"><!--]><plist>)", "<array>"},
        {"processing instruction with a quoted \"?>\"", R"(<?xml a="?><!--"?><plist>)", "<array>"},
    };
    for (const Case& c : cases) {
        const QByteArray deep = c.before + c.level.repeated(levels) + QByteArray("</array>").repeated(levels) + "</plist>";
        EXPECT_FALSE(PropertyList::parse(deep)) << c.name;
    }

    // The same markup at a harmless depth reads as the library reads it, and
    // what comments and CDATA sections hold is no nesting.
    const QList<std::pair<QByteArray, QVariant>> shallow{
        {R"(<plist><array a="/>"><true/></array></plist>)", QVariantList{true}},
        {R"(<plist><array><array></array a=">"><true/></array></plist>)", QVariantList{QVariantList{}, true}},
        {R"(<!DOCTYPE plist "x>y"><plist><true/></plist>)", true},
        {R"(<!DOCTYPE plist [<!ENTITY a "]>">]><plist><true/></plist>)", true},
        {R"(<?xml version="1.0" a="?>"?><plist><true/></plist>)", true},
        {"<!-- \" " + QByteArray("<array>").repeated(1000) + " --><plist><true/></plist>", true},
        {"<plist><string><![CDATA[" + QByteArray("<array>").repeated(1000) + "]]></string></plist>",
         QString(QByteArray("<array>").repeated(1000))},
    };
    for (const auto& [xml, expected] : shallow) {
        const std::optional<QVariant> value = PropertyList::parse(xml);
        ASSERT_TRUE(value) << xml.left(80).constData();
        EXPECT_EQ(*value, expected) << xml.left(80).constData();
    }
}
