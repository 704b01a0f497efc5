// The Apple features driver:
//
//   sorvane_apple_bench storage [--limit N]
//       AppleStorageService::scan of the standard locations (the system root
//       from SORVANE_SYSTEM_ROOT, the backups under HOME) with the entry
//       limit (100000 when not given), printed as
//       {"items": [{kind, path, status, allocatedBytes, scannedCount,
//                   skippedCount, inaccessibleCount, reachedLimit}],
//        "milliseconds": <wall time of the call>}
//
//   sorvane_apple_bench features <major.minor.patch>
//       The feature catalog for that version as a JSON array of
//       {id, title, summary, steps, destination, guide, minimumVersion, available}.

#include "JsonText.h"
#include "logic/utilities/AppleFeatureCatalog.h"
#include "platform/Home.h"
#include "services/AppleStorageService/AppleStorageService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

// Returns the exit status as well as printing, so callers can write `return usage()`. The text
// goes to standard error, which leaves standard output to the JSON.
int usage()
{
    std::fputs("usage: sorvane_apple_bench storage [--limit N]\n"
               "       sorvane_apple_bench features <major.minor.patch>\n",
               stderr);
    return 2;
}

int storage(const QStringList& arguments)
{
    int limit = AppleStorageService::maximumEntries;
    // Just two forms pass: no words at all, which keeps the default limit, or exactly `--limit N`.
    // A lone `--limit` or a third word makes the list non-empty without matching, and ends in the
    // usage text.
    if (arguments.size() == 2 && arguments[0] == QLatin1String("--limit")) {
        bool ok = false;
        // `abc`, or a number too large for an int, leaves `ok` false.
        limit = arguments[1].toInt(&ok);
        if (!ok)
            return usage();
    } else if (!arguments.isEmpty()) {
        return usage();
    }
    // The locations are worked out before the clock starts, so the reported time covers the scan
    // alone.
    const QList<AppleStorageLocation> locations = AppleStorageService::standardLocations(Home::path());
    QElapsedTimer clock;
    clock.start();
    const std::optional<QList<AppleStorageItem>> items = AppleStorageService::scan(locations, limit);
    // Nanoseconds to milliseconds with the fraction kept: 2500000 ns gives 2.5.
    const double milliseconds = double(clock.nsecsElapsed()) / 1e6;
    QJsonArray array;
    // A scan that returns no value is treated as an empty list: the line is still printed, with
    // `"items": []`, and the status is 0.
    for (const AppleStorageItem& item : items.value_or(QList<AppleStorageItem>{})) {
        // An item without an allocated size gets a JSON null, which keeps it apart from a size of
        // 0. The counts go through double, exact up to 2^53.
        array.append(QJsonObject{
            {QStringLiteral("kind"), AppleStorageKinds::rawValue(item.kind)},
            {QStringLiteral("path"), item.path},
            {QStringLiteral("status"), AppleStorageItem::rawValue(item.status)},
            {QStringLiteral("allocatedBytes"),
             item.allocatedBytes ? QJsonValue(double(*item.allocatedBytes)) : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("scannedCount"), double(item.scannedCount)},
            {QStringLiteral("skippedCount"), double(item.skippedCount)},
            {QStringLiteral("inaccessibleCount"), double(item.inaccessibleCount)},
            {QStringLiteral("reachedLimit"), item.reachedLimit},
        });
    }
    JsonText::printLine(QJsonDocument(QJsonObject{{QStringLiteral("items"), array},
                                    {QStringLiteral("milliseconds"), milliseconds}}));
    return 0;
}

int features(const QStringList& arguments)
{
    if (arguments.size() != 1)
        return usage();
    // Text that does not parse as a version ends in the usage text, before anything is printed on
    // standard output.
    const std::optional<OperatingSystemVersion> version = OperatingSystemVersion::parse(arguments[0]);
    if (!version)
        return usage();
    QJsonArray array;
    // The same version picks the list and then decides each entry's `available` value.
    for (const AppleFeature& feature : AppleFeatureCatalog::features(*version)) {
        array.append(QJsonObject{
            {QStringLiteral("id"), feature.id},
            {QStringLiteral("title"), feature.title},
            {QStringLiteral("summary"), feature.summary},
            {QStringLiteral("steps"), feature.steps},
            {QStringLiteral("destination"), feature.destination},
            {QStringLiteral("guide"), feature.guide.toString(QUrl::FullyEncoded)},
            {QStringLiteral("minimumVersion"), feature.minimumVersion.text()},
            {QStringLiteral("available"), feature.isAvailable(*version)},
        });
    }
    JsonText::printLine(QJsonDocument(array));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // The application object has to exist before `arguments()` is read; `mid(1)` then drops the
    // program name.
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    if (arguments.isEmpty())
        return usage();
    // Taking the command off leaves the handlers their own words only: `storage --limit 500` hands
    // over two, the size `storage` tests for. The emptiness check above must stay first, since
    // `takeFirst` needs an element.
    const QString command = arguments.takeFirst();
    if (command == QLatin1String("storage"))
        return storage(arguments);
    if (command == QLatin1String("features"))
        return features(arguments);
    return usage();
}
