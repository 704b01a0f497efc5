#pragma once

#include "models/AppSection.h"
#include "models/CategoryResult.h"
#include "models/CleanableItem.h"
#include "models/DiskInfo.h"
#include "models/ScanState.h"
#include "views/design/Charts.h"
#include "views/design/Tokens.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

class AppState;

// What the Overview page shows, as functions of the state object's values,
// free of widgets so that tests can table them.
namespace Dashboard {

// --- Header ---

// The line under the title for the phase.
QString headerSubtitle(const ScanState& state, bool scanWasCancelled);

struct HeaderStatus {
    QString label;  // translated
    QString symbol;
    Design::AdaptiveColor tint;
};
// The status chip for the phase.
HeaderStatus headerStatus(const ScanState& state, bool scanWasCancelled, bool hasFullDiskAccess,
                          bool lastCleanupHadFailures);

// "Last activity: 2 hours ago" from the clean date, else the scan date (a
// clean date wins even when the scan was later); "No scan run yet" without
// either.
QString lastCareText(const std::optional<QDateTime>& lastCleanedDate, const std::optional<QDateTime>& lastScanDate,
                     const QDateTime& now);

// Where a phase's content starts its entrance: faded out and, unless motion
// is reduced, 5 points lower.
Design::RevealLook phaseEntrance(bool reduceMotion);
inline constexpr int phaseTransitionMs = 200;

// --- Idle content ---

// Purgeable space counts as used here: (total - free) / total in whole
// percent, halves away from zero; 0 without a total.
int usedPercent(const DiskInfo& disk);
// "42% used"
QString usedPercentText(const DiskInfo& disk);

// The primary text colour at 0.56 over the card surface.
inline constexpr Design::AdaptiveColor usedSegmentColor{0x808082, 0x96979A};

// Used (without purgeable space), Purgeable (only when there is some) and
// Available; meter values are never negative, the Available text is the
// free space as measured.
std::vector<Design::ChartSegment> diskSegments(const DiskInfo& disk);

struct ToolShortcut {
    const char* title;   // English
    const char* detail;  // English
    const char* symbol;
    AppSection section;
};
struct ToolColumn {
    const char* title;  // English
    QList<ToolShortcut> tools;
};
// The two columns of shortcuts, in the order they are shown.
const QList<ToolColumn>& toolColumns();

// "Check 10 categories for caches, …"
QString scanIntroduction();

// --- Scanning and results ---

// Largest total first; equal totals keep their given order.
QList<CategoryResult> orderedResults(QList<CategoryResult> results);
// How many rows "Found so far" shows while scanning.
inline constexpr int foundSoFarRows = 6;

// The summary line under "Scan complete" / "Scan stopped".
QString resultSummary(const QList<CategoryResult>& allResults, bool scanWasCancelled, qint64 totalJunkSize);
// "Clean 1.2 GB"
QString cleanSelectedLabel(qint64 totalSelectedSize);
// Whether the clean button is there: at least one byte selected.
bool showsCleanButton(qint64 totalSelectedSize);
// "3 of 12 selected"
QString selectedCountText(int selected, int total);

// The selected items of the state object's results, in result and item
// order: what a confirmed clean removes.
QList<CleanableItem> pendingCleanItems(const AppState& state);
// "Permanently delete 3.5 MB?"
QString cleanConfirmationTitle(const QList<CleanableItem>& items);
// "2 selected items will be permanently deleted. …"
QString cleanConfirmationMessage(const QList<CleanableItem>& items);

// --- Cleaned ---

struct CleanedLines {
    QString title;
    QString symbol;
    Design::AdaptiveColor tint;
    std::optional<QString> removed;  // "1.2 GB removed", only when something was freed
    std::optional<QString> error;    // the clean's error text, as given
};
CleanedLines cleanedLines(bool lastCleanupHadFailures, qint64 totalFreedSpace, const std::optional<QString>& cleanError);

}  // namespace Dashboard
