// The protection audit in the desktop layout: the home's disk encryption
// read from a fixture mount table and sysfs, the firewall from a fake
// `systemctl` and a fixture ufw.conf, the three macOS-only checks not read.

#include "services/ProtectionAudit/ProtectionAudit.h"

#include "platform/MountTable.h"
#include "platform/Paths.h"
#include "platform/SystemRoot.h"
#include "support/Fixture.h"
#include "support/LayoutOverride.h"

#include <QStringList>

#include <atomic>
#include <csignal>

#include <gtest/gtest.h>

namespace {

// Runs the disk and firewall checks against files placed under a substitute system root, so the
// verdicts come from the fixture and not from the machine running the tests. The fixture's helpers
// write the sysfs devices and the mount table, then a check is called and its status and detail
// text are compared. The firewall verdict is also tested without files, by handing prepared
// command results to the parser. The last test runs the whole audit and looks at which tools it
// started. The texts below are compared in full, so a change of wording in the audit must be made
// here too.
const QString couldNotRead = QStringLiteral("Sorvane could not read this setting.");
const QString encrypted = QStringLiteral("The disk that holds your home folder is encrypted.");
const QString notEncrypted = QStringLiteral("The disk that holds your home folder is not encrypted.");
const QString filtered = QStringLiteral("Incoming network connections are filtered.");
const QString noFirewall = QStringLiteral("No firewall service (ufw, firewalld or nftables) is active.");

// A mount point as the kernel writes it in the table.
QString escaped(QString path)
{
    // Backslashes go first. In the other order the backslash just written for a space would be
    // escaped again, and "/a b" would become "/a\134040b" instead of "/a\040b".
    return path.replace(QLatin1String("\\"), QLatin1String("\\134")).replace(QLatin1String(" "), QLatin1String("\\040"));
}

class ProtectionDesktopTest : public FixtureTest {
protected:
    // The path may name a partition inside its disk, such as "nvme0n1/nvme0n1p3", since sysfs
    // nests the one in the other.
    QString sys(const QString& path) const { return SystemRoot::resolve(QStringLiteral("/sys/block/") + path); }
    // A device of /sys/block (or a partition "disk/part"): its number, and
    // for a mapping its dm name and uuid and the devices below it.
    void device(const QString& path, const QByteArray& number, const QByteArray& dmName = {},
                const QByteArray& dmUUID = {}, const QStringList& below = {})
    {
        Fixture::writeFile(sys(path) + QStringLiteral("/dev"), number + '\n');
        // Without a uuid there is no dm directory at all, as for a plain disk, and a name passed
        // alone is ignored.
        if (!dmUUID.isEmpty()) {
            Fixture::writeFile(sys(path) + QStringLiteral("/dm/name"), dmName + '\n');
            Fixture::writeFile(sys(path) + QStringLiteral("/dm/uuid"), dmUUID + '\n');
        }
        // Made even when nothing lies below, so a plain disk has an empty list and not a missing
        // one.
        Fixture::makeDir(sys(path) + QStringLiteral("/slaves"));
        // An empty file stands where the kernel has a link, so only the name leads to the device
        // below. That device needs its own call to exist in the tree.
        for (const QString& name : below)
            Fixture::writeFile(sys(path) + QStringLiteral("/slaves/") + name, QByteArray());
    }
    // Lines of the mount table: mount point, device number, type, source.
    void mounts(const QList<std::tuple<QString, QString, QString, QString>>& lines)
    {
        QByteArray table;
        int id = 20;
        for (const auto& [point, number, type, source] : lines) {
            // The first line for a LUKS root reads "21 1 253:0 / / rw,relatime shared:1 - ext4
            // /dev/mapper/luks-root rw". Only the mount point is escaped, so a source passed here
            // must not contain a space.
            table += QStringLiteral("%1 1 %2 / %3 rw,relatime shared:1 - %4 %5 rw\n")
                         .arg(QString::number(++id), number, escaped(point), type, source)
                         .toUtf8();
        }
        Fixture::writeFile(SystemRoot::resolve(QStringLiteral("/proc/self/mountinfo")), table);
    }
    // The mount points built from this have no symlinks in them, as in the kernel's table, where a
    // home reached through a link would appear under its real path.
    QString homePath() const { return Paths::resolvingSymlinks(home()); }
};

TEST_F(ProtectionDesktopTest, TheHomesDiskIsEncryptedWhenItOrADeviceBelowItIsADmCryptMapping)
{
    using S = ProtectionStatus;
    // The CRYPT- prefix is what marks a mapping as dm-crypt; logical volumes carry LVM- instead.
    const QByteArray luks = "CRYPT-LUKS2-0123456789abcdef-luks-root";
    // The preparation is a function because it must run after the root is emptied, not while the
    // table of cases is built.
    struct Case {
        const char* name;
        std::function<void()> prepare;
        ProtectionStatus status;
    };
    // The last three cases expect unknown, not disabled: a device that can't be traced must not be
    // reported as unencrypted.
    const Case cases[] = {
        {"the file system on the LUKS mapping",
         [&] {
             device("dm-0", "253:0", "luks-root", luks);
             mounts({{"/", "253:0", "ext4", "/dev/mapper/luks-root"}});
         },
         S::enabled},
        {"a logical volume on LUKS",
         [&] {
             device("dm-0", "253:0", "luks-pv", luks, {"nvme0n1p3"});
             // The mounted 253:1 is this volume, whose own uuid is no dm-crypt one. The answer is
             // found a step down, through its slaves entry to dm-0.
             device("dm-1", "253:1", "vg-root", "LVM-aBcD", {"dm-0"});
             device("nvme0n1", "259:0");
             device("nvme0n1/nvme0n1p3", "259:3");
             mounts({{"/", "253:1", "ext4", "/dev/mapper/vg-root"}});
         },
         S::enabled},
        {"a logical volume on a plain partition",
         [&] {
             // The same volume as in the case before, but with a plain partition below it, so
             // nothing on the way down is dm-crypt.
             device("dm-1", "253:1", "vg-root", "LVM-aBcD", {"sda2"});
             device("sda", "8:0");
             device("sda/sda2", "8:2");
             mounts({{"/", "253:1", "ext4", "/dev/mapper/vg-root"}});
         },
         S::disabled},
        {"a plain partition",
         [&] {
             device("nvme0n1", "259:0");
             // The number 259:2 belongs to the partition, not to the disk's 259:0, so the search
             // has to look inside the disk's directory.
             device("nvme0n1/nvme0n1p2", "259:2");
             mounts({{"/", "259:2", "ext4", "/dev/nvme0n1p2"}});
         },
         S::disabled},
        // btrfs reports a number of its own: the source names the device.
        {"btrfs on LUKS, by the mapping's name",
         [&] {
             // No device here has the number 0:35. The last part of the source, luks-9f2e, has to
             // be matched with the dm name, because the directory is called dm-0.
             device("dm-0", "253:0", "luks-9f2e", luks);
             mounts({{"/", "0:35", "btrfs", "/dev/mapper/luks-9f2e"}});
         },
         S::enabled},
        {"btrfs on a partition, by its name",
         [&] {
             device("sda", "8:0");
             // Here the last part of the source, sda3, is the partition's directory name itself.
             device("sda/sda3", "8:3");
             mounts({{"/", "0:36", "btrfs", "/dev/sda3"}});
         },
         S::disabled},
        // The home's own mount decides, not the root's.
        {"a plain home beside an encrypted root",
         [&] {
             device("dm-0", "253:0", "luks-root", luks);
             device("sdb", "8:16");
             device("sdb/sdb1", "8:17");
             mounts({{"/", "253:0", "ext4", "/dev/mapper/luks-root"},
                     {Paths::deletingLastComponent(homePath()), "8:17", "ext4", "/dev/sdb1"}});
         },
         S::disabled},
        {"an encrypted home on a plain root",
         [&] {
             device("sda", "8:0");
             device("sda/sda1", "8:1");
             // Mounted exactly at the home, which shows that a mount point contains its own path
             // as well as those below it.
             device("dm-2", "253:2", "home", luks);
             mounts({{"/", "8:1", "ext4", "/dev/sda1"}, {homePath(), "253:2", "xfs", "/dev/mapper/home"}});
         },
         S::enabled},
        {"an eCryptfs home",
         [&] {
             device("sda", "8:0");
             device("sda/sda1", "8:1");
             // The type alone gives the answer: 0:50 matches no device, the source is a directory,
             // and the disk under the root is plain.
             mounts({{"/", "8:1", "ext4", "/dev/sda1"}, {homePath(), "0:50", "ecryptfs", "/home/.ecryptfs/p/.Private"}});
         },
         S::enabled},
        {"a device sysfs does not list", [&] { mounts({{"/", "253:9", "ext4", "/dev/mapper/gone"}}); }, S::unknown},
        {"no block device at all", [&] { mounts({{"/", "0:24", "tmpfs", "tmpfs"}}); }, S::unknown},
        {"no mount table", [] {}, S::unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Leftovers would change later verdicts. Without this, dm-1 on the plain partition would
        // still list dm-0 from the case before and count as encrypted.
        Fixture::resetDir(systemRoot());
        c.prepare();
        const ProtectionFinding finding = ProtectionAudit::inspectDiskEncryption();
        EXPECT_EQ(finding.check, ProtectionCheck::fileVault);
        EXPECT_EQ(finding.status, c.status);
        EXPECT_EQ(finding.detail, c.status == S::enabled    ? encrypted
                                  : c.status == S::disabled ? notEncrypted
                                                            : couldNotRead);
        EXPECT_EQ(finding.version, std::nullopt);
    }
}

TEST_F(ProtectionDesktopTest, TheMountTableUndoesTheKernelsEscapesAndTheLastMountOfAPointHidesTheOthers)
{
    // The first and third lines have no optional field before the "-", the second has shared:5, so
    // the fields after it can't be read at fixed positions.
    const QList<MountTable::Entry> entries = MountTable::parse(
        "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
        "23 22 8:17 / /media/my\\040disk rw shared:5 - vfat /dev/sdb1 rw\n"
        "24 22 0:40 / /media/my\\040disk rw - fuse.x my\\040source rw\n"
        "not a line\n");
    // The checks below index the list, so a wrong count must end the test here.
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[1].mountPoint, QStringLiteral("/media/my disk"));
    EXPECT_EQ(entries[1].major, 8u);
    EXPECT_EQ(entries[1].minor, 17u);
    EXPECT_EQ(entries[2].source, QStringLiteral("my source"));
    // Two entries share this mount point, and the later one, fuse.x, wins over vfat.
    EXPECT_EQ(MountTable::containing(QStringLiteral("/media/my disk/x"), entries)->fileSystemType, "fuse.x");
    // "/media/my disk" is a prefix of this text but not a parent directory, so the path falls back
    // to the root.
    EXPECT_EQ(MountTable::containing(QStringLiteral("/media/my diskette"), entries)->mountPoint, QStringLiteral("/"));
    EXPECT_EQ(MountTable::containing(QStringLiteral("/"), entries)->source, QStringLiteral("/dev/sda1"));
}

TEST(ProtectionDesktopFirewall, AnActiveFirewallServiceFiltersAndUfwCountsOnlyWhenSwitchedOn)
{
    using S = ProtectionStatus;
    // Leaves the timeout flag and launch error at their defaults; the two results that need them
    // set them afterwards.
    const auto answered = [](const char* out, std::optional<qint32> exitCode, const char* err = "") {
        ProtectionCommandResult result;
        result.exitCode = exitCode;
        result.standardOutput = QString::fromUtf8(out);
        result.standardError = QString::fromUtf8(err);
        return result;
    };
    // Has an exit code and empty output as well, so the flag must be looked at before either for
    // the timeout text to appear.
    ProtectionCommandResult timedOut = answered("", SIGTERM);
    timedOut.timedOut = true;
    ProtectionCommandResult notStarted = answered("", std::nullopt);
    notStarted.launchError = QStringLiteral("No such file or directory");
    struct Case {
        const char* name;
        ProtectionCommandResult result;
        bool ufwEnabled;
        ProtectionStatus status;
        QString detail;
    };
    // The output lines answer for ufw, firewalld and nftables in that order. Exit code 3 with
    // three answers is still a valid reply, while exit code 1 with no answers is unknown. In "none
    // active" ufw is switched on in its configuration, yet that doesn't count while its service is
    // inactive.
    const Case cases[] = {
        {"firewalld", answered("inactive\nactive\ninactive", 0), false, S::enabled, filtered},
        {"nftables", answered("inactive\ninactive\nactive", 0), false, S::enabled, filtered},
        {"ufw switched on", answered("active\ninactive\ninactive", 0), true, S::enabled, filtered},
        // ufw's service stays active while ufw itself is off.
        {"ufw's service, ufw off", answered("active\ninactive\ninactive", 0), false, S::disabled, noFirewall},
        {"none active", answered("inactive\ninactive\nfailed", 3), true, S::disabled, noFirewall},
        {"no systemd", answered("", 1, "System has not been booted with systemd as init system (PID 1)."), false,
         S::unknown, couldNotRead},
        {"timed out", timedOut, false, S::unknown, QStringLiteral("The check timed out.")},
        {"no systemctl", notStarted, false, S::unknown, couldNotRead},
        {"an answer per unit missing", answered("active\ninactive", 0), false, S::unknown,
         QStringLiteral("The system returned an unrecognized status.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProtectionFinding finding = ProtectionAudit::parseFirewallServices(c.result, c.ufwEnabled);
        EXPECT_EQ(finding.check, ProtectionCheck::firewall);
        EXPECT_EQ(finding.status, c.status);
        EXPECT_EQ(finding.detail, c.detail);
    }
}

TEST_F(ProtectionDesktopTest, UfwIsOnWhenItsConfigurationSaysSo)
{
    const QString conf = SystemRoot::resolve(QStringLiteral("/etc/ufw/ufw.conf"));
    // Comments are skipped, quotes are dropped, the last assignment wins and the whole value must
    // be yes, not just its beginning.
    const std::pair<const char*, bool> cases[] = {
        {"# comment\nENABLED=yes\nLOGLEVEL=low\n", true},
        {"ENABLED=\"yes\"\n", true},
        {"ENABLED=no\n", false},
        {"#ENABLED=yes\nENABLED=no\n", false},
        {"ENABLED=yes\nENABLED=no\n", false},
        {"ENABLED=yesplease\n", false},
    };
    // Has to come before the loop, while the file does not exist yet.
    EXPECT_FALSE(ProtectionAudit::ufwIsEnabled()) << "no configuration";
    for (const auto& [text, enabled] : cases) {
        Fixture::writeFile(conf, QByteArray(text));
        EXPECT_EQ(ProtectionAudit::ufwIsEnabled(), enabled) << text;
    }
}

TEST_F(ProtectionDesktopTest, TheAuditAsksSystemctlReadsTheDiskAndRunsNothingForTheOtherThree)
{
    const LayoutOverride desktop(PlatformLayout::Kind::desktop);
    const QString asked = scratch() + QStringLiteral("/asked");
    // The fake appends its arguments to a file, so a second call would add a second line and fail
    // the comparison at the end.
    Fixture::writeExecutable(SystemRoot::resolve(QStringLiteral("/usr/bin/systemctl")),
                             QStringLiteral("echo \"$*\" >> '%1'\nprintf 'active\\ninactive\\ninactive\\n'\nexit 0\n")
                                 .arg(asked)
                                 .toUtf8());
    // Needed for the expected result: the fake reports only ufw as active, which counts as no
    // firewall while ufw is switched off.
    Fixture::writeFile(SystemRoot::resolve(QStringLiteral("/etc/ufw/ufw.conf")), QByteArray("ENABLED=yes\n"));
    device("dm-0", "253:0", "luks-root", "CRYPT-LUKS2-abc-luks-root");
    mounts({{"/", "253:0", "ext4", "/dev/mapper/luks-root"}});

    // The standard tool runner and disk inspection; the XProtect inspector
    // must not be asked.
    std::atomic<int> xProtectAsked = 0;
    // The inspector holds a reference to the counter, which is therefore declared first and
    // outlives the audit.
    const ProtectionAudit audit({}, [&] {
        ++xProtectAsked;
        return ProtectionFinding{};
    });
    const ProtectionSnapshot snapshot = audit.run();
    // The loop uses the same index for the five expected entries, so any other count must stop the
    // test.
    ASSERT_EQ(snapshot.findings.size(), 5);
    // Compared by position, so the order of the findings is checked too.
    const std::pair<ProtectionCheck, ProtectionStatus> expected[] = {
        {ProtectionCheck::gatekeeper, ProtectionStatus::notAvailable},
        {ProtectionCheck::fileVault, ProtectionStatus::enabled},
        {ProtectionCheck::firewall, ProtectionStatus::enabled},
        {ProtectionCheck::systemIntegrityProtection, ProtectionStatus::notAvailable},
        {ProtectionCheck::xProtect, ProtectionStatus::notAvailable},
    };
    for (qsizetype i = 0; i < snapshot.findings.size(); ++i) {
        SCOPED_TRACE(ProtectionChecks::rawValue(expected[i].first).toStdString());
        EXPECT_EQ(snapshot.findings[i].check, expected[i].first);
        EXPECT_EQ(snapshot.findings[i].status, expected[i].second);
        if (expected[i].second == ProtectionStatus::notAvailable) {
            EXPECT_EQ(snapshot.findings[i].detail,
                      QStringLiteral("Not on this system: this desktop has no such safeguard"));
        }
    }
    // The status alone would not show this, as the inspector could have run and its result been
    // dropped.
    EXPECT_EQ(xProtectAsked, 0);
    // The order of the units matters: the parser assigns the answers by position.
    EXPECT_EQ(QString::fromUtf8(Fixture::readFile(asked)),
              QStringLiteral("is-active ufw.service firewalld.service nftables.service\n"))
        << "one read-only question, nothing else";
    EXPECT_TRUE(snapshot.checkedAt.isValid());
}

}  // namespace
