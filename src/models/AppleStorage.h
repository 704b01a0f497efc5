#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

// The Apple-managed locations whose allocation the Storage tab measures,
// in this order. The raw value is the case name.
enum class AppleStorageKind { intelligenceModels, screenSavers, garageBand, appleLoops, deviceBackups };

namespace AppleStorageKinds {
QString rawValue(AppleStorageKind kind);
std::optional<AppleStorageKind> fromRawValue(const QString& raw);
// The row's title and the sentence under it (localized).
QString title(AppleStorageKind kind);
QString detail(AppleStorageKind kind);
}  // namespace AppleStorageKinds

// One folder to measure.
struct AppleStorageLocation {
    AppleStorageKind kind = AppleStorageKind::intelligenceModels;
    QString path;
};

// What measuring one location found.
struct AppleStorageItem {
    enum class Status { complete, partial, unavailable, notPresent };

    AppleStorageKind kind = AppleStorageKind::intelligenceModels;
    // The location, standardized (links not resolved).
    QString path;
    // None when the location was not measured (unavailable, not present).
    std::optional<qint64> allocatedBytes;
    Status status = Status::notPresent;
    qint64 scannedCount = 0;      // entries taken from the walk
    qint64 skippedCount = 0;      // entries left out by rule
    qint64 inaccessibleCount = 0; // entries or steps that failed
    bool reachedLimit = false;    // the walk stopped at the entry limit

    static QString rawValue(Status status);

    friend bool operator==(const AppleStorageItem&, const AppleStorageItem&) = default;
};
