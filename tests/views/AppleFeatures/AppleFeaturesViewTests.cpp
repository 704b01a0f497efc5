/*
 * Drives a Qt page with a searchable feature list and a storage tab, reading it back through
 * object names and the page's own accessors. open() builds a new state bundle and a page around a
 * fake workspace, which records the URLs and paths it is handed and answers as the test sets it
 * up. The measurement is passed in as a callable; GatedMeasure keeps it waiting while its hold
 * flag is set, so a test can look at the page in the middle of a run. Results and rebuilt rows
 * arrive through the event loop, so tests wait on the page's state and then call settle() before
 * they read labels.
 */
#include "platform/SystemRoot.h"
#include "support/GlobalPool.h"
#include "support/Fixture.h"
#include "support/LayoutOverride.h"
#include "views/AppleFeatures/AppleFeaturesPageSupport.h"
#include "views/design/Alert.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using P = AppleFeaturesView::Page;
using S = AppleStorageItem::Status;

// Reads the ids from the widgets' object names: "appleFeatures.feature.siri" gives "siri". The ids
// come in findChildren() order, so comparing the result with a list also checks the order of the
// rows.
QStringList rowIds(const QWidget* page)
{
    QStringList ids;
    const QString prefix = QStringLiteral("appleFeatures.feature.");
    for (const QWidget* child : page->findChildren<QWidget*>()) {
        // isVisibleTo() asks whether the child would show if the page did, so rows hidden by the
        // search or by an ancestor are left out whether or not the window itself is on screen.
        if (child->objectName().startsWith(prefix) && child->isVisibleTo(page))
            ids << child->objectName().mid(prefix.size());
    }
    return ids;
}

}  // namespace

class AppleFeaturesViewTest : public FixtureTest {
protected:
    // The page was built on a reference to the bundle's state, so it goes first. Both go before
    // the base class takes down the fixture, because the state was opened on a path under
    // scratch().
    void TearDown() override
    {
        page.reset();
        bundle.reset();
        FixtureTest::TearDown();
    }

    // The page gets the address of the fixture's workspace, so a test may change the workspace's
    // answers or clear its records after the page is open. Without a measure argument the page is
    // given an empty callable, which suits the tests that never measure.
    AppleFeaturesView& open(OperatingSystemVersion version, AppleFeaturesView::Measure measure = {})
    {
        bundle = std::make_unique<StateBundle>(scratch() + QStringLiteral("/state"));
        page = std::make_unique<AppleFeaturesView>(*bundle->state,
                                                   AppleFeaturesView::Options{.workspace = &workspace,
                                                                              .version = version,
                                                                              .measure = std::move(measure),
                                                                              .backupService = {}});
        page->resize(1000, 900);
        page->show();
        QCoreApplication::processEvents();
        return *page;
    }

    // setText() emits textChanged but not textEdited, so the filter has to follow the former for
    // this helper to reach it. On the desktop layout searchField() is null and this must not be
    // called.
    void type(const QString& text)
    {
        page->searchField()->setText(text);
        settle();
    }

