// Scans a folder with the real duplicate finder and prints one JSON object:
//
//   sorvane_duplicate_bench [--repeat N] [--summary] [--trash-copies] <folder>
//
// The folder is scanned N times (default 1); the object holds the last
// result ("groups" and "skipped" left out with --summary), the progress
// reports of the last run and the wall time of every run. --trash-copies
// then moves, group by group, every copy after the first to the Trash
// through the finder and adds "moved" and "failures". HOME and
// XDG_CONFIG_HOME are read as the program reads them (the Trash, the
// exclusion list). A folder that cannot be scanned prints {"error": ...}
// and exits with status 1.

#include "services/DuplicateFinder/DuplicateFinder.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <mutex>

namespace {

int usage()
{
    std::fputs("usage: sorvane_duplicate_bench [--repeat N] [--summary] [--trash-copies] <folder>\n", stderr);
    return 2;
}

void write(QByteArrayView text)
{
    std::fwrite(text.data(), 1, size_t(text.size()), stdout);
}

QJsonValue optionalText(const std::optional<QString>& text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

// A JSON string as QJsonDocument writes it. Text without control
// characters, quotation marks, backslashes or surrogates (every path met in
// practice) is its UTF-8 between quotation marks; anything else goes
// through QJsonDocument itself.
void appendText(QByteArray& out, const QString& text)
{
    const bool plain = std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.unicode() >= 0x20 && c != u'"' && c != u'\\' && !c.isSurrogate();
    });
    if (!plain) {
        out.append(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact).sliced(1).chopped(1));
        return;
    }
    out.append('"').append(text.toUtf8()).append('"');
}

// The reports are many (one per hashed file): written as text directly,
// which is much faster than building JSON objects for each, in pieces
// rather than as one block of several megabytes.
void writeProgress(const std::deque<DuplicateScanProgress>& reports)
{
    QByteArray out;
    out.reserve(64 * 1024);
    out.append('[');
    for (size_t i = 0; i < reports.size(); ++i) {
        const DuplicateScanProgress& progress = reports[i];
        if (i)
            out.append(',');
        out.append("{\"phase\":\"").append(DuplicateScanProgress::rawValue(progress.phase).toLatin1());
        out.append("\",\"filesInspected\":").append(QByteArray::number(qint64(progress.filesInspected)));
        out.append(",\"filesToHash\":").append(QByteArray::number(qint64(progress.filesToHash)));
        out.append(",\"filesHashed\":").append(QByteArray::number(qint64(progress.filesHashed)));
        out.append(",\"bytesHashed\":").append(QByteArray::number(progress.bytesHashed));
        out.append(",\"currentURL\":");
        if (progress.currentURL)
            appendText(out, *progress.currentURL);
        else
            out.append("null");
        out.append('}');
        if (out.size() >= 60 * 1024) {
            write(out);
            out.resize(0);  // keeps the buffer
        }
    }
    out.append(']');
    write(out);
}

// Prints `object` on one line, with `reports` as its member
// "progressReports" when given.
void print(const QJsonObject& object, const std::deque<DuplicateScanProgress>* reports = nullptr)
{
    QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Compact);
    if (reports) {
        text.chop(1);  // the closing brace
        write(text);
        write(",\"progressReports\":");
        writeProgress(*reports);
        write("}");
    } else {
        write(text);
    }
    std::fputc('\n', stdout);
}

