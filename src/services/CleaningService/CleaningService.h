#pragma once

#include "models/CleanableItem.h"
#include "models/CleaningResult.h"

#include <QFuture>
#include <QList>
#include <QObject>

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

    // The whole clean, as every caller needs it: `cleanItems`, then, when some
    // items need administrator rights, one administrator pass over them (one
    // prompt), its result added to the first. The administrator pass is asked
    // for on the thread of `context` and not at all once `context` is gone.
    // An ordinary pass whose answer was withdrawn counts as having removed
    // nothing; a withdrawn administrator answer adds nothing. The answer
    // always comes unless `context` goes first.
    QFuture<CleaningResult> clean(QList<CleanableItem> items, ProgressHandler progress, QObject* context);

    // The share of the bytes of items of `sizes` that an engine's share of
    // the items (i + s) / n stands for: the first i items whole and the share
    // s of the next one. The item share itself when the sizes add up to 0.
    static double byteShare(const QList<qint64>& sizes, double itemShare);
    // `progress` handed the share of the scanned bytes of `items` rather than
    // the share of the items, so that one large item among small ones moves
    // the share while it goes. Runs on the thread of the report.
    static ProgressHandler reportingBytes(const QList<CleanableItem>& items, ProgressHandler progress);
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
