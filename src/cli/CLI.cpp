/*
 * Runs one command of the command-line mode from start to finish and writes its result through the
 * two functions of an Output. run() resolves the first argument with CommandLineText and passes
 * control to a handler, which gets its data from the scan engine or the application list and waits
 * until it is there. The handlers leave the layout to the functions that return lines or JSON;
 * those write nothing themselves, so they can be called with prepared data. Reports go to the
 * output function, error messages to the error function.
 */
#include "cli/CLI.h"

#include "cli/CommandLineText.h"
#include "logic/scanning/AppInfoFetcher.h"
#include "models/CleaningCategory.h"
#include "platform/ByteCountFormatter.h"
#include "platform/Home.h"
#include "platform/TextMetrics.h"
#include "services/ScanEngine/ScanEngine.h"

#include <QFuture>
#include <QMutex>
#include <QString>

#include <algorithm>
#include <optional>
#include <string_view>

#include <cerrno>

#include <unistd.h>

namespace CLI {

namespace {

// Repeats write(2) until all bytes are out, since one call may take only a part: if 4096 of 10000
// bytes are accepted, the next call starts at offset 4096 with 5904 left. An interrupted call is
// retried; after another error the rest is dropped and the caller is not told.
void writeAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        data += written;
        left -= written;
    }
}

// Adds the one final line feed, so callers join their lines without one. Text and line feed go out
// in a single call of the output function.
void print(const Output& output, const QString& text)
{
    output.out((text + QLatin1Char('\n')).toUtf8());
}

void printError(const Output& output, const QString& message)
{
    output.err((QStringLiteral("Error: ") + message + QLatin1Char('\n')).toUtf8());
}

QString fromText(std::string_view text)
{
    // The length is passed along because a string_view need not end in a null character.
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

void printUsage(const Output& output)
{
    const std::string_view text = CommandLineText::usage();
    output.out(QByteArray(text.data(), qsizetype(text.size())));
}

void printVersion(const Output& output)
{
    const std::string_view text = CommandLineText::version();
    output.out(QByteArray(text.data(), qsizetype(text.size())));
}

void handleDiskInfo(const Output& output)
{
    // The engine's executor does the work; this thread only waits for it.
    ScanEngine engine(Home::path());
    // result() blocks until the future is finished, so the local engine outlives the work it
    // started.
    const DiskInfo info = engine.getDiskInfo().result();
    print(output, diskInfoLines(info).join(QLatin1Char('\n')));
}

void handleList(const Output& output)
{
    const QList<InstalledApp> apps = AppInfoFetcher::shared().fetchInstalledApps();
    print(output, installedAppLines(apps).join(QLatin1Char('\n')));
}

// Outside text on one line of a terminal: control characters become "?".
QString printable(QString text)
{
    for (QChar& c : text) {
        // Each control character, line feed and escape included, is replaced by exactly one "?",
        // so the length stays the same.
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char('?');
    }
    return text;
}

// The argument that follows the first `option`; absent when the option is
// missing or last. The value is taken as it is, even when it looks like an
// option itself.
std::optional<QString> extractValue(const QString& option, const QStringList& arguments)
{
    const qsizetype index = arguments.indexOf(option);
    if (index < 0 || index + 1 >= arguments.size())
        return std::nullopt;
    return arguments.at(index + 1);
}

// Category names match without regard to case and blanks: "system junk",
// "SystemJunk" and "SYSTEM JUNK" all name System Junk.
QString normalizedCategoryName(const QString& name)
{
    // Only the plain space is removed, not tabs. The final composition makes a letter with a
    // separate accent equal to its single-character form.
    QString normalized = name.toLower();
    normalized.remove(QLatin1Char(' '));
    return normalized.normalized(QString::NormalizationForm_C);
}

int handleScan(const QStringList& arguments, const Output& output)
{
    // The two options are looked up independently of each other, so their order does not matter,
    // and arguments that are neither are ignored.
    const bool json = arguments.contains(QStringLiteral("--json"));
    QList<CleaningCategory> categories = CleaningCategories::scannable();
    if (const std::optional<QString> name = extractValue(QStringLiteral("--category"), arguments)) {
        const QString wanted = normalizedCategoryName(*name);
        const auto match = std::find_if(categories.cbegin(), categories.cend(), [&](CleaningCategory category) {
            return normalizedCategoryName(CleaningCategories::rawValue(category)) == wanted;
        });
        // An unknown name ends the command here, before an engine is created.
        if (match == categories.cend()) {
            printError(output, QStringLiteral("Unknown category: ") + printable(*name));
            print(output, QStringLiteral("Available: ") + fromText(CommandLineText::categoryList()));
            return 1;
        }
        // The matched value is copied into the new list before the assignment releases the old
        // one, which the iterator points into.
        categories = {*match};
    }

    // One engine for the command. Its executor runs the scans; each row is
    // added when its scan finishes, on the thread that finished it, so rows
    // come in the order the scans end. This thread only waits: nothing here
    // needs an event loop.
    ScanEngine engine(Home::path());
    // The continuations below hold references to the mutex and the rows, and several may run at
    // once on different threads, so every append takes the lock.
    QMutex mutex;
    QList<ScanRow> rows;
    QList<QFuture<void>> added;
    for (CleaningCategory category : categories) {
        added.append(engine.scanCategory(category).then(QtFuture::Launch::Sync, [&](const CategoryResult& result) {
            const QMutexLocker locker(&mutex);
            rows.append(ScanRow{CleaningCategories::rawValue(result.category), qint64(result.items.size()),
                                result.totalSize});
        }));
    }
    // Waits for the continuations, not just for the scans, so each has run its course before the
    // rows are read without the lock. Returning earlier would leave them with references to dead
    // locals.
    for (QFuture<void>& future : added)
        future.waitForFinished();

    print(output, json ? scanJson(rows) : scanTableLines(rows).join(QLatin1Char('\n')));
    return 0;
}

}  // namespace

