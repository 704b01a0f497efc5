// The operation items of the cleaning engine: the purge of purgeable space,
// the Docker prune, simulator runtime deletion and the app-slimming requests.
// Each runs an outside tool or asks another component instead of deleting a
// path, and answers plain values that the item loop books.

#include "services/CleaningEngine.h"

#include "logic/utilities/Logger.h"
#include "platform/Paths.h"
#include "platform/SystemRoot.h"
#include "services/ApplicationUpdater/BrewProcessRunner.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringDecoder>

#include <cmath>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Looks the text up in the one context "Localizable", so a translation filed under another context
// is not found and the source text is shown as it stands.
QString tr(const char* text)
{
    return QCoreApplication::translate("Localizable", text);
}

// Strict UTF-8; text that does not decode counts as empty.
QString decodeUtf8(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end of the bytes an error; otherwise the decoder
    // would hold it back for a next call that never comes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() converts only when its result is turned into a QString. With auto here, hasError()
    // would be asked before anything was decoded.
    QString text = decoder.decode(bytes);
    return decoder.hasError() ? QString() : text;
}

// Takes off spaces and tabs only. A newline or carriage return stays, and the number pattern in
// parseDockerBytes sees what is left.
QString trimmedOfSpacesAndTabs(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    // The start < end test stops the scan on text made of blanks alone: start meets end, the
    // second loop does not run, and the result is empty.
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

bool isExecutableFile(const QString& path)
{
    struct stat st;
    const QByteArray encoded = Paths::encode(path);
    // stat follows links, so a link to the tool is accepted. The regular-file test is needed
    // because a folder can pass X_OK too.
    return ::stat(encoded.constData(), &st) == 0 && S_ISREG(st.st_mode) && ::access(encoded.constData(), X_OK) == 0;
}

// Why a supervised run produced no output: its time-out passed, or it wrote
// more than the runner keeps. The launch error is handled by the callers.
QString stoppedDescription(const BrewProcessResult& run, double timeoutSeconds)
{
    const ApplicationUpdaterError* error = run.updaterError();
    if (error && error->kind() == ApplicationUpdaterError::Kind::timedOut) {
        // Whole minutes are named as minutes, anything else as seconds: 120 gives "2 minutes", 60
        // the singular text, and 90 leaves a remainder of 30 and gives "90 seconds".
        if (timeoutSeconds >= 60 && std::fmod(timeoutSeconds, 60) == 0) {
            const int minutes = int(timeoutSeconds / 60);
            return minutes == 1 ? tr("it did not finish within 1 minute and was stopped")
                                : tr("it did not finish within %1 minutes and was stopped").arg(minutes);
        }
        return tr("it did not finish within %1 seconds and was stopped").arg(timeoutSeconds);
    }
    if (error && error->kind() == ApplicationUpdaterError::Kind::outputLimitExceeded)
        return tr("it wrote more output than can be kept and was stopped");
    return run.errorDescription();
}

}  // namespace

// ---- Purgeable space

qint64 CleaningEngine::getCurrentFreeSpace()
{
    const QString volume = SystemRoot::resolve(QStringLiteral("/"));
    // A freeSpace_ function, when set, takes the place of the real volume reading.
    const VolumeSpace::Reading<VolumeSpace::FileSystemSize> reading =
        freeSpace_ ? freeSpace_(volume) : VolumeSpace::fileSystemSize(volume);
    if (!reading.value) {
        log(QStringLiteral("Cannot read filesystem attributes: ") + reading.error, LogLevel::warning,
            "getCurrentFreeSpace()");
        return 0;
    }
    return reading.value->freeSize.value_or(0);
}

// The gain is the difference of two readings around the run, so the first must be taken before the
// tool starts. Free space of 50 GB before and 53 GB after answers 3 GB. What other programs write
// or delete meanwhile is part of the figure.
qint64 CleaningEngine::purgePurgeableSpace()
{
    const qint64 before = getCurrentFreeSpace();
    const BrewProcessResult run = BrewProcessRunner::run(
        SystemRoot::resolve(QStringLiteral("/usr/sbin/diskutil")),
        {QStringLiteral("apfs"), QStringLiteral("purgePurgeable"), SystemRoot::resolve(QStringLiteral("/"))},
        timeouts_.purge, std::nullopt, {}, grace_);
    if (!run.succeeded()) {
        // A launch error has its own description and is asked for first, since stoppedDescription
        // does not deal with it.
        const QString description =
            run.launchError() ? run.launchError()->description() : stoppedDescription(run, timeouts_.purge);
        log(QStringLiteral("diskutil purge failed: ") + description, LogLevel::error, "purgePurgeableSpace()");
        return 0;
    }
    // The tool's status says nothing reliable about what it freed: measure.
    const qint64 after = getCurrentFreeSpace();
    // Free space can shrink during the run when others write; that counts as nothing freed, never
    // as a negative amount.
    return after > before ? after - before : 0;
}

// ---- Docker

