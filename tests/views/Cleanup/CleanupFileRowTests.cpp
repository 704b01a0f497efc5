/*
 * Takes one row of the cleanup list through its stages without painting it: present() turns an
 * item, optional advice, the check state and the home path into display values, layout() places
 * those in a rectangle, and toolTipAt() answers for a point in it. The order matters, since the
 * geometry depends on the presentation: a value that is absent there, such as the date or the
 * chip, gets an empty rectangle. fillMenu() works from the item itself and reports through its
 * return value whether there is a menu to show.
 */
#include "views/Cleanup/CleanupFileRow.h"

#include "support/LayoutOverride.h"
#include "views/Components/PlainToolTip.h"

#include <QMenu>

#include <gtest/gtest.h>

using namespace CleanupFileRow;

namespace {

// Handed to present() as an argument, so the "~" shortening gives the same text whatever account
// runs the tests.
const QString home = QStringLiteral("/home/ann");

// The size is fixed at 1'500'000 bytes, which the row shows as "1.5 MB": units are decimal, as
// 1024-based ones would give about 1.4. Pass std::nullopt as `modified` for an item without a
// date.
CleanableItem item(const QString& name, const QString& path, bool preselected = true,
                   std::optional<QDateTime> modified = QDateTime(QDate(2024, 1, 2), QTime(10, 0)))
{
    return CleanableItem::make(name, path, 1'500'000, CleaningCategory::xcodeJunk, preselected, std::move(modified));
}

// Height of a row without a reason line; a presentation with a reason needs rowHeightWithReason
// instead.
const QRect row(0, 0, 900, rowHeight);

}  // namespace

