#pragma once

#include <QString>

#include <span>

// The words of the texts that name a program, the maker or the machine of the
// layout the program was written for ("Show in Finder", "managed by macOS",
// "this Mac"). In the desktop layout (see PlatformLayout) such a text says
// what happens here instead ("Show in File Manager"); in the macOS layout it
// stays as written. This table is the one place that decides; every such text
// is shown through `tr`.
namespace SystemWords {

// The text to look up for `text` in the current layout: its desktop wording
// in the desktop layout when the table has one, else `text` itself.
const char* source(const char* text);

// Localizable::tr of `source(text)`.
QString tr(const char* text);

// The table: each text and its desktop wording.
struct Wording {
    const char* macOS;
    const char* desktop;
};
std::span<const Wording> wordings();

// The one calm line of a page or row that has no counterpart in this layout:
// "Not on this system: <why>", `why` translated.
QString notOnThisSystem(const char* why);

}  // namespace SystemWords