    // New rows are shown and laid out, old ones gone.
    static void settle()
    {
        // Handling one event may post others, such as a layout request after a new row is shown,
        // so a single round could leave the page half updated.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        // processEvents() does not deliver DeferredDelete events posted at this level, so they are
        // sent by hand, with null standing for every receiver. Otherwise rows given to
        // deleteLater() would still turn up in findChild() and findChildren().
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Returns an empty string for a label that does not exist as well as for one that is hidden. A
    // test that expects QString() therefore states that nothing is shown under that name, not that
    // the label is there and blank.
    QString labelText(const QString& name) const
    {
        const auto* label = page->findChild<QLabel*>(name);
        return label && label->isVisibleTo(page.get()) ? label->text() : QString();
    }

    // Declared before the page, which keeps its address: members are destroyed in reverse order,
    // so the workspace is still there when the page goes.
    FakeWorkspace workspace;
    std::unique_ptr<StateBundle> bundle;
    std::unique_ptr<AppleFeaturesView> page;
};

TEST_F(AppleFeaturesViewTest, SearchFiltersTheRowsAndTheClearButtonEmptiesIt)
{
    open({26, 0, 0});
    EXPECT_EQ(rowIds(page.get()).size(), 10);
    EXPECT_FALSE(page->clearSearchButton()->isVisibleTo(page.get()));
    type(QStringLiteral("sIrI"));
    // The query ignores case, and it also finds rows whose id does not contain "siri", such as
    // "images". The match therefore reads more of a feature than its id.
    EXPECT_EQ(rowIds(page.get()),
              (QStringList{"siri", "intelligence", "images", "writing", "extensions", "analytics"}));
    EXPECT_TRUE(page->clearSearchButton()->isVisibleTo(page.get()));
    // The word occurs in settings destinations such as com.apple.preference.security, yet no row
    // may match it: a destination is not text the user can see and search for.
    type(QStringLiteral("preference"));
    EXPECT_TRUE(rowIds(page.get()).isEmpty());
    EXPECT_EQ(labelText(QStringLiteral("appleFeatures.noMatch")), QStringLiteral("No features match your search."));
    QTest::mouseClick(page->clearSearchButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(page->searchField()->text(), QString());
    // Clearing has to bring back the full ten rows of the start, not just empty the field.
    EXPECT_EQ(rowIds(page.get()).size(), 10);
}

// Opened as macOS 14.0, where two of the four features are available and two are not, so both
// states of the open button are covered in one pass. The guide button stays enabled in either
// case.
TEST_F(AppleFeaturesViewTest, RowsNameTheirButtonAndAvailability)
{
    open({14, 0, 0});
    for (const char* id : {"siri", "intelligence", "mail", "predictions"}) {
        SCOPED_TRACE(id);
        const QString name = QString::fromLatin1(id);
        // Both buttons exist while their row is folded, so findChild() finds them and their text
        // and enabled state can be checked before anything is unfolded.
        auto* openButton = page->findChild<QPushButton*>(QStringLiteral("appleFeatures.open.") + name);
        auto* guide = page->findChild<QPushButton*>(QStringLiteral("appleFeatures.guide.") + name);
        ASSERT_TRUE(openButton && guide);
        EXPECT_EQ(openButton->text(), name == QLatin1String("mail") ? QStringLiteral("Open Mail")
                                                                    : QStringLiteral("Open Settings"));
        const bool available = name == QLatin1String("siri") || name == QLatin1String("predictions");
        EXPECT_EQ(openButton->isEnabled(), available);
        EXPECT_TRUE(guide->isEnabled());
        EXPECT_FALSE(openButton->isVisibleTo(page.get())) << "rows start folded";
    }
    auto* toggle = page->findChild<QAbstractButton*>(QStringLiteral("appleFeatures.toggle.intelligence"));
    QTest::mouseClick(toggle, Qt::LeftButton);
    settle();
    // Unfolding works for an unavailable feature too. Its open button becomes visible though it
    // stays disabled, and the requirement line gives the reason.
    EXPECT_TRUE(page->findChild<QPushButton*>(QStringLiteral("appleFeatures.open.intelligence"))->isVisibleTo(page.get()));
    EXPECT_EQ(labelText(QStringLiteral("appleFeatures.requirement.intelligence")), QStringLiteral("Requires macOS 15.1"));
    EXPECT_EQ(labelText(QStringLiteral("appleFeatures.requirement.siri")), QString());
    QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("appleFeatures.guide.intelligence")), Qt::LeftButton);
    // A count of one also shows that unfolding the row opened nothing: the guide click is the
    // first thing to reach the workspace.
    ASSERT_EQ(workspace.opened.size(), 1);
    EXPECT_EQ(workspace.opened.first().toString(),
              QStringLiteral("https://support.apple.com/guide/mac-help/mchl46361784/15.0/mac/15.0"));
}

