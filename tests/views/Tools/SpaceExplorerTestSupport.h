#pragma once

#include "views/Tools/SpaceExplorerViewModel.h"

#include <QCoreApplication>
#include <QPromise>

#include <memory>
#include <vector>

// Scans that the test answers by hand: each call is kept with its progress
// handler and a promise the test finishes.
class ManualScans {
public:
    using Outcome = SpaceExplorerViewModel::Outcome;

    struct Call {
        QString folder;
        SpaceExplorerViewModel::ProgressHandler progress;
        QPromise<Outcome> promise;
    };

    SpaceExplorerViewModel::Scan scan()
    {
        return [this](const QString& folder, SpaceExplorerViewModel::ProgressHandler progress) {
            auto call = std::make_unique<Call>();
            call->folder = folder;
            call->progress = std::move(progress);
            call->promise.start();
            QFuture<Outcome> future = call->promise.future();
            calls.push_back(std::move(call));
            return future;
        };
    }

    void finish(size_t index, const Outcome& outcome)
    {
        Call& call = *calls.at(index);
        if (!call.promise.isCanceled())
            call.promise.addResult(outcome);
        call.promise.finish();
    }

    // Ends the scans the test left running. A promise is finished once only:
    // Qt 6.4 runs the continuations again on a second finish.
    ~ManualScans()
    {
        for (auto& call : calls) {
            if (!call->promise.future().isFinished())
                call->promise.finish();
        }
    }

    std::vector<std::unique_ptr<Call>> calls;
};

inline void runQueuedWork()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}
