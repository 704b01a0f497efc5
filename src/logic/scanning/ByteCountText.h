#pragma once

#include <QString>

#include <optional>

// Sizes as container and package tools print them ("1.5GB", "512kB", "0B").
namespace ByteCountText {

// The text in bytes: a number directly followed by one of the units B, kB
// (or KB), MB, GB, TB, all decimal and case-sensitive; tabs and space
// separators around it are ignored, line breaks are not. The number is read
// as the C library reads a floating-point number in the C locale, and the
// product is truncated toward zero; a product that is not finite or does not
// fit a signed 64-bit integer is unparsable, as is anything else.
std::optional<qint64> parse(const QString& text);

}  // namespace ByteCountText
