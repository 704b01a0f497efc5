// The operation items of the cleaning engine: the purge of purgeable space,

#include "models/Localizable.h"
// the Docker prune, simulator runtime deletion and the app-slimming requests.
// Each runs an outside tool or asks another component instead of deleting a
// path, and answers plain values that the item loop books.

#include "services/CleaningEngine/CleaningEngine.h"

#include "logic/scanning/UniversalBinaryScanner.h"
#include "logic/utilities/Logger.h"
#include "logic/utilities/SimulatorRuntimeSupport.h"
#include "platform/ChildProcess.h"
#include "platform/Paths.h"
#include "platform/PlatformLayout.h"
#include "platform/SystemRoot.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <cmath>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Strips blanks by moving two indexes inward and copying once. Line feeds and carriage returns
// stay, unlike with QString::trimmed(), so parseDockerBytes() still sees them and refuses the
// text. For text of blanks alone, start reaches end, the second loop does not run, and the result
// is empty.
QString trimmedOfSpacesAndTabs(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// What each output stream of a tool may hold; more is read and dropped, so a
// chatty tool is never stopped or blocked for it.
constexpr qsizetype kToolOutputLimit = 16 * 1024 * 1024;

// Why a tool run did not end on its own, worded for a failure text; empty
// when it did. The launch error is told apart by the callers.
QString stopReason(const ChildProcess::Result& result, double timeoutSeconds)
{
    // The timeout here only words the message; the limit itself is set in runTool(). Callers must
    // therefore pass the same value to both, or the text names a wrong duration.
    if (result.timedOut) {
        // Whole minutes are worded as minutes, anything else as seconds: 60 gives "1 minute", 120
        // gives "2 minutes", while 90 leaves a remainder of 30 and gives "90 seconds".
        if (timeoutSeconds >= 60 && std::fmod(timeoutSeconds, 60) == 0) {
            const int minutes = int(timeoutSeconds / 60);
            return minutes == 1 ? Localizable::tr("it did not finish within 1 minute and was stopped")
                                : Localizable::tr("it did not finish within %1 minutes and was stopped").arg(minutes);
        }
        return Localizable::tr("it did not finish within %1 seconds and was stopped").arg(timeoutSeconds);
    }
    // A failed launch could end up here too, with a text that hides its cause, which is why
    // callers look at launchError before they ask for a reason.
    if (!result.exited)
        return Localizable::tr("it did not end");
    return {};
}

}  // namespace

// ---- Purgeable space

qint64 CleaningEngine::getCurrentFreeSpace()
{
    const QString volume = SystemRoot::resolve(QStringLiteral("/"));
    // A freeSpace_ function, when one is set, replaces the real file system reading; both are
    // asked about the same volume.
    const VolumeSpace::Reading<VolumeSpace::FileSystemSize> reading =
        freeSpace_ ? freeSpace_(volume) : VolumeSpace::fileSystemSize(volume);
    if (!reading.value) {
        log(QStringLiteral("Cannot read filesystem attributes: ") + reading.error, LogLevel::warning,
            "getCurrentFreeSpace()");
        return 0;
    }
    return reading.value->freeSize.value_or(0);
}

// Runs one tool to its end and hands back the raw result. Nothing is judged here: callers test
// launchError first, then stopReason(), and only then look at the exit status or the output.
ChildProcess::Result CleaningEngine::runTool(const QString& executable, const QStringList& arguments,
                                             double timeoutSeconds) const
{
    return ChildProcess::Command::program(executable)
        .arguments(arguments)
        .input(QByteArray())  // never waits on the program's own input
        .timeout(ChildProcess::timeoutFromSeconds(timeoutSeconds))
        .outputLimit(kToolOutputLimit, ChildProcess::Overflow::isDropped)
        .grace(grace_)
        .run();
}

// Returns the bytes gained, taken as the difference between two readings of free space around the
// tool run. Failures also give 0 and are told apart only in the log, so a caller cannot
// distinguish them from a purge that freed nothing.
qint64 CleaningEngine::purgePurgeableSpace()
{
    const char* source = "purgePurgeableSpace()";
    const qint64 before = getCurrentFreeSpace();
    const ChildProcess::Result run =
        runTool(SystemRoot::resolve(QStringLiteral("/usr/sbin/diskutil")),
                {QStringLiteral("apfs"), QStringLiteral("purgePurgeable"), SystemRoot::resolve(QStringLiteral("/"))},
                timeouts_.purge);
    // Has to come before stopReason(), which knows nothing of launch errors.
    if (run.launchError != 0) {
        log(QStringLiteral("diskutil purge failed: ") + ProcessLaunchError{run.launchError}.description(),
            LogLevel::error, source);
        return 0;
    }
    if (const QString reason = stopReason(run, timeouts_.purge); !reason.isEmpty()) {
        log(QStringLiteral("diskutil purge failed: ") + reason, LogLevel::error, source);
        return 0;
    }
    // The tool's status says nothing reliable about what it freed: measure.
    const qint64 after = getCurrentFreeSpace();
    // Other programs may write to the volume during the purge. If free space fell from 50 GB to 48
    // GB, the answer is 0, not a negative amount.
    return after > before ? after - before : 0;
}

