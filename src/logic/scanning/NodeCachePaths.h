#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The JavaScript package managers whose caches the Node scan measures, in the
// order they are scanned.
enum class NodeCacheManager { npm, yarn, pnpm };

namespace NodeCacheManagers {

// "npm", "yarn", "pnpm".
QString rawValue(NodeCacheManager manager);

}  // namespace NodeCacheManagers

// Where a package manager's cache may be, and which of its answers to trust.
namespace NodeCachePaths {

// Where `manager` may keep its cache below the standardized `home`.
QStringList approvedRoots(NodeCacheManager manager, const QString& home);

// `candidate` (an answer of the tool, or an approved root) trimmed,
// absolute, free of control and format characters, standardized and with
// its links resolved, when that lies at or inside an approved root of
// `manager`; the resolved path. Absent otherwise.
std::optional<QString> validated(const QString& candidate, NodeCacheManager manager, const QString& home);

// Sorted shorter first (in user-perceived characters, then in name order)
// without repeated paths and without paths inside another one of the list.
QStringList pruned(const QStringList& paths);

}  // namespace NodeCachePaths
