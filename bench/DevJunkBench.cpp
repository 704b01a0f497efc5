// Runs the developer cleanup service on $HOME and the system root
// (SORVANE_SYSTEM_ROOT) and prints one JSON object on standard output:
//
//   sorvane_devjunk_bench scan [--exclude PATH]...
//       {"items": [...], "defaultProjectFolders": [...], "seconds": s}
//   sorvane_devjunk_bench artifacts FOLDER... [--exclude PATH]...
//       {"items": [...], "progress": [...], "seconds": s}
//   sorvane_devjunk_bench remove [--projects FOLDER]... [--exclude PATH]... [--exclude-at-removal PATH]...
//       {"items": [...], "outcome": {...}}
//   sorvane_devjunk_bench state-clean [--projects FOLDER]... [--exclude PATH]... [--exclude-at-removal PATH]...
//       {"itemsBefore", "itemsAfter", "devCleanupError", "progress", "devCleanupScanProgress",
//        "isScanningDevCleanup"}
//
// `--exclude` replaces the stored exclusion list ("settings.cleaning.
// excludedPaths"); without it the stored list is read. `remove` scans,
// appends the project search's finds and removes all of them in that order,
// with the removal-only exclusions added; it touches nothing unless
// SORVANE_BENCH_ALLOW_REMOVAL=1. `state-clean` (also only with that variable)
// drives the state object instead, in a QApplication without start-up tasks:
// the stored exclusion list becomes the `--exclude` list, the scan and the
// project search run one after the other, the removal-only paths join the
// stored list, and every listed item is cleaned; "progress" holds every value
// the search progress took. Every log line also goes to standard error
// as "<level>: <message>". Usage errors exit with 2.

#include "logic/utilities/Logger.h"
#include "platform/Preferences.h"
#include "platform/SystemLog.h"
#include "services/DevCleanupService/DevCleanupService.h"
#include "viewmodels/AppState.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

// The system log, and every line on standard error too.
class EchoingSystemLog : public SystemLog {
public:
    // Passes the message to the standard system log first, then writes its own copy to standard
    // error. The first call is made outside the lock, which guards the second step alone.
    void write(LogLevel level, const QString& subsystem, const QString& message) override
    {
        SystemLog::standard().write(level, subsystem, message);
        // The whole line is built before the lock is taken and goes out in one `fwrite`, so lines
        // logged from different threads do not mix and the lock is held briefly.
        const QByteArray line = (LogLevels::rawValue(level) + QStringLiteral(": ") + message + QLatin1Char('\n')).toUtf8();
        QMutexLocker lock(&mutex_);
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        std::fflush(stderr);
    }

private:
    QMutex mutex_;
};

QJsonArray texts(const QStringList& list)
{
    return QJsonArray::fromStringList(list);
}

// Keeps the order of the list, which for `remove` is also the order of removal. An item without a
// simulator UDID gets null for it, so every object has the same members.
QJsonArray itemsJson(const QList<DevCleanupItem>& items)
{
    QJsonArray array;
    for (const DevCleanupItem& item : items) {
        array.append(QJsonObject{
            {QStringLiteral("name"), item.name},
            {QStringLiteral("detail"), item.detail},
            {QStringLiteral("group"), DevCleanupGroups::rawValue(item.group)},
            {QStringLiteral("paths"), texts(item.paths)},
            {QStringLiteral("size"), item.size},
            {QStringLiteral("regenerates"), item.regenerates},
            {QStringLiteral("simulatorUDID"),
             item.simulatorUDID ? QJsonValue(*item.simulatorUDID) : QJsonValue(QJsonValue::Null)},
        });
    }
    return array;
}

QJsonObject outcomeJson(const DevCleanupService::RemovalOutcome& outcome)
{
    return {{QStringLiteral("removed"), texts(outcome.removedURLs)},
            {QStringLiteral("failed"), texts(outcome.failedURLs)},
            {QStringLiteral("skipped"), texts(outcome.skippedURLs)},
            {QStringLiteral("deletedSimulators"), texts(outcome.deletedSimulatorUDIDs)},
            {QStringLiteral("freedBytes"), outcome.freedBytes}};
}

