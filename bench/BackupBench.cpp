// The device backup driver, with the real service on the backup folder of
// HOME (exclusions from the preference store under XDG_CONFIG_HOME):
//
//   sorvane_backup_bench scan
//       One scan(), printed as
//       {"backups": [{path, allocatedSize, modifiedAt (epoch seconds),
//                     fingerprint}], "issues": [...],
//        "milliseconds": <wall time of the call>}
//
//   sorvane_backup_bench review-then-trash <name>...
//       Prints the scan line, reads one line from standard input, then
//       trash() with, per name in order, the scanned backup of that folder
//       name, or one at the backup folder + name with nothing else known;
//       prints {"removedPaths": [...], "errors": [...]}.

#include "JsonText.h"
#include "platform/Home.h"
#include "services/DeviceBackupService/DeviceBackupService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

int usage()
{
    std::fputs("usage: sorvane_backup_bench scan\n"
               "       sorvane_backup_bench review-then-trash <name>...\n",
               stderr);
    return 2;
}

void print(const QJsonObject& object)
{
    JsonText::printLine(object);
    std::fflush(stdout);
}

// Scans and prints the scan line; the backups found, or none when the scan
// failed as a whole.
std::optional<QList<DeviceBackup>> scanAndPrint(DeviceBackupService& service)
{
    QElapsedTimer timer;
    timer.start();
    const DeviceBackupScanOutcome outcome = service.scan().result();
    const qint64 milliseconds = timer.elapsed();
    if (const auto* failure = std::get_if<DeviceBackupScanFailure>(&outcome)) {
        print({{QStringLiteral("error"), failure->description}, {QStringLiteral("milliseconds"), milliseconds}});
        return std::nullopt;
    }
    const DeviceBackupScanResult& result = std::get<DeviceBackupScanResult>(outcome);
    QJsonArray backups;
    for (const DeviceBackup& backup : result.backups) {
        backups.append(QJsonObject{{QStringLiteral("path"), backup.path},
                                   {QStringLiteral("allocatedSize"), backup.allocatedSize},
                                   {QStringLiteral("modifiedAt"), backup.modifiedAt.toSecsSinceEpoch()},
                                   {QStringLiteral("fingerprint"), backup.fingerprint}});
    }
    print({{QStringLiteral("backups"), backups},
           {QStringLiteral("issues"), QJsonArray::fromStringList(result.issues)},
           {QStringLiteral("milliseconds"), milliseconds}});
    return result.backups;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QStringList arguments = application.arguments().mid(1);
    if (arguments.isEmpty())
        return usage();
    const QString command = arguments.takeFirst();
    DeviceBackupService service(Home::path());
    if (command == QLatin1String("scan") && arguments.isEmpty())
        return scanAndPrint(service) ? 0 : 1;
    if (command != QLatin1String("review-then-trash") || arguments.isEmpty())
        return usage();

    const QList<DeviceBackup> scanned = scanAndPrint(service).value_or(QList<DeviceBackup>());
    std::string line;
    std::getline(std::cin, line);
    QList<DeviceBackup> chosen;
    for (const QString& name : arguments) {
        DeviceBackup backup;
        backup.path = service.root() + QLatin1Char('/') + name;
        for (const DeviceBackup& candidate : scanned) {
            if (candidate.name() == name) {
                backup = candidate;
                break;
            }
        }
        chosen.append(backup);
    }
    const DeviceBackupRemovalResult result = service.trash(chosen).result();
    print({{QStringLiteral("removedPaths"), QJsonArray::fromStringList(result.removedPaths)},
           {QStringLiteral("errors"), QJsonArray::fromStringList(result.errors)}});
    return 0;
}
