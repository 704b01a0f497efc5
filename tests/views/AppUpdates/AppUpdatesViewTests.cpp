/*
 * Checks the wording of the app updates page and then the page itself, from its empty states to a
 * confirmed upgrade. The presentation tests call plain functions with made-up casks and apps. The
 * view tests write the fake brew's files, open a sheet, run the updater and read widgets by object
 * name. What the brew files hold at the time of a check decides the card that is expected, so
 * files are changed between checks.
 */
#include "views/AppUpdates/AppUpdatesPageSupport.h"

#include "views/AppUpdates/AppUpdatesPresentation.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

namespace P = AppUpdatesPresentation;

// The defaults give an unpinned cask going from 1.0 to 2.0, so a test names just what matters to
// it.
ManagedAppUpdate cask(const QString& token, QStringList installed = {"1.0"}, QString current = "2.0", bool pinned = false)
{
    return {token, std::move(installed), std::move(current), pinned};
}

// Each call makes a new id, so two apps stay distinct even with equal names.
InstalledApp app(const QString& name, const QString& icon = {})
{
    return InstalledApp(QUuid::createUuid(), name, "com.example." + name, "/Applications/" + name + ".app", icon, 0);
}

TEST(AppUpdatesPresentationTest, CountedTextsAndTheDetailLine)
{
    const std::tuple<qsizetype, const char*, const char*, const char*> counts[] = {
        {0, "0 updates available", "0 apps selected", "Upgrade 0 Apps"},
        {1, "1 update available", "1 app selected", "Upgrade 1 App"},
        {2, "2 updates available", "2 apps selected", "Upgrade 2 Apps"},
        {3, "3 updates available", "3 apps selected", "Upgrade 3 Apps"},
    };
    // Only one takes the singular; zero is worded like two and three.
    for (const auto& [n, updates, selected, label] : counts) {
        EXPECT_EQ(P::updateCountTitle(n), QString::fromUtf8(updates));
        EXPECT_EQ(P::selectedCountTitle(n), QString::fromUtf8(selected));
        EXPECT_EQ(P::upgradeConfirmationLabel(n), QString::fromUtf8(label));
    }
    // The plain token "a" is left out of the detail, while the tokens with "@" or "/" come before
    // the versions. Several installed versions are joined with a comma.
    EXPECT_EQ(P::updateDetail(cask("a", {"1.0", "1.1"})), QStringLiteral("Installed 1.0, 1.1"));
    EXPECT_EQ(P::updateDetail(cask("photo-tool@beta")), QStringLiteral("photo-tool@beta  ·  Installed 1.0"));
    EXPECT_EQ(P::updateDetail(cask("owner/tap/x")), QStringLiteral("owner/tap/x  ·  Installed 1.0"));
}

TEST(AppUpdatesPresentationTest, NamesComeFromTheOneMatchingAppThenHomebrewThenTheToken)
{
    const QHash<QString, InstalledCaskPresentation> presentations{
        {"photo-tool", {"Homebrew Photo", std::nullopt, std::nullopt, false}}};
    // "photo-tool" matches the app "Photo Tool" despite the hyphen and the capitals, and the app's
    // name wins over the one from Homebrew.
    EXPECT_EQ(P::displayName("photo-tool", {app("Notes"), app("Photo Tool")}, presentations), QStringLiteral("Photo Tool"));
    EXPECT_EQ(P::displayName("photo-tool", {app("Photo Tool"), app("Photo-Tool")}, presentations),
              QStringLiteral("Homebrew Photo"))
        << "an ambiguous match counts as none";
    // With no app and no Homebrew name the token itself is made readable: "other-tool" becomes
    // "Other Tool".
    EXPECT_EQ(P::displayName("other-tool", {}, presentations), QStringLiteral("Other Tool"));
}