// ---- Docker

std::optional<qint64> CleaningEngine::parseDockerBytes(const QString& input)
{
    // Decimal units, each a power of 1000. The match is case-sensitive, so kilobytes are listed in
    // both spellings, while "gb" matches none of them.
    static const struct {
        const char* suffix;
        double multiplier;
    } units[] = {
        {"TB", 1e12}, {"GB", 1e9}, {"MB", 1e6}, {"kB", 1e3}, {"KB", 1e3}, {"B", 1},
    };
    // A plain decimal number: digits with an optional fraction and exponent,
    // and nothing else. Anchored to the whole text: "$" would also match
    // before a final line feed, and reading the number would then pass over
    // it, so that "1.5\nGB" read as a size while "1.5\n\nGB" did not.
    static const QRegularExpression number(QRegularExpression::anchoredPattern(
        QStringLiteral("(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?")));

    const QString text = trimmedOfSpacesAndTabs(input);
    if (text.isEmpty())
        return std::nullopt;
    // "1.5GB" fails on "TB", then matches "GB" and leaves "1.5", which gives 1500000000. Text
    // without a unit, such as "1.5", matches no suffix and falls through to the empty result.
    for (const auto& unit : units) {
        const QLatin1String suffix(unit.suffix);
        if (!text.endsWith(suffix))
            continue;
        const QString digits = text.left(text.size() - suffix.size());
        // What precedes the suffix must be the bare number. "1.5GiB" ends in "B" but leaves
        // "1.5Gi", and "2 GB" leaves "2 " with its space, so both end up refused rather than
        // misread. Going on to the next unit is harmless, because the same test applies there.
        if (!number.match(digits).hasMatch())
            continue;
        bool ok = false;
        const double value = digits.toDouble(&ok) * unit.multiplier;
        // The pattern admits large exponents, so "1e400B" gets this far and is turned away here.
        if (!ok || !std::isfinite(value))
            return std::nullopt;
        // Fractions of a byte are dropped: "1.2345kB" gives 1234.
        const double whole = std::trunc(value);
        // The bound is 2^63, one more than the largest qint64, because that maximum has no exact
        // double. Converting a value at or above it would be undefined behaviour; "10000000TB" is
        // 1e19 and stops here. No lower bound is needed, since the pattern admits no minus sign.
        if (whole >= 9223372036854775808.0)
            return std::nullopt;
        return qint64(whole);
    }
    return std::nullopt;
}

