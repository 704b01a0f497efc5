/*
 * Checks reading of strings tables and of application bundles laid out on disk. Tables are parsed
 * from bytes in text, UTF-16 and binary property list form, and broken ones must give no value.
 * The bundle tests build a folder tree first, then open it and compare plain values from the
 * information list with localized ones, which depend on the languages passed when opening. Damaged
 * content inside a bundle is tolerated, while a path that does not lead to a folder is refused.
 */
#include "platform/AppBundle.h"
#include "platform/PropertyList.h"
#include "support/BundleFixture.h"
#include "support/Fixture.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

using Format = BundleFixture::PlistFormat;

namespace {

class AppBundleTest : public FixtureTest {};

}  // namespace

TEST(PropertyListStrings, TextAndListForms)
{
    // One entry for each form: a bare key, a quoted key with escapes, and a key without a value,
    // which stands for itself. In the second, \U takes four hexadecimal digits, so \U00e9 becomes
    // é.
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
    // The two bytes are the little-endian byte order mark. The text after it is copied in the
    // machine's own order, so the two agree on a little-endian machine.
    QByteArray utf16("\xFF\xFE");
    // size() counts 16-bit units, hence twice as many bytes.
    utf16.append(reinterpret_cast<const char*>(utf16Source.utf16()), utf16Source.size() * 2);
    EXPECT_EQ(PropertyList::parseStrings(utf16)->value("CFBundleName"), QVariant(QStringLiteral("\u30d3\u30e5\u30fc")));

    const QVariantMap map{{QStringLiteral("CFBundleName"), QStringLiteral("Bin")}};
    // The same function also takes a binary property list, provided its root is a dictionary; the
    // list with an array root further down is refused.
    EXPECT_EQ(PropertyList::parseStrings(BundleFixture::propertyList(map, Format::binary)), map);
    // Empty input is a valid table without entries, not a failure.
    EXPECT_EQ(PropertyList::parseStrings(QByteArray()), QVariantMap());

    // In order: a missing semicolon, an unclosed string, a missing value, an unclosed comment,
    // UTF-16 with half a character after its mark, and a root that is not a dictionary. One bad
    // spot refuses the whole table; no partial result comes back.
    for (const QByteArray& bad : {QByteArray("\"a\" = \"b\""), QByteArray("\"a\" = \"b"), QByteArray("a = ;"),
                                  QByteArray("/* open"), QByteArray("\xff\xfe\x41", 3),
                                  BundleFixture::propertyList(QVariantList{}, Format::binary)})
        EXPECT_FALSE(PropertyList::parseStrings(bad).has_value()) << bad.toStdString();
}

TEST_F(AppBundleTest, BundlesOpenFromFoldersWithOrWithoutAnInformationList)
{
    const QString app = scratch() + "/Viewer.app";
    BundleFixture::makeApp(app, BundleFixture::appInfo("com.example.viewer", "Viewer"), Format::binary);
    const auto bundle = AppBundle::open(app);
    ASSERT_TRUE(bundle.has_value());
    EXPECT_EQ(bundle->bundleIdentifier(), QStringLiteral("com.example.viewer"));
    EXPECT_EQ(bundle->localizedInfoValue("CFBundleName"), QVariant(QStringLiteral("Viewer")));
    EXPECT_EQ(bundle->bundlePath(), app);

    // Bare.app has no information list and Broken.app has one cut off in the middle. Both still
    // open, and looking up a value then gives an empty identifier or an invalid variant.
    Fixture::makeDir(scratch() + "/Bare.app");
    Fixture::writeFile(scratch() + "/Broken.app/Contents/Info.plist", QByteArray("<plist><dict><key>"));
    for (const char* name : {"/Bare.app", "/Broken.app"}) {
        const auto empty = AppBundle::open(scratch() + name);
        ASSERT_TRUE(empty.has_value()) << name;
        EXPECT_EQ(empty->bundleIdentifier(), QString());
        EXPECT_FALSE(empty->infoValue("CFBundleName").isValid());
    }

    Fixture::writeFile(scratch() + "/File.app", 10);
    // A link that points to itself can't be resolved, so opening it has to fail rather than go
    // round. Linked.app on the next line leads to a real bundle and opens like it.
    Fixture::makeLink(scratch() + "/Loop.app", scratch() + "/Loop.app");
    Fixture::makeLink(app, scratch() + "/Linked.app");
    EXPECT_FALSE(AppBundle::open(scratch() + "/File.app").has_value());
    EXPECT_FALSE(AppBundle::open(scratch() + "/Loop.app").has_value());
    EXPECT_FALSE(AppBundle::open(scratch() + "/Missing.app").has_value());
    ASSERT_TRUE(AppBundle::open(scratch() + "/Linked.app").has_value());
    EXPECT_EQ(AppBundle::open(scratch() + "/Linked.app")->bundleIdentifier(), QStringLiteral("com.example.viewer"));
}

TEST_F(AppBundleTest, LocalizedValuesFollowThePreferredLanguagesThenTheDevelopmentRegion)
{
    const QString app = scratch() + "/Viewer.app";
    QVariantMap info = BundleFixture::appInfo("com.example.viewer", "Viewer");
    info.insert("CFBundleDevelopmentRegion", "en");
    BundleFixture::makeApp(app, info);
    const QString resources = app + "/Contents/Resources/";
    // The folder names differ from the language codes asked for: English.lproj has to serve "en",
    // and pt_BR.lproj has to serve "pt-BR".
    Fixture::writeFile(resources + "English.lproj/InfoPlist.strings", QByteArray("CFBundleName = \"Viewer EN\";"));
    Fixture::writeFile(resources + "fr.lproj/InfoPlist.strings", QByteArray("CFBundleName = \"Visionneuse\";"));
    Fixture::writeFile(resources + "pt_BR.lproj/InfoPlist.strings", QByteArray("CFBundleName = \"Visualizador\";"));
    Fixture::writeFile(resources + "de.lproj/InfoPlist.strings", QByteArray("broken"));
    // A language folder without a strings file still counts as a match, which the "ja" case below
    // relies on.
    Fixture::makeDir(resources + "ja.lproj");

    // The first language with a folder settles the choice. With ja and fr, ja.lproj is taken
    // although it is empty, so the name is "Viewer" and not "Visionneuse". A region falls back to
    // its language, as fr-CA does to fr.lproj.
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
        // The plain lookup ignores the languages, so it gives the same name in each case.
        EXPECT_EQ(bundle->infoValue("CFBundleName").toString(), QStringLiteral("Viewer"));
    }
}

TEST_F(AppBundleTest, StringsFilesAreReadOnlyFromRegularFiles)
{
    const QString fifo = scratch() + "/InfoPlist.strings";
    // Opening a named pipe for reading normally blocks until a writer comes, and there is none
    // here. A reader that did not check the file's type could hang the test instead of failing.
    ASSERT_EQ(::mkfifo(fifo.toUtf8().constData(), 0600), 0);
    EXPECT_FALSE(PropertyList::readStringsFile(fifo).has_value());
    EXPECT_FALSE(PropertyList::readStringsFile(scratch()).has_value());
    Fixture::writeFile(scratch() + "/en.strings", QByteArray("\"a\" = \"b\";"));
    EXPECT_EQ(PropertyList::readStringsFile(scratch() + "/en.strings"), (QVariantMap{{"a", "b"}}));
}
