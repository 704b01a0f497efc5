/*
 * Checks how the display language is chosen, stored and applied. The choice reads two preferences
 * in order: the program's own setting, then the first entry of the AppleLanguages list, with the
 * system default when neither names a known language. Each test gets a fresh preferences file in
 * the scratch folder, so stored values do not leak from one test to the next.
 */
#include "logic/utilities/AppLanguage.h"
#include "logic/utilities/AppIdentity.h"
#include "platform/Preferences.h"
#include "support/Fixture.h"

#include <QCoreApplication>
#include <QLocale>

#include <gtest/gtest.h>

namespace {

class AppLanguageTest : public FixtureTest {
protected:
    void SetUp() override
    {
        // The base class goes first because the path on the next line lies in its scratch folder.
        FixtureTest::SetUp();
        preferences = std::make_unique<Preferences>(scratch() + "/preferences.json");
    }
    AppLanguage current() const { return AppLanguages::current(*preferences, QStringLiteral("com.sorvane.app")); }

    std::unique_ptr<Preferences> preferences;
};

}  // namespace

TEST_F(AppLanguageTest, CasesCodesAndLabels)
{
    const auto& cases = AppLanguages::allCases();
    ASSERT_EQ(cases.size(), 14);
    EXPECT_EQ(cases.first(), AppLanguage::system);
    EXPECT_EQ(cases.last(), AppLanguage::traditionalChinese);
    EXPECT_EQ(AppLanguages::rawValue(AppLanguage::portugueseBrazil), QStringLiteral("pt-BR"));
    EXPECT_EQ(AppLanguages::displayName(AppLanguage::system), QStringLiteral("System Default"));
    EXPECT_EQ(AppLanguages::displayName(AppLanguage::simplifiedChinese), QStringLiteral("Chinese (Simplified)"));
    EXPECT_EQ(AppLanguages::fromRawValue(QStringLiteral("zh-Hant")), AppLanguage::traditionalChinese);
    // Codes are compared with their case, so "EN" is no language.
    EXPECT_EQ(AppLanguages::fromRawValue(QStringLiteral("EN")), std::nullopt);
}

TEST_F(AppLanguageTest, TheSettingWinsWhenItNamesALanguage)
{
    preferences->setStringList("AppleLanguages", {"de"});
    preferences->setString("settings.general.appLanguage", "fr");
    EXPECT_EQ(current(), AppLanguage::french);
    // "system" is a valid choice of its own and hides the German override. An unknown code such as
    // "xx" does not, and the search moves on to the list.
    preferences->setString("settings.general.appLanguage", "system");
    EXPECT_EQ(current(), AppLanguage::system);
    preferences->setString("settings.general.appLanguage", "xx");
    EXPECT_EQ(current(), AppLanguage::german);
}

TEST_F(AppLanguageTest, OverrideListIsMatchedExactlyOnItsFirstEntry)
{
    // The underscore forms are known, but a region is not cut off: "en-GB" does not become
    // English. Later entries are not tried either, so "fr" after "en-US" has no effect.
    const struct {
        QStringList languages;
        AppLanguage expected;
    } cases[] = {
        {{"pt_BR", "en"}, AppLanguage::portugueseBrazil},
        {{"zh_Hans"}, AppLanguage::simplifiedChinese},
        {{"en-GB"}, AppLanguage::system},
        {{"en-US", "fr"}, AppLanguage::system},
        {{}, AppLanguage::system},
        {{"ja"}, AppLanguage::japanese},
    };
    for (const auto& c : cases) {
        preferences->setStringList("AppleLanguages", c.languages);
        EXPECT_EQ(current(), c.expected) << c.languages.join(',').toStdString();
    }
    preferences->setString("AppleLanguages", "ja");
    EXPECT_EQ(current(), AppLanguage::system) << "not a list";
    preferences->setStringList("AppleLanguages", {"ja"});
    // The same list gave Japanese above, so the missing identifier alone makes the override count
    // for nothing.
    EXPECT_EQ(AppLanguages::current(*preferences, QString()), AppLanguage::system) << "no bundle identifier";
}

TEST_F(AppLanguageTest, ApplyStoresOneCodeOrRemovesTheOverride)
{
    AppLanguagePreferences::apply(AppLanguage::japanese, *preferences);
    EXPECT_EQ(preferences->stringListValue("AppleLanguages"), QStringList{"ja"});
    EXPECT_EQ(current(), AppLanguage::japanese);
    AppLanguagePreferences::apply(AppLanguage::system, *preferences);
    // Choosing the system default deletes the key instead of storing an empty list, so the
    // program's override is really gone.
    EXPECT_FALSE(preferences->contains("AppleLanguages"));
}

TEST_F(AppLanguageTest, LaunchSetsTheDefaultLocaleWithoutATranslationAtHand)
{
    // The default locale is shared by the whole process, so it is saved here and put back at the
    // end for the tests that follow.
    const QLocale before;
    // The program carries no translations yet: nothing is installed, the locale is still set.
    EXPECT_FALSE(AppLanguages::applyAtLaunch(*QCoreApplication::instance(), AppLanguage::portugueseBrazil));
    EXPECT_EQ(QLocale().language(), QLocale::Portuguese);
    EXPECT_EQ(QLocale().territory(), QLocale::Brazil);
    EXPECT_FALSE(AppLanguages::applyAtLaunch(*QCoreApplication::instance(), AppLanguage::simplifiedChinese));
    // Both Chinese variants have the same language, so the script is what tells them apart.
    EXPECT_EQ(QLocale().script(), QLocale::SimplifiedHanScript);
    QLocale::setDefault(before);
}

TEST(AppIdentityUpstream, IsAFixedSecureAddress)
{
    const QUrl url = AppIdentity::upstreamURL();
    EXPECT_TRUE(url.isValid());
    EXPECT_EQ(url.scheme(), QStringLiteral("https"));
    EXPECT_FALSE(url.host().isEmpty());
    // Asking again gives an equal address.
    EXPECT_EQ(AppIdentity::upstreamURL(), url);
}
