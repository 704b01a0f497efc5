#pragma once

#include <QString>

#include <optional>

// The path of an application bundle handed over for removal from outside the
// program, kept until the state object takes it: the hand-over stores it
// before it announces it ("Sorvane.ExternalUninstall"), so a state object
// created later still finds it. Process-wide.
namespace ExternalUninstallBuffer {

std::optional<QString> pendingPath();
void setPendingPath(std::optional<QString> path);
// The pending path, leaving none behind.
std::optional<QString> takePendingPath();

}  // namespace ExternalUninstallBuffer
