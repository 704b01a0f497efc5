// Scans a home folder with the real browser and system privacy services and
// prints one JSON object:
//
//   sorvane_privacy_bench <home> [--exclude <path>]... [--exclude-before-clear <path>]...
//                         [--clear] [--runs N]
//
// HOME is set to <home>. Each --exclude is stored on the exclusion list (a
// preference store of the driver's own, in a temporary folder, so the user's
// own list is neither read nor changed) before the scans; both scans run N
// times (default 1). "browser" and "system" are the last scan's items and
// "scanSeconds" the median time of one run of both scans. With --clear, each
// --exclude-before-clear is stored next, then all listed browser items are
// cleared in one call and all system items in another, and "browserClear"
// and "systemClear" hold the outcomes.

#include "logic/utilities/CleanupExclusions.h"
#include "platform/Preferences.h"
#include "services/PrivacyCleanService/PrivacyCleanService.h"
#include "services/SystemPrivacyService/SystemPrivacyService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

// Both the listed items and the clear outcomes format their ids here, so an id in "systemClear"
// can be matched as text with the "id" of an entry in "system". Without the flag, Qt would put
// braces around it.
QString idText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces);
}

QJsonArray texts(const QStringList& list)
{
    return QJsonArray::fromStringList(list);
}

QJsonArray ids(const QList<QUuid>& list)
{
    QJsonArray array;
    for (const QUuid& id : list)
        array.append(idText(id));
    return array;
}

// Keeps the order of the scan result and writes the size as a plain number.
QJsonArray browserItems(const QList<PrivacyItem>& items)
{
    QJsonArray array;
    for (const PrivacyItem& item : items)
        array.append(QJsonObject{
            {QStringLiteral("id"), idText(item.id)},
            {QStringLiteral("browser"), PrivacyBrowsers::rawValue(item.browser)},
            {QStringLiteral("kind"), PrivacyKinds::rawValue(item.kind)},
            {QStringLiteral("displayName"), item.displayName},
            {QStringLiteral("paths"), texts(item.paths)},
            {QStringLiteral("size"), item.size},
            {QStringLiteral("logsOut"), item.logsOut},
            {QStringLiteral("isSelected"), item.isSelected},
        });
    return array;
}

// Has the raw byte count next to the service's own formatted text, so the two can be compared in
// one entry.
QJsonArray systemItems(const QList<SystemPrivacyItem>& items)
{
    QJsonArray array;
    for (const SystemPrivacyItem& item : items)
        array.append(QJsonObject{
            {QStringLiteral("id"), idText(item.id)},
            {QStringLiteral("kind"), SystemPrivacyKinds::rawValue(item.kind)},
            {QStringLiteral("displayName"), item.displayName},
            {QStringLiteral("detail"), item.detail},
            {QStringLiteral("paths"), texts(item.paths)},
            {QStringLiteral("size"), item.size},
            {QStringLiteral("logsOutOrDisrupts"), item.logsOutOrDisrupts},
            {QStringLiteral("isSelected"), item.isSelected},
            {QStringLiteral("formattedSize"), SystemPrivacyService::formattedSize(item)},
        });
    return array;
}

int usage()
{
    std::fputs("usage: sorvane_privacy_bench <home> [--exclude <path>]... [--exclude-before-clear <path>]... "
               "[--clear] [--runs N]\n",
               stderr);
    return 2;
}

}  // namespace

