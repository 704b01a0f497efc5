#pragma once

#include <QStringList>

// The credential stores, tool configurations and shell files in the home
// folder that nothing in the program removes: 36 absolute paths, the home
// path with "/.ssh", "/.aws", "/.gitconfig", ... appended as plain text.
// Built once per process from the home path at first use; never changes.
// Consumers treat a path equal to an entry, or inside one, as untouchable.
// Thread-safe.
const QStringList& highRiskHomeDotPaths();

// True when the standardized `path` is one of those entries or lies inside
// one, in any spelling (canonically equivalent names compare equal).
bool isHighRiskHomeDotPath(const QString& path);