// Finds the docker program, runs the prune and reads the reclaimed size from its output. The
// outcome pairs the bytes with an optional error text; 0 bytes without a text means the prune
// succeeded but gave no readable size.
CleaningEngine::DockerOutcome CleaningEngine::pruneDockerSystem()
{
    const char* source = "pruneDockerSystem()";
    // Here first where the user's login shell finds it.
    QString docker = PlatformLayout::isDesktop() ? shellTools_.locate(QStringLiteral("docker")).value_or(QString())
                                                 : QString();
    // These fixed places are a fallback: when the shell lookup has already found docker, the first
    // round breaks at once. Outside the desktop layout they are the sole source.
    for (const char* candidate : {"/usr/local/bin/docker", "/opt/homebrew/bin/docker"}) {
        if (!docker.isEmpty())
            break;
        const QString path = SystemRoot::resolve(QString::fromLatin1(candidate));
        if (Paths::isExecutableFile(path)) {
            docker = path;
            break;
        }
    }
    if (docker.isEmpty())
        return {0, Localizable::tr("Docker CLI not found — install Docker Desktop or OrbStack")};

    // "-f" skips docker's confirmation question, which could not be answered because runTool()
    // gives the program empty input.
    const ChildProcess::Result run =
        runTool(docker, {QStringLiteral("system"), QStringLiteral("prune"), QStringLiteral("-f")}, timeouts_.dockerPrune);
    if (run.launchError != 0) {
        const QString description = ProcessLaunchError{run.launchError}.description();
        log(QStringLiteral("docker system prune failed to launch: ") + description, LogLevel::error, source);
        return {0, Localizable::tr("Couldn't run docker system prune: %1").arg(description)};
    }
    if (const QString reason = stopReason(run, timeouts_.dockerPrune); !reason.isEmpty()) {
        log(QStringLiteral("docker system prune failed: ") + reason, LogLevel::error, source);
        return {0, Localizable::tr("Couldn't run docker system prune: %1").arg(reason)};
    }

    // A stopped daemon is recognised by fragments of docker's error output and gets advice the
    // user can act on. Other failures show just the exit status, with the full error text going to
    // the log.
    if (run.status != 0) {
        const QString standardError = run.standardErrorText();
        if (standardError.contains(QLatin1String("Cannot connect")) ||
            standardError.contains(QLatin1String("dial unix")) || standardError.contains(QLatin1String("daemon")))
            return {0, Localizable::tr("Docker isn't running — start Docker Desktop or OrbStack, then clean again")};
        log(QStringLiteral("docker system prune exited %1: %2").arg(QString::number(run.status), standardError),
            LogLevel::error, source);
        return {0, Localizable::tr("docker system prune failed (exit %1)").arg(run.status)};
    }

    // Only the last "Total reclaimed space:" line counts.
    const QStringList lines = run.standardOutputText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Searches from the end and returns at the first match, so earlier lines with the same words
    // have no effect.
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        if (!line->contains(QLatin1String("Total reclaimed space:")))
            continue;
        // Takes the part after the last colon: "Total reclaimed space: 1.5GB" yields " 1.5GB",
        // trimmed to "1.5GB" and read as 1500000000. The list cannot be empty, because the label
        // itself is a non-empty piece.
        const QStringList pieces = line->split(QLatin1Char(':'), Qt::SkipEmptyParts);
        const std::optional<qint64> bytes = parseDockerBytes(trimmedOfSpacesAndTabs(pieces.last()));
        // An unreadable size is not an error, as the prune itself has already succeeded; it just
        // adds nothing to the freed space.
        if (!bytes)
            return {0, std::nullopt};
        log(QStringLiteral("docker system prune reclaimed %1 bytes").arg(*bytes), LogLevel::info, source);
        return {*bytes, std::nullopt};
    }
    return {0, std::nullopt};
}

// ---- Simulator runtimes and app slimming

CleaningEngine::OperationOutcome CleaningEngine::deleteSimulatorRuntime(const QString& identifier,
                                                                        qint64 reportedSize)
{
    namespace Simulators = SimulatorRuntimeSupport;
    const char* source = "deleteSimulatorRuntime(identifier:reportedSize:)";
    // Timeouts are kept in seconds with fractions, while RunLimits takes milliseconds: 2.5 becomes
    // 2500.
    const auto milliseconds = [](double seconds) { return std::chrono::milliseconds(std::llround(seconds * 1000)); };
    const Simulators::RunLimits checkLimits{milliseconds(timeouts_.developerToolsCheck), {}, grace_};
    // Asked before simctl is tried, so that missing developer tools give their own message instead
    // of a general deletion failure.
    if (Simulators::runStatus(QStringLiteral("/usr/bin/xcode-select"), {QStringLiteral("-p")}, checkLimits) != 0)
        return {0, false, Simulators::developerToolsMissingMessage()};

    const QString failed = Localizable::tr("Couldn't delete simulator runtime %1").arg(identifier);
    // The identifier is one argument; one that reads as an option would
    // change what the tool does.
    if (identifier.startsWith(QLatin1Char('-'))) {
        log(QStringLiteral("Refusing simulator runtime identifier that reads as an option: ") + identifier,
            LogLevel::error, source);
        return {0, false, failed};
    }

    // The second argument lets runXcrun() repeat the developer tools check itself. It captures the
    // limits by copy and so does not depend on this function's local variables.
    const Simulators::XcrunResult run = Simulators::runXcrun(
        {QStringLiteral("simctl"), QStringLiteral("runtime"), QStringLiteral("delete"), identifier},
        [checkLimits] {
            return SimulatorRuntimeSupport::runStatus(QStringLiteral("/usr/bin/xcode-select"),
                                                      {QStringLiteral("-p")}, checkLimits) == 0;
        },
        {milliseconds(timeouts_.runtimeDelete), {}, grace_});
    if (run.status == 0) {
        log(QStringLiteral("Deleted simulator runtime %1 (~%2 bytes)").arg(identifier, QString::number(reportedSize)),
            LogLevel::info, source);
        // The size is the one the caller passed in, not a measurement, hence the "~" in the log
        // line.
        return {reportedSize, true, std::nullopt};
    }

    // Standard error is preferred; standard output serves when the tool wrote its complaint there
    // or left standard error empty.
    const QString detail = run.standardError.isEmpty() ? run.standardOutput : run.standardError;
    // runXcrun() can answer with this very message in place of tool output. It is already worded
    // for the user, so it is passed on unchanged.
    if (detail == Simulators::developerToolsMissingMessage())
        return {0, false, detail};
    if (detail.contains(QLatin1String("CoreSimulator"), Qt::CaseInsensitive) ||
        detail.contains(QLatin1String("simdiskimaged"), Qt::CaseInsensitive))
        return {0, false, Localizable::tr("Simulator services unavailable — open Xcode once, then try again")};
    log(QStringLiteral("simctl runtime delete %1 exited %2: %3").arg(identifier, QString::number(run.status), detail),
        LogLevel::error, source);
    return {0, false, failed};
}

