/*
 * Compares the text of MonitorLineWriter with Qt's compact JSON for the same figures. Each row of
 * a table goes both through documentLine(), which builds the expected text, and through one shared
 * writer, so the order of the rows is part of the test.
 */
#include "bench/MonitorLine.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// An absent value stays in the line as an explicit null instead of dropping its key.
template <typename T>
QJsonValue optional(const std::optional<T>& value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

// What the line must equal: the figures as a JSON document writes them.
std::string documentLine(const MonitorFigures& f)
{
    // QJsonObject sorts its keys, so the order of these inserts does not matter: the text begins
    // with cpuTemperature.
    QJsonObject line;
    line.insert(QStringLiteral("cpuUsage"), f.cpuUsage);
    line.insert(QStringLiteral("memoryUsed"), f.memoryUsed);
    line.insert(QStringLiteral("memoryTotal"), f.memoryTotal);
    line.insert(QStringLiteral("diskUsed"), f.diskUsed);
    line.insert(QStringLiteral("diskTotal"), f.diskTotal);
    line.insert(QStringLiteral("networkDownBytesPerSec"), f.networkDownBytesPerSec);
    line.insert(QStringLiteral("networkUpBytesPerSec"), f.networkUpBytesPerSec);
    line.insert(QStringLiteral("cpuTemperature"), optional(f.cpuTemperature));
    line.insert(QStringLiteral("fanRPM"), optional(f.fanRPM));
    return QJsonDocument(line).toJson(QJsonDocument::Compact).toStdString();
}

// The other figures keep their defaults, so such rows vary only in the two doubles.
MonitorFigures withCpu(double usage, std::optional<double> temperature)
{
    MonitorFigures figures;
    figures.cpuUsage = usage;
    figures.cpuTemperature = temperature;
    return figures;
}

}  // namespace

// One writer for the whole table, as in the bench: every line must match
// the document, also when a figure's kept text has to be replaced.
TEST(MonitorLineTest, WritesWhatAJsonDocumentWrites)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // These limits lie far beyond 2^53: passing through a double would round the largest,
    // 9223372036854775807, up by one.
    const qint64 largest = std::numeric_limits<qint64>::max();
    const qint64 smallest = std::numeric_limits<qint64>::min();

    struct Case {
        const char* what;
        MonitorFigures figures;
    };
    // Keep neighbouring rows together: the repeated row gives the writer unchanged values, the
    // next takes the temperature away, and the finite row must follow the non-finite one. Widening
    // 129.9f gives about 129.89999, so its text is longer than "129.9".
    const Case cases[] = {
        {"all zero, sensors absent", MonitorFigures{}},
        {"whole fractions as integers", withCpu(1.0, 45.0)},
        {"a fraction and a float temperature", withCpu(0.9210526315789473, double(129.9f))},
        {"the same values again", withCpu(0.9210526315789473, double(129.9f))},
        {"a temperature gone absent", withCpu(0.5, std::nullopt)},
        {"small fractions in exponent form", withCpu(0.00001234, 1e-7)},
        {"negative zero", withCpu(-0.0, -0.0)},
        {"2^53 still an integer, 2^53 + 2 not", withCpu(9007199254740992.0, 9007199254740994.0)},
        {"large doubles", withCpu(1e300, -123456789012345678.0)},
        {"non-finite doubles are null", withCpu(nan, infinity)},
        {"and back to finite", withCpu(0.25, 51.25)},
        {"integer extremes",
         MonitorFigures{0.125, largest, smallest, -1, 270553174016, 0, 1500, 38.5, std::numeric_limits<int>::min()}},
        {"a fan at full speed", MonitorFigures{1, 4007194624, 25274454016, 200898318336, 270553174016, 1000, 250,
                                                std::nullopt, 2000}},
    };
    MonitorLineWriter writer;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A mismatch does not end the loop, so later rows still run on the same writer, and the
        // trace names the row that failed.
        EXPECT_EQ(std::string(writer.line(c.figures)), documentLine(c.figures));
    }
}
