#pragma once

#include "models/AppleFeature.h"

#include <optional>

// The running macOS version: "ProductVersion" of
// <system root>/System/Library/CoreServices/SystemVersion.plist. This system
// has no such file unless a system root provides one; without it the version
// is unknown.
namespace SystemVersion {

inline constexpr const char* propertyListPath = "/System/Library/CoreServices/SystemVersion.plist";

// None when the list is missing, unreadable, or holds no version text.
std::optional<OperatingSystemVersion> running();

// `running()`, or 0.0.0 when it is unknown (so nothing that needs a version
// counts as available).
OperatingSystemVersion runningOrZero();

}  // namespace SystemVersion
