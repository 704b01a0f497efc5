#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QtGlobal>

#include <optional>

// The kind of a developer-junk find. The order of the cases is the order in
// which the Developer Junk page shows the groups.
enum class DevCleanupGroup { xcode, packageCaches, projectArtifacts, simulators };

namespace DevCleanupGroups {
// Every group in display order.
const QList<DevCleanupGroup>& allCases();
// "xcode", "packageCaches", "projectArtifacts", "simulators".
QString rawValue(DevCleanupGroup group);
// The group whose raw value is exactly `raw`, or none.
std::optional<DevCleanupGroup> fromRawValue(const QString& raw);
// The group's title in the interface language, looked up on every call.
QString displayName(DevCleanupGroup group);
}  // namespace DevCleanupGroups

// One removable developer-junk find. Made once and never changed; two items
// are equal exactly when their ids are, so the same location found by two
// scans gives two different items.
struct DevCleanupItem {
    QUuid id = QUuid::createUuid();
    QString name;
    QString detail;
    // What removal acts on: one location, or none for a simulator whose
    // device folder does not exist.
    QStringList paths;
    qint64 size = 0;  // bytes measured at scan time
    DevCleanupGroup group = DevCleanupGroup::xcode;
    // The owning tool recreates the data by itself.
    bool regenerates = false;
    // Present on simulators only.
    std::optional<QString> simulatorUDID;

    friend bool operator==(const DevCleanupItem& a, const DevCleanupItem& b) { return a.id == b.id; }
};

inline size_t qHash(const DevCleanupItem& item, size_t seed = 0)
{
    return qHash(item.id, seed);
}

// What a developer-junk removal did, path by path. An item with several
// paths can add an entry to several lists; a simulator whose deletion failed
// is in none.
struct DevCleanupRemovalOutcome {
    QStringList removedURLs{};  // moved to the Trash, or already gone
    QStringList failedURLs{};   // could not be moved and still there
    QStringList skippedURLs{};  // refused by the protection rules (a refused simulator: its folder)
    QStringList deletedSimulatorUDIDs{};
    QStringList failedSimulatorUDIDs{};  // the simulator tool did not delete them
    qint64 freedBytes = 0;

    friend bool operator==(const DevCleanupRemovalOutcome&, const DevCleanupRemovalOutcome&) = default;
};