TEST(AppUpdatesPresentationTest, TheConfirmationListsFiveThenCountsTheRest)
{
    // Seven casks are two over the five that are listed, hence "and 2 more". Names come from the
    // tokens, as no apps or presentations are passed.
    QList<ManagedAppUpdate> seven;
    for (const char* token : {"a", "b", "c", "d", "e", "f", "g"})
        seven.append(cask(token));
    const QString message = P::upgradeConfirmationMessage(seven, {}, {});
    EXPECT_EQ(message, QStringLiteral("Homebrew will upgrade A 1.0 to 2.0, B 1.0 to 2.0, C 1.0 to 2.0, D 1.0 to 2.0, "
                                      "E 1.0 to 2.0, and 2 more. It may quit running apps and remove superseded cask "
                                      "versions as part of its normal upgrade process."));
    // With two casks nothing is left to count, so the sentence ends after the second one.
    const QString two = P::upgradeConfirmationMessage({cask("a", {"1.0"}, "1.1"), cask("b", {"2"}, "3")}, {}, {});
    EXPECT_TRUE(two.startsWith(QStringLiteral("Homebrew will upgrade A 1.0 to 1.1, B 2 to 3. It may")));
    // Of the selected tokens "p" is dropped because it is pinned and "zzz" because no update has
    // it, which leaves "b".
    EXPECT_EQ(P::confirmationSelection({cask("a"), cask("p", {"1"}, "2", true), cask("b")}, {"b", "p", "zzz"}),
              QList<ManagedAppUpdate>{cask("b")});
}

// Holds the brew folder and the sheet for the page tests. A test writes the fake brew before
// open() if the page is to start with a Homebrew.
class AppUpdatesViewTest : public FixtureTest {
protected:
    void SetUp() override
    {
        FixtureTest::SetUp();
        folder = scratch() + QStringLiteral("/brew");
    }
    // The sheet goes before the base fixture's own teardown, so the page does not outlive what
    // that takes down.
    void TearDown() override { sheet.reset(); }
    void open()
    {
        // The sheet's name becomes part of its state path, so the running number keeps one test's
        // state apart from the next one's.
        sheet = std::make_unique<AppUpdatesSheet>(QStringLiteral("view-") + QString::number(++serial));
        sheet->resize(1200, 800);
        sheet->show();
        flushEvents();
    }
    // The card is known by its object name, which tells the page's state without looking at its
    // texts.
    QString content() const { return sheet->page().contentCard()->objectName(); }
    AppUpdatesView& page() { return sheet->page(); }

    static inline int serial = 0;
    QString folder;
    std::unique_ptr<AppUpdatesSheet> sheet;
};

TEST_F(AppUpdatesViewTest, WithoutHomebrewTheMissingCardShowsAndNothingCanBeChecked)
{
    // No fake brew is written here, so the page opens with none to find.
    open();
    EXPECT_EQ(content(), QStringLiteral("appUpdates.content.homebrewMissing"));
    EXPECT_FALSE(page().checkButton()->isEnabled());
    // There is no App Store here: the button says so and opens nothing.
    auto* appStore = page().findChild<QPushButton*>("appUpdates.appStore");
    EXPECT_TRUE(appStore->isVisible());
    EXPECT_FALSE(appStore->isEnabled());
    EXPECT_EQ(appStore->toolTip(), QStringLiteral("There is no App Store on this system."));
    // A click on a disabled button must have no effect; the workspace records what was opened and
    // has to stay empty.
    QTest::mouseClick(appStore, Qt::LeftButton);
    EXPECT_TRUE(sheet->bundle().workspace.opened.isEmpty());
}

TEST_F(AppUpdatesViewTest, TheContentFollowsTheChecksOutcome)
{
    writeFakeBrew(folder);
    Fixture::writeFile(folder + "/outdated.json", outdatedDocument({}));
    open();
    // A Homebrew is there but nothing has been asked yet, so even an empty outdated list does not
    // count as up to date.
    EXPECT_EQ(content(), QStringLiteral("appUpdates.content.notChecked"));
    EXPECT_EQ(page().checkButton()->text(), QStringLiteral("Check for Updates"));
    EXPECT_FALSE(page().lastCheckedLabel()->isVisible());

    // With this file the script writes its message to the error output and exits with 1. The card
    // shows that message word for word.
    Fixture::writeFile(folder + "/outdated-fails", QByteArray());
    finishFlow(sheet->updater().checkForUpdates());
    EXPECT_EQ(content(), QStringLiteral("appUpdates.content.failed"));
    EXPECT_EQ(page().findChild<QLabel*>("appUpdates.error")->text(),
              QStringLiteral("Error: Homebrew could not reach its sources."));
    // A failed check does not count as a first one: the button changes to "Check Again" only after
    // the successful check below.
    EXPECT_EQ(page().checkButton()->text(), QStringLiteral("Check for Updates"));

    QFile::remove(folder + "/outdated-fails");
    finishFlow(sheet->updater().checkForUpdates());
    EXPECT_EQ(content(), QStringLiteral("appUpdates.content.upToDate"));
    EXPECT_EQ(page().checkButton()->text(), QStringLiteral("Check Again"));
    EXPECT_FALSE(page().upgradeBar()->isVisible());
    // The updater stamps the check at 9:00 and the page reads the time as 9:25.
    EXPECT_EQ(page().lastCheckedLabel()->text(), QStringLiteral("25 minutes ago"));

    // Homebrew disappears after a successful check, so the next check has to notice that it is
    // gone instead of keeping the old result.
    QFile::remove(SystemRoot::resolve("/opt/homebrew/bin/brew"));
    finishFlow(sheet->updater().checkForUpdates());
    EXPECT_EQ(content(), QStringLiteral("appUpdates.content.homebrewMissing")) << "not the failed card";
}

