// The desktop layout's checks: disk encryption and the firewall service.

#include "services/ProtectionAudit/ProtectionAudit.h"

#include "models/Localizable.h"
#include "platform/Home.h"
#include "platform/MountTable.h"
#include "platform/Paths.h"
#include "platform/RegularFile.h"
#include "platform/SystemRoot.h"
#include "platform/SystemWords.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {

constexpr qsizetype smallFile = 64 * 1024;

// A short file of sysfs or /etc, trimmed; none when it cannot be read.
std::optional<QByteArray> readSmall(const QString& path)
{
    const RegularFile::Contents contents = RegularFile::read(path, smallFile, RegularFile::Cap::firstBytes);
    if (!contents.bytes)
        return std::nullopt;
    return contents.bytes->trimmed();
}

QString blockFolder()
{
    return SystemRoot::resolve(QStringLiteral("/sys/block"));
}

QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Where a block device is in sysfs, by its number or its name: a whole disk
// or mapping ("/sys/block/dm-1"), or a partition of one
// ("/sys/block/nvme0n1/nvme0n1p2"). Partitions are never mappings.
struct Device {
    QString name;
    bool isPartition = false;
};

std::optional<Device> deviceWhere(const std::function<bool(const QString& folder, const QString& name)>& matches)
{
    const QString root = blockFolder();
    const QStringList disks = entriesOf(root);
    for (const QString& disk : disks) {
        if (matches(root + QLatin1Char('/') + disk, disk))
            return Device{disk, false};
    }
    for (const QString& disk : disks) {
        const QString diskFolder = root + QLatin1Char('/') + disk;
        for (const QString& entry : entriesOf(diskFolder)) {
            if (!entry.startsWith(disk))
                continue;
            if (matches(diskFolder + QLatin1Char('/') + entry, entry))
                return Device{entry, true};
        }
    }
    return std::nullopt;
}

// The block device of the home's mount: by the number the mount table gives
// it, else (a file system such as btrfs reports a number of its own) by the
// source it was mounted from.
std::optional<Device> deviceOf(const MountTable::Entry& mount)
{
    if (mount.major != 0) {
        const QByteArray number = QByteArray::number(mount.major) + ':' + QByteArray::number(mount.minor);
        if (auto found = deviceWhere([&](const QString& folder, const QString&) {
                return readSmall(folder + QStringLiteral("/dev")) == number;
            }))
            return found;
    }
    static const QString mapper = QStringLiteral("/dev/mapper/");
    if (mount.source.startsWith(mapper) && mount.source.size() > mapper.size()) {
        const QByteArray mapping = mount.source.mid(mapper.size()).toUtf8();
        return deviceWhere([&](const QString& folder, const QString&) {
            return readSmall(folder + QStringLiteral("/dm/name")) == mapping;
        });
    }
    static const QString dev = QStringLiteral("/dev/");
    if (mount.source.startsWith(dev) && !mount.source.mid(dev.size()).contains(QLatin1Char('/'))) {
        const QString name = mount.source.mid(dev.size());
        return deviceWhere([&](const QString&, const QString& entry) { return entry == name; });
    }
    return std::nullopt;
}

// Whether `name` (a device of /sys/block) or a device below it is a dm-crypt
// mapping: a LUKS volume under a logical volume is found through the logical
// volume's "slaves".
bool isEncrypted(const QString& name, QSet<QString>& seen, int depth = 0)
{
    constexpr int deepest = 16;
    if (depth > deepest || seen.contains(name))
        return false;
    seen.insert(name);
    const QString folder = blockFolder() + QLatin1Char('/') + name;
    if (const std::optional<QByteArray> uuid = readSmall(folder + QStringLiteral("/dm/uuid")))
        if (uuid->startsWith("CRYPT-"))
            return true;
    for (const QString& below : entriesOf(folder + QStringLiteral("/slaves"))) {
        if (isEncrypted(below, seen, depth + 1))
            return true;
    }
    return false;
}

