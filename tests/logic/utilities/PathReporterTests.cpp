/*
 * Drives a path throttle with a hand-moved nanosecond clock, so the result doesn't depend on real
 * time.
 */
#include "logic/utilities/PathReporter.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(PathReporter, PassesOnePathPerIntervalStrictlyAfterTheLast)
{
    qint64 now = 5'000'000'000;
    int clockReads = 0;
    PathReporter reporter(100ms, [&] {
        ++clockReads;
        return now;
    });
    QStringList seen;

    reporter.report(QStringLiteral("/nobody/listens"));
    EXPECT_EQ(clockReads, 0) << "without a callback no clock is read";

    reporter.setCallback([&](const QString& path) { seen.append(path); });
    const struct {
        qint64 advance;  // nanoseconds since the previous offer
        const char* path;
        bool passes;
    } steps[] = {
        {0, "/first", true},  // the first path ever passes
        {50'000'000, "/50ms-later", false},
        {50'000'000, "/exactly-100ms", false},
        {1, "/just-over", true},
        {100'000'001, "/again", true},
    };
    // Refused offers do not restart the interval: 50 ms and another 50 ms make exactly 100 ms
    // since "/first", which is still refused, and 1 ns more lets "/just-over" pass. "/again" is
    // then measured from "/just-over".
    QStringList expected;
    for (const auto& step : steps) {
        now += step.advance;
        reporter.report(QString::fromLatin1(step.path));
        if (step.passes)
            expected.append(QString::fromLatin1(step.path));
    }
    EXPECT_EQ(seen, expected);
}
