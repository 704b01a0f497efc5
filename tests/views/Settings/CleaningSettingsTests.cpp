/*
 * Checks the Cleaning tab against the preference store: steppers for large and old files, the
 * excluded folders, the cleanup exclusions and the ignored orphans. Most tests store values first,
 * build the tab through cleaning(), act on its controls by object name, then compare both the
 * stored value and what the tab shows. Presence of a key is tested apart from its value, because
 * merely showing a default must not store it. Tests that loop over cases drop the view after each
 * one, so the next tab is built from the next stored value.
 */
#include "views/Components/PlainToolTip.h"
#include "views/Settings/SettingsTestSupport.h"

#include "logic/scanning/LargeFileSettings.h"
#include "logic/utilities/CleanupExclusions.h"
#include "views/Settings/CleaningSettingsView.h"
#include "views/Settings/SettingsForm.h"
#include "views/Settings/SettingsModel.h"

#include <QCheckBox>
#include <QPushButton>
#include <QToolButton>

namespace {

using SettingsForm::ElidedLabel;
using SettingsForm::Stepper;

class CleaningSettingsTest : public SettingsTest {
protected:
    // Selects the tab and lets pending events run before handing it out, so visibility can be
    // tested at once. The tab belongs to the view, so the reference must not be used after
    // views.clear().
    CleaningSettingsView& cleaning()
    {
        SettingsView& view = makeView(true);
        view.selectTab(SettingsTab::cleaning);
        flushEvents();
        return *qobject_cast<CleaningSettingsView*>(view.tabContent(SettingsTab::cleaning));
    }

    // Reads the first elided label of each row with the given object name, so every such row must
    // contain one. The result keeps the order in which the rows are found, which lets callers
    // check order as well as content.
    static QStringList shownPaths(const QWidget& tab, const QString& rowName)
    {
        QStringList shown;
        for (const QWidget* row : tab.findChildren<QWidget*>(rowName))
            shown.append(row->findChild<ElidedLabel*>()->text());
        return shown;
    }

