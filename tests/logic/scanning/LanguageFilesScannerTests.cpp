/*
 * Checks which .lproj folders LanguageFilesScanner reports for the applications in given folders,
 * and how findings are sized, ordered, named and flattened into rows. The tests write small
 * bundles to disk, set the preferred languages through PreferredOverride and the answer of
 * codesign through BundleFixture, and then scan. Both settings must be in place before the scan,
 * because they decide which languages are kept and which applications are looked into.
 */
#include "logic/scanning/LanguageFilesScanner.h"

#include "platform/Paths.h"
#include "platform/PreferredLanguages.h"
#include "support/BundleFixture.h"
#include "support/FaultInjectingFileOperations.h"
#include "support/Fixture.h"
#include "support/LogCapture.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Replaces the source of the preferred languages while the object lives and puts the previous one
// back at its end. It has to be a named variable, as a temporary would restore the old source at
// once. Nested overrides must end in reverse order, which scoped variables do by themselves.
class PreferredOverride {
public:
    explicit PreferredOverride(QStringList languages)
    {
        // The lambda keeps its own copy of the list, since it is called after the constructor's
        // parameter is gone.
        previous_ = PreferredLanguages::setTest([languages] { return languages; });
    }
    ~PreferredOverride() { PreferredLanguages::setTest(previous_); }

private:
    PreferredLanguages::Test previous_;
};

qint64 lprojTotal(const LanguageFileFinding& finding)
{
    qint64 total = 0;
    for (const LanguageFileFinding::Lproj& lproj : finding.lprojs)
        total += lproj.size;
    return total;
}

class LanguageFilesScannerTest : public FixtureTest {
protected:
    void SetUp() override
    {
        FixtureTest::SetUp();
        // An ad-hoc signature is the default answer, and with it applications are looked into. The
        // tool lies under the fixture's system root, so the base class has to set up first.
        BundleFixture::writeCodesign("Signature=adhoc");
    }

    QString applications() const { return scratch() + "/Applications"; }

    // A bundle whose resources hold one small localization per code.
    QString makeApp(const QString& path, const QStringList& lprojs, const QMap<QString, QVariant>& info = {})
    {
        for (const QString& lproj : lprojs)
            Fixture::writeFile(path + "/Contents/Resources/" + lproj + ".lproj/Localizable.strings", 100);
        // Without info no Info.plist is written, and the bundle states neither an identifier nor a
        // development region.
        if (!info.isEmpty())
            BundleFixture::writeInfoPlist(path, info);
        return path;
    }

    // Turns the findings into texts such as "Mixed:fr.lproj", in the order of the scan. Tests that
    // expect several of them sort first, so they check what is found and not the order.
    QStringList reported(const QStringList& folders) const
    {
        QStringList names;
        for (const LanguageFileFinding& finding : LanguageFilesScanner(home()).scan(folders))
            for (const LanguageFileFinding::Lproj& lproj : finding.lprojs)
                names.append(finding.appName + ":" + Paths::lastComponent(lproj.path));
        return names;
    }
};

}  // namespace

