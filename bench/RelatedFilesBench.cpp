// Times the uninstaller's related-file search for one application bundle.
//
//   sorvane_related_files_bench [--repeat N] <bundle>
//
// Reads the bundle as the uninstaller does (AppInfoFetcher::fetchApp), then
// runs the default search (a fresh Locations catalog, `enhanced`) N times
// (default 1) with HOME, SORVANE_SYSTEM_ROOT and TMPDIR as the program reads
// them, and prints one JSON object on one line:
//
//   {"app": {"name", "identifier", "path"}, "catalog": [paths in order],
//    "found": [paths, ascending code-point order], "runs": N,
//    "seconds": [...], "median_seconds": m}
//
// A bundle that cannot be read is one line on standard error and exit
// status 2; so is a command line of another form.

#include "logic/scanning/AppInfoFetcher.h"
#include "logic/scanning/AppPathFinder.h"
#include "logic/scanning/Locations.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: sorvane_related_files_bench [--repeat N] <bundle>\n");
    return 2;
}

std::string json(const QString& text)
{
    std::string out = "\"";
    for (const char c : text.toStdString()) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string json(const QStringList& list)
{
    std::string out = "[";
    for (qsizetype i = 0; i < list.size(); ++i)
        out += (i ? ", " : "") + json(list.at(i));
    return out + "]";
}

std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", value);
    return text;
}

}  // namespace

int main(int argc, char** argv)
{
    long repeat = 1;
    QString bundle;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--repeat") == 0) {
            if (i + 1 >= argc)
                return usage();
            char* end = nullptr;
            repeat = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || repeat < 1)
                return usage();
        } else if (bundle.isEmpty()) {
            bundle = QString::fromLocal8Bit(argv[i]);
        } else {
            return usage();
        }
    }
    if (bundle.isEmpty())
        return usage();

    const std::optional<InstalledApp> app = AppInfoFetcher::shared().fetchApp(bundle);
    if (!app) {
        std::fprintf(stderr, "sorvane_related_files_bench: not an application bundle that can be read: %s\n",
                     bundle.toLocal8Bit().constData());
        return 2;
    }
    const AppPathFinder::AppInfo info{app->appName, app->bundleIdentifier, app->path, std::nullopt, std::nullopt};

    QStringList catalog;
    QStringList found;
    std::vector<double> seconds;
    for (long run = 0; run < repeat; ++run) {
        QElapsedTimer timer;
        timer.start();
        const Locations locations;
        const AppPathFinder finder(info, locations, AppPathFinder::Sensitivity::enhanced);
        const QSet<QString> result = finder.search().result();
        seconds.push_back(double(timer.nsecsElapsed()) / 1e9);
        catalog = locations.appSearch.paths;
        found = QStringList(result.begin(), result.end());
    }
    // UTF-8 byte order is code-point order.
    std::sort(found.begin(), found.end(),
              [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
    std::vector<double> sorted = seconds;
    std::sort(sorted.begin(), sorted.end());
    const size_t middle = sorted.size() / 2;
    const double median = sorted.size() % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;

    std::string out = "{\"app\": {\"name\": " + json(info.appName) + ", \"identifier\": " +
                      json(info.bundleIdentifier) + ", \"path\": " + json(info.path) + "}";
    out += ", \"catalog\": " + json(catalog);
    out += ", \"found\": " + json(found);
    out += ", \"runs\": " + std::to_string(repeat);
    out += ", \"seconds\": [";
    for (size_t i = 0; i < seconds.size(); ++i)
        out += (i ? ", " : "") + number(seconds[i]);
    out += "], \"median_seconds\": " + number(median) + "}\n";
    std::fputs(out.c_str(), stdout);
    return 0;
}