    QString exclusionsKey() const { return QString::fromLatin1(CleanupExclusions::preferenceKey); }
};

TEST_F(CleaningSettingsTest, FreshPreferencesShowTheDefaults)
{
    CleaningSettingsView& tab = cleaning();
    EXPECT_TRUE(find<QAbstractButton>(tab, LargeFileSettings::skipHiddenFilesKey)->isChecked());
    EXPECT_EQ(find<Stepper>(tab, LargeFileSettings::thresholdKey)->labelText(), QStringLiteral("Minimum size: 100 MB"));
    EXPECT_EQ(find<Stepper>(tab, LargeFileSettings::oldFileMonthsKey)->labelText(),
              QStringLiteral("Files older than: 12 months"));
    EXPECT_TRUE(find<QWidget>(tab, QStringLiteral("excludedFolders.explanation"))->isVisible());
    EXPECT_TRUE(tab.findChildren<QWidget*>(QStringLiteral("excludedFolders.row")).isEmpty());
    EXPECT_TRUE(find<QWidget>(tab, QStringLiteral("excludedFolders.add"))->isVisible());
    EXPECT_TRUE(find<QWidget>(tab, QStringLiteral("exclusions.none"))->isVisible());
    EXPECT_EQ(textOf(tab, QStringLiteral("orphans.count")), QStringLiteral("Ignored orphans: 0"));
    EXPECT_FALSE(find<QWidget>(tab, QStringLiteral("orphans.forget"))->isEnabled());
    // The defaults above come from reading alone: contains() tells a default that is only shown
    // from one that was written.
    for (const QString& key : {LargeFileSettings::skipHiddenFilesKey, LargeFileSettings::thresholdKey,
                               LargeFileSettings::oldFileMonthsKey, LargeFileSettings::excludedFoldersKey})
        EXPECT_FALSE(preferences->contains(key)) << key.toStdString();
}

TEST_F(CleaningSettingsTest, SteppersStopAtTheirBoundsAndStoreEachPress)
{
    // Size moves in steps of 10 and age in steps of 1. From 980 three presses up give 990, 1000
    // and again 1000; from 2 months three presses down give 1 and stay there.
    const struct {
        QString key;
        qint64 stored;
        int direction;
        int presses;
        qint64 expected;
        const char* label;
    } cases[] = {
        {LargeFileSettings::thresholdKey, 980, +1, 3, 1000, "Minimum size: 1000 MB"},
        {LargeFileSettings::thresholdKey, 30, -1, 3, 10, "Minimum size: 10 MB"},
        {LargeFileSettings::thresholdKey, 100, +1, 1, 110, "Minimum size: 110 MB"},
        {LargeFileSettings::oldFileMonthsKey, 58, +1, 3, 60, "Files older than: 60 months"},
        {LargeFileSettings::oldFileMonthsKey, 2, -1, 3, 1, "Files older than: 1 months"},
        {LargeFileSettings::oldFileMonthsKey, 12, -1, 1, 11, "Files older than: 11 months"},
    };
    for (const auto& c : cases) {
        preferences->setInteger(c.key, c.stored);
        CleaningSettingsView& tab = cleaning();
        auto* stepper = find<Stepper>(tab, c.key);
        QAbstractButton* button = c.direction > 0 ? stepper->incrementButton() : stepper->decrementButton();
        // QAbstractButton::click() does nothing on a disabled button, so the presses left over
        // after the bound is reached change nothing.
        for (int i = 0; i < c.presses; ++i)
            button->click();
        EXPECT_EQ(stepper->labelText(), QString::fromLatin1(c.label));
        EXPECT_EQ(preferences->integerValue(c.key), c.expected) << c.key.toStdString() << " from " << c.stored;
        // One test serves both keys because no row ends on a number that is a bound of the other
        // key: 1000 and 10 are the size limits, 60 and 1 the month limits.
        const bool atBound = c.expected == 1000 || c.expected == 10 || c.expected == 60 || c.expected == 1;
        EXPECT_EQ(button->isEnabled(), !atBound) << c.label;
        views.clear();
    }
}

// A stored value outside a stepper's bounds is the one the scan uses: the
// stepper shows it, leaves it stored, and a press brings it to the nearer bound.
TEST_F(CleaningSettingsTest, StoredValuesOutsideTheBoundsShowWhatTheScanUses)
{
    // A fixed time makes the month cutoff exact, so it can be compared for equality below.
    const QDateTime now(QDate(2026, 6, 15), QTime(12, 0));
    // A press from outside goes to the bound, not one step along: 5000 becomes 1000 rather than
    // 4990, and 5 becomes 10 rather than 15. Sizes of 0 and -30 show as 1, the least the scan
    // uses, though the stepper's own lower bound is 10. A stored 0 months shows as 1, which is
    // already within bounds, so a press gives 2.
    const struct {
        QString key;
        qint64 stored;
        const char* label;
        int direction;  // the press that stays enabled
        qint64 pressed;
    } cases[] = {
        {LargeFileSettings::thresholdKey, 5000, "Minimum size: 5000 MB", -1, 1000},
        {LargeFileSettings::thresholdKey, 1010, "Minimum size: 1010 MB", -1, 1000},
        {LargeFileSettings::thresholdKey, 5, "Minimum size: 5 MB", +1, 10},
        {LargeFileSettings::thresholdKey, 0, "Minimum size: 1 MB", +1, 10},
        {LargeFileSettings::thresholdKey, -30, "Minimum size: 1 MB", +1, 10},
        {LargeFileSettings::oldFileMonthsKey, 600, "Files older than: 600 months", -1, 60},
        {LargeFileSettings::oldFileMonthsKey, 0, "Files older than: 1 months", +1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        preferences->setInteger(c.key, c.stored);
        int writes = 0;
        // Connected after the value is stored, so that write is not counted. The lambda refers to
        // a variable local to this pass, which is why the connection is cut before the pass ends.
        const QMetaObject::Connection counting =
            QObject::connect(preferences.get(), &Preferences::valueChanged, [&] { ++writes; });
        CleaningSettingsView& tab = cleaning();
        // Showing the tab a second time must not write a corrected value back either; the count of
        // writes is checked after it.
        tab.hide();
        tab.show();
        flushEvents();
        auto* stepper = find<Stepper>(tab, c.key);
        EXPECT_EQ(stepper->labelText(), QString::fromLatin1(c.label));
        EXPECT_EQ(preferences->integerValue(c.key), c.stored);
        EXPECT_EQ(writes, 0);

        // What the stepper shows is what the next scan reads.
        const LargeFileSettings inForce = LargeFileSettings::read(*preferences, now);
        // The label says MB, but the scan limit is the shown number times bytesPerMiB. For months
        // the cutoff is the fixed time moved back by the shown number.
        if (c.key == LargeFileSettings::thresholdKey)
            EXPECT_EQ(inForce.sizeLimit, stepper->value() * LargeFileSettings::bytesPerMiB);
        else
            EXPECT_EQ(inForce.cutoff, now.addMonths(-int(stepper->value())));

        // "away" would lead further from the allowed range and must be disabled; "toward" leads
        // back into it.
        QAbstractButton* away = c.direction > 0 ? stepper->decrementButton() : stepper->incrementButton();
        QAbstractButton* toward = c.direction > 0 ? stepper->incrementButton() : stepper->decrementButton();
        EXPECT_FALSE(away->isEnabled());
        toward->click();
        EXPECT_EQ(preferences->integerValue(c.key), c.pressed);
        QObject::disconnect(counting);
        views.clear();
    }
}

TEST(CleaningSettingsRulesTest, AddingFoldersKeepsOrderAndDropsRepeats)
{
    // Existing folders stay in front and new ones follow in the order chosen. In the third row /b
    // is appended, /a is already there, the second /b is dropped and /c is appended, giving /x,
    // /a, /b, /c.
    const struct {
        QStringList folders;
        QStringList chosen;
        QStringList expected;
    } cases[] = {
        {{}, {"/c", "/a", "/b"}, {"/c", "/a", "/b"}},
        {{"/a"}, {"/a"}, {"/a"}},
        {{"/x", "/a"}, {"/b", "/a", "/b", "/c"}, {"/x", "/a", "/b", "/c"}},
        // Texts are compared as written: no standardising.
        {{"/a"}, {"/a/", "/./a"}, {"/a", "/a/", "/./a"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CleaningSettings::addingFolders(c.folders, c.chosen), c.expected) << c.chosen.join(',').toStdString();
}

TEST_F(CleaningSettingsTest, ChosenFoldersAreAddedOnceInOrderAndRemovable)
{
    // One of the folders picked below is already stored, so the result must have three entries,
    // with the stored one still first.
    preferences->setStringList(LargeFileSettings::excludedFoldersKey, {home() + QStringLiteral("/Downloads")});
    CleaningSettingsView& tab = cleaning();
    pickerAnswer = QStringList{QStringLiteral("/srv/media"), home() + QStringLiteral("/Downloads"),
                               QStringLiteral("/srv/archive")};
    click(find<QPushButton>(tab, QStringLiteral("excludedFolders.add")));
    const QStringList expected{home() + QStringLiteral("/Downloads"), QStringLiteral("/srv/media"),
                               QStringLiteral("/srv/archive")};
    EXPECT_EQ(preferences->stringListValue(LargeFileSettings::excludedFoldersKey), expected);
    EXPECT_EQ(shownPaths(tab, QStringLiteral("excludedFolders.row")),
              QStringList({"~/Downloads", "/srv/media", "/srv/archive"}));
    EXPECT_FALSE(find<QWidget>(tab, QStringLiteral("excludedFolders.explanation"))->isVisible());

    // Removing every folder brings the explanation back.
    while (auto* remove = tab.findChild<QAbstractButton*>(QStringLiteral("excludedFolders.remove")))
        click(remove);
    // The loop before this ends only when no remove button can be found, and it looks the button
    // up again for each click, so it does not rely on a row that an earlier removal took away.
    EXPECT_EQ(preferences->stringListValue(LargeFileSettings::excludedFoldersKey), QStringList());
    EXPECT_TRUE(find<QWidget>(tab, QStringLiteral("excludedFolders.explanation"))->isVisible());
}

TEST_F(CleaningSettingsTest, ACancelledPickerWritesNothing)
{
    CleaningSettingsView& tab = cleaning();
    click(find<QPushButton>(tab, QStringLiteral("excludedFolders.add")));
    // Shows that the click did reach the picker, so the missing key comes from the cancelled
    // choice and not from a click that had no effect.
    EXPECT_EQ(pickerOpened, 1);
    EXPECT_FALSE(preferences->contains(LargeFileSettings::excludedFoldersKey));
}

TEST_F(CleaningSettingsTest, HomeIsAbbreviatedOnlyAtAFolderBoundary)
{
    // Both paths start with the text of the home folder, but only the first lies inside it.
    // Replacing a bare prefix would turn the second into "~-backup/big.iso", so it must stay
    // written in full.
    const QString inside = home() + QStringLiteral("/Projects/big.iso");
    const QString sibling = home() + QStringLiteral("-backup/big.iso");
    preferences->setStringList(exclusionsKey(), {inside, sibling});
    CleaningSettingsView& tab = cleaning();
    EXPECT_EQ(shownPaths(tab, QStringLiteral("exclusions.row")), QStringList({"~/Projects/big.iso", sibling}));
    const QList<ElidedLabel*> lines = tab.findChildren<ElidedLabel*>();
    ASSERT_FALSE(lines.isEmpty());
    // The tooltip keeps the full path where the label shortens it. The first elided label is the
    // first exclusion because no excluded folders are stored here.
    EXPECT_EQ(lines.first()->toolTip(), plainToolTip(inside));
}

TEST_F(CleaningSettingsTest, ExclusionRemovalIsDisabledWhileAScanRuns)
{
    // All three lists get entries so that each has a removal control to look at: a running scan
    // locks only the cleanup exclusions, while the other two stay usable.
    preferences->setStringList(exclusionsKey(), {QStringLiteral("/srv/a"), QStringLiteral("/srv/b")});
    preferences->setStringList(LargeFileSettings::excludedFoldersKey, {QStringLiteral("/srv/c")});
    preferences->setStringList(AppState::ignoredOrphansKey, {QStringLiteral("/srv/d")});
    makeState();
    CleaningSettingsView& tab = cleaning();
    state->startSmartScan();
    flushEvents();
    // Without a scan under way the checks for disabled buttons would say nothing, so the test
    // stops here if it did not start.
    ASSERT_TRUE(state->scanState().isScanning());
    const QList<QPushButton*> removes = tab.findChildren<QPushButton*>(QStringLiteral("exclusions.remove"));
    ASSERT_EQ(removes.size(), 2);
    for (QPushButton* remove : removes)
        EXPECT_FALSE(remove->isEnabled());
    EXPECT_TRUE(find<QWidget>(tab, QStringLiteral("excludedFolders.remove"))->isEnabled());
    EXPECT_TRUE(find<QWidget>(tab, QStringLiteral("orphans.forget"))->isEnabled());

    state->cancelScan();
    flushEvents();
    // The buttons are looked up again after the scan ends instead of reusing the earlier pointers,
    // which holds even if the rows have been rebuilt.
    for (QPushButton* remove : tab.findChildren<QPushButton*>(QStringLiteral("exclusions.remove")))
        EXPECT_TRUE(remove->isEnabled());
}

TEST_F(CleaningSettingsTest, RemoveTakesTheEntryOffTheList)
{
    preferences->setStringList(exclusionsKey(), {QStringLiteral("/srv/a"), QStringLiteral("/srv/b")});
    CleaningSettingsView& tab = cleaning();
    click(tab.findChildren<QPushButton*>(QStringLiteral("exclusions.remove")).first());
    // The first button belongs to the first stored entry, so /srv/a goes and /srv/b remains, in
    // the store and in the rows alike.
    EXPECT_EQ(preferences->stringListValue(exclusionsKey()), QStringList{QStringLiteral("/srv/b")});
    EXPECT_EQ(shownPaths(tab, QStringLiteral("exclusions.row")), QStringList{QStringLiteral("/srv/b")});
}

TEST_F(CleaningSettingsTest, ForgetIgnoredRemovesTheKey)
{
    preferences->setStringList(AppState::ignoredOrphansKey, {QStringLiteral("/srv/a"), QStringLiteral("/srv/b")});
    CleaningSettingsView& tab = cleaning();
    EXPECT_EQ(textOf(tab, QStringLiteral("orphans.count")), QStringLiteral("Ignored orphans: 2"));
    click(find<QPushButton>(tab, QStringLiteral("orphans.forget")));
    // Forgetting takes the key out altogether; an empty list left in its place would still make
    // contains() true.
    EXPECT_FALSE(preferences->contains(AppState::ignoredOrphansKey));
    EXPECT_EQ(textOf(tab, QStringLiteral("orphans.count")), QStringLiteral("Ignored orphans: 0"));
    EXPECT_FALSE(find<QWidget>(tab, QStringLiteral("orphans.forget"))->isEnabled());
}

TEST_F(CleaningSettingsTest, ListsOfAnotherTypeCountAsAbsent)
{
    // Each key gets a value that is not a list: a string, a boolean and a number. The string must
    // not be taken as a list of one, so the count stays 0.
    preferences->setString(AppState::ignoredOrphansKey, QStringLiteral("/srv/a"));
    preferences->setBool(LargeFileSettings::excludedFoldersKey, true);
    preferences->setInteger(exclusionsKey(), 3);
    CleaningSettingsView& tab = cleaning();
    EXPECT_EQ(textOf(tab, QStringLiteral("orphans.count")), QStringLiteral("Ignored orphans: 0"));
    EXPECT_TRUE(tab.findChildren<QWidget*>(QStringLiteral("excludedFolders.row")).isEmpty());
    EXPECT_TRUE(find<QWidget>(tab, QStringLiteral("exclusions.none"))->isVisible());
}

}  // namespace
