/*
 * Runs one scan to its end while recording its progress, and gives tests fixed dates and digests
 * to compare with.
 */
#include "DuplicateFinderTestSupport.h"

#include "platform/Paths.h"

#include <QCryptographicHash>

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

ScanRun runScan(const QString& folder, int hashThreads, const ProgressHook& hook, std::stop_token stop)
{
    DuplicateFinder finder({.hashThreads = hashThreads});
    std::mutex mutex;
    ScanRun run;
    QFuture<DuplicateFinder::ScanOutcome> future = finder.scan(
        folder,
        [&](const DuplicateScanProgress& progress) {
            {
                // Held just for the append: the hook runs after the release, so one that blocks
                // keeps no lock.
                std::lock_guard lock(mutex);
                run.reports.push_back(progress);
            }
            if (hook)
                hook(progress);
        },
        std::move(stop));
    // The callback refers to locals of this function, so the wait must come before the return.
    future.waitForFinished();
    run.outcome = future.result();
    return run;
}

void setModified(const QString& path, const QDateTime& when)
{
    const qint64 ms = when.toMSecsSinceEpoch();
    // 1,500 ms becomes 1 s and 500,000,000 ns; the access time is set as well.
    const struct timespec times[2] = {{ms / 1000, (ms % 1000) * 1'000'000}, {ms / 1000, (ms % 1000) * 1'000'000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, Paths::encode(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0) << qPrintable(path);
}

QDateTime utc(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(12, 0), Qt::UTC);
}

QString sha256Of(const QByteArray& content)
{
    return QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
}