// The temporary byte array lives until the end of the statement, so the pointer from `constData()`
// stays valid during `fputs`. The indented form spreads the object over several lines, so a reader
// has to parse the whole output rather than one line.
void print(const QJsonObject& report)
{
    std::fputs(QJsonDocument(report).toJson(QJsonDocument::Indented).constData(), stdout);
}

int usage()
{
    std::fputs("usage: sorvane_devjunk_bench scan [--exclude PATH]...\n"
               "       sorvane_devjunk_bench artifacts FOLDER... [--exclude PATH]...\n"
               "       sorvane_devjunk_bench remove [--projects FOLDER]... [--exclude PATH]... "
               "[--exclude-at-removal PATH]...\n"
               "       sorvane_devjunk_bench state-clean [--projects FOLDER]... [--exclude PATH]... "
               "[--exclude-at-removal PATH]...\n",
               stderr);
    return 2;
}

// The parsed command line. `parse` has checked the form by the time one of these exists, so the
// commands do not test it again.
struct Arguments {
    QString command;
    QStringList folders;        // artifacts: the positional folders; remove: --projects
    // Unset means that `--exclude` was never given. `scan`, `artifacts` and `remove` then read the
    // stored list, while `state-clean` takes it as an empty list.
    std::optional<QStringList> exclude;
    QStringList excludeAtRemoval;
};

// Returns nothing for any malformed command line, and `main` turns that into the usage text.
// Options and folders may come in any order after the command.
std::optional<Arguments> parse(const QStringList& list)
{
    if (list.isEmpty())
        return std::nullopt;
    Arguments parsed;
    parsed.command = list.first();
    const bool isScan = parsed.command == QLatin1String("scan");
    const bool isArtifacts = parsed.command == QLatin1String("artifacts");
    // `state-clean` shares the grammar of `remove`, so one flag stands for both here; `main` tells
    // them apart later.
    const bool isRemove =
        parsed.command == QLatin1String("remove") || parsed.command == QLatin1String("state-clean");
    if (!isScan && !isArtifacts && !isRemove)
        return std::nullopt;
    for (qsizetype i = 1; i < list.size(); ++i) {
        const QString& word = list[i];
        // The two removal options count as options only for the removing commands. `scan
        // --projects A` therefore does not match here and is rejected further down as an
        // unexpected word.
        const bool takesValue = word == QLatin1String("--exclude") ||
                                (isRemove && (word == QLatin1String("--projects") ||
                                              word == QLatin1String("--exclude-at-removal")));
        if (takesValue) {
            // An option as the last word has no value to take.
            if (i + 1 >= list.size())
                return std::nullopt;
            // Moves the index onto the value, and the loop then steps past it: in `remove
            // --projects A --exclude B`, index 1 takes A at 2 and the next round starts at 3. The
            // value is taken as it stands, even if it begins with two dashes.
            const QString& value = list[++i];
            if (word == QLatin1String("--exclude"))
                parsed.exclude = parsed.exclude.value_or(QStringList{}) << value;
            else if (word == QLatin1String("--projects"))
                parsed.folders.append(value);
            else
                parsed.excludeAtRemoval.append(value);
            continue;
        }
        // Bare words are folders for `artifacts` alone, and an unknown option is refused there too
        // instead of being searched as a folder.
        if (!isArtifacts || word.startsWith(QLatin1String("--")))
            return std::nullopt;
        parsed.folders.append(word);
    }
    // `artifacts` has nothing to search without a folder. The removing commands accept an empty
    // list and skip the project search.
    if (isArtifacts && parsed.folders.isEmpty())
        return std::nullopt;
    return parsed;
}

