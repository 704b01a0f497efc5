#include "platform/PropertyList.h"

#include <QDateTime>
#include <QVariantList>
#include <QVariantMap>

#include <gtest/gtest.h>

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
