#pragma once

#include <QString>

#include <array>
#include <optional>

// Where this desktop keeps the programs its packages install, for the tools
// whose counterpart here has no macOS path of its own (`resolvectl`,
// `fc-cache`, `systemctl`, …).
namespace SystemTools {

// The folders looked in, in order.
inline constexpr std::array<const char*, 4> folders{"/usr/bin", "/usr/sbin", "/bin", "/sbin"};

// The first "<folder>/<name>" that is an executable file under `root` ("/"
// or a system root), as the real system names it ("/usr/bin/fc-cache"); none
// when no folder has one. `name` is a plain file name.
std::optional<QString> locate(const QString& name, const QString& root);

}  // namespace SystemTools
