/*
 * Checks which paths must not be moved and which reason is given for each. The main test lays out
 * launch job files, a link, an excluded folder and a cache file, then runs a table of paths
 * against one exclusion list. A missing reason means that the path may be moved. The cloud
 * question goes through a callback, so the test can answer it without a cloud drive.
 */
#include "logic/utilities/PreMoveCheck.h"

#include "support/Fixture.h"

#include <gtest/gtest.h>

#include <optional>

using PreMoveCheck::Reason;

namespace PreMoveCheck {
// GoogleTest finds this through argument-dependent lookup, so it has to stand in the namespace of
// the enum; elsewhere a failed comparison would not print the reason's name.
void PrintTo(Reason reason, std::ostream* os)
{
    *os << name(reason).toStdString();
}
}  // namespace PreMoveCheck

namespace {

// Builds the smallest property list that still carries a Label. The label goes in unescaped, so it
// must not contain XML markup characters.
QByteArray launchJob(const QByteArray& label)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<plist version=\"1.0\"><dict><key>Label</key><string>" +
           label + "</string></dict></plist>\n";
}

}  // namespace

class PreMoveCheckTest : public FixtureTest {};

TEST_F(PreMoveCheckTest, RefusalTable)
{
    const QString agents = home() + QStringLiteral("/Library/LaunchAgents");
    const QString daemons = systemRoot() + QStringLiteral("/Library/LaunchDaemons");
    Fixture::writeFile(agents + QStringLiteral("/com.apple.helper.plist"), launchJob("com.apple.helper"));
    // The file name says nothing; the label inside decides.
    Fixture::writeFile(agents + QStringLiteral("/renamed.PLIST"), launchJob("com.apple.renamed"));
    // The reverse of the renamed file: the name looks like a system job, but the label belongs to
    // a vendor, so moving it is allowed.
    Fixture::writeFile(agents + QStringLiteral("/com.apple.vendor.plist"), launchJob("com.vendor.agent"));
    Fixture::writeFile(agents + QStringLiteral("/broken.plist"), QByteArray("not a list"));
    Fixture::writeFile(daemons + QStringLiteral("/com.apple.daemon.plist"), launchJob("com.apple.daemon"));
    // This file and the .txt file below both carry a system label and are still allowed, so a job
    // counts only directly inside the folder and with a plist extension.
    Fixture::writeFile(daemons + QStringLiteral("/Nested/com.apple.deep.plist"), launchJob("com.apple.deep"));
    Fixture::writeFile(daemons + QStringLiteral("/com.apple.daemon.txt"), launchJob("com.apple.daemon"));
    // A job reached through a link from outside the folder is still the job.
    Fixture::makeLink(daemons + QStringLiteral("/com.apple.daemon.plist"), home() + QStringLiteral("/job-link.plist"));
    Fixture::writeFile(home() + QStringLiteral("/Documents/keep/file"), 1);
    Fixture::writeFile(home() + QStringLiteral("/Library/Caches/app/file"), 1);
    const QStringList exclusions{home() + QStringLiteral("/Documents/keep")};

    // A broken or missing job file gives no refusal, as there is no label to go by. The "/./" row
    // shows that the path is normalised before its folder is compared. The last two rows match no
    // exclusion, yet a relative or empty path is refused with userExcluded.
    const struct {
        QString path;
        std::optional<Reason> refusal;
    } cases[] = {
        {agents + QStringLiteral("/com.apple.helper.plist"), Reason::systemLaunchJob},
        {agents + QStringLiteral("/renamed.PLIST"), Reason::systemLaunchJob},
        {agents + QStringLiteral("/com.apple.vendor.plist"), std::nullopt},
        {agents + QStringLiteral("/broken.plist"), std::nullopt},
        {agents + QStringLiteral("/missing.plist"), std::nullopt},
        {daemons + QStringLiteral("/com.apple.daemon.plist"), Reason::systemLaunchJob},
        {daemons + QStringLiteral("/./com.apple.daemon.plist"), Reason::systemLaunchJob},
        {daemons + QStringLiteral("/Nested/com.apple.deep.plist"), std::nullopt},
        {daemons + QStringLiteral("/com.apple.daemon.txt"), std::nullopt},
        {home() + QStringLiteral("/job-link.plist"), Reason::systemLaunchJob},
        {home() + QStringLiteral("/Documents/keep/file"), Reason::userExcluded},
        {home() + QStringLiteral("/Documents/keep"), Reason::userExcluded},
        {home() + QStringLiteral("/Library/Mobile Documents/com~apple~Notes/x"), Reason::cloudProvider},
        {home() + QStringLiteral("/Library/Caches/app/file"), std::nullopt},
        {QStringLiteral("relative/file"), Reason::userExcluded},
        {QString(), Reason::userExcluded},
    };
    // Answers no for each path, so the cloudProvider row has to be decided by the path itself.
    const auto notCloud = [](const QString&) { return false; };
    for (const auto& c : cases)
        EXPECT_EQ(PreMoveCheck::refusal(c.path, exclusions, home(), notCloud), c.refusal) << c.path.toStdString();

    // The cloud drive's answer is asked too.
    const QString synced = home() + QStringLiteral("/Library/Caches/app/file");
    // The table let this same path through with notCloud, so the callback alone makes the
    // difference here.
    EXPECT_EQ(PreMoveCheck::refusal(synced, exclusions, home(), [&](const QString& p) { return p == synced; }),
              Reason::cloudSynced);
}