TEST(LanguageFilesScanner, KeptCodes)
{
    // Codes are put in lower case with hyphens, and each adds its first part: "pt_BR" gives
    // "pt-br" and "pt". Middle steps are not added: "zh-Hans-CN" gives "zh", but no "zh-hans".
    // English and Base stay even when nothing is preferred, and odd codes such as "-" are kept,
    // not refused.
    struct Case {
        QStringList preferred;
        QSet<QString> keep;
    };
    const QList<Case> cases{
        {{}, {"en", "english", "base"}},
        {{"en-US", "de-DE"}, {"en", "english", "base", "en-us", "de-de", "de"}},
        {{"zh-Hans-CN"}, {"en", "english", "base", "zh-hans-cn", "zh"}},
        {{"pt_BR", "FR"}, {"en", "english", "base", "pt-br", "pt", "fr"}},
        {{"-", ""}, {"en", "english", "base", "-", ""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LanguageFilesScanner::keepLanguages(c.preferred), c.keep) << c.preferred.join(",").toStdString();

    PreferredOverride preferred({"it-CH"});
    // Called without an argument, keepLanguages takes the list from the override; "it" is the
    // first part of "it-CH".
    EXPECT_TRUE(LanguageFilesScanner::keepLanguages().contains("it"));
}

TEST_F(LanguageFilesScannerTest, KeepsTheUsersTheApplicationsAndTheDevelopmentLanguages)
{
    PreferredOverride preferred({"en-US", "de-DE"});
    // "de-DE" keeps "de-de" and "de", but not "de-at": a folder's full code has to be in the set,
    // and sharing the first part is not enough. So de-AT is reported along with fr.
    makeApp(applications() + "/Mixed.app", {"Base", "en", "English", "de", "de-AT", "fr"});
    // The region "ja_JP" keeps ja through its first part, which leaves just ko to report.
    makeApp(applications() + "/Japanese.app", {"en", "ja", "ko"},
            {{"CFBundleDevelopmentRegion", "ja_JP"}, {"CFBundleIdentifier", "com.example.japanese"}});
    // The application's own language choice, in the user's preferences.
    makeApp(applications() + "/Chosen.app", {"en", "it", "es"}, {{"CFBundleIdentifier", "com.example.chosen"}});
    Fixture::writeFile(home() + "/Library/Preferences/com.example.chosen.plist",
                       BundleFixture::xmlPlist({{"AppleLanguages", QStringList{"it_IT"}}}));
    // An identifier that leads out of the preferences folder is not followed.
    makeApp(applications() + "/Escaping.app", {"en", "sv"}, {{"CFBundleIdentifier", "../../Escape"}});
    // Two levels up from Library/Preferences is the home folder, so following the identifier would
    // reach this file and keep sv. That sv is reported shows the file had no effect.
    Fixture::writeFile(home() + "/Escape.plist", BundleFixture::xmlPlist({{"AppleLanguages", QStringList{"sv"}}}));

    QStringList names = reported({applications()});
    names.sort();
    EXPECT_EQ(names, (QStringList{"Chosen:es.lproj", "Escaping:sv.lproj", "Japanese:ko.lproj", "Mixed:de-AT.lproj",
                                  "Mixed:fr.lproj"}));
}

TEST_F(LanguageFilesScannerTest, WhichApplicationsAndFoldersAreLookedAt)
{
    PreferredOverride preferred({"en"});
    makeApp(applications() + "/Two.app", {"en", "fr"});
    // French is the only localization here. Removing it would leave the application with none, so
    // it is not reported.
    makeApp(applications() + "/One.app", {"fr"});
    // Codes are compared without regard to case, but the folder is reported in its own spelling,
    // "Fr.lproj". Applications one folder down, as here, are found; those two folders down, as in
    // A/B, are not.
    makeApp(applications() + "/Utilities/Tool.app", {"EN", "Fr"});
    makeApp(applications() + "/A/B/Deep.app", {"en", "fr"});
    makeApp(applications() + "/Sorvane.app", {"en", "fr"});
    // Applications of the system are left out even though their folder is passed to the scan
    // below.
    makeApp(systemRoot() + "/System/Applications/Mail.app", {"en", "fr"});
    // A linked localization and one that links to itself are passed over.
    makeApp(applications() + "/Linked.app", {"en", "fr"});
    Fixture::makeLink("fr.lproj", applications() + "/Linked.app/Contents/Resources/it.lproj");
    Fixture::makeLink("loop.lproj", applications() + "/Linked.app/Contents/Resources/loop.lproj");
    // A name that is not UTF-8 cannot be listed as a path.
    makeApp(applications() + "/Bytes.app", {"en", "de"});
    // The byte 0xff never occurs in UTF-8, so the path is put together as bytes and created with
    // mkdir, without going through QString. Just this folder is passed over: de in the same bundle
    // is still reported.
    const QByteArray badName = (applications() + "/Bytes.app/Contents/Resources/").toUtf8() + "x\xff.lproj";
    ASSERT_EQ(::mkdir(badName.constData(), 0755), 0);

    // The last folder does not exist; it adds nothing and does not stop the scan.
    QStringList names = reported({applications(), systemRoot() + "/System/Applications", scratch() + "/missing"});
    names.sort();
    EXPECT_EQ(names, (QStringList{"Bytes:de.lproj", "Linked:fr.lproj", "Tool:Fr.lproj", "Two:fr.lproj"}));
}

TEST_F(LanguageFilesScannerTest, SignedApplicationsAreNeverLookedInto)
{
    PreferredOverride preferred({"en"});
    makeApp(applications() + "/Foo.app", {"en", "fr"});
    // An authority in the answer marks a real signature, which would no longer match the bundle
    // once files were removed from it.
    BundleFixture::writeCodesign("Authority=Developer ID Application: Example");
    EXPECT_TRUE(reported({applications()}).isEmpty());
    // An unsigned application is treated like one with an ad-hoc signature and is looked into.
    BundleFixture::writeCodesign("code object is not signed at all", 1);
    EXPECT_EQ(reported({applications()}), QStringList{"Foo:fr.lproj"});
    Fixture::resetDir(systemRoot());  // no tool: every application is protected
    EXPECT_TRUE(reported({applications()}).isEmpty());
}

TEST_F(LanguageFilesScannerTest, SizesOrderAndRows)
{
    PreferredOverride preferred({"en"});
    // The bundles start with en alone, which is kept, so whatever is reported comes from the
    // folders added below.
    const QString small = makeApp(applications() + "/Small.app", {"en"});
    const QString big = makeApp(applications() + "/Big.app", {"en"});
    const QString same = makeApp(applications() + "/Same.app", {"en"});
    Fixture::writeFile(small + "/Contents/Resources/fr.lproj/a.strings", 300);
    Fixture::writeFile(same + "/Contents/Resources/xx_YY.lproj/a.strings", 300);
    // Logical sizes of regular files, hidden ones and nested folders included,
    // links not followed.
    Fixture::writeFile(big + "/Contents/Resources/zh_CN.lproj/.hidden", 1000);
    Fixture::writeFile(big + "/Contents/Resources/zh_CN.lproj/Nested.nib/keyed.nib", 234);
    // The expected size is 1000 + 234 = 1234. Following this link would count .hidden twice and
    // give 2234.
    Fixture::makeLink(big + "/Contents/Resources/zh_CN.lproj/.hidden", big + "/Contents/Resources/zh_CN.lproj/link");
    // The receipt marks Big.app as coming from the App Store; the flag is expected on the finding
    // and again on its row.
    Fixture::writeFile(big + "/Contents/_MASReceipt/receipt", 1);

    const QList<LanguageFileFinding> findings = LanguageFilesScanner(home()).scan({applications()});
    ASSERT_EQ(findings.size(), 3);
    EXPECT_EQ(findings[0].appPath, big);
    EXPECT_EQ(findings[0].lprojs, (QList<LanguageFileFinding::Lproj>{{big + "/Contents/Resources/zh_CN.lproj", 1234}}));
    EXPECT_TRUE(findings[0].appStore);
    // Equal totals keep listing order.
    QStringList rest{findings[1].appName, findings[2].appName};
    // The order of a directory listing depends on the file system, so the expected order is read
    // from the folder itself. Big.app is taken out because its larger total puts it first, and
    // chop(4) removes ".app".
    const QStringList listed = [&] {
        QStringList names;
        FileOperations::standard().contentsOfDirectory(applications(), names);
        names.removeIf([](const QString& name) { return name == "Big.app"; });
        for (QString& name : names)
            name.chop(4);
        return names;
    }();
    EXPECT_EQ(rest, listed);
    EXPECT_EQ(lprojTotal(findings[1]), 300);
    EXPECT_EQ(lprojTotal(findings[2]), 300);

    // Flattening makes one row per localization, named after the application and the language. The
    // code xx_YY has no known language name, so the row shows the code itself.
    const QList<LanguageFileRow> rows = LanguageFilesScanner::flatten(findings);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].name, "Big - Chinese (China)");
    EXPECT_EQ(rows[0].size, 1234);
    EXPECT_TRUE(rows[0].appStore);
    // Small and Same have equal totals and may come in either order, so their names are sorted.
    QStringList names{rows[1].name, rows[2].name};
    names.sort();
    EXPECT_EQ(names, (QStringList{"Same - xx_YY", "Small - French"}));
}

