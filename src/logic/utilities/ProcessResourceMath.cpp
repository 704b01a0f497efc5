/*
 * Turns raw process readings into display rows without keeping any state between calls.
 * consumers() compares each reading with the one of the same identity in the previous pass and
 * merges readings that share a bundle or executable; the caller has to supply that previous pass.
 * sorted() then filters and orders the rows, using the same text folding as nameContains().
 */
#include "logic/utilities/ProcessResourceMath.h"

#include "models/NameOrder.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ProcessResourceMath {

std::optional<QString> applicationPath(const QString& path)
{
    if (!path.startsWith(u'/'))
        return std::nullopt;
    // Components as the path names them: "/" first, empty pieces of doubled
    // or trailing slashes dropped.
    const QStringList components = path.split(u'/', Qt::SkipEmptyParts);
    // Going from the left finds the outermost bundle, so a helper in
    // "/Applications/A.app/Contents/B.app/Contents/MacOS/B" counts towards "/Applications/A.app".
    for (qsizetype i = 0; i < components.size(); ++i) {
        if (components.at(i).endsWith(QLatin1String(".app"), Qt::CaseInsensitive))
            return u'/' + components.mid(0, i + 1).join(u'/');
    }
    return std::nullopt;
}

namespace {

// Compares with the room left above `a`, since a + b itself could wrap around before it was
// tested.
quint64 saturatingSum(quint64 a, quint64 b)
{
    const quint64 max = std::numeric_limits<quint64>::max();
    return b > max - a ? max : a + b;
}

QString bundleName(const QString& bundle)
{
    const QString file = bundle.section(u'/', -1);
    const qsizetype dot = file.lastIndexOf(u'.');
    // Drops only the last extension: "A.b.app" gives "A.b". A file called just ".app" keeps its
    // whole name instead of becoming empty.
    return dot > 0 ? file.left(dot) : file;
}

}  // namespace

QList<ProcessResourceConsumer> consumers(const QList<ProcessResourceReading>& readings,
                                         const QHash<QString, ProcessResourceReading>& previous, int processorCount,
                                         double nanosecondsPerTick)
{
    const bool tickUsable = std::isfinite(nanosecondsPerTick) && nanosecondsPerTick > 0;
    QList<ProcessResourceConsumer> rows;
    QHash<QString, qsizetype> indexOf;
    for (const ProcessResourceReading& reading : readings) {
        const std::optional<QString> bundle = applicationPath(reading.executablePath);
        // The prefixes keep the three kinds of key apart, so an identity can never collide with a
        // path. The key also becomes the row's id.
        QString key;
        if (bundle)
            key = QStringLiteral("app:") + *bundle;
        else if (!reading.executablePath.isEmpty())
            key = QStringLiteral("exe:") + reading.executablePath;
        else
            key = QStringLiteral("pid:") + reading.identity();

        std::optional<double> share;
        const auto before = previous.constFind(reading.identity());
        // A changed executable under the same identity gets no share, as the ticks would span two
        // programs. The strict time test also rules out a division by zero.
        if (before != previous.constEnd() && before->executablePath == reading.executablePath
            && reading.sampledAt > before->sampledAt && processorCount >= 1 && reading.cpuTicks >= before->cpuTicks
            && tickUsable) {
            const double elapsed = double(reading.sampledAt - before->sampledAt);
            // The share is of the whole machine, not of one processor: 500,000,000 ticks of 1 ns
            // over 1,000,000,000 ns on 4 processors give 0.5 / 4 = 0.125.
            double value = double(reading.cpuTicks - before->cpuTicks) * nanosecondsPerTick / elapsed / processorCount;
            if (std::isnan(value) || value < 0)
                value = 0;
            share = std::min(value, 1.0);
        }

        const auto found = indexOf.constFind(key);
        if (found == indexOf.constEnd()) {
            ProcessResourceConsumer row;
            row.id = key;
            row.name = bundle ? bundleName(*bundle) : reading.name;
            row.applicationPath = bundle;
            row.cpuFraction = share;
            row.residentBytes = reading.residentBytes;
            row.processCount = 1;
            row.cpuIsPartial = !share;
            // Stores a position, not a pointer, because appending may move the rows. It is taken
            // before the append, when the size equals the new row's index.
            indexOf.insert(key, rows.size());
            rows.append(std::move(row));
            continue;
        }
        ProcessResourceConsumer& row = rows[*found];
        row.residentBytes = saturatingSum(row.residentBytes, reading.residentBytes);
        row.processCount += 1;
        // A process without a share marks the row partial but leaves the sum alone: absent
        // followed by 0.2 gives 0.2, partial. A row whose processes all lack a share keeps an
        // absent fraction, distinct from 0.
        if (!share)
            row.cpuIsPartial = true;
        else
            row.cpuFraction = std::min(row.cpuFraction.value_or(0) + *share, 1.0);
    }
    return rows;
}

int changedProcessCount(const QList<ProcessResourceReading>& readings,
                        const QHash<QString, ProcessResourceReading>& previous)
{
    if (previous.isEmpty())
        return 0;
    // A set counts a repeated identity once. With A and B before and B, C and D now, C and D
    // started and A ended, which gives 3.
    QSet<QString> current;
    current.reserve(readings.size());
    for (const ProcessResourceReading& reading : readings)
        current.insert(reading.identity());
    int changed = 0;
    for (const QString& identity : current)
        if (!previous.contains(identity))
            ++changed;
    for (auto it = previous.constBegin(); it != previous.constEnd(); ++it)
        if (!current.contains(it.key()))
            ++changed;
    return changed;
}

namespace {

// Decomposed, marks dropped, case folded: "Café" and "CAFE" meet as "cafe".
QString folded(const QString& text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString plain;
    plain.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        // Categories are read per UTF-16 unit; the halves of a surrogate pair are not marks and
        // pass through unchanged.
        const QChar::Category category = c.category();
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
            || category == QChar::Mark_Enclosing)
            continue;
        plain += c;
    }
    return plain.toCaseFolded();
}

}  // namespace

// An empty query matches every name. Spaces around the query count here, whereas sorted() trims
// its search first.
bool nameContains(const QString& name, const QString& query)
{
    return folded(name).contains(folded(query));
}

QList<ProcessResourceConsumer> sorted(QList<ProcessResourceConsumer> rows, ProcessResourceSort sort,
                                      const QString& search)
{
    const QString query = search.trimmed();
    if (!query.isEmpty()) {
        // Folded once outside the loop, as the needle is the same for each row.
        const QString needle = folded(query);
        rows.removeIf([&](const ProcessResourceConsumer& row) { return !folded(row.name).contains(needle); });
    }
    std::stable_sort(rows.begin(), rows.end(), [sort](const ProcessResourceConsumer& a, const ProcessResourceConsumer& b) {
        if (sort == ProcessResourceSort::cpu) {
            // Shares are never negative, so -1 puts an unknown share below a measured 0. Equal
            // shares fall through to memory.
            const double left = a.cpuFraction.value_or(-1);
            const double right = b.cpuFraction.value_or(-1);
            if (left != right)
                return left > right;
        }
        if (a.residentBytes != b.residentBytes)
            return a.residentBytes > b.residentBytes;
        if (const int byName = NameOrder::compare(a.name, b.name); byName != 0)
            return byName < 0;
        // Ids from consumers() are unique, so this last step leaves no ties and rows do not swap
        // places between refreshes with equal values.
        return a.id < b.id;
    });
    return rows;
}

}  // namespace ProcessResourceMath
