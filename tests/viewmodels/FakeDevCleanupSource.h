/*
 * Stands in for the developer cleanup service and does no work of its own. Each request is
 * recorded with its arguments in the list for its kind, and the caller gets a future that stays
 * open. The test picks a recorded call and finishes it, in any order.
 */
#pragma once

#include "services/DevCleanupService/DevCleanupService.h"
#include "services/DevCleanupService/DevCleanupSource.h"

#include <QPromise>

#include <memory>
#include <vector>

// A developer cleanup service whose answers the test completes, in the order
// it chooses. Project searches keep their progress callback.
class FakeDevCleanupSource : public DevCleanupSource {
public:
    template <typename T>
    struct Call {
        QList<DevCleanupItem> items;  // a removal's items
        QStringList folders;          // a search's folders
        DevCleanupService::ProgressHandler progress;
        std::shared_ptr<QPromise<T>> promise;
        // To be called once per call: it delivers the value and closes the future.
        void finish(T value)
        {
            promise->addResult(std::move(value));
            promise->finish();
        }
    };
    using Outcome = DevCleanupService::RemovalOutcome;

    QFuture<QList<DevCleanupItem>> scan() override { return started(scans, {}, {}, {}); }
    QFuture<QList<DevCleanupItem>> scanProjectArtifacts(const QStringList& folders,
                                                        DevCleanupService::ProgressHandler progress) override
    {
        return started(searches, {}, folders, std::move(progress));
    }
    QFuture<Outcome> remove(const QList<DevCleanupItem>& items) override { return started(removals, items, {}, {}); }

    std::vector<Call<QList<DevCleanupItem>>> scans;
    std::vector<Call<QList<DevCleanupItem>>> searches;
    std::vector<Call<Outcome>> removals;

private:
    template <typename T>
    QFuture<T> started(std::vector<Call<T>>& calls, const QList<DevCleanupItem>& items, const QStringList& folders,
                       DevCleanupService::ProgressHandler progress)
    {
        // The promise is shared between this function and the recorded call, which keeps it alive
        // until the test answers. Starting it makes the future count as running. A later request
        // may reallocate the list, so references to recorded calls should not be held across one.
        auto promise = std::make_shared<QPromise<T>>();
        promise->start();
        calls.push_back({items, folders, std::move(progress), promise});
        return promise->future();
    }
};