ProtectionFinding encryptionFinding(ProtectionStatus status)
{
    ProtectionFinding finding{ProtectionCheck::fileVault, status, QString(), std::nullopt};
    switch (status) {
    case ProtectionStatus::enabled:
        finding.detail = Localizable::tr("The disk that holds your home folder is encrypted.");
        break;
    case ProtectionStatus::disabled:
        finding.detail = Localizable::tr("The disk that holds your home folder is not encrypted.");
        break;
    default:
        finding.detail = Localizable::tr("Sorvane could not read this setting.");
        break;
    }
    return finding;
}

}  // namespace

ProtectionFinding ProtectionAudit::inspectDiskEncryption()
{
    const QString home = Paths::resolvingSymlinks(Home::path());
    const std::optional<MountTable::Entry> mount = MountTable::containing(home, MountTable::read());
    if (!mount)
        return encryptionFinding(ProtectionStatus::unknown);
    // A home encrypted by its own stacked file system.
    if (mount->fileSystemType == "ecryptfs")
        return encryptionFinding(ProtectionStatus::enabled);
    const std::optional<Device> device = deviceOf(*mount);
    if (!device)
        return encryptionFinding(ProtectionStatus::unknown);
    if (device->isPartition)
        return encryptionFinding(ProtectionStatus::disabled);
    QSet<QString> seen;
    return encryptionFinding(isEncrypted(device->name, seen) ? ProtectionStatus::enabled : ProtectionStatus::disabled);
}

bool ProtectionAudit::ufwIsEnabled()
{
    const std::optional<QByteArray> text = readSmall(SystemRoot::resolve(QStringLiteral("/etc/ufw/ufw.conf")));
    if (!text)
        return false;
    // The last assignment counts, as when the file is read as shell.
    static const QRegularExpression assignment(QStringLiteral("^\\s*ENABLED\\s*=\\s*(\"?)([A-Za-z]*)\\1\\s*$"));
    bool enabled = false;
    for (const QByteArray& line : text->split('\n')) {
        const QRegularExpressionMatch match = assignment.match(QString::fromUtf8(line));
        if (match.hasMatch())
            enabled = match.captured(2).compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0;
    }
    return enabled;
}

ProtectionFinding ProtectionAudit::parseFirewallServices(const ProtectionCommandResult& result, bool ufwEnabled)
{
    ProtectionFinding finding{ProtectionCheck::firewall, ProtectionStatus::unknown, QString(), std::nullopt};
    // `systemctl is-active` ends with 0 when one unit is active and with 3
    // when none is; anything else means it could not ask.
    if (!result.exitCode || (*result.exitCode != 0 && *result.exitCode != 3) || result.timedOut
        || result.cancelled || result.launchError) {
        finding.detail = result.timedOut ? Localizable::tr("The check timed out.")
                                         : Localizable::tr("Sorvane could not read this setting.");
        return finding;
    }
    // One state per unit, in the order asked.
    const QStringList states = result.standardOutput.split(QLatin1Char('\n'));
    static const QRegularExpression stateWord(QStringLiteral("^[a-z-]+$"));
    const bool wellFormed = states.size() == 3 && std::all_of(states.begin(), states.end(), [](const QString& s) {
                                return stateWord.match(s.trimmed()).hasMatch();
                            });
    if (!wellFormed) {
        finding.detail = Localizable::tr("The system returned an unrecognized status.");
        return finding;
    }
    const auto active = [&](int unit) { return states[unit].trimmed() == QLatin1String("active"); };
    if ((active(0) && ufwEnabled) || active(1) || active(2)) {
        finding.status = ProtectionStatus::enabled;
        finding.detail = Localizable::tr("Incoming network connections are filtered.");
    } else {
        finding.status = ProtectionStatus::disabled;
        finding.detail = Localizable::tr("No firewall service (ufw, firewalld or nftables) is active.");
    }
    return finding;
}

ProtectionFinding ProtectionAudit::notAvailable(ProtectionCheck check)
{
    return {check, ProtectionStatus::notAvailable,
            SystemWords::notOnThisSystem(QT_TRANSLATE_NOOP("Localizable", "this desktop has no such safeguard")),
            std::nullopt};
}