std::optional<qint64> CleaningEngine::parseDockerBytes(const QString& input)
{
    static const struct {
        const char* suffix;
        double multiplier;
    } units[] = {
        {"TB", 1e12}, {"GB", 1e9}, {"MB", 1e6}, {"kB", 1e3}, {"KB", 1e3}, {"B", 1},
    };
    // A plain decimal number: digits with an optional fraction and exponent.
    static const QRegularExpression number(QStringLiteral("^(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?$"));

    // Example: "1.5GB" matches the suffix GB, leaves "1.5" and answers 1500000000. The suffix test
    // heeds case, which is why kB and KB are both listed.
    const QString text = trimmedOfSpacesAndTabs(input);
    if (text.isEmpty())
        return std::nullopt;
    for (const auto& unit : units) {
        const QLatin1String suffix(unit.suffix);
        if (!text.endsWith(suffix))
            continue;
        const QString digits = text.left(text.size() - suffix.size());
        // "1.5GB" also ends in "B", but the rest "1.5G" is no number, so a short suffix cannot
        // misread a longer unit. A blank before the unit, as in "1.5 GB", fails here for each
        // suffix and gives no value.
        if (!number.match(digits).hasMatch())
            continue;
        bool ok = false;
        const double value = digits.toDouble(&ok) * unit.multiplier;
        if (!ok || !std::isfinite(value))
            return std::nullopt;
        // Fractions of a byte are dropped: "2.7B" gives 2.
        const double whole = std::trunc(value);
        // The limit is 2^63, the first value too large for qint64; converting it or more would be
        // undefined. The largest qint64 has no exact double, hence the comparison with >=.
        // "10000000TB" is 1e19 and is refused.
        if (whole >= 9223372036854775808.0)
            return std::nullopt;
        return qint64(whole);
    }
    return std::nullopt;
}

// Finds the tool, runs the prune and reads the freed amount from its output. The answer pairs a
// byte count with an optional message for the user: a message means failure, while zero without
// one means the prune ran but gave no readable amount.
CleaningEngine::DockerOutcome CleaningEngine::pruneDockerSystem()
{
    const char* source = "pruneDockerSystem()";
    QString docker;
    // The first candidate that can be run wins, so a tool in /usr/local/bin is taken before one in
    // /opt/homebrew/bin.
    for (const char* candidate : {"/usr/local/bin/docker", "/opt/homebrew/bin/docker"}) {
        const QString path = SystemRoot::resolve(QString::fromLatin1(candidate));
        if (isExecutableFile(path)) {
            docker = path;
            break;
        }
    }
    if (docker.isEmpty())
        return {0, tr("Docker CLI not found — install Docker Desktop or OrbStack")};

    // The -f flag skips the tool's confirmation question, which nobody could answer here.
    const BrewProcessResult run = BrewProcessRunner::run(
        docker, {QStringLiteral("system"), QStringLiteral("prune"), QStringLiteral("-f")}, timeouts_.dockerPrune,
        std::nullopt, {}, grace_);
    if (const ProcessLaunchError* launch = run.launchError()) {
        log(QStringLiteral("docker system prune failed to launch: ") + launch->description(), LogLevel::error, source);
        return {0, tr("Couldn't run docker system prune: %1").arg(launch->description())};
    }
    if (!run.succeeded()) {
        const QString description = stoppedDescription(run, timeouts_.dockerPrune);
        log(QStringLiteral("docker system prune failed: ") + description, LogLevel::error, source);
        return {0, tr("Couldn't run docker system prune: %1").arg(description)};
    }

    const BrewProcessOutput& output = run.output();
    // A run can succeed for the runner and still end with a non-zero status, so the status needs
    // its own test before the output is read.
    if (output.status != 0) {
        const QString standardError = decodeUtf8(output.stderr);
        // These words are taken as signs that Docker is not running, and the user is told to start
        // it; this case is not logged. Error output that is not valid UTF-8 was decoded to empty
        // text, matches none of them and falls through to the exit status message.
        if (standardError.contains(QLatin1String("Cannot connect")) ||
            standardError.contains(QLatin1String("dial unix")) || standardError.contains(QLatin1String("daemon")))
            return {0, tr("Docker isn't running — start Docker Desktop or OrbStack, then clean again")};
        log(QStringLiteral("docker system prune exited %1: %2").arg(QString::number(output.status), standardError),
            LogLevel::error, source);
        return {0, tr("docker system prune failed (exit %1)").arg(output.status)};
    }

    // Only the last "Total reclaimed space:" line counts.
    const QStringList lines = decodeUtf8(output.stdout).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Read from the end, so the first hit is the last such line. An unreadable amount there ends
    // the search; earlier lines are not tried.
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        if (!line->contains(QLatin1String("Total reclaimed space:")))
            continue;
        const QStringList pieces = line->split(QLatin1Char(':'), Qt::SkipEmptyParts);
        // The amount is what follows the last colon: "Total reclaimed space: 1.5GB" leaves "
        // 1.5GB", trimmed before parsing. With nothing after the colon the last piece is the label
        // itself, which does not parse.
        const std::optional<qint64> bytes = parseDockerBytes(trimmedOfSpacesAndTabs(pieces.last()));
        if (!bytes)
            return {0, std::nullopt};
        log(QStringLiteral("docker system prune reclaimed %1 bytes").arg(*bytes), LogLevel::info, source);
        return {*bytes, std::nullopt};
    }
    return {0, std::nullopt};
}

// ---- Simulator runtimes and app slimming

CleaningEngine::OperationOutcome CleaningEngine::deleteSimulatorRuntime(const QString& identifier, qint64)
{
    return {0, false, tr("Simulator runtime deletion is not available: %1").arg(identifier)};
}

CleaningEngine::OperationOutcome CleaningEngine::thinUniversalBinaryItem(const CleanableItem& item)
{
    return {0, false, tr("Couldn't thin %1: not available").arg(item.name)};
}

CleaningEngine::OperationOutcome CleaningEngine::removeLanguageFileItem(const CleanableItem& item)
{
    return {0, false, tr("Couldn't remove localization %1: not available").arg(item.name)};
}
