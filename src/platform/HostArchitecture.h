#pragma once

#include <QString>

#include <functional>

// The processor family of the machine: 64-bit ARM or 64-bit Intel. Code
// slices for the other family are never run here.
namespace HostArchitecture {

// True when the machine is 64-bit ARM. Read once per process from the
// kernel's machine name (uname), unless a test answer is in place.
bool isARM64();

// The answer for a machine name as uname reports it: "aarch64" (any
// variant) and "arm64" are 64-bit ARM; every other name counts as Intel.
bool isARM64Machine(const QString& machine);

using Test = std::function<bool()>;

// Replaces the answer of isARM64 process-wide; an empty function restores
// the machine's own. Returns the test that was in place. Thread-safe.
Test setTest(Test test);

}  // namespace HostArchitecture
