#pragma once

#include <QCoreApplication>
#include <QFuture>
#include <QPromise>
#include <QString>

#include <memory>
#include <thread>
#include <vector>

// Scans of a page's view model that the test answers by hand: each call is
// kept with its progress handler and a promise the test finishes.
template <typename Outcome, typename ProgressHandler>
class ManualScanCalls {
public:
    struct Call {
        QString folder;
        ProgressHandler progress;
        QPromise<Outcome> promise;
    };

    // The scan function handed to the view model.
    auto scan()
    {
        return [this](const QString& folder, ProgressHandler progress) {
            auto call = std::make_unique<Call>();
            call->folder = folder;
            call->progress = std::move(progress);
            call->promise.start();
            QFuture<Outcome> future = call->promise.future();
            calls.push_back(std::move(call));
            return future;
        };
    }

    // Ends call `index` with `outcome`; a cancelled call delivers nothing.
    void finish(size_t index, const Outcome& outcome)
    {
        Call& call = *calls.at(index);
        if (!call.promise.isCanceled())
            call.promise.addResult(outcome);
        call.promise.finish();
    }

    // Ends call `index` with `outcome` on another thread, as a service does:
    // the outcome then waits for the GUI thread's event loop.
    void finishElsewhere(size_t index, const Outcome& outcome)
    {
        std::thread([&] { finish(index, outcome); }).join();
    }

    // Ends call `index` as a service ends a cancelled scan: no result.
    void finishCancelled(size_t index)
    {
        Call& call = *calls.at(index);
        call.promise.future().cancel();
        call.promise.finish();
    }

    // Ends the scans the test left running. A promise is finished once only:
    // Qt 6.4 runs the continuations again on a second finish.
    ~ManualScanCalls()
    {
        for (auto& call : calls) {
            if (!call->promise.future().isFinished())
                call->promise.finish();
        }
    }

    std::vector<std::unique_ptr<Call>> calls;
};

// Lets work posted to the GUI thread's event loop run.
inline void runPostedWork()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}
