#pragma once

#include "models/CleanableItem.h"

#include <QList>
#include <QUuid>

#include <limits>

// The result of scanning one category.
struct CategoryResult {
    QUuid id;
    CleaningCategory category = CleaningCategory::smartScan;
    QList<CleanableItem> items;
    qint64 totalSize = 0;

    CategoryResult() = default;
    CategoryResult(QUuid id, CleaningCategory category, QList<CleanableItem> items, qint64 totalSize)
        : id(id), category(category), items(std::move(items)), totalSize(totalSize)
    {
    }

    // A new result with a fresh id.
    static CategoryResult make(CleaningCategory category, QList<CleanableItem> items, qint64 totalSize)
    {
        return CategoryResult(QUuid::createUuid(), category, std::move(items), totalSize);
    }

    // A new result whose total is the sum of its items' sizes, held at the
    // largest (or smallest) 64-bit value where the true sum lies beyond it.
    static CategoryResult summing(CleaningCategory category, QList<CleanableItem> items)
    {
        qint64 total = 0;
        for (const auto& item : items) {
            if (__builtin_add_overflow(total, item.size, &total))
                total = item.size > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
        }
        return make(category, std::move(items), total);
    }
};
