#pragma once

#include <QString>

#include <functional>

// Whether an item is kept in the system's cloud drive (an "ubiquitous" item,
// whose local copy the system may evict or replace at any time). This
// platform has no such drive, so the standard answer is false for every path.
namespace CloudDrive {

using UbiquityTest = std::function<bool(const QString& path)>;

// True when the item at `path` is kept in the cloud drive. A path that cannot
// be asked about is not.
bool isUbiquitousItem(const QString& path);

// The test in force: empty while the standard answer (false) applies. A
// long walk takes it once instead of asking per entry.
UbiquityTest currentTest();

// Replaces the process-wide test that isUbiquitousItem asks, for example with
// one that knows about another drive; an empty function restores the
// standard answer. Returns the test that was in place. Thread-safe.
UbiquityTest setUbiquityTest(UbiquityTest test);

}  // namespace CloudDrive
