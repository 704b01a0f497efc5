#pragma once

#include "platform/CloudDrive.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <condition_variable>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

inline void setModified(const QString& path, int year)
{
    const qint64 seconds = QDateTime(QDate(year, 1, 1), QTime(12, 0), Qt::UTC).toSecsSinceEpoch();
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, qPrintable(path), times, 0), 0);
}

// Holds the finder's walk at an entry named "gate" until released, through
// the cloud drive's process-wide test, which the scan asks for every entry.
class ScanGate final {
public:
    ScanGate()
    {
        previous_ = CloudDrive::setUbiquityTest([this](const QString& path) {
            if (path.endsWith(QLatin1String("/gate"))) {
                std::unique_lock lock(mutex_);
                reached_ = true;
                changed_.notify_all();
                changed_.wait(lock, [&] { return open_; });
            }
            return false;
        });
    }
    ~ScanGate()
    {
        release();
        CloudDrive::setUbiquityTest(previous_);
    }
    bool waitUntilReached()
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::minutes(1), [&] { return reached_; });
    }
    void release()
    {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    CloudDrive::UbiquityTest previous_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool reached_ = false;
    bool open_ = false;
};


#include "support/Fixture.h"

// Lays out `groups` groups of three copies in `folder`: "gN/keep" (the
// oldest), "gN/b" and "gN/c", of 100 + N bytes each.
inline void makeDuplicateFolder(const QString& folder, int groups)
{
    Fixture::makeDir(folder);
    for (int g = 0; g < groups; ++g) {
        const QByteArray content = QByteArray(100 + g, char('a' + g % 26));
        for (const char* copy : {"keep", "b", "c"})
            Fixture::writeFile(QStringLiteral("%1/g%2/%3").arg(folder).arg(g).arg(QLatin1String(copy)), content);
        setModified(QStringLiteral("%1/g%2/keep").arg(folder).arg(g), 2019);
        setModified(QStringLiteral("%1/g%2/b").arg(folder).arg(g), 2020);
        setModified(QStringLiteral("%1/g%2/c").arg(folder).arg(g), 2021);
    }
}
