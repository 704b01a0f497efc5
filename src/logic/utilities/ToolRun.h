#pragma once

#include "platform/ChildProcess.h"

#include <QString>
#include <QStringList>

#include <optional>

class Logger;

namespace ToolRun {

// Runs `command`, the tool `name` with `arguments`. Where it cannot start,
// logs "<name> <arguments> failed: <reason>" as an error under `source` and
// answers none.
std::optional<ChildProcess::Result> run(const ChildProcess::Command& command, const QString& name,
                                        const QStringList& arguments, Logger& logger, const QString& source);

}  // namespace ToolRun