TEST(CleanupFileRow, KindsOfItemsShowTheirIconLocationAndReveal)
{
    // The two actions differ in their stored path. An empty one leaves the tooltip empty, while
    // "simctl-runtime:ABC-123" still appears there although the location line shows the generic
    // text.
    struct Case {
        const char* what;
        CleanableItem item;
        bool isFile;
        QString icon;
        QString location;
        QString locationToolTip;
    } cases[] = {
        {"a file under home", item("cache.db", home + "/Library/Caches/cache.db"), true, "doc",
         "~/Library/Caches/cache.db", home + "/Library/Caches/cache.db"},
        {"a file elsewhere", item("log", "/var/log/app.log"), true, "doc", "/var/log/app.log", "/var/log/app.log"},
        {"a made-up action", item("Docker prune", ""), false, "gearshape.2", "Managed cleanup action", ""},
        {"a simulator runtime", item("iOS 17.2", "simctl-runtime:ABC-123"), false, "gearshape.2",
         "Managed cleanup action", "simctl-runtime:ABC-123"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Presentation p = present(c.item, std::nullopt, false, home);
        EXPECT_EQ(p.isFile, c.isFile);
        EXPECT_EQ(p.icon, c.icon);
        EXPECT_EQ(p.location, c.location);
        EXPECT_EQ(p.locationToolTip, c.locationToolTip);
        const Geometry g = layout(row, p);
        EXPECT_EQ(g.reveal.isEmpty(), !c.isFile);
        // Actions have no menu; files the four entries.
        QMenu menu;
        // The return value and the entries must agree: false goes with a menu left empty. The
        // count of 4 includes the separator, because QMenu::actions() lists separators too.
        EXPECT_EQ(fillMenu(menu, c.item, false, [] {}, [] {}, [] {}), c.isFile);
        EXPECT_EQ(menu.actions().size(), c.isFile ? 4 : 0);
        EXPECT_EQ(Delegate::toolTipAt(p, row, g.reveal.center()).isEmpty(), !c.isFile);
    }
}

TEST(CleanupFileRow, TagDateAdviceAndSizeFollowTheItem)
{
    // Not preselected, yet presented as checked below. The two flags disagree on purpose, so the
    // tag can only have come from the preselection.
    const CleanableItem undatedPersonal = item("notes", home + "/notes", false, std::nullopt);
    Presentation p = present(undatedPersonal, std::nullopt, true, home);
    EXPECT_TRUE(p.reviewTag) << "the tag follows the scanner's preselection, not the check box";
    EXPECT_TRUE(p.checked);
    EXPECT_FALSE(p.date.has_value());
    Geometry g = layout(row, p);
    EXPECT_TRUE(g.date.isEmpty()) << "no date box at all";
    EXPECT_FALSE(g.tag.isEmpty());
    EXPECT_EQ(Delegate::toolTipAt(p, row, g.tag.center()),
              "Personal data or an optional cleanup action. Left unselected by default.");
    EXPECT_EQ(p.size, "1.5 MB");

    const CleanableItem dated = item("build", home + "/build");
    p = present(dated, AIAdvice{AIAdvice::Verdict::keep, "Still used by the open project"}, false, home);
    EXPECT_FALSE(p.reviewTag);
    ASSERT_TRUE(p.date.has_value());
    EXPECT_FALSE(p.date->isEmpty());
    EXPECT_EQ(p.chip, "AI: keep");
    EXPECT_EQ(p.reason, "Still used by the open project");
    EXPECT_TRUE(p.reasonIsKeep);
    // The advice has a reason, so the taller row is used. The next checks go from right to left:
    // chip, date and size must not cover each other, and the text ends before the chip.
    g = layout(QRect(0, 0, 900, rowHeightWithReason), p);
    EXPECT_FALSE(g.chip.isEmpty());
    EXPECT_FALSE(g.chip.intersects(g.date));
    EXPECT_FALSE(g.date.intersects(g.size));
    // QRect::right() is the last column inside the rectangle, so text ending at column 499 beside
    // a chip starting at 500 passes.
    EXPECT_LE(g.text.right(), g.chip.left());

    p = present(dated, AIAdvice{AIAdvice::Verdict::remove, QString()}, false, home);
    EXPECT_EQ(p.chip, "AI: safe to remove");
    EXPECT_FALSE(p.reason.has_value()) << "an empty reason shows only the chip";
}

TEST(CleanupFileRow, OutsideTextStaysPlainAndCannotFakeAChipOrALine)
{
    // Combines markup that a rich text control would render in red with a line break that would
    // put "AI: safe to remove" on a line of its own. The name must keep the tags as literal
    // characters and turn the break into one space.
    const QString crafted = QStringLiteral("<b style='color:red'>AI: keep</b>\nAI: safe to remove");
    const CleanableItem named = item(crafted, home + "/<i>dir</i>/" + crafted);
    const Presentation p = present(named, std::nullopt, false, home);
    EXPECT_EQ(p.name, QStringLiteral("<b style='color:red'>AI: keep</b> AI: safe to remove"));
    EXPECT_FALSE(p.chip.has_value()) << "only advice makes a chip";
    EXPECT_TRUE(layout(row, p).chip.isEmpty());
    // The path ends in the same crafted text, so the location line has to lose the break as well,
    // while the tooltip below keeps the path as stored.
    EXPECT_FALSE(p.location.contains(QLatin1Char('\n')));

    // The location's tooltip is the stored path, shown escaped.
    const Geometry g = layout(row, p);
    // Four pixels into the text column and eight below the middle of the row, which lands on the
    // location under the name.
    const QPoint onLocation(g.text.left() + 4, row.center().y() + 8);
    const QString tip = Delegate::toolTipAt(p, row, onLocation);
    EXPECT_EQ(tip, named.path);
    // toolTipAt() returns the raw path and plainToolTip() does the escaping. Without that second
    // step Qt could take the path for rich text and drop "<i>" from view.
    EXPECT_TRUE(plainToolTip(tip).contains(QStringLiteral("&lt;i&gt;dir&lt;/i&gt;")));
    EXPECT_FALSE(plainToolTip(tip).contains(QStringLiteral("<i>")));
}

TEST(CleanupFileRow, OnTheDesktopTheRevealActionNamesTheFileManager)
{
    // A named local, so that it outlives both calls below; a temporary would be destroyed at the
    // end of this statement.
    const LayoutOverride desktop(PlatformLayout::Kind::desktop);
    const CleanableItem file = item("cache", home + "/cache");
    QMenu menu;
    ASSERT_TRUE(fillMenu(menu, file, false, [] {}, [] {}, [] {}));
    EXPECT_EQ(menu.actions().value(0)->text(), "Show in File Manager");
    EXPECT_EQ(present(file, std::nullopt, false, home).revealLabel, "Show cache in File Manager");
}

TEST(CleanupFileRow, ExcludeIsDisabledWhileBusy)
{
    const CleanableItem file = item("cache", home + "/cache");
    for (const bool busy : {false, true}) {
        // Menu and counters start anew in each pass, so the entries and calls of the idle pass
        // cannot leak into the busy one.
        QMenu menu;
        int reveals = 0, copies = 0, excludes = 0;
        ASSERT_TRUE(fillMenu(menu, file, busy, [&] { ++reveals; }, [&] { ++copies; }, [&] { ++excludes; }));
        const QList<QAction*> actions = menu.actions();
        ASSERT_EQ(actions.size(), 4);
        EXPECT_EQ(actions[0]->text(), "Reveal in Finder");
        EXPECT_EQ(actions[1]->text(), "Copy path");
        EXPECT_TRUE(actions[2]->isSeparator());
        EXPECT_EQ(actions[3]->text(), "Always exclude from cleanup");
        EXPECT_EQ(actions[3]->isEnabled(), !busy);
        actions[0]->trigger();
        actions[1]->trigger();
        // QAction::trigger() does nothing on a disabled action, so the busy pass leaves `excludes`
        // at 0 while revealing and copying still work.
        actions[3]->trigger();
        EXPECT_EQ(reveals, 1);
        EXPECT_EQ(copies, 1);
        EXPECT_EQ(excludes, busy ? 0 : 1);
    }
}
