#include "logic/utilities/OrphanSafetyPolicy.h"

#include "platform/SystemRoot.h"
#include "support/Fixture.h"

#include <gtest/gtest.h>

namespace {

class OrphanSafetyPolicyTest : public FixtureTest {
protected:
    // "~/x" under the home, "/x" under the system root.
    QString at(const QString& location) const
    {
        if (location.startsWith(QLatin1Char('~')))
            return home() + location.mid(1);
        return SystemRoot::resolve(location);
    }
};

TEST_F(OrphanSafetyPolicyTest, EachRefusalAndEachRoot)
{
    struct Case {
        const char* location;
        bool safe;
    };
    const Case cases[] = {
        {"~/Library/Caches/com.gone.app", true},
        {"~/Library/Logs/Gone", true},
        {"~/Library/Saved Application State/com.gone.app.savedState", true},
        {"~/Library/HTTPStorages/com.gone.app", true},
        {"~/Library/WebKit/com.gone.app", true},
        {"~/Library/Application Support/CrashReporter/Gone_1.plist", true},
        {"/Library/Caches/com.gone.app", true},
        {"/Library/Logs/Gone", true},
        {"~/Library/Caches", false},                       // the root itself
        {"~/Library/Application Support/Gone", false},     // not an allowed root
        {"/Library/Application Support/Gone", false},
        {"~/library/caches/com.gone.app", true},            // roots in any case
        {"~/Library/Caches/x/Library/Preferences/y", false},  // a blocked fragment
        {"~/Library/Caches/x/library/keychains", false},
        {"~/Library/Caches/com.apple.Safari", false},
        {"~/Library/Caches/COM.APPLE.thing", false},
        {"~/Library/Caches/.GlobalPreferences.plist", false},
        {"~/Library/Caches/it's", false},
        {"~/Library/Caches/$HOME", false},
        {"~/Library/Caches/a(b)", false},
        {"~/Library/Caches/tab\there", false},
        {"~/Library/Caches/semi;colon", false},
        {"~/Library/Caches/../Preferences/x", false},     // standardised first
    };
    for (const Case& c : cases)
        EXPECT_EQ(OrphanSafetyPolicy::isSafeCandidate(at(QString::fromUtf8(c.location)), home()), c.safe)
            << c.location;
}

TEST_F(OrphanSafetyPolicyTest, LinksAreJudgedWhereTheyLead)
{
    const QString caches = home() + QStringLiteral("/Library/Caches");
    Fixture::makeDir(home() + QStringLiteral("/.ssh"));
    Fixture::makeDir(home() + QStringLiteral("/Library/Preferences/Gone"));
    Fixture::makeDir(caches + QStringLiteral("/Real"));
    Fixture::makeLink(home() + QStringLiteral("/.ssh"), caches + QStringLiteral("/keys"));
    Fixture::makeLink(home() + QStringLiteral("/Library/Preferences/Gone"), caches + QStringLiteral("/prefs"));
    Fixture::makeLink(caches + QStringLiteral("/Real"), home() + QStringLiteral("/Library/Application Support/Gone"));

    EXPECT_FALSE(OrphanSafetyPolicy::isSafeCandidate(caches + QStringLiteral("/keys"), home()));
    EXPECT_FALSE(OrphanSafetyPolicy::isSafeCandidate(caches + QStringLiteral("/prefs"), home()));
    EXPECT_TRUE(OrphanSafetyPolicy::isSafeCandidate(home() + QStringLiteral("/Library/Application Support/Gone"), home()))
        << "a link elsewhere that leads into an allowed root";
    // The credential test is exact in case.
    EXPECT_TRUE(OrphanSafetyPolicy::isSafeCandidate(caches + QStringLiteral("/.SSH"), home()));
}

}  // namespace
