/*
 * Tests the protection page from the first showing to the finished audit: its phases, rows,
 * footnote, buttons and what happens when it is destroyed midway. Most tests open the page on a
 * SampleAudit, press the audit button as a user would, wait for a phase and then look widgets up
 * by object name. The end-to-end tests use the real audit on scripts placed under the system root
 * instead. Those object names are thus a contract between the page and these tests.
 */
#include "views/Protection/ProtectionPageSupport.h"

#include "platform/SystemRoot.h"
#include "support/Fixture.h"
#include "support/LayoutOverride.h"
#include "views/design/Components.h"
#include "views/design/Divider.h"

#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <csignal>

#include <gtest/gtest.h>

namespace {

using Phase = ProtectionView::Phase;

// Searches the whole tree below `parent` and returns the names without the prefix, so
// "protection.row.xProtect" becomes "xProtect". The order is that of the widget tree, which lets
// callers check the order of the rows too.
QStringList childNames(const QWidget* parent, const QString& prefix)
{
    QStringList names;
    for (const QWidget* child : parent->findChildren<QWidget*>()) {
        if (child->objectName().startsWith(prefix))
            names << child->objectName().mid(prefix.size());
    }
    return names;
}

// A missing label gives a null string, which compares equal to an empty one, so an expected empty
// text also passes when the label does not exist.
QString labelText(const QWidget* parent, const QString& name)
{
    const auto* label = parent->findChild<QLabel*>(name);
    return label ? label->text() : QString();
}

}  // namespace

// Holds one page at a time with the fake workspace that records what its buttons open.
class ProtectionViewTest : public FixtureTest {
protected:
    void TearDown() override
    {
        // The page goes while the fixture's environment is still in place.
        page.reset();
        FixtureTest::TearDown();
    }

    // Replaces any page opened before; the new one is built before the old one is destroyed. The
    // sample's counters are shared with the audit, so a test keeps its sample to read them.
    ProtectionView& open(const SampleAudit& sample)
    {
        page = std::make_unique<ProtectionView>(sample.make(), ProtectionView::Options{&workspace});
        page->resize(1000, 900);
        page->show();
        QCoreApplication::processEvents();
        return *page;
    }

    // Goes through the button, so unlike a direct runAudit() it does nothing while the button is
    // disabled.
    void pressAudit()
    {
        QTest::mouseClick(page->auditButton(), Qt::LeftButton);
        QCoreApplication::processEvents();
    }

    void expectIdle() const
    {
        EXPECT_EQ(page->phase(), Phase::idle);
        // Guards the dereference on the next line; on failure only this helper returns, not the
        // test that called it.
        ASSERT_TRUE(page->auditContent());
        EXPECT_EQ(page->auditContent()->objectName(), QStringLiteral("protection.idle"));
        EXPECT_EQ(page->auditButton()->text(), QStringLiteral("Run audit"));
        EXPECT_TRUE(page->auditButton()->isEnabled());
    }

    // Declared before the page, which keeps a pointer to it, so it is destroyed after the page.
    FakeWorkspace workspace;
    std::unique_ptr<ProtectionView> page;
};

TEST_F(ProtectionViewTest, StartsIdleOnEveryShowingAndRunsNothingByItself)
{
    SampleAudit sample;
    open(sample);
    expectIdle();
    page->hide();
    page->show();
    // Gives an audit started by mistake the time to make its first call, which the count below
    // would show.
    QTest::qWait(50);
    expectIdle();
    EXPECT_EQ(*sample.calls, 0);
}