QString describe(const DuplicateFinder::Failure& failure)
{
    if (const auto* error = std::get_if<DuplicateFinderError>(&failure))
        return error->errorDescription();
    return std::get<CancellationError>(failure).description();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    int repeat = 1;
    bool summary = false;
    bool trashCopies = false;
    QString folder;
    const QStringList arguments = application.arguments().mid(1);
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--repeat") && i + 1 < arguments.size()) {
            bool ok = false;
            repeat = arguments[++i].toInt(&ok);
            if (!ok || repeat < 1)
                return usage();
        } else if (argument == QLatin1String("--summary")) {
            summary = true;
        } else if (argument == QLatin1String("--trash-copies")) {
            trashCopies = true;
        } else if (folder.isEmpty() && !argument.startsWith(QLatin1String("--"))) {
            folder = argument;
        } else {
            return usage();
        }
    }
    if (folder.isEmpty())
        return usage();

    DuplicateFinder finder;
    QJsonArray seconds;
    std::vector<double> times;
    // A deque: reports are added while the scan waits, and it grows without
    // moving the reports it holds.
    std::deque<DuplicateScanProgress> reports;
    std::optional<DuplicateScanResult> result;
    for (int run = 0; run < repeat; ++run) {
        std::mutex mutex;
        std::deque<DuplicateScanProgress> runReports;
        const auto start = std::chrono::steady_clock::now();
        QFuture<DuplicateFinder::ScanOutcome> future = finder.scan(folder, [&](const DuplicateScanProgress& progress) {
            std::lock_guard lock(mutex);
            runReports.push_back(progress);
        });
        future.waitForFinished();
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const DuplicateFinder::ScanOutcome outcome = future.result();
        if (const auto* error = std::get_if<DuplicateFinderError>(&outcome)) {
            print({{QStringLiteral("error"), error->errorDescription()}});
            return 1;
        }
        if (std::holds_alternative<CancellationError>(outcome)) {
            print({{QStringLiteral("error"), CancellationError{}.description()}});
            return 1;
        }
        result = std::get<DuplicateScanResult>(outcome);
        reports = std::move(runReports);
        times.push_back(elapsed);
        seconds.append(elapsed);
    }

    QJsonObject object{
        {QStringLiteral("folder"), result->folder},
        {QStringLiteral("filesInspected"), qint64(result->filesInspected)},
        {QStringLiteral("bytesHashed"), result->bytesHashed},
        {QStringLiteral("duplicateFileCount"), qint64(result->duplicateFileCount())},
        {QStringLiteral("reclaimableSize"), result->reclaimableSize()},
    };
    if (!summary) {
        QJsonArray groups;
        for (const DuplicateGroup& group : result->groups) {
            QJsonArray files;
            for (const DuplicateFile& file : group.files)
                files.append(file.url);
            groups.append(QJsonObject{{QStringLiteral("digest"), group.digest}, {QStringLiteral("files"), files}});
        }
        QJsonArray skipped;
        for (const DuplicateSkippedFile& file : result->skippedFiles) {
            skipped.append(QJsonObject{{QStringLiteral("path"), file.url},
                                       {QStringLiteral("reason"), DuplicateSkipReasons::rawValue(file.reason)},
                                       {QStringLiteral("detail"), optionalText(file.detail)}});
        }
        object.insert(QStringLiteral("groups"), groups);
        object.insert(QStringLiteral("skipped"), skipped);
    }
    object.insert(QStringLiteral("runs"), repeat);
    object.insert(QStringLiteral("seconds"), seconds);
    std::sort(times.begin(), times.end());
    const size_t middle = times.size() / 2;
    object.insert(QStringLiteral("median_seconds"),
                  times.size() % 2 ? times[middle] : (times[middle - 1] + times[middle]) / 2);

    if (trashCopies) {
        QJsonArray moved;
        QJsonArray failures;
        for (const DuplicateGroup& group : result->groups) {
            QSet<QString> selection;
            for (qsizetype i = 1; i < group.files.size(); ++i)
                selection.insert(group.files[i].url);
            QFuture<DuplicateFinder::TrashOutcome> future = finder.moveToTrash(group, selection);
            future.waitForFinished();
            const DuplicateFinder::TrashOutcome outcome = future.result();
            for (const DuplicateFile& file : outcome.report.movedFiles)
                moved.append(file.url);
            for (const DuplicateTrashFailure& failure : outcome.report.failures)
                failures.append(QJsonObject{{QStringLiteral("path"), failure.url},
                                            {QStringLiteral("message"), failure.message}});
            if (outcome.error) {
                // The whole group failed: every selected copy not already listed stays.
                QSet<QString> listed;
                for (const DuplicateFile& file : outcome.report.movedFiles)
                    listed.insert(file.url);
                for (const DuplicateTrashFailure& failure : outcome.report.failures)
                    listed.insert(failure.url);
                for (qsizetype i = 1; i < group.files.size(); ++i) {
                    if (!listed.contains(group.files[i].url))
                        failures.append(QJsonObject{{QStringLiteral("path"), group.files[i].url},
                                                    {QStringLiteral("message"), describe(*outcome.error)}});
                }
            }
        }
        object.insert(QStringLiteral("moved"), moved);
        object.insert(QStringLiteral("failures"), failures);
    }
    print(object, &reports);
    return 0;
}
