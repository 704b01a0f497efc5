/*
 * Lists the programs that start at login and switches or removes them: the program itself, and
 * launchd jobs on macOS or autostart entries on the desktop. Each request is queued on a serial
 * executor and runs against a shared, constant Work object, which the queued task holds itself. A
 * listing merges what the job files say with launchd's overrides and sorts the result by name. A
 * change to a job checks its path again before touching it, so it does not rely on the listing
 * alone. Failures come back as text in the result.
 */
#include "services/LoginItemsService/LoginItemsService.h"

#include "logic/scanning/LaunchJobFile.h"
#include "logic/utilities/AppIdentity.h"
#include "logic/utilities/Logger.h"
#include "logic/utilities/ToolRun.h"
#include "models/Localizable.h"
#include "platform/AppBundle.h"
#include "platform/AutostartEntry.h"
#include "platform/ChildProcess.h"
#include "platform/DesktopEntryFile.h"
#include "platform/FileOperations.h"
#include "platform/Home.h"
#include "platform/NameOrder.h"
#include "platform/Paths.h"
#include "platform/Places.h"
#include "platform/PlatformLayout.h"
#include "platform/SystemWords.h"
#include "platform/Trash.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <unistd.h>

namespace {

const QString launchctlPath = QStringLiteral("/bin/launchctl");
// Switching a job needs only the exit status, so little output is kept; the list of overrides is
// parsed and gets far more room.
constexpr qsizetype statusOutputCap = 64 * 1024;
constexpr qsizetype overridesOutputCap = 16 * 1024 * 1024;

QString cannotChange()
{
    return SystemWords::tr("This item is managed by macOS and cannot be changed.");
}

QString cannotRemove()
{
    return SystemWords::tr("This item is managed by macOS and cannot be removed.");
}

QString launchctlFailed()
{
    return Localizable::tr("launchctl could not update this item.");
}

// The last path component of a label ("a/b" → "b").
QString lastComponent(const QString& label)
{
    const qsizetype slash = label.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? label : label.mid(slash + 1);
}

QString parentFolder(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // Covers both a path directly under the root ("/a") and one without a slash; each gives "/".
    if (slash <= 0)
        return QStringLiteral("/");
    return path.left(slash);
}

// Strips spaces, tabs and double quotes from both ends, in any mix, and leaves those inside alone:
// a tab followed by "com.example.job" in quotes and a space gives the bare label.
QString trimmedKey(QStringView text)
{
    auto strip = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('"'); };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && strip(text[begin]))
        ++begin;
    while (end > begin && strip(text[end - 1]))
        --end;
    return text.mid(begin, end - begin).toString();
}

}  // namespace

LoginItemsService::LoginItemsService() : LoginItemsService(Options{}) {}

LoginItemsService::LoginItemsService(Options options)
    : executor_(QStringLiteral("LoginItemsService"), SerialExecutor::Ending::stopsWorkAndLeaves)
{
    // An entry is made only when the caller hands none in. Work then receives both the owner and a
    // reference to the entry; moving the unique_ptr does not move the object it points to, so the
    // reference stays valid.
    std::unique_ptr<AutostartEntry> ownAutostart =
        options.autostart ? nullptr : std::make_unique<AutostartEntry>();
    AutostartEntry& autostart = options.autostart ? *options.autostart : *ownAutostart;
    // Shared with every queued task, and constant, so no task can change what the next one sees.
    work_ = std::make_shared<const Work>(Work{
        std::move(ownAutostart),
        options.files ? *options.files : FileOperations::standard(),
        options.logger ? *options.logger : Logger::shared(),
        autostart,
        options.launchctlTimeout,
        options.grace,
    });
}

LoginItemsService::~LoginItemsService() = default;

QFuture<QList<LoginItem>> LoginItemsService::loadLoginItems()
{
    // The task captures the shared work and not the service, so it can finish after the service is
    // destroyed.
    return executor_.run([work = work_](const CancelToken& cancel) { return work->listNow(cancel); });
}

QFuture<LoginItemsService::ToggleResult> LoginItemsService::setEnabled(LoginItem item, bool enabled)
{
    // The item is copied into the task: the caller's own may change or vanish before its turn
    // comes.
    return executor_.run([work = work_, item, enabled](const CancelToken& cancel) {
        return work->setEnabledNow(item, enabled, cancel);
    });
}

QFuture<LoginItemsService::RemovalResult> LoginItemsService::remove(LoginItem item)
{
    return executor_.run([work = work_, item](const CancelToken& cancel) { return work->removeNow(item, cancel); });
}

