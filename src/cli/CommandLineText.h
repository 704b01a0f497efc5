#pragma once

#include <optional>
#include <span>
#include <string_view>

// The command line's words and fixed texts, without Qt: the launcher answers
// "help" and "version" from here before it loads any library, and the
// command-line mode prints the same bytes from the same place.
namespace CommandLineText {

enum class Command { help, version, scan, diskInfo, list };

struct CommandWord {
    std::string_view word;
    Command command;
};

// The nine first arguments that select the command-line mode, with the
// command each one names (exact, case-sensitive).
std::span<const CommandWord> commandWords();

// The command that `word` names; absent when it names none.
std::optional<Command> command(std::string_view word);

// The names of the categories that "scan" goes through, in scan order.
std::span<const std::string_view> scannableCategoryNames();

// Those names joined with ", ", as the usage and the unknown-category error
// list them.
std::string_view categoryList();

// What "help" prints, final line feed included.
std::string_view usage();

// What "version" prints ("<name> <version>\n"), final line feed included.
std::string_view version();

}  // namespace CommandLineText