TEST_F(LanguageFilesScannerTest, UnreadableResourcesAreLogged)
{
    PreferredOverride preferred({"en"});
    const QString app = makeApp(applications() + "/Foo.app", {"en", "fr"});
    FaultInjectingFileOperations files;
    // The error is injected because permission bits would not stop a test run by root.
    files.failOn(FaultInjectingFileOperations::Op::list, app + "/Contents/Resources", EACCES);
    const LogCapture capture;
    EXPECT_TRUE(LanguageFilesScanner(home(), files).scan({applications()}).isEmpty());
    const QList<LogEntry> lines = capture.entries();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].message.startsWith("Cannot read " + app + "/Contents/Resources: "))
        << lines[0].message.toStdString();
    // A longer message means that a reason follows the colon. Its wording comes from elsewhere and
    // is not compared.
    EXPECT_GT(lines[0].message.size(), ("Cannot read " + app + "/Contents/Resources: ").size());
    EXPECT_EQ(lines[0].level, LogLevel::warning);
    // The source is compared as literal text, so it has to stay the same when functions in the
    // scanner are renamed.
    EXPECT_EQ(lines[0].source, "inspect(appPath:keep:ownPath:fileManager:)");
}

TEST(LanguageFilesScanner, DisplayNames)
{
    // Hyphen and underscore both separate the parts. The second part may be a region, a numeric
    // area such as 419, or a script such as Latn, and is shown in brackets. A code without a known
    // name, or a folder already named by a word, comes back unchanged.
    const struct {
        const char* folder;
        const char* name;
    } cases[] = {
        {"fr", "French"},  // no region named: none shown
        {"fr_CA", "French (Canada)"},
        {"pt_BR", "Portuguese (Brazil)"},
        {"pt-PT", "Portuguese (Portugal)"},
        {"es_419", "Spanish (Latin America)"},
        {"sr-Latn", "Serbian (Latin)"},
        {"xx_YY", "xx_YY"},
        {"Japanese", "Japanese"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LanguageFilesScanner::languageDisplayName(QString::fromLatin1(c.folder)), QLatin1String(c.name))
            << c.folder;
}
