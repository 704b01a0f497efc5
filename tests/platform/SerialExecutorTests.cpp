/*
 * Checks how SerialExecutor runs submitted work: one task at a time, in order, away from the GUI
 * thread, with results delivered through futures. Work can be ended by a caller's stop token, by
 * cancelling its future or by destroying the executor, and the tests tell these apart by what the
 * future holds afterwards. Atomic flags shared with the work let a test wait until a task is
 * really running before it interferes.
 */
#include "platform/SerialExecutor.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Runs the GUI thread's event loop until `done` or a generous limit.
void spinUntil(const std::function<bool()>& done)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    // The condition has no signal of its own, so it is polled every millisecond. After ten seconds
    // the loop quits anyway, without saying so; callers must check the condition again.
    poll.start(1);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

TEST(SerialExecutor, RunsOneAtATimeInSubmissionOrder)
{
    SerialExecutor executor(QStringLiteral("test"));
    std::mutex mutex;
    std::vector<int> order;
    std::atomic<int> running{0};
    std::atomic<int> maxRunning{0};
    QList<QFuture<int>> futures;
    for (int i = 0; i < 20; ++i) {
        futures.append(executor.run([&, i](const CancelToken&) {
            // A second task entering during the sleep below would count 2 here.
            const int now = ++running;
            maxRunning = std::max(maxRunning.load(), now);
            QThread::usleep(200);
            {
                std::lock_guard lock(mutex);
                order.push_back(i);
            }
            --running;
            return i * 2;
        }));
    }
    // Collecting every result first means that no task is still writing to `order`, which is then
    // read without the lock.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(futures[i].result(), i * 2);
    EXPECT_EQ(maxRunning.load(), 1);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(order[size_t(i)], i);
}

TEST(SerialExecutor, ContinuationRunsOnTheGuiThread)
{
    SerialExecutor executor(QStringLiteral("test"));
    QObject context;
    QThread* workThread = nullptr;
    QThread* continuationThread = nullptr;
    int delivered = 0;
    executor
        .run([&](const CancelToken&) {
            workThread = QThread::currentThread();
            return 7;
        })
        .then(&context, [&](int value) {
            continuationThread = QThread::currentThread();
            delivered = value;
        });
    // The continuation needs this thread's event loop, so blocking on the future instead would
    // keep it from running. `delivered` starts at 0 and the work returns 7, so any other value
    // than 0 means that it has run.
    spinUntil([&] { return delivered != 0; });
    EXPECT_EQ(delivered, 7);
    EXPECT_NE(workThread, QCoreApplication::instance()->thread());
    EXPECT_EQ(continuationThread, QCoreApplication::instance()->thread());
}

TEST(SerialExecutor, StopTokenGivesAPartialResult)
{
    SerialExecutor executor(QStringLiteral("test"));
    std::stop_source stop;
    std::atomic<bool> started{false};
    auto future = executor.run(
        [&](const CancelToken& token) {
            started = true;
            int steps = 0;
            while (!token.isCancelled() && steps < 1000000) {
                ++steps;
                QThread::usleep(100);
            }
            return steps;
        },
        stop.get_token());
    // Stopping before the task has started would not show that running work notices the token.
    while (!started)
        QThread::usleep(100);
    stop.request_stop();
    const int steps = future.result();
    // All the steps would take at least 100 seconds (1000000 sleeps of 100 microseconds), so a
    // lower count means that the token ended the loop. The future still carries that count, as a
    // stop request does not cancel it.
    EXPECT_LT(steps, 1000000);
    EXPECT_FALSE(future.isCanceled());
}

TEST(SerialExecutor, CancellingTheFutureStopsTheWorkAndDeliversNothing)
{
    SerialExecutor executor(QStringLiteral("test"));
    std::atomic<bool> started{false};
    std::atomic<bool> sawCancel{false};
    auto future = executor.run([&](const CancelToken& token) {
        started = true;
        while (!token.isCancelled())
            QThread::usleep(100);
        sawCancel = true;
        return 1;
    });
    // Queued behind the first: cancelled before it starts, it never runs.
    std::atomic<bool> secondRan{false};
    auto second = executor.run([&](const CancelToken&) {
        secondRan = true;
        return 2;
    });
    while (!started)
        QThread::usleep(100);
    // The second future is cancelled while the first task still holds the executor. In the other
    // order the first could end and let the second start.
    second.cancel();
    future.cancel();
    future.waitForFinished();
    // Before the executor is idle, a false `secondRan` could merely mean that its turn had not
    // come.
    executor.waitForIdle();
    EXPECT_TRUE(sawCancel);
    EXPECT_TRUE(future.isCanceled());
    EXPECT_EQ(future.resultCount(), 0);
    EXPECT_FALSE(secondRan);
}

// An executor that leaves its work returns from its destructor while its
// work still runs: the running work is told to stop and ends by itself on
// its own thread; work that had not started never runs.
TEST(SerialExecutor, AnExecutorThatLeavesItsWorkDoesNotWaitForIt)
{
    struct Shared {
        std::atomic<bool> started{false};
        std::atomic<bool> release{false};
        std::atomic<bool> sawStop{false};
        std::atomic<bool> finished{false};
        std::atomic<bool> secondRan{false};
    };
    // Each task holds its own reference, so the flags outlive the executor, and also the test body
    // should it return early.
    auto shared = std::make_shared<Shared>();
    auto executor = std::make_unique<SerialExecutor>(QStringLiteral("test"),
                                                     SerialExecutor::Ending::stopsWorkAndLeaves);
    auto first = executor->run([shared](const CancelToken& token) {
        shared->started = true;
        // Stands for a tool that only the test lets end.
        while (!shared->release)
            QThread::usleep(100);
        // This is read after `release`, which the test sets once the destructor has returned, so a
        // stop requested there is already visible.
        shared->sawStop = token.isCancelled();
        shared->finished = true;
        return 1;
    });
    auto second = executor->run([shared](const CancelToken&) {
        shared->secondRan = true;
        return 2;
    });
    spinUntil([&] { return shared->started.load(); });
    ASSERT_TRUE(shared->started);

    executor.reset();  // returns although the first work cannot end yet
    EXPECT_FALSE(shared->finished);
    EXPECT_TRUE(second.isCanceled());
    // Releasing any earlier would let the first task finish before the check that the destructor
    // did not wait for it.
    shared->release = true;
    first.waitForFinished();
    EXPECT_TRUE(shared->sawStop) << "the work was told to stop";
    // Being told to stop leaves the running task's future uncancelled, so its value still arrives,
    // unlike that of the second.
    EXPECT_EQ(first.result(), 1);
    EXPECT_FALSE(shared->secondRan);
}
