#pragma once

#include "views/Components/Confirmer.h"

#include <QString>

// The question asked before an application's files are moved away, the same
// wherever they are listed (the related files page, a leftover alert):
// "Remove selected app files?", the page's own explanation, "Remove %lld
// files" and "Cancel", drawn as destructive.
namespace RemovalQuestion {

Confirmer::Question appFiles(qsizetype count, const QString& message);

}  // namespace RemovalQuestion
