#include "services/ScanService/ScanService.h"

#include "services/ScanEngine/ScanEngine.h"

ScanEngineService::ScanEngineService(std::unique_ptr<ScanEngine> engine) : engine_(std::move(engine)) {}

ScanEngineService::~ScanEngineService() = default;

QFuture<CategoryResult> ScanEngineService::scanCategory(CleaningCategory category, PathCallback onPath,
                                                        std::stop_token stop)
{
    return engine_->scanCategory(category, std::move(onPath), std::move(stop));
}

QFuture<DiskInfo> ScanEngineService::getDiskInfo()
{
    return engine_->getDiskInfo();
}
