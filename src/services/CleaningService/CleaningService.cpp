/*
 * Runs a cleaning in up to two passes and answers with one future. The ordinary pass goes first;
 * only if its result lists items that need an administrator are those handed to a second pass,
 * whose figures are added before the answer is delivered. Progress counted in items can be turned
 * into progress counted in bytes by wrapping the caller's handler. The engine-backed service owns
 * its engine and forwards both passes to it.
 */
#include "services/CleaningService/CleaningService.h"

#include "platform/Continuations.h"
#include "services/CleaningEngine/CleaningEngine.h"

#include <QPromise>

#include <algorithm>
#include <numeric>

namespace {

// The administrator pass's result added to the ordinary pass's.
void merge(CleaningService::CleaningResult& into, const CleaningService::CleaningResult& admin)
{
    // The requiresAdmin list is not touched, so the merged result still names the items that were
    // handed to the second pass.
    into.freedSpace += admin.freedSpace;
    into.itemsCleaned += admin.itemsCleaned;
    into.errors += admin.errors;
    into.cleanedPaths.unite(admin.cleanedPaths);
    into.protectedPaths.unite(admin.protectedPaths);
}

}  // namespace

QFuture<CleaningService::CleaningResult> CleaningService::clean(QList<CleanableItem> items, ProgressHandler progress,
                                                               QObject* context)
{
    // QPromise can only be moved, while deliver is copied into both continuations; the shared
    // pointer lets them finish the same promise.
    auto promise = std::make_shared<QPromise<CleaningResult>>();
    promise->start();
    QFuture<CleaningResult> answer = promise->future();
    const auto deliver = [promise](const CleaningResult& result) {
        promise->addResult(result);
        promise->finish();
    };
    Continuations::whenFinished(
        cleanItems(std::move(items), std::move(progress)), context,
        [this, context, deliver](std::optional<CleaningResult> first) {
            // A first pass that ended without a result counts as an empty one.
            CleaningResult result = first.value_or(CleaningResult{});
            if (result.requiresAdmin.isEmpty()) {
                deliver(result);
                return;
            }
            Continuations::whenFinished(cleanWithAdminPrivileges(result.requiresAdmin), context,
                                        [deliver, result](std::optional<CleaningResult> admin) mutable {
                                            // Without a result from the second pass, the first
                                            // pass's figures are delivered unchanged.
                                            if (admin)
                                                merge(result, *admin);
                                            deliver(result);
                                        });
        });
    return answer;
}

// Example: sizes 100 and 300 at an item share of 0.75 give position 1.5: one item done (100) plus
// half of the next (150), so 250 of 400 bytes, 0.625. With no items or a total of zero the item
// share is returned as it came.
double CleaningService::byteShare(const QList<qint64>& sizes, double itemShare)
{
    const qsizetype count = sizes.size();
    const qint64 total = std::accumulate(sizes.cbegin(), sizes.cend(), qint64(0));
    if (count == 0 || total <= 0)
        return itemShare;
    const double position = std::clamp(itemShare, 0.0, 1.0) * double(count);
    // (i + 1) / n times n may come out a hair below i + 1: that item is done.
    const qsizetype done = std::min<qsizetype>(qsizetype(position + 1e-9), count);
    const qint64 before = std::accumulate(sizes.cbegin(), sizes.cbegin() + done, qint64(0));
    // At the end done equals count and there is no next item to read. The tolerance can put done
    // just above position, and max keeps that from counting as negative progress.
    const double within =
        done < count ? std::max(0.0, position - double(done)) * double(sizes.at(done)) : 0;
    return std::min((double(before) + within) / double(total), 1.0);
}

CleaningService::ProgressHandler CleaningService::reportingBytes(const QList<CleanableItem>& items,
                                                                 ProgressHandler progress)
{
    // An empty handler is passed on empty, since a wrapper around it would look set and fail when
    // called.
    if (!progress)
        return progress;
    QList<qint64> sizes;
    sizes.reserve(items.size());
    for (const CleanableItem& item : items)
        sizes.append(std::max<qint64>(0, item.size));
    // Sizes are copied in list order, so the items may be moved away afterwards, but the share
    // reported must follow that same order.
    return [sizes = std::move(sizes), progress = std::move(progress)](double itemShare) {
        progress(byteShare(sizes, itemShare));
    };
}

CleaningEngineService::CleaningEngineService(std::unique_ptr<CleaningEngine> engine) : engine_(std::move(engine)) {}

// Deleting the engine through its unique_ptr needs the full type, which is included here.
CleaningEngineService::~CleaningEngineService() = default;

QFuture<CleaningService::CleaningResult> CleaningEngineService::cleanItems(QList<CleanableItem> items,
                                                                          ProgressHandler progress)
{
    return engine_->cleanItems(std::move(items), std::move(progress));
}

QFuture<CleaningService::CleaningResult> CleaningEngineService::cleanWithAdminPrivileges(QList<CleanableItem> items)
{
    return engine_->cleanWithAdminPrivileges(std::move(items));
}
