#include "cli/CLI.h"

#include "logic/scanning/AppInfoFetcher.h"
#include "logic/utilities/AppIdentity.h"
#include "models/CleaningCategory.h"
#include "platform/AppBundle.h"
#include "platform/ByteCountFormatter.h"
#include "platform/Home.h"
#include "platform/TextMetrics.h"
#include "services/ScanEngine.h"

#include <QString>

#include <cerrno>

#include <unistd.h>

namespace CLI {

namespace {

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

void print(const Output& output, const QString& text)
{
    output.out((text + QLatin1Char('\n')).toUtf8());
}

void printError(const Output& output, const QString& message)
{
    output.err((QStringLiteral("Error: ") + message + QLatin1Char('\n')).toUtf8());
}

QString scannableNames()
{
    QStringList names;
    for (CleaningCategory category : CleaningCategories::scannable())
        names.append(CleaningCategories::rawValue(category));
    return names.join(QStringLiteral(", "));
}

void printUsage(const Output& output)
{
    const QString name = AppIdentity::name();
    const QStringList lines{
        name + QStringLiteral(" CLI"),
        QString(),
        QStringLiteral("Usage: \"") + name + QStringLiteral("\" <command> [options]"),
        QString(),
        QStringLiteral("Commands:"),
        QStringLiteral("  scan                    Scan all categories"),
        QStringLiteral("  scan --category <name>  Scan a specific category"),
        QStringLiteral("  scan --json             Output as JSON"),
        QStringLiteral("  disk-info               Show disk usage"),
        QStringLiteral("  list                    List installed apps"),
        QStringLiteral("  version                 Show version"),
        QStringLiteral("  help                    Show this help"),
        QString(),
        QStringLiteral("Categories:"),
        QStringLiteral("  ") + scannableNames(),
    };
    print(output, lines.join(QLatin1Char('\n')));
}

void printVersion(const Output& output)
{
    const QVariant version = AppBundle::main().infoValue(QStringLiteral("CFBundleShortVersionString"));
    const QString text = version.typeId() == QMetaType::QString ? version.toString() : QStringLiteral("2.0.0");
    print(output, AppIdentity::name() + QLatin1Char(' ') + text);
}

void handleDiskInfo(const Output& output)
{
    // The engine's executor does the work; this thread only waits for it.
    ScanEngine engine(Home::path());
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
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char('?');
    }
    return text;
}

void printNotAvailable(const Output& output, const QString& command)
{
    printError(output, QStringLiteral("The command \"") + command +
                           QStringLiteral("\" is not available in this build yet."));
}

}  // namespace

Output Output::standard()
{
    return Output{[](const QByteArray& bytes) { writeAll(STDOUT_FILENO, bytes); },
                  [](const QByteArray& bytes) { writeAll(STDERR_FILENO, bytes); }};
}

const QSet<QString>& knownCommands()
{
    static const QSet<QString> commands{
        QStringLiteral("scan"),    QStringLiteral("disk-info"), QStringLiteral("list"),
        QStringLiteral("help"),    QStringLiteral("--help"),    QStringLiteral("-h"),
        QStringLiteral("version"), QStringLiteral("--version"), QStringLiteral("-v"),
    };
    return commands;
}

QStringList diskInfoLines(const DiskInfo& info)
{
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
        lines.append(QStringLiteral("  ") + TextMetrics::fitted(printable(app.appName), 35) + QLatin1Char(' ') +
                     TextMetrics::fitted(ByteCountFormatter::string(app.size), 12) + QLatin1Char(' ') +
                     printable(app.bundleIdentifier));
    }
    return lines;
}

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
    const QString& command = arguments.first();
    if (command == QLatin1String("help") || command == QLatin1String("--help") || command == QLatin1String("-h")) {
        printUsage(output);
        return 0;
    }
    if (command == QLatin1String("version") || command == QLatin1String("--version") ||
        command == QLatin1String("-v")) {
        printVersion(output);
        return 0;
    }
    if (command == QLatin1String("disk-info")) {
        handleDiskInfo(output);
        return 0;
    }
    if (command == QLatin1String("list")) {
        handleList(output);
        return 0;
    }
    if (command == QLatin1String("scan")) {
        printNotAvailable(output, command);
        return 1;
    }
    printError(output, QStringLiteral("Unknown command: ") + command);
    printUsage(output);
    return 1;
}

}  // namespace CLI
