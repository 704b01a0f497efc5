/*
 * Runs the developer tools as bounded child processes and turns the simulator tool's runtime list
 * into items for cleaning. A caller passes the output text of runXcrun to parseRuntimeListJSON and
 * the parsed runtimes to makeCleanableItems; each step takes the previous one's answer, and no
 * state is kept between them. Both runners build their process through the same helper, so
 * time-out, cancellation and grace apply alike. A run that did not reach its end is folded into
 * status -1, while a tool that ended by itself keeps its own status.
 */
#include "logic/utilities/SimulatorRuntimeSupport.h"

#include "logic/utilities/Logger.h"
#include "platform/CancellationError.h"
#include "platform/ChildProcess.h"
#include "platform/NameOrder.h"

#include <QDate>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QRegularExpression>
#include <QTime>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace SimulatorRuntimeSupport {

namespace {

const QString xcrunSource = QStringLiteral("runXcrun(_:availabilityCheck:)");

// The count is divided as a double so that parts of a second survive: 180000 ms reads "180 s",
// 1500 ms reads "1.5 s".
QString timedOut(const QString& command, std::chrono::milliseconds timeout)
{
    return command + QStringLiteral(" timed out after %1 s").arg(double(timeout.count()) / 1000.0);
}

ChildProcess::Command command(const QString& executable, const QStringList& arguments, const RunLimits& limits)
{
    ChildProcess::Command command = ChildProcess::Command::systemTool(executable);
    command.arguments(arguments).timeout(limits.timeout).cancel(limits.cancel).grace(limits.grace);
    return command;
}

// Tells a missing or mistyped member (none) from an empty string, which is a present value; the
// fallbacks in displayName and parseRuntimeListJSON apply to the first case alone.
std::optional<QString> stringMember(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// A JSON number as a signed 64-bit count, a fraction cut off; 0 for anything
// else, a number outside the range included.
qint64 integerMember(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return 0;
    // A number stored as an integer comes out as LongLong and keeps all its digits. Through a
    // double, 9007199254740993 would become 9007199254740992.
    const QVariant variant = value.toVariant();
    if (variant.metaType().id() == QMetaType::LongLong)
        return variant.toLongLong();
    const double number = value.toDouble();
    constexpr double limit = 9223372036854775808.0;  // 2^63
    // Converting a double outside the target range is undefined behaviour, hence the test before
    // the cast. The upper bound is excluded because 2^63 is one more than the largest qint64;
    // -2^63 still fits.
    if (!std::isfinite(number) || number < -limit || number >= limit)
        return 0;
    return qint64(std::trunc(number));
}

// Builds the name from whatever members are present. An iOS platform with version "17.2" and build
// "21C52" gives "iOS 17.2 (21C52)"; without platform and version the same build gives "Simulator
// Runtime (21C52)".
QString displayName(const QJsonObject& object)
{
    const std::optional<QString> platform = platformName(stringMember(object, QStringLiteral("platformIdentifier")));
    const std::optional<QString> version = stringMember(object, QStringLiteral("version"));
    const std::optional<QString> build = stringMember(object, QStringLiteral("build"));

    QString name;
    if (platform && version)
        name = *platform + u' ' + *version;
    else if (platform)
        name = *platform;
    else if (version)
        name = *version;
    else
        name = QStringLiteral("Simulator Runtime");
    if (build)
        name += QStringLiteral(" (") + *build + u')';
    return name;
}

}  // namespace

QString developerToolsMissingMessage()
{
    return QStringLiteral("Xcode command-line tools not found \u2014 install Xcode or run xcode-select --install");
}

qint32 runStatus(const QString& executable, const QStringList& arguments, const RunLimits& limits)
{
    // Both streams are read and dropped, so a chatty tool never blocks.
    const ChildProcess::Result result =
        command(executable, arguments, limits).outputLimit(0, ChildProcess::Overflow::isDropped).run();

    // The fields are tested before the status is used, because a status means something only for a
    // tool that started and ended by itself.
    if (result.launchError != 0 || !result.launched)
        return -1;
    if (result.timedOut) {
        Logger::shared().log(timedOut((QStringList{executable} + arguments).join(u' '), limits.timeout),
                             LogLevel::warning, QStringLiteral("runStatus(_:_:)"));
        return -1;
    }
    if (result.cancelled || !result.exited)
        return -1;
    return result.status;
}

// Uses the 60-second default of runStatus. A query that cannot start or times out answers -1 and
// so counts as "not installed".
bool developerToolsAvailable()
{
    return runStatus(QStringLiteral("/usr/bin/xcode-select"), {QStringLiteral("-p")}) == 0;
}

XcrunResult runXcrun(const QStringList& arguments, const AvailabilityCheck& availabilityCheck, const RunLimits& limits)
{
    // An empty function skips the check and goes straight to the run.
    if (availabilityCheck && !availabilityCheck()) {
        Logger::shared().log(QStringLiteral("No active developer directory reported by xcode-select"),
                             LogLevel::warning, xcrunSource);
        return {-1, {}, developerToolsMissingMessage()};
    }

    const ChildProcess::Result result = command(QStringLiteral("/usr/bin/xcrun"), arguments, limits)
                                            .outputLimit(xcrunOutputLimit, ChildProcess::Overflow::terminates)
                                            .run();

    // From here on this name hides the helper function command(), so the run has to be set up
    // above this line.
    const QString command = QStringLiteral("xcrun ") + arguments.join(u' ');
    // Logs one text and answers another: the log names the whole command, while the answer to a
    // launch error is the bare reason.
    auto failure = [&](const QString& logged, const QString& answered) {
        Logger::shared().log(logged, LogLevel::warning, xcrunSource);
        return XcrunResult{-1, {}, answered};
    };

    if (result.launchError != 0) {
        const QString description = ProcessLaunchError{result.launchError}.description();
        return failure(command + QStringLiteral(" failed to launch: ") + description, description);
    }
    if (result.timedOut) {
        const QString text = timedOut(command, limits.timeout);
        return failure(text, text);
    }
    if (result.cancelled) {
        // The caller gave up; nothing to report beyond the answer itself.
        return {-1, {}, CancellationError{}.description()};
    }
    // Output cut off at the limit is answered as a failure, not handed on, since a truncated list
    // could not be told from a damaged one.
    if (result.outputLimitExceeded) {
        const QString text = command + QStringLiteral(" printed more than %1 bytes").arg(xcrunOutputLimit);
        return failure(text, text);
    }
    if (!result.exited)
        return failure(command + QStringLiteral(" did not end"), command + QStringLiteral(" did not end"));

    // A non-zero status is not logged here; the caller gets it together with both texts.
    return {result.status, result.standardOutputText(), result.standardErrorText()};
}

std::optional<QList<RuntimeInfo>> parseRuntimeListJSON(const QString& text)
{
    // Blank text is no answer at all, whereas "{}" is a valid list without runtimes and gives an
    // empty list.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(trimmed.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;

    const QJsonObject root = document.object();
    QList<RuntimeInfo> runtimes;
    runtimes.reserve(root.size());
    // One member that is not an object rejects the whole text, so a caller does not take a partial
    // list for a complete one.
    for (auto it = root.constBegin(); it != root.constEnd(); ++it) {
        if (!it.value().isObject())
            return std::nullopt;
        const QJsonObject entry = it.value().toObject();

        RuntimeInfo runtime;
        // The member's key stands in when "identifier" is missing or not a string. An identifier
        // that is present but empty stays empty, and makeCleanableItems later drops that runtime.
        runtime.identifier = stringMember(entry, QStringLiteral("identifier")).value_or(it.key());
        runtime.displayName = displayName(entry);
        runtime.sizeBytes = integerMember(entry, QStringLiteral("sizeBytes"));
        const QJsonValue deletable = entry.value(QStringLiteral("deletable"));
        runtime.deletable = deletable.isBool() ? deletable.toBool() : true;
        // A date that cannot be parsed leaves lastUsedAt absent; the runtime itself stays in the
        // list.
        if (const std::optional<QString> lastUsed = stringMember(entry, QStringLiteral("lastUsedAt")))
            runtime.lastUsedAt = parseInternetDateTime(*lastUsed);
        runtimes.append(std::move(runtime));
    }

    // Being stable, the sort leaves runtimes that tie in both size and name in the order in which
    // the object listed them.
    std::stable_sort(runtimes.begin(), runtimes.end(), [](const RuntimeInfo& a, const RuntimeInfo& b) {
        if (a.sizeBytes != b.sizeBytes)
            return a.sizeBytes > b.sizeBytes;
        return NameOrder::lessThan(a.displayName, b.displayName);
    });
    return runtimes;
}

std::optional<QString> platformName(const std::optional<QString>& platformIdentifier)
{
    if (!platformIdentifier)
        return std::nullopt;
    const QString& identifier = *platformIdentifier;

    if (identifier == QLatin1String("com.apple.platform.iphonesimulator"))
        return QStringLiteral("iOS");
    if (identifier == QLatin1String("com.apple.platform.watchsimulator"))
        return QStringLiteral("watchOS");
    if (identifier == QLatin1String("com.apple.platform.appletvsimulator"))
        return QStringLiteral("tvOS");
    if (identifier == QLatin1String("com.apple.platform.xrsimulator"))
        return QStringLiteral("visionOS");

    // Looser, case-sensitive matches for identifiers that are not one of the four exact ones:
    // "com.apple.platform.watchos" still gives "watchOS". The first match wins, so the order of
    // these tests matters.
    if (identifier.contains(QLatin1String("iphone")))
        return QStringLiteral("iOS");
    if (identifier.contains(QLatin1String("watch")))
        return QStringLiteral("watchOS");
    if (identifier.contains(QLatin1String("tv")))
        return QStringLiteral("tvOS");
    if (identifier.contains(QLatin1String("xr")) || identifier.contains(QLatin1String("vision")))
        return QStringLiteral("visionOS");
    return std::nullopt;
}

std::optional<QDateTime> parseInternetDateTime(const QString& text)
{
    // The pattern must match the whole text, so a fraction ("20:30.5Z"), a missing zone or
    // surrounding spaces are refused.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral(
        "([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})(?:Z|([+-])([0-9]{2}):([0-9]{2}))")));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;

    // The groups used hold two or four ASCII digits, so the conversion cannot fail or overflow.
    auto number = [&](int group) { return match.capturedView(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    if (!date.isValid())
        return std::nullopt;
    const int hour = number(4), minute = number(5), second = number(6);
    // The pattern checks digits, not ranges. A leap second (":60") is refused too.
    if (hour > 23 || minute > 59 || second > 59)
        return std::nullopt;

    int offsetSeconds = 0;
    // Group 7 is the sign; with "Z" it captures nothing and the offset stays 0.
    if (match.hasCaptured(7)) {
        const int offsetHours = number(8), offsetMinutes = number(9);
        if (offsetHours > 23 || offsetMinutes > 59)
            return std::nullopt;
        // "+02:00" gives 7200, so 10:20:30 becomes 08:20:30 UTC; "-05:30" gives -19800 and moves
        // the time later.
        offsetSeconds = (offsetHours * 3600 + offsetMinutes * 60) * (match.capturedView(7) == u'-' ? -1 : 1);
    }
    // The wall-clock time minus its offset from UTC is the instant in UTC.
    return QDateTime(date, QTime(hour, minute, second), Qt::UTC).addSecs(-offsetSeconds);
}

QList<CleanableItem> makeCleanableItems(const QList<RuntimeInfo>& runtimes)
{
    QList<CleanableItem> items;
    for (const RuntimeInfo& runtime : runtimes) {
        // Size 0 also stands for a size that was missing or unusable in the list, so such runtimes
        // get no item either.
        if (runtime.sizeBytes <= 0 || runtime.identifier.isEmpty())
            continue;
        items.append(CleanableItem::make(runtime.displayName,
                                         QLatin1String(CleanableItem::simctlRuntimePrefix) + runtime.identifier,
                                         runtime.sizeBytes, CleaningCategory::xcodeJunk, false, runtime.lastUsedAt));
    }
    return items;
}

}  // namespace SimulatorRuntimeSupport
