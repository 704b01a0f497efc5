/*
 * Holds the command words and the fixed texts of the command line as constants built at compile
 * time. The public functions only search these tables or return views of them, and since the
 * storage is static, the views stay valid for the whole run. The usage text includes the finished
 * category list, so that list has to be defined first.
 */
#include "cli/CommandLineText.h"

#include "platform/AppBundleInfo.h"

#include <array>
#include <cstddef>

namespace CommandLineText {

namespace {

// Several spellings may share one command. Words are compared exactly, so "Scan" is not found.
constexpr CommandWord kCommandWords[] = {
    {"scan", Command::scan},       {"disk-info", Command::diskInfo}, {"list", Command::list},
    {"help", Command::help},       {"--help", Command::help},        {"-h", Command::help},
    {"version", Command::version}, {"--version", Command::version},  {"-v", Command::version},
};

// The raw values of the scannable categories (every category but Smart Scan,
// Purgeable Space, Universal Binaries and Language Files), in their order.
constexpr std::string_view kScannableCategoryNames[] = {
    "System Junk", "User Cache", "AI Apps",    "Mail Files", "Trash Bins",
    "Large & Old Files", "Xcode Junk", "Brew Cache", "Node Cache", "Docker Cache",
};

// Text put together at compile time, so that printing it needs no allocation
// and no library beyond the C library.
template <std::size_t Capacity>
struct Text {
    // Zeroed because a constexpr object may not keep uninitialized elements; only the first `size`
    // characters are text.
    std::array<char, Capacity> chars{};
    std::size_t size = 0;

    constexpr void append(std::string_view part)
    {
        for (char c : part)
            chars[size++] = c;  // overrunning the capacity fails the compilation
    }
    // Points into this object, so the object must outlive the view. No terminating null is
    // promised: use the view's size.
    constexpr std::string_view view() const { return {chars.data(), size}; }
};

// A size of 0 marks the first name, which gets no ", " before it. The ten names take 107
// characters and the nine separators 18, so 125 of the 512 are used.
constexpr Text<512> kCategoryList = [] {
    Text<512> text;
    for (std::string_view name : kScannableCategoryNames) {
        if (text.size > 0)
            text.append(", ");
        text.append(name);
    }
    return text;
}();

constexpr Text<2048> kUsage = [] {
    Text<2048> text;
    text.append(SORVANE_BUNDLE_NAME " CLI\n"
                "\n"
                "Usage: \"" SORVANE_BUNDLE_NAME "\" <command> [options]\n"
                "\n"
                "Commands:\n"
                "  scan                    Scan all categories\n"
                "  scan --category <name>  Scan a specific category\n"
                "  scan --json             Output as JSON\n"
                "  disk-info               Show disk usage\n"
                "  list                    List installed apps\n"
                "  version                 Show version\n"
                "  help                    Show this help\n"
                "\n"
                "Categories:\n"
                "  ");
    text.append(kCategoryList.view());
    text.append("\n");
    return text;
}();

constexpr std::string_view kVersion = SORVANE_BUNDLE_NAME " " SORVANE_SHORT_VERSION "\n";

}  // namespace

std::span<const CommandWord> commandWords()
{
    return kCommandWords;
}

std::optional<Command> command(std::string_view word)
{
    for (const CommandWord& entry : kCommandWords) {
        if (entry.word == word)
            return entry.command;
    }
    return std::nullopt;
}

// The scan command matches names against CleaningCategories, while the usage text shows this
// table, so a change to one needs the same change in the other.
std::span<const std::string_view> scannableCategoryNames()
{
    return kScannableCategoryNames;
}

std::string_view categoryList()
{
    return kCategoryList.view();
}

std::string_view usage()
{
    return kUsage.view();
}

std::string_view version()
{
    return kVersion;
}

}  // namespace CommandLineText