// Runs openDestination() through its fallbacks. A settings pane that does not open leads to the
// System Settings app if its folder exists, and to an error either way; an "application:"
// destination is looked up by its bundle identifier first.
TEST_F(AppleFeaturesViewTest, OpeningDestinations)
{
    const QString settingsApp = SystemRoot::resolve(QStringLiteral("/System/Applications/System Settings.app"));
    struct Case {
        const char* name;
        QString destination;
        bool panesOpen;
        bool settingsAppPresent;
        QHash<QString, QString> applications;
        std::optional<QString> error;
        // Lists the URLs that were tried, including refused ones. With no pane and no System
        // Settings the pane's URL is still expected here, while the app's URL is absent because
        // its folder does not exist.
        QStringList opened;
    };
    const QString analytics = QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_Analytics");
    const Case cases[] = {
        {"a pane that opens", "com.apple.preference.security?Privacy_Analytics", true, false, {}, std::nullopt,
         {analytics}},
        {"no pane, no System Settings", "com.apple.preference.security?Privacy_Analytics", false, false, {},
         QStringLiteral("System Settings could not be opened. Open it from the Apple menu and follow the steps shown."),
         {analytics}},
        {"no pane, System Settings opens", "com.apple.preference.security?Privacy_Analytics", false, true, {},
         QStringLiteral("The settings shortcut could not be opened. System Settings is open; follow the steps shown to "
                        "find the control."),
         {analytics, QUrl::fromLocalFile(settingsApp).toString()}},
        {"Mail missing", "application:com.apple.mail", true, false, {},
         QStringLiteral("The app could not be found. Open it manually and follow the steps shown."), {}},
        {"Mail found", "application:com.apple.mail", true, false,
         {{QStringLiteral("com.apple.mail"), QStringLiteral("/Applications/Mail.app")}}, std::nullopt,
         {QStringLiteral("file:///Applications/Mail.app")}},
        {"Mail found, not opened", "application:com.apple.mail", false, false,
         {{QStringLiteral("com.apple.mail"), QStringLiteral("/Applications/Mail.app")}},
         QStringLiteral("Could not open file:///Applications/Mail.app. Open the app or guide manually."),
         {QStringLiteral("file:///Applications/Mail.app")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the system root for each case. The System Settings folder made for the third
        // case would otherwise still be there for the ones after it.
        Fixture::resetDir(systemRoot());
        if (c.settingsAppPresent)
            Fixture::makeDir(settingsApp);
        workspace.opened.clear();
        workspace.applications = c.applications;
        // A pane URL opens if panesOpen is set; another URL opens if either flag is set. In "no
        // pane, System Settings opens" the pane is refused and the app's file URL accepted, and in
        // "Mail found, not opened" both flags are false, so Mail's URL is refused. The lambda
        // refers to an element of cases and must not be called once that array is gone.
        workspace.opens = [&c](const QUrl& url) {
            return url.scheme() == QLatin1String("x-apple.systempreferences") ? c.panesOpen
                                                                              : c.panesOpen || c.settingsAppPresent;
        };
        open({26, 0, 0});
        page->openDestination(c.destination);
        EXPECT_EQ(page->errorMessage(), c.error);
        // The alert and the message go together: one without the other fails the case, even when
        // the message itself is right.
        EXPECT_EQ(page->alert() != nullptr, c.error.has_value());
        QStringList opened;
        for (const QUrl& url : workspace.opened)
            opened << url.toString();
        EXPECT_EQ(opened, c.opened);
    }
}

// Checks the wording for a size and its note without building a page. A size that is known in part
// must never read as a full one, so the status counts as much as the number.
TEST(AppleFeaturesPresenter, SizeDescriptionAndStatusNote)
{
    struct Case {
        AppleStorageItem item;
        const char* size;
        const char* note;
    };
    // After the status come the bytes, the skipped count, the inaccessible count and whether the
    // entry limit was reached. Zero bytes read "0 bytes" when complete but "Not fully measured"
    // when partial. Units are decimal, so 1'500'000 gives "1.5 MB", with "At least" in front when
    // partial.
    const Case cases[] = {
        {storageItem(AppleStorageKind::appleLoops, {}, S::unavailable, std::nullopt, 0, 1), "Unavailable",
         "This location could not be measured. Permissions or protected system storage may prevent access."},
        {storageItem(AppleStorageKind::appleLoops, {}, S::notPresent, std::nullopt), "Not found", nullptr},
        {storageItem(AppleStorageKind::appleLoops, {}, S::complete, std::nullopt), "Unknown", nullptr},
        {storageItem(AppleStorageKind::appleLoops, {}, S::complete, 0), "0 bytes", nullptr},
        {storageItem(AppleStorageKind::appleLoops, {}, S::partial, 0, 1, 0), "Not fully measured",
         "Partial measurement: 1 skipped, 0 inaccessible."},
        {storageItem(AppleStorageKind::appleLoops, {}, S::complete, 1'500'000), "1.5 MB", nullptr},
        {storageItem(AppleStorageKind::appleLoops, {}, S::partial, 1'500'000, 0, 3, true), "At least 1.5 MB",
         "Partial measurement: 0 skipped, 3 inaccessible. Entry limit reached."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(AppleFeaturesPresenter::sizeDescription(c.item), QString::fromUtf8(c.size));
        // A null note stands for no note at all. Passing it through fromUtf8() would give an
        // optional that holds an empty string, which is not equal to nullopt.
        EXPECT_EQ(AppleFeaturesPresenter::statusNote(c.item),
                  c.note ? std::optional<QString>(QString::fromUtf8(c.note)) : std::nullopt);
    }
}

// Takes one page through three runs on the same gate: stopped with nothing to show, finished, and
// stopped with an earlier result in place. The order matters, since the last notice depends on the
// second run's inventory.
TEST_F(AppleFeaturesViewTest, MeasuringStoppingAndMeasuringAgain)
{
    GatedMeasure measure;
    measure.answer = sampleInventory(systemRoot(), home());
    open({26, 0, 0}, measure.make());
    page->setPage(P::storage);
    EXPECT_EQ(page->measureButton()->text(), QStringLiteral("Measure storage"));

    // Stopped before any result: the short notice, no list.
    page->scanInventory();
    // Checked before any event is processed: scanInventory() has to mark the page as measuring
    // within the call itself, or a second press could start another run.
    EXPECT_TRUE(page->isMeasuring());
    EXPECT_FALSE(page->measureButton()->isEnabled());
    // Waits until the measure is really running, so that Stop meets work under way. The gate stays
    // closed during the stop, so isMeasuring() has to end without the measurement being let
    // through.
    ASSERT_TRUE(QTest::qWaitFor([&] { return *measure.started == 1; }, 10000));
    QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("appleFeatures.stop")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->isMeasuring(); }, 10000));
    EXPECT_EQ(page->inventoryNotice(), QStringLiteral("Storage measurement stopped."));
    EXPECT_FALSE(page->inventory().has_value());

    // A new start clears the notice at once; this one finishes.
    page->scanInventory();
    // Read while the new run is still held, so the notice was cleared by the start and not by a
    // result.
    EXPECT_EQ(page->inventoryNotice(), std::nullopt);
    *measure.hold = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->isMeasuring(); }, 10000));
    settle();
    ASSERT_TRUE(page->inventory().has_value());
    EXPECT_EQ(page->measureButton()->text(), QStringLiteral("Measure again"));
    EXPECT_EQ(labelText(QStringLiteral("appleFeatures.size.garageBand")), QStringLiteral("Not found"));
    EXPECT_FALSE(page->findChild<QPushButton*>(QStringLiteral("appleFeatures.reveal.garageBand"))->isEnabled());
    EXPECT_EQ(labelText(QStringLiteral("appleFeatures.note.garageBand")), QString());
    EXPECT_EQ(page->findChild<QPushButton*>(QStringLiteral("appleFeatures.settings.screenSavers"))->text(),
              QStringLiteral("Wallpaper settings"));
    EXPECT_EQ(page->findChild<QPushButton*>(QStringLiteral("appleFeatures.settings.appleLoops"))->text(),
              QStringLiteral("Storage settings"));

    // Stopped after a result: the longer notice over the old list.
    *measure.hold = true;
    page->scanInventory();
    // The count runs on over the whole test: the stopped run was 1, the finished one 2, and this
    // one is 3.
    ASSERT_TRUE(QTest::qWaitFor([&] { return *measure.started == 3; }, 10000));
    page->stopInventory();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->isMeasuring(); }, 10000));
    EXPECT_EQ(page->inventoryNotice(),
              QStringLiteral("Storage measurement stopped. Previous results are still shown."));
    EXPECT_EQ(page->inventory()->size(), 5);

    // A location gone since the measurement.
    page->reveal(systemRoot() + QStringLiteral("/gone"));
    EXPECT_EQ(page->errorMessage(), QStringLiteral("This location is no longer available or cannot be accessed. Scan "
                                                   "again to refresh the results."));
    EXPECT_TRUE(workspace.revealed.isEmpty());
    page->reveal(systemRoot());
    EXPECT_EQ(workspace.revealed, QStringList{systemRoot()});
}

