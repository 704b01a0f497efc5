#pragma once

#include "models/Performance.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// The rules of the per-app process list that do not touch the system: which
// application bundle a process belongs to, how one pass of readings becomes
// rows with a CPU share and resident memory, how many processes came and went
// between two passes, and how the rows are filtered and ordered for display.
namespace ProcessResourceMath {

// The outermost component ending in ".app" (any case) of an absolute path,
// with everything before it; absent for a relative or empty path or one
// without such a component.
std::optional<QString> applicationPath(const QString& path);

// One row per application bundle, per other executable and per process whose
// executable is unknown, in no particular order. A reading has a CPU share
// only when `previous` holds the same process (by identity) with the same
// executable, time went on, the ticks did not go back, there is a processor
// and the tick length is finite and positive.
QList<ProcessResourceConsumer> consumers(const QList<ProcessResourceReading>& readings,
                                         const QHash<QString, ProcessResourceReading>& previous, int processorCount,
                                         double nanosecondsPerTick);

// Processes that started plus processes that ended (by identity); 0 without
// a previous pass.
int changedProcessCount(const QList<ProcessResourceReading>& readings,
                        const QHash<QString, ProcessResourceReading>& previous);

// Whether `name` contains `query` without regard to case and diacritics.
bool nameContains(const QString& name, const QString& query);

// The rows whose name holds the trimmed search (all for an empty one), in
// the order of `sort` (stable): CPU share (absent below 0) or memory, then
// memory, then the file manager's name order, then the id.
QList<ProcessResourceConsumer> sorted(QList<ProcessResourceConsumer> rows, ProcessResourceSort sort,
                                      const QString& search);

}  // namespace ProcessResourceMath
