#include "services/CleaningService.h"

CleaningEngineService::CleaningEngineService(std::unique_ptr<CleaningEngine> engine) : engine_(std::move(engine)) {}

CleaningEngineService::~CleaningEngineService() = default;

QFuture<CleaningService::CleaningResult> CleaningEngineService::cleanItems(QList<CleanableItem> items,
                                                                          ProgressHandler progress)
{
    return engine_->cleanItems(std::move(items), std::move(progress));
}

QFuture<CleaningService::CleaningResult> CleaningEngineService::cleanWithAdminPrivileges(QList<CleanableItem> items)
{
    // The engine has no administrator pass yet: nothing is removed, so the
    // items stay behind and are reported as failures.
    Q_UNUSED(items);
    return QtFuture::makeReadyFuture(CleaningResult{});
}
