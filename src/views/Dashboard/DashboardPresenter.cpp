/*
 * Turns values of the state object into what the page draws: translated lines, symbols, tints,
 * meter segments, the shortcut table and the ordered results. The functions change nothing they
 * are given and keep nothing between calls except the constant shortcut table. Some take plain
 * values, so the caller has to pass figures that belong together, such as a result list and its
 * total size. For a clean, the list from pendingCleanItems() feeds both confirmation texts, so
 * title, message and removal describe the same items.
 */
#include "views/Dashboard/DashboardPresenter.h"

#include "models/CleaningCategory.h"
#include "models/Localizable.h"
#include "models/RelativeDate.h"
#include "platform/ByteCountFormatter.h"
#include "platform/VolumeSpace.h"
#include "platform/SystemWords.h"
#include "viewmodels/AppState.h"

#include <algorithm>

namespace Dashboard {

// The switch has no default, so a compiler can warn when a new phase is not handled. The return
// after it covers values outside the enumeration and leaves the line empty. The cancelled flag
// counts only in the completed phase.
QString headerSubtitle(const ScanState& state, bool scanWasCancelled)
{
    switch (state.kind()) {
    case ScanState::Kind::scanning:
        return SystemWords::tr("Checking your Mac. Nothing is removed during a scan.");
    case ScanState::Kind::cleaning:
        return Localizable::tr("Removing the items you selected.");
    case ScanState::Kind::idle:
        return Localizable::tr("Storage, cleanup, and system tools.");
    case ScanState::Kind::completed:
        return scanWasCancelled ? Localizable::tr("The scan stopped. Available results are ready to review.")
                                : Localizable::tr("Review the results and choose exactly what to remove.");
    case ScanState::Kind::cleaned:
        return Localizable::tr("Cleanup finished and disk information is refreshing.");
    }
    return {};
}

// Each flag matters in a single phase: disk access while idle, cancellation once completed,
// failures once cleaned. In the other phases it is ignored, so a stale flag from an earlier scan
// cannot change the chip. A label and symbol pair should keep one tint, because the page compares
// only those two before it replaces its chip.
HeaderStatus headerStatus(const ScanState& state, bool scanWasCancelled, bool hasFullDiskAccess,
                          bool lastCleanupHadFailures)
{
    using namespace Design;
    switch (state.kind()) {
    case ScanState::Kind::scanning:
        return {Localizable::tr("Scanning"), QStringLiteral("magnifyingglass"), Tint::accent};
    case ScanState::Kind::cleaning:
        return {Localizable::tr("Cleaning"), QStringLiteral("trash.fill"), Tint::orange};
    case ScanState::Kind::idle:
        return hasFullDiskAccess
                   ? HeaderStatus{Localizable::tr("Ready"), QStringLiteral("checkmark.circle.fill"), Tint::green}
                   : HeaderStatus{Localizable::tr("Limited access"), QStringLiteral("lock.fill"), Tint::orange};
    case ScanState::Kind::completed:
        return scanWasCancelled
                   ? HeaderStatus{Localizable::tr("Stopped"), QStringLiteral("stop.circle.fill"), Tint::orange}
                   : HeaderStatus{Localizable::tr("Review ready"), QStringLiteral("checklist"), Tint::accent};
    case ScanState::Kind::cleaned:
        return lastCleanupHadFailures
                   ? HeaderStatus{Localizable::tr("Needs attention"), QStringLiteral("exclamationmark.circle.fill"),
                                  Tint::orange}
                   : HeaderStatus{Localizable::tr("Complete"), QStringLiteral("checkmark.circle.fill"), Tint::green};
    }
    return {};
}

QString lastCareText(const std::optional<QDateTime>& lastCleanedDate, const std::optional<QDateTime>& lastScanDate,
                     const QDateTime& now)
{
    // Both operands are const lvalues of the same type, so the reference binds to one of the
    // arguments without a copy and stays valid for the whole call.
    const std::optional<QDateTime>& date = lastCleanedDate ? lastCleanedDate : lastScanDate;
    if (!date)
        return Localizable::tr("No scan run yet");
    return Localizable::tr("Last activity: %1").arg(RelativeDate::string(*date, now, RelativeDate::Style::full));
}

Design::RevealLook phaseEntrance(bool reduceMotion)
{
    // First the opacity, then the downward offset in points. Reduced motion zeroes only the
    // offset, so the fade remains.
    return {0, reduceMotion ? 0.0 : 5.0};
}

int usedPercent(const DiskInfo& disk)
{
    return VolumeSpace::usedPercent(disk.usedSpace, disk.freeSpace, disk.totalSpace);
}

QString usedPercentText(const DiskInfo& disk)
{
    return Localizable::tr("%1% used").arg(usedPercent(disk));
}

std::vector<Design::ChartSegment> diskSegments(const DiskInfo& disk)
{
    // Purgeable space is part of usedSpace and gets its own segment, so it is taken out here to
    // avoid counting it twice: 600 used with 100 purgeable gives segments of 500 and 100. If
    // purgeable exceeds used, as in 5 and 8, the result is held at 0.
    const qint64 used = std::max<qint64>(disk.usedSpace - disk.purgeableSpace, 0);
    std::vector<Design::ChartSegment> segments;
    segments.push_back({QStringLiteral("used"), double(used), usedSegmentColor, Localizable::tr("Used"),
                        ByteCountFormatter::string(used)});
    if (disk.purgeableSpace > 0)
        segments.push_back({QStringLiteral("purgeable"), double(disk.purgeableSpace), Design::Tint::cyan,
                            Localizable::tr("Purgeable"), ByteCountFormatter::string(disk.purgeableSpace)});
    // Only the meter value is clamped. A free space of -1 draws as an empty segment, while the
    // text still formats -1.
    segments.push_back({QStringLiteral("free"), double(std::max<qint64>(disk.freeSpace, 0)), Design::Tint::green,
                        Localizable::tr("Available"), ByteCountFormatter::string(disk.freeSpace)});
    return segments;
}

const QList<ToolColumn>& toolColumns()
{
    using Kind = AppSection::Kind;
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference. QT_TRANSLATE_NOOP only marks the literals for extraction and leaves them in
    // English; whoever shows a title or detail has to translate it. The symbol names are unmarked
    // because they are identifiers, not text.
    static const QList<ToolColumn> columns = {
        {QT_TRANSLATE_NOOP("Localizable", "Storage"),
         {
             {QT_TRANSLATE_NOOP("Localizable", "Space Explorer"),
              QT_TRANSLATE_NOOP("Localizable", "Browse folders by size"), "square.3.layers.3d.down.right",
              Kind::spaceExplorer},
             {QT_TRANSLATE_NOOP("Localizable", "Duplicate Finder"),
              QT_TRANSLATE_NOOP("Localizable", "Review files with identical contents"), "doc.on.doc",
              Kind::duplicates},
             {QT_TRANSLATE_NOOP("Localizable", "Similar Photos"),
              QT_TRANSLATE_NOOP("Localizable", "Compare possible matches"), "photo.stack", Kind::similarPhotos},
         }},
        {QT_TRANSLATE_NOOP("Localizable", "Applications & system"),
         {
             {QT_TRANSLATE_NOOP("Localizable", "Apple Features"),
              QT_TRANSLATE_NOOP("Localizable", "Review Siri, image creation, and extras"), "switch.2",
              Kind::appleFeatures},
             {QT_TRANSLATE_NOOP("Localizable", "Uninstaller"),
              QT_TRANSLATE_NOOP("Localizable", "Remove apps and related files"), "app.dashed", Kind::apps},
             {QT_TRANSLATE_NOOP("Localizable", "App Updates"),
              QT_TRANSLATE_NOOP("Localizable", "Check Homebrew-managed apps"), "arrow.triangle.2.circlepath",
              Kind::appUpdates},
             {QT_TRANSLATE_NOOP("Localizable", "Protection"),
              QT_TRANSLATE_NOOP("Localizable", "Check macOS security settings"), "shield.checkered",
              Kind::protection},
             {QT_TRANSLATE_NOOP("Localizable", "Performance"),
              QT_TRANSLATE_NOOP("Localizable", "View processes and startup items"),
              "gauge.with.dots.needle.67percent", Kind::performance},
         }},
    };
    return columns;
}

QString scanIntroduction()
{
    // The number comes from the list of scannable categories, so the sentence follows when that
    // list changes.
    return Localizable::tr("Check %1 categories for caches, logs, and other removable files. Review the results "
                           "before deleting anything.")
        .arg(CleaningCategories::scannable().size());
}

QList<CategoryResult> orderedResults(QList<CategoryResult> results)
{
    // The list was taken by value, so the caller's order is untouched. Sizes 5, 9, 5 become 9, 5,
    // 5 with the two fives in their given order, which keeps equal rows from swapping places
    // between refreshes. The comparison must stay strict, since >= would break the ordering that
    // the sort requires.
    std::stable_sort(results.begin(), results.end(),
                     [](const CategoryResult& a, const CategoryResult& b) { return a.totalSize > b.totalSize; });
    return results;
}

QString resultSummary(const QList<CategoryResult>& allResults, bool scanWasCancelled, qint64 totalJunkSize)
{
    // Emptiness is judged by the list, not by the size: results that add up to 0 bytes still get
    // the "found" sentence.
    if (allResults.isEmpty())
        return scanWasCancelled ? Localizable::tr("No reclaimable items were found before the scan stopped.")
                                : Localizable::tr("No reclaimable items were found in the areas checked.");
    const QString size = ByteCountFormatter::string(totalJunkSize);
    // The text for a stopped scan has no %2, so the category count is passed only to the other
    // one; QString::arg warns when it finds no placeholder left.
    return scanWasCancelled
               ? Localizable::tr("%1 found before the scan stopped. Results may be incomplete.").arg(size)
               : Localizable::tr("%1 found across %2 categories.").arg(size).arg(allResults.size());
}

QString cleanSelectedLabel(qint64 totalSelectedSize)
{
    return Localizable::tr("Clean %1").arg(ByteCountFormatter::string(totalSelectedSize));
}

bool showsCleanButton(qint64 totalSelectedSize)
{
    return totalSelectedSize > 0;
}

QString selectedCountText(int selected, int total)
{
    return Localizable::tr("%1 of %2 selected").arg(selected).arg(total);
}

QList<CleanableItem> pendingCleanItems(const AppState& state)
{
    // Items are copied out of the results, so the list keeps its contents even if the selection or
    // the results change afterwards.
    QList<CleanableItem> items;
    for (const CategoryResult& result : state.allResults()) {
        for (const CleanableItem& item : result.items) {
            if (state.isItemSelected(item))
                items.append(item);
        }
    }
    return items;
}

QString cleanConfirmationTitle(const QList<CleanableItem>& items)
{
    // The qualification is needed: the bare name would find this function again and recurse
    // without end.
    return AppState::cleanConfirmationTitle(items);
}

QString cleanConfirmationMessage(const QList<CleanableItem>& items)
{
    // The count goes along with both forms, so that one item reads "1 selected item" and two read
    // "2 selected items". The page does not ask for this text when the list is empty.
    return Localizable::tr("%n selected item will be permanently deleted. Review the list before continuing.",
                           "%n selected items will be permanently deleted. Review the list before continuing.",
                           int(items.size()));
}

CleanedLines cleanedLines(bool lastCleanupHadFailures, qint64 totalFreedSpace, const std::optional<QString>& cleanError)
{
    // The values follow the member order of CleanedLines. The error is passed on whatever the
    // failure flag says.
    CleanedLines lines{
        lastCleanupHadFailures ? Localizable::tr("Some items need attention") : Localizable::tr("Cleanup complete"),
        lastCleanupHadFailures ? QStringLiteral("exclamationmark.circle") : QStringLiteral("checkmark.circle"),
        lastCleanupHadFailures ? Design::Tint::orange : Design::Tint::accent,
        std::nullopt,
        cleanError,
    };
    // With nothing freed the line stays absent instead of reading as zero removed. It does not
    // depend on the failure flag, so a clean that freed some space and also failed in part shows
    // both.
    if (totalFreedSpace > 0)
        lines.removed = Localizable::tr("%1 removed").arg(ByteCountFormatter::string(totalFreedSpace));
    return lines;
}

}  // namespace Dashboard
