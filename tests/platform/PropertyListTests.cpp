#include "platform/PropertyList.h"

#include "support/Fixture.h"

#include <QDateTime>

#include <plist/plist.h>

#include <cstdlib>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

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

TEST(PropertyList, ReadsXmlValues)
{
    const QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <!-- a comment <dict> that opens nothing -->
  <key>CFBundleExecutable</key><string>Foo &amp; Bar</string>
  <key>Languages</key><array><string>de</string><string>fr</string></array>
  <key>Count</key><integer>-42</integer>
  <key>Ratio</key><real>1.5</real>
  <key>Flag</key><true/>
  <key>Blob</key><data>AAEC</data>
  <key>When</key><date>2001-01-02T00:00:00Z</date>
  <key>Empty</key><dict/>
</dict>
</plist>
)";
    const std::optional<QVariant> value = PropertyList::parse(xml);
    ASSERT_TRUE(value);
    const QVariantMap map = value->toMap();
    EXPECT_EQ(map.value("CFBundleExecutable"), QVariant(QStringLiteral("Foo & Bar")));
    EXPECT_EQ(map.value("Languages").toList(), (QVariantList{QStringLiteral("de"), QStringLiteral("fr")}));
    EXPECT_EQ(map.value("Count"), QVariant(qint64(-42)));
    EXPECT_EQ(map.value("Ratio"), QVariant(1.5));
    EXPECT_EQ(map.value("Flag"), QVariant(true));
    EXPECT_EQ(map.value("Blob"), QVariant(QByteArray("\x00\x01\x02", 3)));
    EXPECT_EQ(map.value("When").toDateTime(), QDateTime(QDate(2001, 1, 2), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(map.value("Empty"), QVariant(QVariantMap()));
}

TEST(PropertyList, ReadsBinaryLists)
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