CleaningEngine::OperationOutcome CleaningEngine::thinUniversalBinaryItem(const CleanableItem& item)
{
    const char* source = "thinUniversalBinaryItem(_:)";
    const QString resolved = Paths::resolvingSymlinks(item.path);
    const QString standardized = Paths::standardize(resolved);
    const QStringList folders = applicationsFolders();
    // The check uses the path after links are resolved, so a link in an applications folder is
    // judged by its target. With no applications folders, none_of is true and the item is refused.
    if (std::none_of(folders.cbegin(), folders.cend(),
                     [&](const QString& folder) { return isAppBundlePath(standardized, folder); })) {
        const QString text = Localizable::tr("Skipped unsafe path for thinning: %1 -> %2").arg(item.path, resolved);
        log(text, LogLevel::warning, source);
        return {0, false, text};
    }

    // Looked at afresh: what the scan saw may have changed since.
    const std::optional<UniversalBinaryFinding> finding = UniversalBinaryScanner(files_).finding(resolved);
    // Nothing left to remove counts as handled with 0 bytes, so thinning an item a second time is
    // not reported as a failure.
    if (!finding) {
        log(QStringLiteral("No removable slices left in %1; marking handled").arg(item.path), LogLevel::info, source);
        return {0, true, std::nullopt};
    }
    // result() blocks this thread until the thinner has finished. The freed bytes come from the
    // thinner, not from the scanned item size.
    const BinaryThinner::ThinResult thinned = thinner_.thin(*finding).result();
    if (thinned.succeeded())
        return {thinned.value(), true, std::nullopt};
    // The error may be dereferenced only because success was ruled out just above.
    const BinaryThinner::ThinningError& error = *thinned.error();
    if (error.kind() == BinaryThinner::ThinningError::Kind::needsAdmin) {
        const QString text = Localizable::tr("%1: needs administrator access to thin; skipped").arg(item.name);
        log(text, LogLevel::warning, source);
        return {0, false, text};
    }
    const QString text = Localizable::tr("Couldn't thin %1: %2").arg(item.name, error.errorDescription());
    log(text, LogLevel::error, source);
    return {0, false, text};
}

CleaningEngine::OperationOutcome CleaningEngine::removeLanguageFileItem(const CleanableItem& item)
{
    const char* source = "removeLanguageFileItem(_:)";
    const QString resolved = Paths::resolvingSymlinks(item.path);
    const QString standardized = Paths::standardize(resolved);
    // Tested before existence, so a path outside the permitted shape is refused even if nothing is
    // there any more.
    if (!isRemovableLprojPath(standardized)) {
        const QString text = Localizable::tr("Skipped symlink or unsafe path: %1 -> %2").arg(item.path, resolved);
        log(text, LogLevel::warning, source);
        return {0, false, text};
    }
    // A folder that has already gone is the wanted end state: handled, but with 0 bytes, since
    // this run freed nothing.
    if (!Paths::entryExists(standardized))
        return {0, true, std::nullopt};

    // The bundle: the folder above "Contents/Resources/<language>.lproj".
    const QString bundle =
        Paths::deletingLastComponent(Paths::deletingLastComponent(Paths::deletingLastComponent(standardized)));
    // The bundle goes along with the folder: for "X.app/Contents/Resources/fr.lproj" the three
    // steps up give "X.app". As with thinning, the call waits for the thinner.
    const BinaryThinner::RemovalResult removed = thinner_.removeLproj(standardized, bundle).result();
    // Unlike thinning, the removal's own result is not used for the size; the scanned size of the
    // item is booked.
    if (removed.succeeded())
        return {item.size, true, std::nullopt};
    const BinaryThinner::ThinningError& error = *removed.error();
    // Missing permission is kept apart from real failures: it is logged as a warning and the user
    // is told why the item was skipped. The item stays unhandled in both cases.
    if (error.kind() == BinaryThinner::ThinningError::Kind::needsAdmin) {
        const QString text =
            Localizable::tr("%1: needs administrator access to modify the app; skipped").arg(item.name);
        log(text, LogLevel::warning, source);
        return {0, false, text};
    }
    const QString text =
        Localizable::tr("Couldn't remove localization %1: %2").arg(item.name, error.errorDescription());
    log(text, LogLevel::error, source);
    return {0, false, text};
}
