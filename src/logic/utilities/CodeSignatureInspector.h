#pragma once

#include <QString>

#include <chrono>

// Asks the system's code-signing tool whether an application bundle carries a
// real signature (one made with a certificate) rather than an ad hoc one or
// none. The scanners that would change a bundle leave really signed bundles
// alone, because changing them would break the signature.
namespace CodeSignatureInspector {

// The tool, placed under the system root when it is run.
inline constexpr const char* toolPath = "/usr/bin/codesign";

// How long the tool may take before the bundle is taken as protected. It
// reads the signature only and answers at once; the limit only keeps a stuck
// tool from holding a scan forever.
inline constexpr std::chrono::seconds defaultTimeout{60};

// Runs `codesign -dvv <bundlePath>` and answers:
// - exit status other than 0 (no signature at all, for example): false;
// - status 0 and "Signature=adhoc" in its standard output followed by its
//   standard error: false;
// - status 0 without that text: true;
// - the tool cannot be started, or does not end within `timeout`: true.
// Blocks the calling thread until the tool has ended.
bool hasProtectedSignature(const QString& bundlePath, std::chrono::nanoseconds timeout = defaultTimeout);

}  // namespace CodeSignatureInspector
