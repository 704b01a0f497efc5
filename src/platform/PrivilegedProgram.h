#pragma once

#include <QString>

// Where a program that runs with administrator rights may come from: a file
// that no one but root can change or replace. The file and every folder above
// it must be owned by root and writable by no one else, and none of them may
// be a symbolic link.
//
// The one exception is a build tree, where a developer runs what they have
// just built: CMake writes the marker file `buildTreeMarker` into the folder
// of the built program, and `cmake --install` never installs it, so an
// installed tree never has it.
namespace PrivilegedProgram {

inline constexpr char buildTreeMarker[] = "sorvane-build-tree";

// The folder of the running program (from /proc/self/exe); empty when it
// cannot be read.
QString runningProgramFolder();

// `folder` holds the build-tree marker (a regular file, not through a link).
bool isBuildTree(const QString& folder);

// Why the program at `path` may not be run as root: the first entry, from the
// file up to "/", that breaks the rule above, with the path of that entry.
// Empty when it may.
QString refusal(const QString& path);

}  // namespace PrivilegedProgram
