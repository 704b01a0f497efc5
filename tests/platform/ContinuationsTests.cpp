/*
 * Checks how a future's end reaches a handler tied to a context object: one call, on the context's
 * thread, with the value or with nothing when there is none. Each table row starts a promise,
 * attaches the handler through whenFinished, may destroy the context, ends the promise here or on
 * another thread, and then runs the event loop before reading what the handler recorded. The
 * second test covers a future that was done before the handler was attached.
 */
#include "platform/Continuations.h"

#include <QCoreApplication>
#include <QPromise>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

// The count tells a handler that never ran from one called without a value, as `last` is empty in
// both cases.
struct Calls {
    int count = 0;
    std::optional<int> last;
    QThread* thread = nullptr;
};

enum class Outcome { result, cancelled, abandoned };

// Ends the promise's future the way `outcome` says.
void end(std::unique_ptr<QPromise<int>> promise, Outcome outcome)
{
    switch (outcome) {
    case Outcome::result:
        promise->addResult(7);
        promise->finish();
        break;
    case Outcome::cancelled:
        promise->future().cancel();
        promise->finish();
        break;
    case Outcome::abandoned:
        break;  // destroying an unfinished promise cancels its future
    }
}

void flushEvents()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

}  // namespace

TEST(Continuations, TheHandlerRunsOnTheContextsThreadUnlessTheContextIsGone)
{
    const struct {
        const char* what;
        Outcome outcome;
        bool otherThread;  // the future ends on another thread
        bool contextGone;  // the context is destroyed before the future ends
        std::optional<int> expected;
    } cases[] = {
        {"result", Outcome::result, false, false, 7},
        {"cancelled", Outcome::cancelled, false, false, std::nullopt},
        {"abandoned", Outcome::abandoned, false, false, std::nullopt},
        {"result from another thread", Outcome::result, true, false, 7},
        {"cancelled from another thread", Outcome::cancelled, true, false, std::nullopt},
        {"result after the context", Outcome::result, false, true, {}},
        {"cancelled after the context", Outcome::cancelled, false, true, {}},
        {"abandoned after the context", Outcome::abandoned, false, true, {}},
        {"result from another thread after the context", Outcome::result, true, true, {}},
        {"cancelled from another thread after the context", Outcome::cancelled, true, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto promise = std::make_unique<QPromise<int>>();
        promise->start();
        auto context = std::make_unique<QObject>();
        Calls calls;
        Continuations::whenFinished(promise->future(), context.get(), [&calls](std::optional<int> value) {
            ++calls.count;
            calls.last = value;
            calls.thread = QThread::currentThread();
        });
        if (c.contextGone)
            context.reset();
        if (c.otherThread) {
            // The promise moves into the thread, and joining before the flush makes sure the
            // future has ended by then.
            std::thread finisher(end, std::move(promise), c.outcome);
            finisher.join();
        } else {
            end(std::move(promise), c.outcome);
        }
        flushEvents();

        // These rows do not read `expected`; a handler run for a destroyed context shows as a
        // count above 0.
        if (c.contextGone) {
            EXPECT_EQ(calls.count, 0);
            continue;
        }
        EXPECT_EQ(calls.count, 1);
        EXPECT_EQ(calls.last, c.expected);
        EXPECT_EQ(calls.thread, QThread::currentThread());
    }
}

TEST(Continuations, AFutureAlreadyDoneCallsAtOnceOnTheContextsThread)
{
    QObject context;
    int received = 0;
    Continuations::whenFinished(QtFuture::makeReadyFuture(3), &context,
                                [&received](std::optional<int> value) { received = value.value_or(-1); });
    // No events are processed before this check, so 3 proves the call came from inside
    // whenFinished; 0 would mean no call yet and -1 a call without a value.
    EXPECT_EQ(received, 3);
}
