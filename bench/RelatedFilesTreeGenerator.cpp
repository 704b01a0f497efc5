// Writes the bench Library of the related-file search: a home folder and a
// system root with about 40,000 entries, deterministic for a given seed.
//
//   sorvane_related_files_tree <folder> [--seed N]
//
// Under <folder>: "home" (HOME: 1,500 applications' preferences, caches,
// containers, logs, saved state and web storage, 400 vendor folders in
// Application Support, 3,000 crash reports), "root" (SORVANE_SYSTEM_ROOT:
// the applications, a system Library, the receipts, /usr/local) and "tmp"
// (TMPDIR). The bundle to search for is root/Applications/Sample Editor.app,
// one of the 1,500, with its own files among the others. The folder must not
// exist yet, or be empty.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Builds a synthetic home and system root on disk, with makeDirs and writeFile as the two ways
// anything gets created. Both add to this counter, which main prints at the end, and both end the
// process through fail on the first error. One Names object supplies the random words, numbers and
// UUIDs, so the order of draws is part of the result: a draw added or moved changes what follows
// it for the same seed. main first settles the full list of applications, then derives the files
// from it, choosing optional ones by index.
long g_entries = 0;

// Reads errno, so it has to be reached before another system call can overwrite the cause.
void fail(const std::string& what)
{
    std::fprintf(stderr, "sorvane_related_files_tree: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(1);
}

// Creates each missing parent in turn. Searching from start + 1 skips a leading slash: "/a/b"
// gives "/a", then "/a/b". A folder that already exists is accepted and not counted, so callers
// can repeat shared parents freely.
void makeDirs(const std::string& path)
{
    std::string partial;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t slash = path.find('/', start + 1);
        partial = path.substr(0, slash == std::string::npos ? path.size() : slash);
        if (!partial.empty() && ::mkdir(partial.c_str(), 0755) == 0)
            ++g_entries;
        else if (!partial.empty() && errno != EEXIST)
            fail(partial);
        if (slash == std::string::npos)
            break;
        start = slash;
    }
}

// The parent folder must already exist. Each call counts one entry even if it truncates an
// existing file, so paths must be unique for the total to hold.
void writeFile(const std::string& path, const std::string& content = std::string())
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        fail(path);
    if (!content.empty() && ::write(fd, content.data(), content.size()) != ssize_t(content.size()))
        fail(path);
    ::close(fd);
    ++g_entries;
}

// Keys and values go in unescaped, so they must not contain XML special characters. The vector
// keeps the entries in the order given.
std::string plist(const std::vector<std::pair<std::string, std::string>>& values)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    for (const auto& [key, value] : values)
        text += "  <key>" + key + "</key>\n  <string>" + value + "</string>\n";
    return text + "</dict>\n</plist>\n";
}

struct App {
    std::string vendor;      // "Brightwave"
    std::string name;        // "Brightwave Notes"
    std::string identifier;  // "com.brightwave.Notes"
};

class Names {
public:
    explicit Names(unsigned seed) : rng_(seed) {}

    // Needs at least one syllable, because the first character is capitalised in place. The
    // subtraction works because the parts are all lower-case ASCII, and the range 0 to 19 must
    // follow the size of the table.
    std::string word(int syllables)
    {
        static const char* const parts[] = {"bri", "ta", "lo", "wen", "mar", "ko", "zu", "phi", "del", "ra",
                                            "sen", "vo", "qui", "ny", "gar", "os", "te", "lum", "cor", "ix"};
        std::string result;
        for (int i = 0; i < syllables; ++i)
            result += parts[std::uniform_int_distribution<int>(0, 19)(rng_)];
        result[0] = char(result[0] - 'a' + 'A');
        return result;
    }

    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }

    // Returned by reference so that uuid advances the same sequence; a copy would repeat numbers
    // already due to be drawn.
    std::mt19937& rng() { return rng_; }

private:
    std::mt19937 rng_;
};

