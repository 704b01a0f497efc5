#include "views/Components/PathSizes.h"

#include "support/GlobalPool.h"

#include <QObject>
#include <QSemaphore>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// Pages measure on a pool of their own, never on Qt's global pool: their
// sizes arrive although every thread of the global pool is taken by other
// work ...
TEST(PathSizes, SizesArriveWhileQtsGlobalPoolIsTaken)
{
    const BusyGlobalPool busy;
    ASSERT_TRUE(busy.taken());
    QObject page;
    PathSizes::Measurer measurer;
    std::optional<QHash<QString, qint64>> sizes;
    measurer.measure(
        {QStringLiteral("/a"), QStringLiteral("/bc")},
        [](const QString& path, const CancelToken&) { return std::optional<qint64>(path.size()); }, &page,
        [&](QHash<QString, qint64> measured) { sizes = std::move(measured); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return sizes.has_value(); }, 10000));
    EXPECT_EQ(*sizes, (QHash<QString, qint64>{{QStringLiteral("/a"), 2}, {QStringLiteral("/bc"), 3}}));
}

// ... and a measurement that takes its time (a slow disk, a test's gate)
// never holds the GUI thread's painting, which waits for the global pool.
TEST(PathSizes, AMeasurementUnderWayNeverHoldsThePainting)
{
    const OneThreadGlobalPool onePool;
    QSemaphore entered;
    QSemaphore open;
    QObject page;
    PathSizes::Measurer measurer;
    bool measured = false;
    measurer.measure({QStringLiteral("/slow")},
                     [&](const QString&, const CancelToken&) -> std::optional<qint64> {
                         entered.release();
                         open.acquire();
                         return 1;
                     },
                     &page, [&](QHash<QString, qint64>) { measured = true; });
    ASSERT_TRUE(entered.tryAcquire(1, 10000));
    Watchdog watchdog(10s, [&] { open.release(); });
    paintLines();
    EXPECT_FALSE(watchdog.disarm()) << "the painting waited for the measurement";
    open.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return measured; }, 10000));
}

}  // namespace
