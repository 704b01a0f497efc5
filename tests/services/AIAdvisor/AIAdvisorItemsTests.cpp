/*
 * Checks how cleanable items and malware findings are turned into the common AIAdvisorItem. Whole
 * items are compared where possible, so a change in any compared field shows up, including the
 * optional ones that should stay unset.
 */
#include "services/AIAdvisor/AIAdvisorItems.h"

#include <QTimeZone>

#include <gtest/gtest.h>

// A path is passed on only when it is a real one: an empty path and an action identifier such as
// simctl-runtime:… both become nullopt, while the size, group and date still go through.
TEST(AIAdvisorItemsFromCleanableItem, SendsNoPathForCleanupActions)
{
    const QDateTime modified(QDate(2024, 5, 6), QTime(7, 8), Qt::UTC);
    const struct {
        const char* path;
        std::optional<QString> expected;
    } cases[] = {
        {"/home/al/Library/Caches/x", QStringLiteral("/home/al/Library/Caches/x")},
        {"", std::nullopt},
        {"simctl-runtime:com.apple.CoreSimulator.SimRuntime.iOS-17-0", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const CleanableItem item = CleanableItem::make(QStringLiteral("Item"), QString::fromUtf8(c.path), 42,
                                                       CleaningCategory::xcodeJunk, true, modified);
        // The id is read back from the item because make() is not given one here.
        EXPECT_EQ(AIAdvisorItems::fromCleanableItem(item),
                  (AIAdvisorItem{item.id, QStringLiteral("Item"), std::nullopt, c.expected, 42,
                                 QStringLiteral("Xcode Junk"), modified}));
    }
}

TEST(AIAdvisorItemsFromMalwareFinding, SendsTheExplanationTheFirstPathAndKindWithSeverity)
{
    MalwareFinding finding;
    finding.id = QUuid::createUuid();
    finding.name = QStringLiteral("com.v.adload");
    finding.kind = MalwareKind::launchDaemon;
    finding.severity = MalwareSeverity::likelyMalicious;
    finding.explanation = QStringLiteral("Why.");
    // Two paths, of which only the first may appear in the result.
    finding.paths = {QStringLiteral("/L/a.plist"), QStringLiteral("/L/b")};
    finding.size = 7;
    EXPECT_EQ(AIAdvisorItems::fromMalwareFinding(finding),
              (AIAdvisorItem{finding.id, QStringLiteral("com.v.adload"), QStringLiteral("Why."),
                             QStringLiteral("/L/a.plist"), 7, QStringLiteral("launchDaemon, likelyMalicious"),
                             std::nullopt}));
    // Reuses the finding with its paths emptied: the path must then be nullopt, not an empty
    // string. The new kind and severity show that the group text follows both values.
    finding.paths.clear();
    finding.severity = MalwareSeverity::suspicious;
    finding.kind = MalwareKind::configurationProfile;
    const AIAdvisorItem pathless = AIAdvisorItems::fromMalwareFinding(finding);
    EXPECT_EQ(pathless.path, std::nullopt);
    EXPECT_EQ(pathless.group, QStringLiteral("configurationProfile, suspicious"));
}