// The cast matters because tolower is undefined for negative char values.
std::string lower(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Dashes go in before digits 8, 12, 16 and 20, giving groups of 8, 4, 4, 4 and 12.
std::string uuid(std::mt19937& rng)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string text;
    for (int i = 0; i < 32; ++i) {
        if (i == 8 || i == 12 || i == 16 || i == 20)
            text += '-';
        text += hex[std::uniform_int_distribution<int>(0, 15)(rng)];
    }
    return text;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: sorvane_related_files_tree <folder> [--seed N]\n");
        return 2;
    }
    const std::string out = argv[1];
    unsigned seed = 20261216;
    // Options are read in pairs, so a last option without a value is ignored, as is an unknown
    // pair.
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--seed") == 0)
            seed = unsigned(std::strtoul(argv[i + 1], nullptr, 10));
    }
    Names names(seed);

    const std::string home = out + "/home";
    const std::string lib = home + "/Library";
    const std::string root = out + "/root";
    makeDirs(out + "/tmp");

    // 400 vendors, 1,500 applications; the searched one among them.
    std::vector<std::string> vendors;
    // The index at the end keeps names distinct even when the same syllables are drawn twice; the
    // products below do the same.
    for (int v = 0; v < 400; ++v)
        vendors.push_back(names.word(names.between(2, 3)) + std::to_string(v));
    std::vector<App> apps;
    for (int a = 0; a < 1500; ++a) {
        // Vendors are dealt out in rotation: the first 300 get four applications, the other 100
        // get three.
        const std::string& vendor = vendors[size_t(a) % vendors.size()];
        const std::string product = names.word(names.between(2, 3)) + std::to_string(a);
        apps.push_back({vendor, vendor + " " + product, "com." + lower(vendor) + "." + product});
    }
    // Replaced after the draws, so the other names stay as they were. Index 700 decides which
    // optional files the searched application gets: it divides by 5, 2 and 4 but not by 3, so it
    // has a ByHost file, a UUID container and the system files, but no launch agent.
    apps[700] = {"Samplesoft", "Sample Editor", "com.samplesoft.SampleEditor"};
    vendors[700 % vendors.size()] = "Samplesoft";

    // writeFile makes no folders, so those that receive files directly, such as LaunchAgents and
    // HTTPStorages, must exist before the loop.
    for (const char* folder : {"/Preferences/ByHost", "/Caches", "/Containers", "/Group Containers", "/Logs/DiagnosticReports",
                               "/Saved Application State", "/HTTPStorages", "/Application Scripts", "/LaunchAgents",
                               "/WebKit", "/Application Support/CrashReporter", "/Mail/V10/MailData", "/Fonts"})
        makeDirs(lib + folder);
    for (const char* folder : {"/.config", "/Documents", "/Desktop", "/Applications", "/.Trash"})
        makeDirs(home + folder);

    for (size_t a = 0; a < apps.size(); ++a) {
        const App& app = apps[a];
        const std::string& id = app.identifier;
        writeFile(lib + "/Preferences/" + id + ".plist", plist({{"LastRun", "1"}}));
        if (a % 5 == 0)
            writeFile(lib + "/Preferences/ByHost/" + id + "." + uuid(names.rng()) + ".plist");
        makeDirs(lib + "/Caches/" + id + "/fsCachedData");
        writeFile(lib + "/Caches/" + id + "/Cache.db");
        writeFile(lib + "/Caches/" + id + "/fsCachedData/" + uuid(names.rng()));
        // Containers: half by identifier, half by a UUID with metadata.
        const std::string container =
            lib + "/Containers/" + (a % 2 ? id : uuid(names.rng()));
        makeDirs(container + "/Data/Library/Preferences");
        makeDirs(container + "/Data/Library/Caches");
        // In a container named by a UUID, only this file and the preferences below tie it to the
        // application.
        writeFile(container + "/.com.apple.containermanagerd.metadata.plist", plist({{"MCMMetadataIdentifier", id}}));
        writeFile(container + "/Data/Library/Preferences/" + id + ".plist");
        makeDirs(lib + "/Logs/" + app.name);
        // Drops the name up to its first space: "Brightwave Notes" logs to "notes.log", "Sample
        // Editor" to "editor.log".
        writeFile(lib + "/Logs/" + app.name + "/" + lower(app.name.substr(app.name.find(' ') + 1)) + ".log");
        makeDirs(lib + "/Saved Application State/" + id + ".savedState");
        writeFile(lib + "/Saved Application State/" + id + ".savedState/windows.plist");
        writeFile(lib + "/HTTPStorages/" + id);
        // Vendor folder with one product folder per application.
        const bool branded = app.name.rfind(app.vendor + " ", 0) == 0;
        // The vendor prefix is removed only where present: "Brightwave/Notes", but
        // "Samplesoft/Sample Editor".
        const std::string product = lib + "/Application Support/" + app.vendor + "/" +
                                    (branded ? app.name.substr(app.vendor.size() + 1) : app.name);
        makeDirs(product);
        writeFile(product + "/state.json");
        if (a % 3 == 0)
            writeFile(lib + "/LaunchAgents/" + id + ".agent.plist");
        // The bundle itself.
        const std::string bundle = root + "/Applications/" + app.name + ".app/Contents";
        makeDirs(bundle + "/MacOS");
        writeFile(bundle + "/Info.plist",
                  plist({{"CFBundleIdentifier", id}, {"CFBundleName", app.name}, {"CFBundleExecutable", "app"}}));
    }
    // 3,000 crash reports of the applications.
    for (int r = 0; r < 3000; ++r) {
        // Applications are drawn at random, so one may have several reports or none. The report
        // number in the name prevents collisions.
        const App& app = apps[size_t(names.between(0, int(apps.size()) - 1))];
        writeFile(lib + "/Logs/DiagnosticReports/" + app.name.substr(app.name.find(' ') + 1) + "_2026-0" +
                  std::to_string(1 + r % 9) + "-" + std::to_string(10 + r % 18) + "-" + std::to_string(r) + ".ips");
    }
    // Drawn reports keep only the text after the first space, here "Editor", so this is the one
    // report with the full name.
    writeFile(lib + "/Logs/DiagnosticReports/Sample Editor_2026-02-02-120000.ips");
    for (int m = 0; m < 300; ++m)
        writeFile(lib + "/Mail/V10/MailData/" + std::to_string(m) + ".emlx");

    // The system Library, the receipts and /usr/local.
    const std::string system = root + "/Library";
    for (const char* folder : {"/Application Support", "/Caches", "/Extensions", "/Internet Plug-Ins", "/LaunchAgents",
                               "/LaunchDaemons", "/Logs/DiagnosticReports", "/Preferences", "/PrivilegedHelperTools",
                               "/Fonts", "/Apple/System"})
        makeDirs(system + folder);
    makeDirs(root + "/Users/Shared/Library/Application Support");
    makeDirs(root + "/private/var/db/receipts");
    makeDirs(root + "/private/tmp");
    // Every fourth application, 375 in all, gets system-wide files.
    for (size_t a = 0; a < apps.size(); a += 4) {
        const App& app = apps[a];
        makeDirs(system + "/Application Support/" + app.vendor + "/" + app.identifier);
        writeFile(system + "/LaunchDaemons/" + app.identifier + ".helper.plist");
        writeFile(system + "/PrivilegedHelperTools/" + app.identifier + ".helper");
        writeFile(root + "/private/var/db/receipts/" + app.identifier + ".pkg.bom");
        writeFile(root + "/private/var/db/receipts/" + app.identifier + ".pkg.plist");
    }
    for (int f = 0; f < 400; ++f)
        writeFile(system + "/Fonts/" + names.word(3) + std::to_string(f) + ".ttf");
    for (const char* folder : {"bin", "etc", "opt", "sbin", "share", "var"}) {
        for (int t = 0; t < 120; ++t) {
            const std::string tool = root + "/usr/local/" + folder + "/" + lower(names.word(2)) + std::to_string(t);
            // Each of the six folders gets 30 tool folders and 90 plain files.
            if (t % 4 == 0) {
                makeDirs(tool);
                writeFile(tool + "/README");
            } else {
                makeDirs(root + "/usr/local/" + folder);
                writeFile(tool);
            }
        }
    }
    writeFile(root + "/usr/local/share/sampleeditor-cli.1");

    std::printf("%ld entries under %s\n", g_entries, out.c_str());
    return 0;
}
