#pragma once

// The entry functions of the program's two shared libraries, which the
// launcher (main.cpp) loads from its own folder: each takes main's arguments
// unchanged and returns the exit status.
#define SORVANE_PROGRAM_ENTRY extern "C" __attribute__((visibility("default")))

// The command-line mode (libsorvane-command-line.so): "scan", "disk-info",
// "list" and the other command words.
SORVANE_PROGRAM_ENTRY int sorvane_command_line_main(int argc, char* argv[]);

// The desktop application (libsorvane-desktop.so).
SORVANE_PROGRAM_ENTRY int sorvane_desktop_main(int argc, char* argv[]);

using SorvaneProgramEntry = int (*)(int argc, char* argv[]);
