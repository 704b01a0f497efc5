#pragma once

#include "platform/CloudDrive.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <condition_variable>
#include <memory>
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
// The walk holds what it waits on itself: a scan the finder left running may
// still be inside the gate, or about to call the test it copied, when the
// gate goes.
class ScanGate final {
public:
    ScanGate()
    {
        previous_ = CloudDrive::setUbiquityTest([state = state_](const QString& path) {
            if (path.endsWith(QLatin1String("/gate"))) {
                std::unique_lock lock(state->mutex);
                state->reached = true;
                state->changed.notify_all();
                state->changed.wait(lock, [&] { return state->open; });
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
        std::unique_lock lock(state_->mutex);
        return state_->changed.wait_for(lock, std::chrono::minutes(1), [&] { return state_->reached; });
    }
    void release()
    {
        std::lock_guard lock(state_->mutex);
        state_->open = true;
        state_->changed.notify_all();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool reached = false;
        bool open = false;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
    CloudDrive::UbiquityTest previous_;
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
