/*
 * Checks a typed key-value store kept in a JSON file: what is set must come back with its type, a
 * read as another type finds nothing, and changes are signalled. To prove that a value reached the
 * disk, the tests open a second Preferences on the same path.
 */
#include "platform/Preferences.h"
#include "support/Fixture.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QSignalSpy>

#include <limits>

#include <gtest/gtest.h>

class PreferencesTest : public FixtureTest {
protected:
    // Nothing in the first test creates the "prefs" folder, so saving has to do it.
    QString file() const { return scratch() + QStringLiteral("/prefs/preferences.json"); }
};

TEST_F(PreferencesTest, EveryTypeSurvivesARestart)
{
    // The 123 milliseconds at the end would vanish if dates were stored in whole seconds.
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
    {
        Preferences prefs(file());
        prefs.setBool(QStringLiteral("Sorvane.SoundEffects"), false);
        // JSON numbers are often read as doubles, which are exact only up to 2^53, so the largest
        // qint64 would come back changed.
        prefs.setInteger(QStringLiteral("settings.cleaning.largeFileThreshold"), std::numeric_limits<qint64>::max());
        // Written as plain "2" this would return as an integer, hence the check of typeOf after
        // the reload.
        prefs.setDouble(QStringLiteral("d"), 2.0);
        prefs.setString(QStringLiteral("settings.general.appLanguage"), QStringLiteral("fr"));
        prefs.setStringList(QStringLiteral("AppleLanguages"), {QStringLiteral("pt-BR"), QString()});
        // The length of 7 is given because the data holds a NUL, where the constructor would
        // otherwise stop after 5 bytes.
        prefs.setData(QStringLiteral("Sorvane.ScheduleConfig"), QByteArray("{\"a\":\0}", 7));
        prefs.setDate(QStringLiteral("when"), date);
        EXPECT_TRUE(prefs.lastSaveSucceeded());
    }
    Preferences reloaded(file());
    EXPECT_EQ(reloaded.boolValue(QStringLiteral("Sorvane.SoundEffects")), false);
    EXPECT_EQ(reloaded.integerValue(QStringLiteral("settings.cleaning.largeFileThreshold")),
              std::numeric_limits<qint64>::max());
    EXPECT_EQ(reloaded.typeOf(QStringLiteral("d")), Preferences::Type::floating);
    EXPECT_EQ(reloaded.doubleValue(QStringLiteral("d")), 2.0);
    EXPECT_EQ(reloaded.stringValue(QStringLiteral("settings.general.appLanguage")), QStringLiteral("fr"));
    EXPECT_EQ(reloaded.stringListValue(QStringLiteral("AppleLanguages")),
              (QStringList{QStringLiteral("pt-BR"), QString()}));
    EXPECT_EQ(reloaded.dataValue(QStringLiteral("Sorvane.ScheduleConfig")), QByteArray("{\"a\":\0}", 7));
    EXPECT_EQ(reloaded.dateValue(QStringLiteral("when")), date);
}

TEST_F(PreferencesTest, ReadsOfAnotherTypeAreAbsent)
{
    Preferences prefs(file());
    prefs.setString(QStringLiteral("settings.cleaning.oldFileMonths"), QStringLiteral("12"));
    prefs.setInteger(QStringLiteral("n"), 3);
    EXPECT_EQ(prefs.integerValue(QStringLiteral("settings.cleaning.oldFileMonths")), std::nullopt);
    // The 12 is the fallback, not the stored text "12" converted; the read without a fallback has
    // just shown that.
    EXPECT_EQ(prefs.integerValue(QStringLiteral("settings.cleaning.oldFileMonths"), 12), 12);
    EXPECT_EQ(prefs.boolValue(QStringLiteral("n")), std::nullopt);
    EXPECT_EQ(prefs.stringValue(QStringLiteral("n")), std::nullopt);
    // An integer may be read as a double, the one conversion accepted here.
    EXPECT_EQ(prefs.doubleValue(QStringLiteral("n")), 3.0);
    EXPECT_EQ(prefs.boolValue(QStringLiteral("missing")), std::nullopt);
    EXPECT_FALSE(prefs.contains(QStringLiteral("missing")));
}

TEST_F(PreferencesTest, RemoveAndChangeSignal)
{
    Preferences prefs(file());
    QSignalSpy spy(&prefs, &Preferences::valueChanged);
    prefs.setBool(QStringLiteral("k"), true);
    prefs.remove(QStringLiteral("k"));
    prefs.remove(QStringLiteral("k"));  // nothing to remove: no signal
    // One signal for the set and one for the first remove.
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("k"));
    EXPECT_FALSE(Preferences(file()).contains(QStringLiteral("k")));
}

TEST_F(PreferencesTest, CorruptFileStartsEmptyAndIsReplacedWhole)
{
    // Unreadable content counts as no settings, and the next save writes a complete new file over
    // it.
    Fixture::writeFile(file(), QByteArray("{ not json"));
    Preferences prefs(file());
    EXPECT_FALSE(prefs.contains(QStringLiteral("x")));
    prefs.setInteger(QStringLiteral("x"), 5);
    EXPECT_EQ(Preferences(file()).integerValue(QStringLiteral("x")), 5);
}

TEST_F(PreferencesTest, StandardStoreLivesInTheConfigurationFolder)
{
    EXPECT_EQ(Preferences::defaultFilePath(),
              TestEnvironment::configFolder() + QStringLiteral("/sorvane/preferences.json"));
}