QString LoginItemsService::userAgentsFolder()
{
    // Standardized because callers compare it as text with the parent folder of another
    // standardized path.
    return Paths::standardize(Places::locate(QStringLiteral("~/Library/LaunchAgents")).value_or(QString()));
}

// This item gets no path, and setEnabledNow() tells it from a job by exactly that.
LoginItem LoginItemsService::Work::ownItem() const
{
    LoginItem item;
    item.id = QUuid::createUuid();
    item.name = AppIdentity::name();
    const QString identifier = AppBundle::main().bundleIdentifier();
    if (!identifier.isEmpty())
        item.bundleIdentifier = identifier;
    // The label is filled even without a bundle identifier, while the identifier field then stays
    // unset.
    item.label = identifier.isEmpty() ? QString::fromLatin1(fallbackLabel) : identifier;
    item.kind = LoginItem::Kind::loginItem;
    // Any status other than enabled is shown as off.
    item.isEnabled = autostart_.status() == AutostartEntry::Status::enabled;
    item.isProtected = false;
    return item;
}

QList<LoginItem> LoginItemsService::Work::listNow(const CancelToken& cancel) const
{
    // The own item is put in first, but the sort below decides where it ends up.
    QList<LoginItem> items{ownItem()};
    // Only launchd keeps overrides; an autostart entry says its state itself.
    const std::optional<QHash<QString, bool>> overrides =
        PlatformLayout::isMacOS() ? disabledServices(uint(::getuid()), cancel) : std::nullopt;
    if (PlatformLayout::isDesktop()) {
        // The session's own listing: a user's entry hides the system's entry
        // of the same name.
        for (const LaunchJobFile::AutostartFile& file : LaunchJobFile::autostartFiles(files_, Home::path()))
            if (std::optional<LoginItem> item = jobItem(file.path, file.fileName, LoginItem::Kind::launchAgent, overrides))
                items.append(std::move(*item));
    } else {
        // Both agent folders give the same kind; whether an item may be changed is settled in
        // jobItem() by the folder it lies in.
        const std::pair<const char*, LoginItem::Kind> folders[] = {
            {"~/Library/LaunchAgents", LoginItem::Kind::launchAgent},
            {"/Library/LaunchAgents", LoginItem::Kind::launchAgent},
            {"/Library/LaunchDaemons", LoginItem::Kind::launchDaemon},
        };
        for (const auto& [place, kind] : folders) {
            if (const std::optional<QString> folder = Places::locate(QString::fromUtf8(place)))
                items += scanLaunchDirectory(*folder, kind, overrides);
        }
    }
    // Stable, so items with equal names keep the order they were gathered in: the own item, then
    // the user's jobs, then the machine's.
    std::stable_sort(items.begin(), items.end(), [](const LoginItem& a, const LoginItem& b) {
        return NameOrder::caseInsensitiveCompare(a.name, b.name) < 0;
    });
    return items;
}

QList<LoginItem> LoginItemsService::Work::scanLaunchDirectory(const QString& folder, LoginItem::Kind kind,
                                                              const std::optional<QHash<QString, bool>>& overrides) const
{
    QStringList names;
    // A folder that cannot be listed adds no items and does not fail the whole listing.
    if (files_.contentsOfDirectory(folder, names))
        return {};
    QList<LoginItem> items;
    for (const QString& entry : names) {
        if (!LaunchJobFile::isJobFileName(entry))
            continue;
        if (std::optional<LoginItem> item = jobItem(folder + QLatin1Char('/') + entry, entry, kind, overrides))
            items.append(std::move(*item));
    }
    return items;
}