TEST_F(ProtectionViewTest, WhileRunningShowsFivePlaceholdersAndADisabledCheckingButton)
{
    // With the hold set, the checks cannot finish, so the running phase lasts as long as the
    // assertions need it.
    SampleAudit sample;
    *sample.hold = true;
    open(sample);
    pressAudit();
    ASSERT_EQ(page->phase(), Phase::running);
    QWidget* card = page->auditContent();
    EXPECT_EQ(card->objectName(), QStringLiteral("protection.running"));
    EXPECT_EQ(childNames(card, QStringLiteral("protection.placeholder.")),
              (QStringList{"gatekeeper", "fileVault", "firewall", "systemIntegrityProtection", "xProtect"}));
    QStringList titles;
    for (const QLabel* label : card->findChildren<QLabel*>())
        titles << label->text();
    for (const char* title : {"Gatekeeper", "FileVault", "Application Firewall", "System Integrity Protection",
                              "XProtect"})
        EXPECT_TRUE(titles.contains(QString::fromUtf8(title))) << title;
    // One per placeholder. The audit button has the same text but is not a QLabel, so it is not
    // counted.
    EXPECT_EQ(titles.count(QStringLiteral("Checking")), 5);
    // Dividers stand between the rows only: five rows, four dividers.
    EXPECT_EQ(card->findChildren<Design::Divider*>().size(), 4);
    EXPECT_EQ(page->auditButton()->text(), QStringLiteral("Checking"));
    EXPECT_FALSE(page->auditButton()->isEnabled());

    // A second press while it runs starts nothing.
    page->runAudit();
    // Four calls for five rows, because the XProtect finding comes from a separate function that
    // does not count. They are all held at once, which shows that the checks run side by side.
    ASSERT_TRUE(QTest::qWaitFor([&] { return *sample.calls == 4; }, 10000));
    *sample.hold = false;
    ASSERT_TRUE(waitForPhase(*page, Phase::complete));
    // Checked again after completion: a second run would have raised the count above four.
    EXPECT_EQ(*sample.calls, 4);
    EXPECT_EQ(page->auditButton()->text(), QStringLiteral("Check again"));
    EXPECT_TRUE(page->auditButton()->isEnabled());
}

TEST_F(ProtectionViewTest, LeavingDuringAnAuditStopsItAndComingBackShowsIdle)
{
    SampleAudit sample;
    *sample.hold = true;
    open(sample);
    pressAudit();
    // Leaving earlier could cancel a check before it had started, and then the stopped count might
    // not reach four.
    ASSERT_TRUE(QTest::qWaitFor([&] { return *sample.calls == 4; }, 10000));
    page.reset();  // the detail area destroys the page
    // The hold is still set, so cancellation is the only way out of the checks' loop. The counter
    // is shared and outlives the page.
    ASSERT_TRUE(QTest::qWaitFor([&] { return *sample.stopped == 4; }, 10000));
    QTest::qWait(20);  // the dropped snapshot's delivery, had it been kept

    // The same sample, still on hold: the new page must not take over anything from the audit that
    // was dropped.
    open(sample);
    expectIdle();
}

