// Universal Binaries and Language Files: code slices for other processors and
// localizations that nobody here reads, inside installed applications. Both
// are scanned on request only, never as part of Smart Scan, and nothing is
// preselected.

#include "services/ScanEngine/ScanEngine.h"

#include "logic/scanning/LanguageFilesScanner.h"
#include "logic/scanning/UniversalBinaryScanner.h"
#include "platform/Home.h"
#include "platform/Places.h"

CategoryResult ScanEngine::scanUniversalBinaries()
{
    // The process's own home, like the system's application folders.
    const QStringList folders =
        Places::locateAll({QStringLiteral("/Applications"), QStringLiteral("~/Applications")}, Home::path());
    const QList<UniversalBinaryFinding> findings = UniversalBinaryScanner(files()).scan(folders);
    QList<CleanableItem> items;
    for (const UniversalBinaryFinding& finding : findings) {
        reportPath(finding.appPath);
        items.append(CleanableItem::make(
            finding.appName + QStringLiteral(" (") + finding.removableArchs.join(QStringLiteral(", ")) + QLatin1Char(')'),
            finding.appPath, finding.reclaimableBytes, CleaningCategory::universalBinaries, false,
            fileModDate(finding.appPath)));
    }
    return CategoryResult::summing(CleaningCategory::universalBinaries, std::move(items));
}

CategoryResult ScanEngine::scanLanguageFiles()
{
    const QStringList folders =
        Places::locateAll({QStringLiteral("/Applications"), QStringLiteral("~/Applications")}, home());
    const LanguageFilesScanner scanner(home(), files());
    QList<CleanableItem> items;
    for (const LanguageFileRow& row : LanguageFilesScanner::flatten(scanner.scan(folders))) {
        reportPath(row.path);
        items.append(CleanableItem::make(row.name, row.path, row.size, CleaningCategory::languageFiles, false));
    }
    return CategoryResult::summing(CleaningCategory::languageFiles, std::move(items));
}
