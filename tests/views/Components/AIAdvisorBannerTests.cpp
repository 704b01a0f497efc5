/*
 * Checks which strip the banner shows and what its button does. A free function picks the strip
 * from the advisor's state and the number of selected items marked keep; the widget tests then
 * change those inputs through setKeepCount() and the fixture. One label and one button serve both
 * strips, so the button either runs the deselect callback or dismisses the failure.
 */
#include "views/Components/AIAdvisorBanner.h"

#include "views/Components/AdvisorFixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

TEST(AIAdvisorBannerStrip, TheFailureWinsOverTheKeepOffer)
{
    using Strip = AIAdvisorBannerStrip;
    // A failure wins with a count of 0 and of 4 alike. In the other states the count alone
    // decides, so a running request with 3 items still shows the keep offer.
    const struct {
        AIAdvisor::State state;
        int keepCount;
        Strip expected;
    } cases[] = {
        {AIAdvisor::State::idle(), 0, Strip::none},
        {AIAdvisor::State::idle(), 1, Strip::keep},
        {AIAdvisor::State::asking(AIProvider::claude), 3, Strip::keep},
        {AIAdvisor::State::asking(AIProvider::claude), 0, Strip::none},
        {AIAdvisor::State::failed("x"), 0, Strip::failure},
        {AIAdvisor::State::failed("x"), 4, Strip::failure},
    };
    for (const auto& c : cases)
        EXPECT_EQ(aiAdvisorBannerStrip(c.state, c.keepCount), c.expected);
}

TEST(AIAdvisorBannerTest, OffersToDeselectTheItemsMarkedKeepUnlessThePageIsBusy)
{
    // Declared before the page, so it is destroyed after the page and the banner in it, which
    // refers to the fixture's advisor.
    AdvisorFixture fixture;
    int deselected = 0;
    QWidget page;  // the banner hides itself inside the page that shows it
    auto& banner = *new AIAdvisorBanner(fixture.advisor(), [&] { ++deselected; }, &page);
    page.show();
    EXPECT_FALSE(banner.isVisible());

    banner.setKeepCount(3);
    EXPECT_TRUE(banner.isVisible());
    EXPECT_EQ(banner.textLabel()->text(), QStringLiteral("3 selected items are marked Keep by the AI."));
    banner.setKeepCount(1);
    EXPECT_EQ(banner.textLabel()->text(), QStringLiteral("1 selected item is marked Keep by the AI."));
    EXPECT_EQ(banner.actionButton()->text(), QStringLiteral("Deselect them"));
    QTest::mouseClick(banner.actionButton(), Qt::LeftButton);
    EXPECT_EQ(deselected, 1);

    banner.setBusy(true);
    EXPECT_FALSE(banner.actionButton()->isEnabled());
    // A disabled button ignores the click, so the counter stays at the 1 reached before.
    QTest::mouseClick(banner.actionButton(), Qt::LeftButton);
    EXPECT_EQ(deselected, 1);

    banner.setKeepCount(0);
    EXPECT_FALSE(banner.isVisible());
}

TEST(AIAdvisorBannerTest, ShowsTheFailureAsPlainTextUntilDismissed)
{
    AdvisorFixture fixture;
    QWidget page;
    auto& banner = *new AIAdvisorBanner(fixture.advisor(), [] {}, &page);
    // Set before the failure, so that a keep offer is already waiting behind the failure strip and
    // can come back once that is dismissed.
    banner.setKeepCount(2);
    page.show();
    // Runs a whole request whose fake tool exits with code 1, and returns after the failure has
    // been published. The given text is only the tool's error output; the sentence before it is
    // added on the way.
    fixture.fail(QStringLiteral("<b>bold</b> error"));

    EXPECT_EQ(banner.strip(), AIAdvisorBannerStrip::failure);
    EXPECT_EQ(banner.textLabel()->text(), QStringLiteral("Claude could not be run: <b>bold</b> error"));
    // QLabel detects rich text by default and would show "bold" in bold type instead of the tags.
    EXPECT_EQ(banner.textLabel()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(banner.textLabel()->wordWrap());
    EXPECT_EQ(banner.actionButton()->text(), QStringLiteral("Dismiss"));

    QTest::mouseClick(banner.actionButton(), Qt::LeftButton);
    // Dismissing puts the shared advisor back to idle instead of just hiding the strip. With the
    // count still at 2, the choice then falls to the keep offer.
    EXPECT_EQ(fixture.advisor().state(), AIAdvisor::State::idle());
    EXPECT_EQ(banner.strip(), AIAdvisorBannerStrip::keep);
}