// Both functions write straight to the descriptors with no buffer between, which is why the
// process may end with _Exit after run() returns.
Output Output::standard()
{
    return Output{[](const QByteArray& bytes) { writeAll(STDOUT_FILENO, bytes); },
                  [](const QByteArray& bytes) { writeAll(STDERR_FILENO, bytes); }};
}

const QSet<QString>& knownCommands()
{
    // Built once, on the first call, from the same table that CommandLineText::command() searches,
    // so the words that select this mode are the words run() accepts.
    static const QSet<QString> commands = [] {
        QSet<QString> words;
        for (const CommandLineText::CommandWord& entry : CommandLineText::commandWords())
            words.insert(fromText(entry.word));
        return words;
    }();
    return commands;
}

QStringList diskInfoLines(const DiskInfo& info)
{
    // Labels are padded to 13 characters, the width of "  Purgeable: ", so that the sizes line up.
    QStringList lines{
        QStringLiteral("Disk Usage:"),
        QStringLiteral("  Total:     ") + ByteCountFormatter::string(info.totalSpace),
        QStringLiteral("  Used:      ") + ByteCountFormatter::string(info.usedSpace),
        QStringLiteral("  Free:      ") + ByteCountFormatter::string(info.freeSpace),
    };
    if (info.purgeableSpace > 0)
        lines.append(QStringLiteral("  Purgeable: ") + ByteCountFormatter::string(info.purgeableSpace));
    return lines;
}

QStringList installedAppLines(const QList<InstalledApp>& apps)
{
    QStringList lines{QStringLiteral("Installed Apps (%1):").arg(apps.size())};
    for (const InstalledApp& app : apps) {
        // Control characters are replaced before the name is fitted, so the width is measured on
        // the text that is shown. The kind is added in brackets for everything but bundles.
        lines.append(QStringLiteral("  ") + TextMetrics::fitted(printable(app.appName), 35) + QLatin1Char(' ') +
                     TextMetrics::fitted(ByteCountFormatter::string(app.size), 12) + QLatin1Char(' ') +
                     printable(app.bundleIdentifier) +
                     (app.kind == AppKind::bundle ? QString() : QStringLiteral("  (") + AppKinds::label(app.kind) + QLatin1Char(')')));
    }
    return lines;
}

QStringList scanTableLines(const QList<ScanRow>& rows)
{
    const QString separator = QStringLiteral("----------------------  -----     --------");
    // The item count starts at column 24 whatever the label width: a row pads its label to 22 and
    // adds 2 blanks, the total pads to 24 and adds none. The size follows at column 34. A label
    // width above 24 would shift the columns.
    const auto line = [](const QString& label, int labelWidth, qint64 items, qint64 bytes) {
        return TextMetrics::paddedRight(label, labelWidth) + QString(24 - labelWidth, QLatin1Char(' ')) +
               TextMetrics::paddedRight(QString::number(items), 5) + QStringLiteral("     ") +
               ByteCountFormatter::string(bytes);
    };
    QStringList lines{QStringLiteral("Category                Items     Size"), separator};
    qint64 totalItems = 0;
    qint64 totalBytes = 0;
    for (const ScanRow& row : rows) {
        lines.append(line(row.category, 22, row.items, row.bytes));
        totalItems += row.items;
        totalBytes += row.bytes;
    }
    lines.append(separator);
    lines.append(line(QStringLiteral("Total"), 24, totalItems, totalBytes));
    return lines;
}

// No rows give "[" and "]" on two lines. The category is inserted without escaping, so it must
// hold no quotes, backslashes or control characters.
QString scanJson(const QList<ScanRow>& rows)
{
    QStringList lines{QStringLiteral("[")};
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const ScanRow& row = rows.at(i);
        // All four values are filled in by one arg() call, so a "%2" inside a category would not
        // be replaced in turn. The last row gets no comma, as JSON allows none there.
        lines.append(QStringLiteral("    {\"category\": \"%1\", \"items\": %2, \"bytes\": %3}%4")
                         .arg(row.category, QString::number(row.items), QString::number(row.bytes),
                              i + 1 < rows.size() ? QStringLiteral(",") : QString()));
    }
    lines.append(QStringLiteral("]"));
    return lines.join(QLatin1Char('\n'));
}

// An empty list selects nothing here, although run() answers it with the usage text.
bool selectsCommandLine(const QStringList& arguments)
{
    return !arguments.isEmpty() && knownCommands().contains(arguments.first());
}

int run(const QStringList& arguments, const Output& output)
{
    if (arguments.isEmpty()) {
        printUsage(output);
        return 0;
    }
    const QString& word = arguments.first();
    const std::optional<CommandLineText::Command> command = CommandLineText::command(word.toStdString());
    if (!command) {
        printError(output, QStringLiteral("Unknown command: ") + printable(word));
        printUsage(output);
        return 1;
    }
    switch (*command) {
    case CommandLineText::Command::help:
        printUsage(output);
        return 0;
    case CommandLineText::Command::version:
        printVersion(output);
        return 0;
    case CommandLineText::Command::diskInfo:
        handleDiskInfo(output);
        return 0;
    case CommandLineText::Command::scan:
        // The command word is dropped, so the option search sees only what follows it.
        return handleScan(arguments.mid(1), output);
    case CommandLineText::Command::list:
        handleList(output);
        return 0;
    }
    // Reached only by a command value without a case above. The switch has no default, which lets
    // the compiler warn when one is missing.
    return 1;
}

}  // namespace CLI
