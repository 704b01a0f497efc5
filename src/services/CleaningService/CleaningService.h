#pragma once

#include "models/CleanableItem.h"
#include "models/CleaningResult.h"

#include <QFuture>
#include <QList>

#include <functional>
#include <memory>

class CleaningEngine;

// What the state object asks of the cleaning engine: the ordinary pass and the
// administrator pass over what the ordinary pass could not remove for lack of
// permission. Answers come back as futures, so that tests can hand in an
// engine whose answers they complete in the order they choose.
class CleaningService {
public:
    using CleaningResult = ::CleaningResult;
    using ProgressHandler = std::function<void(double)>;

    virtual ~CleaningService() = default;

    // Removes `items` in order; `progress` receives the fraction handled after
    // every item, on any thread. Never fails.
    virtual QFuture<CleaningResult> cleanItems(QList<CleanableItem> items, ProgressHandler progress) = 0;
    // Removes `items` with administrator rights, under one authorisation
    // prompt. Never fails; a cancelled prompt removes nothing.
    virtual QFuture<CleaningResult> cleanWithAdminPrivileges(QList<CleanableItem> items) = 0;
};

// The cleaning engine of the program, owned.
class CleaningEngineService : public CleaningService {
public:
    explicit CleaningEngineService(std::unique_ptr<CleaningEngine> engine);
    ~CleaningEngineService() override;

    QFuture<CleaningResult> cleanItems(QList<CleanableItem> items, ProgressHandler progress) override;
    QFuture<CleaningResult> cleanWithAdminPrivileges(QList<CleanableItem> items) override;

    CleaningEngine& engine() { return *engine_; }

private:
    std::unique_ptr<CleaningEngine> engine_;
};
