#include "services/CleaningService/CleaningService.h"

#include "services/CleaningEngine/CleaningEngine.h"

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
