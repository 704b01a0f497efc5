// The program's launcher. It links no Qt, so that "version" and "help" answer
// as fast as a plain system tool; every other command, and the desktop, is in
// a shared library that it loads from its own folder.
#include "ProgramEntry.h"
#include "cli/CommandLineText.h"

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string_view>

#include <dlfcn.h>
#include <unistd.h>

namespace {

void writeAll(int fd, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        text.remove_prefix(std::size_t(written));
    }
}

// One line on standard error, "Error: " and the parts. The parts may hold a
// folder name, so control characters (C0, DEL and C1 in UTF-8) become "?":
// the line can neither break nor steer the terminal.
void printError(std::initializer_list<std::string_view> parts)
{
    char line[3 * PATH_MAX];
    std::size_t length = 0;
    const auto put = [&](char c) {
        if (length < sizeof line - 1)
            line[length++] = c;
    };
    for (const char c : std::string_view("Error: "))
        put(c);
    for (const std::string_view part : parts) {
        for (std::size_t i = 0; i < part.size(); ++i) {
            const auto byte = static_cast<unsigned char>(part[i]);
            if (byte < 0x20 || byte == 0x7f) {
                put('?');
            } else if (byte == 0xc2 && i + 1 < part.size() && static_cast<unsigned char>(part[i + 1]) >= 0x80 &&
                       static_cast<unsigned char>(part[i + 1]) <= 0x9f) {
                put('?');
                ++i;
            } else {
                put(part[i]);
            }
        }
    }
    line[length++] = '\n';
    writeAll(STDERR_FILENO, std::string_view(line, length));
}

// Loads `library` from the folder of this executable (never from a search
// path) and runs its `entry` with main's arguments.
int runLibrary(const char* library, const char* entry, int argc, char* argv[])
{
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || std::size_t(length) >= sizeof path) {
        printError({"Cannot find the program's folder: ", length < 0 ? std::strerror(errno) : "name too long"});
        return 1;
    }
    const std::string_view executable(path, std::size_t(length));
    const std::size_t folderLength = executable.rfind('/') + 1;  // the link holds an absolute path
    const std::size_t libraryLength = std::strlen(library);
    if (folderLength + libraryLength >= sizeof path) {
        printError({"Cannot load ", library, ": the program's folder name is too long"});
        return 1;
    }
    std::memcpy(path + folderLength, library, libraryLength + 1);

    void* handle = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        printError({"Cannot load the program's library: ", ::dlerror()});
        return 1;
    }
    const auto run = reinterpret_cast<SorvaneProgramEntry>(::dlsym(handle, entry));
    if (!run) {
        printError({"Cannot start the program: ", path, " has no ", entry});
        return 1;
    }
    return run(argc, argv);
}

}  // namespace

int main(int argc, char* argv[])
{
    // The mode comes from the first argument alone: one of the command words
    // runs the command line, anything else (or nothing) the desktop.
    const std::optional<CommandLineText::Command> command =
        argc > 1 ? CommandLineText::command(argv[1]) : std::nullopt;
    if (!command)
        return runLibrary(SORVANE_DESKTOP_LIBRARY, "sorvane_desktop_main", argc, argv);
    switch (*command) {
    case CommandLineText::Command::help:
        writeAll(STDOUT_FILENO, CommandLineText::usage());
        return 0;
    case CommandLineText::Command::version:
        writeAll(STDOUT_FILENO, CommandLineText::version());
        return 0;
    default:
        return runLibrary(SORVANE_COMMAND_LINE_LIBRARY, "sorvane_command_line_main", argc, argv);
    }
}