// The inventory is measured on the pages' own pool: a measurement under
// way never holds the painting, which waits for Qt's global pool.
TEST_F(AppleFeaturesViewTest, AMeasurementUnderWayNeverHoldsThePainting)
{
    // With a single thread in the global pool, a measurement that took it would leave nothing for
    // the painting to run on, so the wait would show up on any machine.
    const OneThreadGlobalPool onePool;
    GatedMeasure measure;
    measure.answer = sampleInventory(systemRoot(), home());
    open({26, 0, 0}, measure.make());
    page->setPage(P::storage);
    // Opens the gate after ten seconds, so that a painting stuck behind the measurement ends as a
    // failed expectation and not as a hang. The hold pointer is copied into the callback, which
    // runs apart from the test's own thread of control.
    Watchdog watchdog(std::chrono::seconds(10), [hold = measure.hold] { *hold = false; });
    page->scanInventory();
    ASSERT_TRUE(QTest::qWaitFor([&] { return *measure.started == 1; }, 10000));
    page->grab();
    paintLines();
    // Has to come before the test opens the gate itself: up to here the gate was closed, so
    // painting that got through did not wait. A true answer means the watchdog had to step in.
    EXPECT_FALSE(watchdog.disarm()) << "the painting waited for the measurement";
    *measure.hold = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->isMeasuring(); }, 10000));
    EXPECT_TRUE(page->inventory().has_value());
}