std::optional<LoginItem> LoginItemsService::Work::jobItem(const QString& path, const QString& entry,
                                                          LoginItem::Kind kind,
                                                          const std::optional<QHash<QString, bool>>& overrides) const
{
    // A link is not listed, in line with isRemovableUserAgent(), which refuses a path that leads
    // through one.
    if (QFileInfo(path).isSymLink())
        return std::nullopt;
    // The program's own entry is the own item.
    if (Paths::standardize(path) == Paths::standardize(autostart_.filePath()))
        return std::nullopt;
    // Only the job reader opens the file: it never waits on a pipe or
    // device and refuses what is too large, which then lists like an
    // undecodable file.
    const LaunchJobFile job = LaunchJobFile::read(path, entry);
    const QString& label = job.label;
    bool disabled = job.disabled;
    // An override beats the file: a job whose file does not disable it is listed as off when
    // launchd has it disabled, and the reverse. A label without an override keeps the file's word.
    if (overrides) {
        const auto found = overrides->constFind(label);
        if (found != overrides->constEnd())
            disabled = *found;
    }
    LoginItem item;
    item.id = QUuid::createUuid();
    // Without a display name, the end of the label is shown.
    item.name = job.displayName.value_or(lastComponent(label));
    item.path = path;
    // Only a label with a dot is taken for a bundle identifier: "com.example.helper" is, "helper"
    // is not.
    if (label.contains(QLatin1Char('.')))
        item.bundleIdentifier = label;
    item.label = label;
    item.kind = kind;
    item.isEnabled = !disabled;
    // An item can be changed only if it passes all three tests: no label of Apple's, an agent and
    // not a daemon, and a file directly in the user's own folder. On the desktop every entry is
    // listed as an agent, so there the folder is what sets the system's entries apart.
    item.isProtected = label.startsWith(QStringLiteral("com.apple.")) || kind != LoginItem::Kind::launchAgent ||
                       Paths::standardize(parentFolder(path)) != userAgentsFolder();
    return item;
}

// Reads one override from each line of the form "label" => state. The value stored is whether the
// job is disabled, so false is an override too: it turns on a job whose file says disabled.
std::optional<QHash<QString, bool>> LoginItemsService::parseDisabledOverrides(const QString& output)
{
    static const QRegularExpression lineBreak(QStringLiteral("[\\n\\r\\x0B\\f\\x{85}\\x{2028}\\x{2029}]"));
    QHash<QString, bool> overrides;
    for (const QString& line : output.split(lineBreak, Qt::SkipEmptyParts)) {
        // Lines without an arrow, such as headings and braces, carry no override.
        const qsizetype arrow = line.indexOf(QStringLiteral("=>"));
        if (arrow < 0)
            continue;
        const QString key = trimmedKey(QStringView(line).left(arrow));
        if (key.isEmpty())
            continue;
        // Accepts both wordings: "disabled" and "true" mean off, and anything else, such as
        // "enabled" or "false", means on. A label that appears twice keeps its last value.
        const QString value = line.mid(arrow + 2).toLower();
        overrides.insert(key, value.contains(QStringLiteral("disabled")) || value.contains(QStringLiteral("true")));
    }
    // Text without a single override counts as no answer; the job files then decide alone.
    if (overrides.isEmpty())
        return std::nullopt;
    return overrides;
}

std::optional<QHash<QString, bool>> LoginItemsService::Work::disabledServices(uint userId,
                                                                            const CancelToken& cancel) const
{
    // Asks about the login session of the user this program runs as.
    const std::optional<QString> output = runLaunchctlOutput(
        {QStringLiteral("print-disabled"), QStringLiteral("gui/") + QString::number(userId)}, cancel);
    if (!output)
        return std::nullopt;
    return parseDisabledOverrides(*output);
}

// The gate before any change to a job: the path must lead through no link, carry the job extension
// and lie directly in the user's folder, not in a subfolder.
bool LoginItemsService::isRemovableUserAgent(const QString& path)
{
    const QString standardized = Paths::standardize(path);
    // If resolving links changes the path, some part of it is a link and the file really touched
    // could lie elsewhere.
    if (Paths::resolvingSymlinks(standardized) != standardized)
        return false;
    // By the one extension rule: a file named ".plist" has none.
    if (Paths::extension(standardized).toLower() != LaunchJobFile::extension())
        return false;
    return Paths::standardize(parentFolder(standardized)) == userAgentsFolder();
}

LoginItemsService::ToggleResult LoginItemsService::Work::setEnabledNow(const LoginItem& item, bool enabled,
                                                                      const CancelToken& cancel) const
{
    static const QString source = QStringLiteral("setEnabled(_:enabled:)");
    // No path means the program itself, which is switched through its own autostart entry and
    // skips the checks made for jobs.
    if (!item.path) {
        const std::optional<QString> error = enabled ? autostart_.enable() : autostart_.disable();
        if (error) {
            logger_.log(QStringLiteral("SMAppService toggle failed: ") + *error, LogLevel::error, source);
            return Failure{*error};
        }
        return Toggled{enabled};
    }
    // The flag dates from the listing, and the file may have been replaced since, so the path is
    // checked again.
    if (item.isProtected || !isRemovableUserAgent(*item.path)) {
        logger_.log(QStringLiteral("Refused to toggle protected login item: ") + item.label, LogLevel::warning, source);
        return Failure{cannotChange()};
    }
    if (PlatformLayout::isDesktop()) {
        // The session skips an entry that is hidden or not autostart-enabled;
        // both keys are written, so neither keeps an entry off.
        if (const std::optional<QString> error = DesktopEntryFile::setValues(
                *item.path, DesktopEntryFile::desktopEntryGroup(), AutostartEntry::switchValues(enabled)))
            return Failure{*error};
        return Toggled{enabled};
    }
    // With -w, launchctl also records the choice as an override, so it outlasts this session and
    // the next listing finds it in disabledServices(). Without it the job would only be loaded or
    // unloaded for now.
    const bool done = runLaunchctl({enabled ? QStringLiteral("load") : QStringLiteral("unload"),
                                    QStringLiteral("-w"), *item.path},
                                   cancel);
    if (!done)
        return Failure{launchctlFailed()};
    return Toggled{enabled};
}

