#pragma once

#include <QString>

// Byte counts as text in the file style: decimal multiples (1 KB = 1000
// bytes), "Zero KB" for 0, whole kilobytes, one decimal for megabytes and two
// for larger units, trailing zeros dropped.
namespace ByteCountFormatter {

QString string(qint64 bytes);
// The memory style: the same texts in units of 1024 (1 KB = 1024 bytes).
QString memoryString(qint64 bytes);

}  // namespace ByteCountFormatter