TEST_F(AppleFeaturesViewTest, LeavingThePageStopsTheMeasurement)
{
    GatedMeasure measure;
    // Shared, not a local flag, because the wrapped measure may still be running and write to it
    // after the page is gone.
    auto stopped = std::make_shared<std::atomic<bool>>(false);
    AppleFeaturesView::Measure inner = measure.make();
    // Wraps the gated measure to note the token's state once the inner call returns. The test
    // leaves the gate closed, so the flag turns true when destroying the page cancels the token
    // and the measure gives up on that.
    open({26, 0, 0}, [inner, stopped](const CancelToken& cancel) {
        auto result = inner(cancel);
        *stopped = cancel.isCancelled();
        return result;
    });
    page->scanInventory();
    ASSERT_TRUE(QTest::qWaitFor([&] { return *measure.started == 1; }, 10000));
    page.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return stopped->load(); }, 10000));
}

// The desktop has none of the features, downloads or backups the page is
// about: each tab says so in one line instead of a list or a measurement it
// never took, every button that would open or find nothing is disabled with
// its reason, and nothing is measured or scanned.
TEST_F(AppleFeaturesViewTest, OnTheDesktopEachTabSaysWhyAndItsButtonsCannotStartAnything)
{
    // In force before the page is built and until the test ends, so construction, the tab change
    // and the later refresh see the same layout.
    const LayoutOverride layout(PlatformLayout::Kind::desktop);
    GatedMeasure measure;
    *measure.hold = false;
    measure.answer = sampleInventory(systemRoot(), home());
    open({26, 0, 0}, measure.make());
    const auto shownLines = [&] {
        QStringList texts;
        for (const QLabel* label : page->findChildren<QLabel*>())
            if (label->isVisibleTo(page.get()) && !label->text().isEmpty())
                texts << label->text();
        return texts;
    };
    const QString featuresLine = QStringLiteral("Not on this system: Siri, Apple Intelligence and Apple's other "
                                                "optional features exist only on Apple's own system.");
    const QString storageLine = QStringLiteral("Not on this system: Apple's downloads and the local iPhone and iPad "
                                               "backup folder are kept only on Apple's own system.");

    EXPECT_TRUE(shownLines().contains(featuresLine));
    EXPECT_FALSE(shownLines().contains(storageLine));
    EXPECT_TRUE(rowIds(page.get()).isEmpty());
    EXPECT_EQ(page->searchField(), nullptr);

    page->setPage(P::storage);
    settle();
    EXPECT_TRUE(shownLines().contains(storageLine));
    EXPECT_FALSE(shownLines().contains(featuresLine));
    const QString noSettings = QStringLiteral("There are no System Settings on this system.");
    const std::pair<const char*, QString> buttons[] = {
        {"appleFeatures.measureStorage", QStringLiteral("There are no Apple downloads on this system.")},
        {"appleFeatures.storageSettings", noSettings},
        {"appleFeatures.wallpaperSettings", noSettings},
        {"appleFeatures.findBackups", QStringLiteral("There is no iPhone and iPad backup folder on this system.")},
    };
    // Looks the buttons up by name on every call, because the refresh between the two calls may
    // have replaced them. The clicks are judged at the end of the test, where nothing may have
    // been opened, measured or scanned.
    const auto checkButtons = [&] {
        for (const auto& [name, reason] : buttons) {
            SCOPED_TRACE(name);
            auto* button = page->findChild<QPushButton*>(QString::fromUtf8(name));
            ASSERT_TRUE(button);
            EXPECT_TRUE(button->isVisibleTo(page.get()));
            EXPECT_FALSE(button->isEnabled());
            EXPECT_EQ(button->toolTip(), reason);
            QTest::mouseClick(button, Qt::LeftButton);
        }
    };
    checkButtons();
    // A change of the state object refreshes the tab: the buttons stay off.
    bundle->state->setDeviceBackupRemovalResult(std::nullopt);
    settle();
    checkButtons();

    // Direct calls go past the disabled buttons, so the methods have to refuse by themselves. They
    // do so quietly: no busy state, no result and no error message.
    page->scanInventory();
    page->scanBackups();
    settle();
    EXPECT_EQ(*measure.started, 0);
    EXPECT_FALSE(page->isMeasuring());
    EXPECT_FALSE(page->inventory().has_value());
    EXPECT_FALSE(page->isScanningBackups());
    EXPECT_FALSE(page->backupsScanned());
    EXPECT_EQ(page->errorMessage(), std::nullopt);
    EXPECT_TRUE(workspace.opened.isEmpty());
}