// Reads the command line, points HOME at the given folder, stores the exclusions, scans, and
// clears on request. This order matters: the exclusions must be in the store before the first
// scan, and clearing works on what the last scan found.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    // The home folder has to come first. Refusing a leading "--" keeps an option from being taken
    // as the folder when the folder was left out.
    if (arguments.isEmpty() || arguments.first().startsWith(QStringLiteral("--")))
        return usage();
    QStringList exclusions;
    QStringList laterExclusions;
    bool clear = false;
    int runs = 1;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& option = arguments.at(i);
        if (option == QStringLiteral("--clear")) {
            clear = true;
            continue;
        }
        // Every option except --clear takes a value, so one test here serves them all. The value
        // is then taken as it stands, even if it looks like an option: "--exclude --clear" stores
        // the path "--clear" and does not turn clearing on.
        if (i + 1 >= arguments.size())
            return usage();
        const QString value = arguments.at(++i);
        if (option == QStringLiteral("--exclude")) {
            exclusions.append(value);
        } else if (option == QStringLiteral("--exclude-before-clear")) {
            laterExclusions.append(value);
        } else if (option == QStringLiteral("--runs")) {
            bool ok = false;
            runs = value.toInt(&ok);
            // At least one run is needed, because the median below indexes into the list of times
            // and would reach outside an empty one.
            if (!ok || runs < 1)
                return usage();
        } else {
            return usage();
        }
    }
    // Set before the store and the services are built, so whatever in them reads HOME gets the
    // given folder. The change holds for the whole process from here on.
    qputenv("HOME", QFile::encodeName(arguments.first()));

    // The folder is deleted when this object is destroyed. It is declared before the store so that
    // it outlives it.
    QTemporaryDir storeFolder;
    if (!storeFolder.isValid()) {
        std::fputs("Error: no temporary folder for the exclusion list\n", stderr);
        return 1;
    }
    Preferences store(storeFolder.filePath(QStringLiteral("preferences.json")));
    for (const QString& path : exclusions)
        CleanupExclusions::add(path, store);
    // Holds the store by reference and reads the list anew at each call, not once when the
    // services are built, so paths added between scan and clear are visible to a later call. The
    // store must outlive both services, which the order of declaration ensures.
    auto stored = [&store] { return CleanupExclusions::storedPaths(store); };

    PrivacyCleanService browser(PrivacyCleanService::Options{.files = nullptr, .logger = nullptr, .exclusions = stored});
    SystemPrivacyService::Options systemOptions;
    systemOptions.exclusions = stored;
    SystemPrivacyService system(std::move(systemOptions));

    QList<PrivacyItem> browserFound;
    QList<SystemPrivacyItem> systemFound;
    QList<double> seconds;
    // Each run replaces the previous lists, so only the last result is printed and cleared, while
    // the times of all runs are kept.
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        // result() blocks, so the two scans run one after the other and the measured time is their
        // sum, not that of the slower one.
        browserFound = browser.scan().result();
        systemFound = system.scan().result();
        seconds.append(double(timer.nsecsElapsed()) / 1e9);
    }
    // Sorting in place loses the run order, which is fine as only the median is printed. Times of
    // 0.9, 0.4 and 0.5 sort to 0.4, 0.5, 0.9 and index 1 gives 0.5; with just 0.4 and 0.6 the two
    // middle values average to 0.5.
    std::sort(seconds.begin(), seconds.end());
    const double median = seconds.size() % 2 ? seconds.at(seconds.size() / 2)
                                             : (seconds.at(seconds.size() / 2 - 1) + seconds.at(seconds.size() / 2)) / 2;

    // Built before any clearing, so the items and sizes describe the folder as the scan found it.
    QJsonObject result{
        {QStringLiteral("browser"), browserItems(browserFound)},
        {QStringLiteral("system"), systemItems(systemFound)},
        {QStringLiteral("scanSeconds"), median},
    };
    if (clear) {
        // Stored after the scans on purpose: the items are already listed when their paths become
        // excluded, which exercises the check at clearing time rather than the one during
        // scanning.
        for (const QString& path : laterExclusions)
            CleanupExclusions::add(path, store);
        // Passes the full lists, without filtering on isSelected here. Waiting for each result
        // means the browser items are finished before the system items are started.
        const PrivacyClearOutcome browserOutcome = browser.clear(browserFound).result();
        const SystemPrivacyClearOutcome systemOutcome = system.clear(systemFound).result();
        result.insert(QStringLiteral("browserClear"),
                      QJsonObject{{QStringLiteral("clearedURLs"), texts(browserOutcome.clearedURLs)},
                                  {QStringLiteral("failedURLs"), texts(browserOutcome.failedURLs)},
                                  {QStringLiteral("protectedURLs"), texts(browserOutcome.protectedURLs)},
                                  {QStringLiteral("freedBytes"), browserOutcome.freedBytes}});
        // The system outcome names items by id, whereas the browser outcome above names paths, so
        // the two need different lookups when compared with the scan lists.
        result.insert(QStringLiteral("systemClear"),
                      QJsonObject{{QStringLiteral("clearedIDs"), ids(systemOutcome.clearedIDs)},
                                  {QStringLiteral("failedIDs"), ids(systemOutcome.failedIDs)},
                                  {QStringLiteral("protectedIDs"), ids(systemOutcome.protectedIDs)},
                                  {QStringLiteral("freedBytes"), systemOutcome.freedBytes}});
    }
    std::fputs(QJsonDocument(result).toJson(QJsonDocument::Indented).constData(), stdout);
    // The status is 0 even if some items could not be cleared, so a caller has to look at the
    // failed lists in the output.
    return 0;
}