// Runs the audit once with an XProtect version and once without. Only the last chip and the
// version label may differ between the two.
TEST_F(ProtectionViewTest, RowsShowTheStatusChipAndOnlyXProtectsVersion)
{
    struct Case {
        const char* name;
        std::optional<QString> xProtectVersion;
        QStringList chips;  // in check order
    };
    const Case cases[] = {
        {"installed", QStringLiteral("engine 151, definitions 5297"), {"On", "Off", "Unknown", "On", "Installed"}},
        {"not confirmed", std::nullopt, {"On", "Off", "Unknown", "On", "Unknown"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SampleAudit sample;
        sample.xProtectVersion = c.xProtectVersion;
        open(sample);
        pressAudit();
        ASSERT_TRUE(waitForPhase(*page, Phase::complete));
        QWidget* findings = page->auditContent();
        EXPECT_EQ(findings->objectName(), QStringLiteral("protection.findings"));
        EXPECT_EQ(childNames(findings, QStringLiteral("protection.row.")),
                  (QStringList{"gatekeeper", "fileVault", "firewall", "systemIntegrityProtection", "xProtect"}));
        QStringList chips;
        // Chips are looked up by the name of their row, so a row without a chip adds an empty
        // string and the lists differ at that place.
        for (const QString& check : childNames(findings, QStringLiteral("protection.row."))) {
            const auto* chip = findings->findChild<Design::StatusChip*>(QStringLiteral("protection.chip.") + check);
            chips << (chip ? chip->label() : QString());
        }
        EXPECT_EQ(chips, c.chips);
        // The whole list of version labels is compared, so a version shown on any other row fails
        // as well.
        EXPECT_EQ(childNames(findings, QStringLiteral("protection.version.")),
                  c.xProtectVersion ? QStringList{"xProtect"} : QStringList{});
        if (c.xProtectVersion) {
            EXPECT_EQ(labelText(findings, QStringLiteral("protection.version.xProtect")), *c.xProtectVersion);
        }
        // The wording for the scripted answer "FileVault is Off."
        EXPECT_EQ(labelText(findings, QStringLiteral("protection.detail.fileVault")),
                  QStringLiteral("The startup disk is not encrypted with FileVault."));
        // The wording for the firewall's "State = 7", which matches no status the audit knows.
        EXPECT_EQ(labelText(findings, QStringLiteral("protection.detail.firewall")),
                  QStringLiteral("The system returned an unrecognized status."));
    }
}

// Runs the same page twice. The sample's clock moves on a day per read, so a footnote left over
// from the first run would show the wrong date.
TEST_F(ProtectionViewTest, TheFootnoteFollowsEveryRun)
{
    SampleAudit sample;
    open(sample);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        pressAudit();
        // Relies on the press having moved the page to running at once; otherwise the second round
        // would see the complete phase of the first and read its old snapshot.
        ASSERT_TRUE(waitForPhase(*page, Phase::complete));
        // Run 0 expects 4 March and run 1 expects 5 March, both at 10:05 UTC.
        const QDateTime checkedAt = QDateTime(QDate(2025, 3, 4), QTime(10, 5), Qt::UTC).addDays(run);
        EXPECT_EQ(page->snapshot()->checkedAt, checkedAt);
        EXPECT_EQ(labelText(page->auditContent(), QStringLiteral("protection.footnote")),
                  ProtectionPresenter::footnote(checkedAt));
        // The comparison above uses the presenter on both sides, so the written-out date is what
        // would reveal a mistake in the presenter itself.
        EXPECT_TRUE(labelText(page->auditContent(), QStringLiteral("protection.footnote"))
                        .contains(QString::fromLatin1(run == 0 ? "4 Mar 2025" : "5 Mar 2025")));
    }
}

// Checks each button's text together with the address it opens. The workspace only records
// addresses, so no settings window or browser appears.
TEST_F(ProtectionViewTest, ButtonsOpenTheirAddressesThroughTheWorkspace)
{
    SampleAudit sample;
    open(sample);
    pressAudit();
    ASSERT_TRUE(waitForPhase(*page, Phase::complete));
    struct Case {
        const char* button;
        const char* text;
        QString address;
    };
    const Case cases[] = {
        {"protection.action.gatekeeper", "Security Settings",
         "x-apple.systempreferences:com.apple.preference.security"},
        {"protection.action.fileVault", "FileVault Settings",
         "x-apple.systempreferences:com.apple.preference.security?FileVault"},
        {"protection.action.firewall", "Firewall Settings",
         "x-apple.systempreferences:com.apple.Network-Settings.extension?Firewall"},
        {"protection.action.systemIntegrityProtection", "Apple Guide",
         "https://support.apple.com/guide/security/secb7ea06b49/web"},
        {"protection.action.xProtect", "Software Update",
         "x-apple.systempreferences:com.apple.Software-Update-Settings.extension"},
        {"protection.permission.Full Disk Access", "Full Disk Access",
         "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles"},
        {"protection.permission.Location", "Location",
         "x-apple.systempreferences:com.apple.preference.security?Privacy_LocationServices"},
        {"protection.permission.Camera", "Camera",
         "x-apple.systempreferences:com.apple.preference.security?Privacy_Camera"},
        {"protection.permission.Microphone", "Microphone",
         "x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone"},
        {"protection.link.safari", "Safari privacy guide", "https://support.apple.com/guide/safari/sfri35610/mac"},
        {"protection.link.chrome", "Chrome privacy guide", "https://support.google.com/chrome/answer/17561599?hl=en"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        auto* button = page->findChild<QAbstractButton*>(QString::fromUtf8(c.button));
        ASSERT_TRUE(button);
        EXPECT_EQ(button->text(), QString::fromUtf8(c.text));
        // Cleared for each button, so the single entry expected below can only come from this
        // click.
        workspace.opened.clear();
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_EQ(workspace.opened.size(), 1);
        // Compared in fully encoded form, so the address has to match character for character,
        // query and fragment included.
        EXPECT_EQ(workspace.opened.first().toString(QUrl::FullyEncoded), c.address);
    }
}

TEST(ProtectionPresenter, TheFootnoteWritesTheCheckTimeInTheLocalesWay)
{
    const QDateTime at(QDate(2025, 3, 4), QTime(14, 5), Qt::UTC);  // TZ is UTC for tests
    struct Case {
        QLocale locale;
        const char* when;
    };
    // Only the start of each text is fixed. 14:05 becomes 2:05 in the US form, where the day
    // period after it is left open, and the German case stops after the first letter of the month,
    // so a short and a long month name both pass.
    const Case cases[] = {
        {QLocale::c(), "4 Mar 2025 14:05. "},
        {QLocale(QLocale::English, QLocale::UnitedStates), "Mar 4, 2025 2:05"},
        {QLocale(QLocale::German, QLocale::Germany), "4. M"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        const QString text = ProtectionPresenter::footnote(at, c.locale);
        EXPECT_TRUE(text.startsWith(QStringLiteral("Checked ") + QString::fromUtf8(c.when))) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral(". Unknown means the setting could not be confirmed.")));
        // QLocale counts days from Monday as 1, so 2 is Tuesday, the weekday of 4 March 2025.
        EXPECT_FALSE(text.contains(c.locale.dayName(2))) << "no weekday";
    }
}

// The real audit with fake tools under the system root, as a person meets it.
class ProtectionPageEndToEndTest : public ProtectionViewTest {
protected:
    // Puts the same script at the path of every tool the audit runs, resolved under the system
    // root, so the system's own tools are not replaced.
    void writeTools(const QByteArray& script)
    {
        for (const ProtectionCommand command : ProtectionCommands::all)
            Fixture::writeExecutable(SystemRoot::resolve(ProtectionCommands::toolPath(command)), script);
    }
};

TEST_F(ProtectionPageEndToEndTest, RunAuditEndsInFiveRows)
{
    // All tools give the same answer, but it only makes sense for Gatekeeper. The FileVault check
    // gets text it cannot read and must end as unrecognized instead of failing the audit.
    writeTools("echo 'Assessments enabled'\n");
    // Built with no arguments, so the audit uses its own way of running tools and not a scripted
    // function.
    page = std::make_unique<ProtectionView>(ProtectionAudit(), ProtectionView::Options{&workspace});
    page->show();
    pressAudit();
    ASSERT_TRUE(waitForPhase(*page, Phase::complete));
    const ProtectionSnapshot& snapshot = *page->snapshot();
    // Has to be an ASSERT, since the lines below index up to 4.
    ASSERT_EQ(snapshot.findings.size(), 5);
    EXPECT_EQ(snapshot.findings[0].status, ProtectionStatus::enabled);
    EXPECT_EQ(snapshot.findings[1].detail, QStringLiteral("The system returned an unrecognized status."));
    // XProtect is not read from the scripts; nothing was set up for it here, so it stays
    // unconfirmed.
    EXPECT_EQ(snapshot.findings[4].detail, QStringLiteral("Sorvane could not confirm the local XProtect installation."));
    EXPECT_EQ(childNames(page->auditContent(), QStringLiteral("protection.row.")).size(), 5);
}

// Destroys the page while real processes run and expects all of them to be gone soon after.
TEST_F(ProtectionPageEndToEndTest, LeavingMidAuditLeavesNoToolRunning)
{
    const QString pids = scratch() + QStringLiteral("/pids");
    Fixture::makeDir(pids);
    // Each tool leaves a file named after its process id. The exec replaces the shell with sleep
    // under the same id, so that id stays the one to watch and no child process is left out.
    writeTools("echo $$ > '" + pids.toUtf8() + "'/$$\nexec sleep 60\n");
    page = std::make_unique<ProtectionView>(ProtectionAudit(), ProtectionView::Options{&workspace});
    page->show();
    pressAudit();
    // One file per tool: once there are four, every tool has started and its id can be read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QDir(pids).entryList(QDir::Files).size() == 4; }, 20000));
    QList<pid_t> tools;
    for (const QString& name : QDir(pids).entryList(QDir::Files))
        tools << pid_t(name.toInt());
    page.reset();
    const auto anyRunning = [&] {
        for (const pid_t pid : tools) {
            // Signal 0 sends nothing and only asks whether the process exists. One that has ended
            // but has not been reaped still counts as existing, so the tools must be collected
            // too.
            if (::kill(pid, 0) == 0)
                return true;
        }
        return false;
    };
    // Ten seconds is well below the 60 the tools would sleep, so they cannot pass by ending on
    // their own.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !anyRunning(); }, 10000));
}

// In the desktop layout the page shows what this system has: the disk
// encryption and the firewall read, the three macOS safeguards one calm line
// each; a button that would open the other system's settings stays disabled
// and says why, while web pages still open.
TEST_F(ProtectionViewTest, TheDesktopLayoutShowsWhatThisSystemHasAndDisablesTheOtherSystemsSettings)
{
    // Set before the page and its audit are built, and in force until the end of the test, so that
    // every text is read under the desktop layout.
    const LayoutOverride desktop(PlatformLayout::Kind::desktop);
    // Every command gets the same three lines, of which only the second says "active"; that is
    // enough for the firewall row to read On. The disk encryption finding comes from the last
    // function instead of a tool.
    page = std::make_unique<ProtectionView>(
        ProtectionAudit([](ProtectionCommand, const CancelToken&) { return toolAnswer("inactive\nactive\ninactive"); },
                        {}, {},
                        [] {
                            return ProtectionFinding{ProtectionCheck::fileVault, ProtectionStatus::enabled,
                                                     QStringLiteral("The disk that holds your home folder is "
                                                                    "encrypted."),
                                                     std::nullopt};
                        }),
        ProtectionView::Options{&workspace});
    page->resize(1000, 900);
    page->show();
    QCoreApplication::processEvents();
    // Read before the audit runs, since the subtitle depends on the layout and not on the
    // findings.
    EXPECT_EQ(labelText(page.get(), QStringLiteral("protection.subtitle")),
              QStringLiteral("Review the safeguards of this system that protect your disk and your network access."));
    pressAudit();
    ASSERT_TRUE(waitForPhase(*page, Phase::complete));
    QWidget* findings = page->auditContent();

    struct Row {
        const char* check;
        const char* title;
        const char* chip;  // empty: none
        const char* detail;
    };
    const char* notHere = "Not on this system: this desktop has no such safeguard";
    const Row rows[] = {
        {"gatekeeper", "Gatekeeper", "", notHere},
        {"fileVault", "Disk Encryption", "On", "The disk that holds your home folder is encrypted."},
        {"firewall", "Firewall", "On", "Incoming network connections are filtered."},
        {"systemIntegrityProtection", "System Integrity Protection", "", notHere},
        {"xProtect", "XProtect", "", notHere},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.check);
        const QString check = QString::fromLatin1(row.check);
        EXPECT_EQ(labelText(findings, QStringLiteral("protection.title.") + check), QString::fromUtf8(row.title));
        // Rows without a chip give an empty string here, which matches the empty `chip` in the
        // table.
        const auto* chip = findings->findChild<Design::StatusChip*>(QStringLiteral("protection.chip.") + check);
        EXPECT_EQ(chip ? chip->label() : QString(), QString::fromUtf8(row.chip));
        EXPECT_EQ(labelText(findings, QStringLiteral("protection.detail.") + check), QString::fromUtf8(row.detail));
    }

    const QString reason = QStringLiteral("There are no System Settings on this system.");
    const char* noSafeguard = "The guide describes a safeguard this system does not have.";
    struct Button {
        const char* name;
        const char* text;
        const char* opens;  // empty: disabled, saying why
        const char* why = nullptr;  // the reason, when not `reason`
    };
    // The object names stay the same in both layouts while texts and targets change:
    // "protection.link.safari" here carries the Firefox guide.
    const Button buttons[] = {
        {"protection.action.gatekeeper", "Security Settings", ""},
        {"protection.action.fileVault", "Encryption Settings", ""},
        {"protection.action.firewall", "Firewall Settings", ""},
        {"protection.action.systemIntegrityProtection", "Apple Guide", "", noSafeguard},
        {"protection.action.xProtect", "Software Update", ""},
        {"protection.permission.Full Disk Access", "Disk Access", ""},
        {"protection.permission.Microphone", "Microphone", ""},
        {"protection.link.safari", "Firefox privacy guide",
         "https://support.mozilla.org/kb/enhanced-tracking-protection-firefox-desktop"},
        {"protection.link.chrome", "Chrome privacy guide", "https://support.google.com/chrome/answer/17561599?hl=en"},
    };
    for (const Button& b : buttons) {
        SCOPED_TRACE(b.name);
        auto* button = page->findChild<QAbstractButton*>(QString::fromUtf8(b.name));
        ASSERT_TRUE(button);
        EXPECT_EQ(button->text(), QString::fromUtf8(b.text));
        const bool opens = *b.opens != '\0';
        EXPECT_EQ(button->isEnabled(), opens);
        // An enabled button has no tooltip. A disabled one gives its own `why` if it has one, as
        // the Apple Guide does, and otherwise the shared reason.
        EXPECT_EQ(button->toolTip(), opens ? QString() : b.why ? QString::fromUtf8(b.why) : reason);
        workspace.opened.clear();
        // Disabled buttons are clicked as well, to show that nothing reaches the workspace.
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(workspace.opened.size(), opens ? 1 : 0);
        // The count above is only an EXPECT, so the test goes on after a failure, and first() must
        // not be called on an empty list.
        if (opens && !workspace.opened.isEmpty()) {
            EXPECT_EQ(workspace.opened.first().toString(QUrl::FullyEncoded), QString::fromUtf8(b.opens));
        }
    }
}
