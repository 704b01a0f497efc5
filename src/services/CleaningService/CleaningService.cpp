#include "services/CleaningService/CleaningService.h"

#include "platform/Continuations.h"
#include "services/CleaningEngine/CleaningEngine.h"

#include <QPromise>

namespace {

// The administrator pass's result added to the ordinary pass's.
void merge(CleaningService::CleaningResult& into, const CleaningService::CleaningResult& admin)
{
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
            CleaningResult result = first.value_or(CleaningResult{});
            if (result.requiresAdmin.isEmpty()) {
                deliver(result);
                return;
            }
            Continuations::whenFinished(cleanWithAdminPrivileges(result.requiresAdmin), context,
                                        [deliver, result](std::optional<CleaningResult> admin) mutable {
                                            if (admin)
                                                merge(result, *admin);
                                            deliver(result);
                                        });
        });
    return answer;
}

CleaningEngineService::CleaningEngineService(std::unique_ptr<CleaningEngine> engine) : engine_(std::move(engine)) {}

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
