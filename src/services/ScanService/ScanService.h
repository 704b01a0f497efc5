#pragma once

#include "models/CategoryResult.h"
#include "models/DiskInfo.h"

#include <QFuture>
#include <QString>

#include <functional>
#include <memory>
#include <stop_token>

class ScanEngine;

// What the state object asks of the junk scanner. Answers come back as
// futures, so that tests can hand in a scanner whose answers they complete in
// the order they choose.
class ScanService {
public:
    using PathCallback = std::function<void(const QString&)>;

    virtual ~ScanService() = default;

    // Scans one category. `onPath` receives the path being looked at, on any
    // thread; a requested `stop` ends the scan early with what it found so
    // far, which is still delivered. Never fails.
    virtual QFuture<CategoryResult> scanCategory(CleaningCategory category, PathCallback onPath,
                                                 std::stop_token stop) = 0;
    // Usage of the start-up volume. Never fails.
    virtual QFuture<DiskInfo> getDiskInfo() = 0;
};

// The scanner of the program: a ScanEngine, owned.
class ScanEngineService : public ScanService {
public:
    explicit ScanEngineService(std::unique_ptr<ScanEngine> engine);
    ~ScanEngineService() override;

    QFuture<CategoryResult> scanCategory(CleaningCategory category, PathCallback onPath,
                                         std::stop_token stop) override;
    QFuture<DiskInfo> getDiskInfo() override;

    ScanEngine& engine() { return *engine_; }

private:
    std::unique_ptr<ScanEngine> engine_;
};
