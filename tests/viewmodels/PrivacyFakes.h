/*
 * Stands in for the two privacy services by recording requests and handing back futures that the
 * test completes. One template serves both, as they differ only in item, outcome and base type. A
 * model calls scan() or clear(), the fake stores the promise in a list, and the test later calls
 * finish() on the entry it picks, in whatever order it wants to try. The two helpers below build
 * items to feed into those answers.
 */
#pragma once

#include "platform/SystemWords.h"
#include "services/PrivacyCleanService/PrivacyCleanService.h"
#include "services/PrivacyCleanService/PrivacyCleanSource.h"
#include "services/SystemPrivacyService/SystemPrivacyService.h"
#include "services/SystemPrivacyService/SystemPrivacySource.h"

#include <QPromise>

#include <memory>
#include <vector>

// Privacy services whose answers the test gives: each call waits on a
// promise that the test completes, in the order it chooses, unless an
// automatic answer is set.
template <typename Item, typename Outcome, typename Source>
class FakePrivacySourceOf : public Source {
public:
    template <typename T>
    struct Call {
        QList<Item> items;
        // Shared, because a QPromise cannot be copied while a Call can. The stored entry also
        // keeps the promise alive: a QPromise destroyed before it is finished cancels its future.
        std::shared_ptr<QPromise<T>> promise;
        void finish(T value)
        {
            // The value has to go in before finish(), as a finished promise takes no more results.
            // Call this once per entry.
            promise->addResult(std::move(value));
            promise->finish();
        }
    };

    QFuture<QList<Item>> scan() override
    {
        // Counts automatic answers too. Those add nothing to `scans`, so with `autoScan` set the
        // count runs ahead of the list.
        ++scanCount;
        if (autoScan)
            return QtFuture::makeReadyFuture(*autoScan);
        auto promise = std::make_shared<QPromise<QList<Item>>>();
        promise->start();
        scans.push_back({{}, promise});
        return promise->future();
    }
    // Has no automatic answer: a clear stays open until the test finishes its entry, which also
    // keeps the items that were asked for.
    QFuture<Outcome> clear(const QList<Item>& items) override
    {
        auto promise = std::make_shared<QPromise<Outcome>>();
        promise->start();
        clears.push_back({items, promise});
        return promise->future();
    }

    int scanCount = 0;
    std::optional<QList<Item>> autoScan;
    std::vector<Call<QList<Item>>> scans;
    std::vector<Call<Outcome>> clears;
};

using FakePrivacyCleanSource = FakePrivacySourceOf<PrivacyItem, PrivacyClearOutcome, PrivacyCleanSource>;
using FakeSystemPrivacySource = FakePrivacySourceOf<SystemPrivacyItem, SystemPrivacyClearOutcome, SystemPrivacySource>;

inline PrivacyItem privacyItem(PrivacyItem::Browser browser, PrivacyItem::Kind kind, qint64 size = 1000,
                               QStringList paths = {})
{
    PrivacyItem item;
    // A fresh id on each call means that two items built from the same arguments are still
    // different items. Keep the returned item if its id is needed later.
    item.id = QUuid::createUuid();
    item.browser = browser;
    item.kind = kind;
    item.displayName = PrivacyKinds::displayName(kind);
    item.paths = paths.isEmpty() ? QStringList{QStringLiteral("/home/user/") + PrivacyKinds::rawValue(kind)} : paths;
    item.size = size;
    item.logsOut = PrivacyKinds::logsOut(kind);
    return item;
}

inline SystemPrivacyItem systemPrivacyItem(SystemPrivacyItem::Kind kind, qint64 size = 1000)
{
    SystemPrivacyItem item;
    item.id = QUuid::createUuid();
    item.kind = kind;
    // Named as the service names it in the current layout.
    item.displayName = SystemWords::tr(SystemPrivacyKinds::displayNameKey(kind));
    item.detail = SystemWords::tr(SystemPrivacyKinds::detailKey(kind));
    // The clipboard and the Quick Look cache get no path, so code that expects one can be tried
    // without it. The clipboard also ignores `size` and reports 0.
    if (kind != SystemPrivacyItem::Kind::clipboard && kind != SystemPrivacyItem::Kind::quickLookCache)
        item.paths = {QStringLiteral("/home/user/") + SystemPrivacyKinds::rawValue(kind)};
    item.size = kind == SystemPrivacyItem::Kind::clipboard ? 0 : size;
    item.logsOutOrDisrupts = SystemPrivacyKinds::logsOutOrDisrupts(kind);
    return item;
}
