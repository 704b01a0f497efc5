#pragma once

#include "models/CleaningCategory.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

// One removable thing found by a scan. Equality and hashing use the id alone.
struct CleanableItem {
    // Prefix of the pseudo-path of a simulator runtime.
    static constexpr const char* simctlRuntimePrefix = "simctl-runtime:";

    QUuid id;
    QString name;
    // An absolute path; "simctl-runtime:<identifier>" for a simulator runtime;
    // the snapshot's name for a local snapshot (see localSnapshotName()); empty
    // for an operation item.
    QString path;
    qint64 size = 0;
    CleaningCategory category = CleaningCategory::systemJunk;
    bool isSelected = false;
    std::optional<QDateTime> lastModified;

    CleanableItem() = default;
    CleanableItem(QUuid id, QString name, QString path, qint64 size, CleaningCategory category,
                  bool isSelected, std::optional<QDateTime> lastModified)
        : id(id), name(std::move(name)), path(std::move(path)), size(size), category(category),
          isSelected(isSelected), lastModified(std::move(lastModified))
    {
    }

    // A new item with a fresh id.
    static CleanableItem make(QString name, QString path, qint64 size, CleaningCategory category,
                              bool isSelected, std::optional<QDateTime> lastModified = std::nullopt)
    {
        return CleanableItem(QUuid::createUuid(), std::move(name), std::move(path), size, category,
                             isSelected, std::move(lastModified));
    }

    // The runtime identifier when the path is "simctl-runtime:" followed by a
    // non-empty rest; absent otherwise.
    std::optional<QString> simctlRuntimeIdentifier() const;

    // The snapshot's name when the item stands for a local snapshot: a
    // Purgeable Space item with a non-empty path. That path is a snapshot
    // name, never a file path (it holds no "/"); the purgeable-space item
    // itself has an empty path. Absent for every other item.
    std::optional<QString> localSnapshotName() const;

    friend bool operator==(const CleanableItem& a, const CleanableItem& b) { return a.id == b.id; }
};

inline size_t qHash(const CleanableItem& item, size_t seed = 0) noexcept
{
    return qHash(item.id, seed);
}