LoginItemsService::RemovalResult LoginItemsService::Work::removeNow(const LoginItem& item,
                                                                   const CancelToken& cancel) const
{
    static const QString source = QStringLiteral("remove(_:)");
    // The path is tested before it is read, so the order of these conditions matters. The own item
    // has no path and is refused here.
    if (item.isProtected || item.kind != LoginItem::Kind::launchAgent || !item.path ||
        !isRemovableUserAgent(*item.path)) {
        logger_.log(QStringLiteral("Refused to remove protected/non-user login item: ") + item.label,
                    LogLevel::warning, source);
        return Failure{cannotRemove()};
    }
    const QString path = *item.path;
    // A job that was not loaded, or a launchctl that fails or hangs, does not
    // stop the removal. An autostart entry has nothing loaded.
    if (PlatformLayout::isMacOS())
        runLaunchctl({QStringLiteral("unload"), QStringLiteral("-w"), path}, cancel);
    // Comes after the unload, because launchctl is given the file's path and needs the file still
    // there. The job goes to the Trash and is not deleted.
    const Trash::MoveResult moved = Trash(Home::path(), files_).moveToTrash(path);
    if (moved.ok()) {
        logger_.log(QStringLiteral("Moved login item plist to Trash: ") + path, LogLevel::info, source);
        return Removed{};
    }
    const FileError& error = *moved.error;
    // A file that is already gone leaves nothing to remove, so this counts as success; any other
    // error is logged and passed on.
    if (error.domain == QLatin1String(FileError::cocoaDomain) &&
        (error.code == FileError::noSuchFile || error.code == FileError::readNoSuchFile))
        return Removed{};
    logger_.log(QStringLiteral("Trash failed for login item ") + path + QStringLiteral(": ") + error.description,
                LogLevel::error, source);
    return Failure{error.description};
}

bool LoginItemsService::Work::runLaunchctl(const QStringList& arguments, const CancelToken& cancel) const
{
    const std::optional<ChildProcess::Result> result =
        ToolRun::run(ChildProcess::Command::systemTool(launchctlPath)
                         .arguments(arguments)
                         .input({})
                         .timeout(launchctlTimeout_)
                         .outputLimit(statusOutputCap, ChildProcess::Overflow::isDropped)
                         .cancel(cancel)
                         .grace(grace_),
                     QStringLiteral("launchctl"), arguments, logger_, QStringLiteral("runLaunchctl(arguments:)"));
    // Only a normal exit with status 0 is success; a tool that gave no result, ran out of time or
    // was ended by a signal counts as failed.
    return result && !result->timedOut && result->exited && !result->signalled && result->status == 0;
}

std::optional<QString> LoginItemsService::Work::runLaunchctlOutput(const QStringList& arguments,
                                                                  const CancelToken& cancel) const
{
    const std::optional<ChildProcess::Result> result =
        ToolRun::run(ChildProcess::Command::systemTool(launchctlPath)
                         .arguments(arguments)
                         .input({})
                         .timeout(launchctlTimeout_)
                         .outputLimit(overridesOutputCap, ChildProcess::Overflow::isDropped)
                         .cancel(cancel)
                         .grace(grace_),
                     QStringLiteral("launchctl"), arguments, logger_, QStringLiteral("runLaunchctlOutput(arguments:)"));
    // A run cut short may have printed only part of the list, and a job missing from it would be
    // shown by its file alone, so the whole output is dropped. The exit status is not looked at:
    // the parser decides whether the text holds any override.
    if (!result || result->timedOut || result->cancelled || result->abandoned)
        return std::nullopt;
    return ChildProcess::utf8Text(result->standardOutput);
}
