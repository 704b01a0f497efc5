// Measures a folder with the real storage explorer, printing one JSON object:
//
//   sorvane_explorer_bench FOLDER [--runs N] [--progress]
//
// The figures are those of the last run; "seconds" holds the wall time of
// every run. With --progress the reports of the last run are printed too.
// A folder the explorer refuses prints {"error": description} and exits 1.

#include "JsonText.h"
#include "services/StorageExplorer/StorageExplorer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <mutex>

namespace {

// The switch names each kind without a default, so a compiler can warn when an enumerator is
// added. A value outside the cases falls through to the null string, which QJsonValue stores as an
// empty string.
QString kindName(StorageEntry::Kind kind)
{
    switch (kind) {
    case StorageEntry::Kind::file:
        return QStringLiteral("file");
    case StorageEntry::Kind::directory:
        return QStringLiteral("directory");
    case StorageEntry::Kind::package:
        return QStringLiteral("package");
    }
    return QString();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    QString folder;
    int runs = 1;
    bool withProgress = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        // The value is consumed here by the extra increment, so it is not mistaken for the folder.
        // toInt() gives 0 for text that is no number, so "--runs abc", "--runs 0" and "--runs -2"
        // all end up as one run.
        if (arguments[i] == QLatin1String("--runs") && i + 1 < arguments.size())
            runs = std::max(1, arguments[++i].toInt());
        else if (arguments[i] == QLatin1String("--progress"))
            withProgress = true;
        else if (folder.isEmpty())
            folder = arguments[i];
    }
    if (folder.isEmpty()) {
        std::fputs("usage: sorvane_explorer_bench FOLDER [--runs N] [--progress]\n", stderr);
        return 2;
    }

    StorageExplorer explorer;
    QJsonArray seconds;
    QJsonArray progress;
    // Guards the progress array, so the handler may be called from several threads at once. Both
    // are declared outside the loop because the handler captures them by reference.
    std::mutex progressMutex;
    StorageExplorer::Outcome outcome;
    for (int run = 0; run < runs; ++run) {
        // Earlier runs get a default-constructed handler, so the array holds the reports of one
        // run and the other timings carry no reporting cost from this driver.
        const bool last = run == runs - 1;
        StorageExplorer::ProgressHandler handler;
        if (withProgress && last) {
            handler = [&](const StorageScanProgress& report) {
                std::lock_guard lock(progressMutex);
                progress.append(QJsonObject{
                    {QStringLiteral("currentPath"), report.currentPath},
                    {QStringLiteral("allocatedSize"), report.allocatedSize},
                    {QStringLiteral("scannedItemCount"), report.scannedItemCount},
                    {QStringLiteral("inaccessibleCount"), report.inaccessibleCount},
                    {QStringLiteral("skippedCount"), report.skippedCount},
                });
            };
        }
        QElapsedTimer timer;
        // Started before scan(), so the time covers launching the scan as well as waiting for it.
        timer.start();
        QFuture<StorageExplorer::Outcome> future = explorer.scan(folder, handler);
        // Blocks this thread until the scan is done; no event loop runs in the meantime.
        future.waitForFinished();
        // Nanoseconds to seconds: 1,500,000,000 becomes 1.5.
        seconds.append(double(timer.nsecsElapsed()) / 1e9);
        outcome = future.result();
        // Leaves the error in outcome for the check below. If run 2 of 3 fails, the third is not
        // started and the time of the first is not printed.
        if (std::holds_alternative<StorageExplorerError>(outcome))
            break;
    }
    if (const auto* error = std::get_if<StorageExplorerError>(&outcome)) {
        JsonText::printLine(QJsonObject{{QStringLiteral("error"), error->description()}});
        return 1;
    }
    // std::get throws on the wrong alternative, so the error case has to return first.
    const auto& result = std::get<StorageScanResult>(outcome);
    QJsonArray entries;
    for (const StorageEntry& entry : result.entries) {
        entries.append(QJsonObject{
            {QStringLiteral("name"), entry.name()},
            {QStringLiteral("path"), entry.path},
            {QStringLiteral("kind"), kindName(entry.kind)},
            {QStringLiteral("allocatedSize"), entry.allocatedSize},
            {QStringLiteral("fileCount"), entry.fileCount},
            {QStringLiteral("directoryCount"), entry.directoryCount},
            {QStringLiteral("inaccessibleCount"), entry.inaccessibleCount},
            {QStringLiteral("skippedCount"), entry.skippedCount},
        });
    }
    // QJsonObject keeps its keys sorted, so the order written here does not set the order printed.
    QJsonObject object{
        {QStringLiteral("rootPath"), result.rootPath},
        {QStringLiteral("totalAllocatedSize"), result.totalAllocatedSize},
        {QStringLiteral("fileCount"), result.fileCount},
        {QStringLiteral("directoryCount"), result.directoryCount},
        {QStringLiteral("inaccessibleCount"), result.inaccessibleCount},
        {QStringLiteral("skippedCount"), result.skippedCount},
        {QStringLiteral("entries"), entries},
        {QStringLiteral("seconds"), seconds},
    };
    // Without the flag the key is absent; with it, a scan that reported nothing gives an empty
    // array.
    if (withProgress)
        object.insert(QStringLiteral("progress"), progress);
    JsonText::printLine(object);
    return 0;
}