TEST_F(AppUpdatesViewTest, RowsSelectionAndTheConfirmedUpgrade)
{
    writeFakeBrew(folder);
    Fixture::writeFile(folder + "/outdated.json",
                       outdatedDocument({cask("alpha"), cask("beta", {"2"}, "3"), cask("pinned", {"1"}, "9", true)}));
    // The fake upgrade puts this list in place of the first, so the pinned cask alone is left.
    Fixture::writeFile(folder + "/after-upgrade.json", outdatedDocument({cask("pinned", {"1"}, "9", true)}));
    open();
    finishFlow(sheet->updater().checkForUpdates());
    EXPECT_EQ(content(), QStringLiteral("appUpdates.content.updates"));
    // The pinned cask counts as an available update although it cannot be selected.
    EXPECT_EQ(page().findChild<QLabel*>("appUpdates.count")->text(), QStringLiteral("3 updates available"));
    EXPECT_EQ(page().barTitle()->text(), QStringLiteral("Select apps to update"));
    EXPECT_FALSE(page().upgradeButton()->isEnabled());

    QWidget* pinnedRow = page().findChild<QWidget*>("appUpdates.row.pinned");
    EXPECT_FALSE(pinnedRow->findChild<QCheckBox*>()->isEnabled());
    EXPECT_NE(pinnedRow->findChild<QWidget*>("appUpdates.pinned"), nullptr);
    // The row is looked up anew for each token and the events run after each click, so no pointer
    // to a row is kept while the page updates.
    for (const char* token : {"alpha", "beta"}) {
        page().findChild<QWidget*>(QStringLiteral("appUpdates.row.") + token)->findChild<QCheckBox*>()->click();
        flushEvents();
    }
    EXPECT_EQ(page().barTitle()->text(), QStringLiteral("2 apps selected"));
    EXPECT_EQ(page().upgradeButton()->text(), QStringLiteral("Upgrade 2 Apps"));
    // The test stops here if the button is disabled, because the click below would then ask
    // nothing.
    ASSERT_TRUE(page().upgradeButton()->isEnabled());

    QTest::mouseClick(page().upgradeButton(), Qt::LeftButton);
    // This has to hold before answer() is called, which needs a pending question.
    ASSERT_EQ(sheet->confirmer().asked, 1);
    EXPECT_EQ(sheet->confirmer().last.title, QStringLiteral("Upgrade selected apps?"));
    EXPECT_EQ(sheet->confirmer().last.confirm, QStringLiteral("Upgrade 2 Apps"));
    EXPECT_EQ(sheet->confirmer().last.cancel, QStringLiteral("Cancel"));
    sheet->confirmer().answer(false);
    flushEvents();
    EXPECT_FALSE(sheet->updater().isUpgrading()) << "Cancel upgrades nothing";

    // The selection survives the cancelled question, so the same button can ask again without new
    // clicks on the rows.
    QTest::mouseClick(page().upgradeButton(), Qt::LeftButton);
    sheet->confirmer().answer(true);
    // Both conditions are needed: right after the answer the upgrade may not have started, and
    // "not upgrading" alone would end the wait too early. The message marks the end.
    while (sheet->updater().isUpgrading() || !sheet->updater().statusMessage())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    flushEvents();
    EXPECT_TRUE(page().statusCard()->isVisible());
    EXPECT_EQ(sheet->updater().statusMessage(), QStringLiteral("Homebrew updated the 2 selected apps."));
    // Three updates less the two upgraded ones leave the pinned cask.
    EXPECT_EQ(page().findChild<QLabel*>("appUpdates.count")->text(), QStringLiteral("1 update available"));
}

}  // namespace