// The state object's developer cleanup, driven as the page would.
int stateClean(const Arguments& arguments, SystemLog& systemLog)
{
    // Declared before the state object, which keeps a pointer to it: locals are destroyed in
    // reverse order, so the logger outlives its user.
    Logger logger(systemLog, {});
    AppState::Options options;
    options.performStartupTasks = false;
    options.logger = &logger;
    AppState state(std::move(options));
    DevCleanupState& dev = state.devCleanup();
    QJsonArray progress;
    // There is no context object, so the lambda runs directly when the signal is emitted. It is
    // connected before the first scan and stays connected through the clean, so "progress" covers
    // all the steps.
    QObject::connect(&state, &AppState::changed, [&](AppState::Field field) {
        if (field == AppState::Field::devCleanupScanProgress)
            progress.append(dev.devCleanupScanProgress());
    });
    // Turns this thread's event loop while the condition holds, because a plain blocking wait
    // would keep queued results from being delivered. The condition is tested first, so work that
    // is already done costs no pass. There is no overall time limit: a condition that stays true
    // keeps the program here.
    auto waitWhile = [](const std::function<bool()>& busy) {
        while (busy())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    };
    const QString key = QLatin1String(DevCleanupService::excludedPathsKey);
    const QStringList exclude = arguments.exclude.value_or(QStringList{});
    // Must come before the scan, which is to see this list. Without `--exclude` an empty list is
    // written, so the stored exclusions do not apply in this command.
    state.preferences().setStringList(key, exclude);

    dev.scanDevCleanup();
    // Relies on the scanning flag being up when the call returns; if it were raised later, the
    // wait would end at once. The project search starts only after this wait, so the two never
    // overlap.
    waitWhile([&] { return dev.isScanningDevCleanup(); });
    if (!arguments.folders.isEmpty()) {
        dev.scanProjectArtifacts(arguments.folders);
        waitWhile([&] { return dev.isScanningDevCleanup(); });
    }
    // A copy, since the same list is handed to the clean and reported as "itemsBefore" after the
    // state's own list may have changed.
    const QList<DevCleanupItem> before = dev.devCleanupItems();
    // Written only after both searches, so paths under these exclusions can still be listed and
    // then meet the exclusion at removal. With `--exclude /a --exclude-at-removal /b` the searches
    // see /a, and the clean sees /a and /b.
    state.preferences().setStringList(key, exclude + arguments.excludeAtRemoval);

    // Taken before the clean starts, so that its log entry cannot be missed. With 12 entries
    // already present, the search below begins at index 12.
    const qsizetype logged = logger.entries().size();
    dev.cleanDevCleanup(before);
    // The end of the clean is recognised by its log entry, not by a flag. The source text must
    // match the one the state object logs, or this wait never ends. The entries are fetched anew
    // on each pass because the list grows, and it must not shrink below `logged`, where the search
    // begins.
    waitWhile([&] {
        const QList<LogEntry>& entries = logger.entries();
        return std::none_of(entries.begin() + logged, entries.end(), [](const LogEntry& entry) {
            return entry.source == QLatin1String("cleanDevCleanup(_:)");
        });
    });
    print({{QStringLiteral("itemsBefore"), itemsJson(before)},
           {QStringLiteral("itemsAfter"), itemsJson(dev.devCleanupItems())},
           {QStringLiteral("devCleanupError"),
            dev.devCleanupError() ? QJsonValue(*dev.devCleanupError()) : QJsonValue(QJsonValue::Null)},
           {QStringLiteral("progress"), progress},
           {QStringLiteral("devCleanupScanProgress"), dev.devCleanupScanProgress()},
           {QStringLiteral("isScanningDevCleanup"), dev.isScanningDevCleanup()}});
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // Read from the raw arguments because the kind of application object depends on it, and
    // `parse` runs only after that object exists.
    const bool drivesState = argc > 1 && qstrcmp(argv[1], "state-clean") == 0;
    // Checked before any object is made. The value must be exactly `1`; `true` or `yes` is
    // refused.
    if (drivesState && qgetenv("SORVANE_BENCH_ALLOW_REMOVAL") != "1") {
        std::fputs("state-clean moves files to the Trash: set SORVANE_BENCH_ALLOW_REMOVAL=1 to allow it\n", stderr);
        return 2;
    }
    // Has to be set before the QApplication is constructed, which reads it then. The offscreen
    // platform needs no display, and a platform chosen by the caller is kept.
    if (drivesState && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> app = drivesState ? std::make_unique<QApplication>(argc, argv)
                                                        : std::make_unique<QCoreApplication>(argc, argv);
    const std::optional<Arguments> arguments = parse(QCoreApplication::arguments().mid(1));
    if (!arguments)
        return usage();
    // `state-clean` has already passed this test above, so here it decides for `remove`.
    const bool removes = arguments->command == QLatin1String("remove") || drivesState;
    if (removes && qgetenv("SORVANE_BENCH_ALLOW_REMOVAL") != "1") {
        std::fputs("remove moves files to the Trash: set SORVANE_BENCH_ALLOW_REMOVAL=1 to allow it\n", stderr);
        return 2;
    }

    // Declared ahead of the loggers and the service that write through it, so it is destroyed
    // after them.
    EchoingSystemLog systemLog;
    if (drivesState)
        return stateClean(*arguments, systemLog);
    Logger logger(systemLog, {});
    // Read on the service's thread, once per operation; changed only between operations.
    QStringList removalOnly;
    bool removing = false;
    DevCleanupService::Options options{.logger = &logger};
    // Captures by reference, so each call gives the list as it stands at that moment: the same
    // service scans with one list and removes with a longer one. The captured locals are declared
    // before the service and therefore outlive it.
    options.exclusions = [&] {
        QStringList list = arguments->exclude ? *arguments->exclude
                                              : DevCleanupService::storedExclusions(Preferences::standard());
        // Keeps the removal-only paths out of the searches, whose finds should still include them.
        if (removing)
            list += removalOnly;
        return list;
    };
    DevCleanupService service(options);
    QElapsedTimer timer;

    if (arguments->command == QLatin1String("scan")) {
        timer.start();
        // `result()` blocks until the scan has finished, so the time read next covers all of it.
        // No event loop is turned here, unlike in `stateClean`.
        const QList<DevCleanupItem> items = service.scan().result();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        print({{QStringLiteral("items"), itemsJson(items)},
               {QStringLiteral("defaultProjectFolders"), texts(DevCleanupService::defaultProjectFolders())},
               {QStringLiteral("seconds"), seconds}});
        return 0;
    }

    if (arguments->command == QLatin1String("artifacts")) {
        QList<double> progress;
        QMutex progressMutex;
        timer.start();
        const QList<DevCleanupItem> items = service
                                                .scanProjectArtifacts(arguments->folders,
                                                                      [&](double value) {
                                                                          // Guards the list in case reports come from a thread
                                                                          // other than this one. The captured locals stay
                                                                          // valid because `result()` holds this scope until
                                                                          // the search is done.
                                                                          QMutexLocker lock(&progressMutex);
                                                                          progress.append(value);
                                                                      })
                                                .result();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        QJsonArray progressJson;
        // Read without the lock, since the search has finished by now.
        for (double value : progress)
            progressJson.append(value);
        print({{QStringLiteral("items"), itemsJson(items)},
               {QStringLiteral("progress"), progressJson},
               {QStringLiteral("seconds"), seconds}});
        return 0;
    }

    // The scan's items come first and the project finds after them. This one list is both what
    // `remove` receives and what is printed as "items".
    QList<DevCleanupItem> items = service.scan().result();
    if (!arguments->folders.isEmpty())
        items += service.scanProjectArtifacts(arguments->folders).result();
    // Both futures have finished here, so the service's thread is not reading these two variables
    // while they change. They have to be set before `remove` is called, or the removal could start
    // with the shorter list.
    removalOnly = arguments->excludeAtRemoval;
    removing = true;
    const DevCleanupService::RemovalOutcome outcome = service.remove(items).result();
    // The items are those handed to the removal, including any that the outcome lists as skipped
    // or failed. The exit status is 0 in those cases too, so a caller has to read the outcome.
    print({{QStringLiteral("items"), itemsJson(items)}, {QStringLiteral("outcome"), outcomeJson(outcome)}});
    return 0;
}
