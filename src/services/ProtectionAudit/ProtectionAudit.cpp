/*
 * Runs the protection checks side by side on a shared thread pool and gathers their findings into
 * one snapshot. start() picks the tasks by platform layout and gives each check a fixed slot in a
 * Collector; whichever delivery comes last stamps the time and finishes the future. On the macOS
 * layout, tool output goes through parse(), which looks for known phrases, while XProtect is
 * judged by its bundle versions. Problems become findings of unknown status rather than errors, so
 * that each slot still gets filled. run() is start() plus waiting.
 */
#include "services/ProtectionAudit/ProtectionAudit.h"

#include "models/Localizable.h"
#include "platform/AppBundle.h"
#include "platform/Places.h"
#include "platform/PlatformLayout.h"
#include "platform/ThreadHandoff.h"

#include <QPromise>
#include <QRunnable>
#include <QThreadPool>

#include <memory>
#include <mutex>

namespace {

// The phrases must be lower case, since they are compared case-sensitively with lowered text. The
// details are source texts, merely marked for translation here; parse() translates them when it
// builds a finding.
struct Phrases {
    ProtectionCheck check;
    QList<const char*> enabled;
    const char* enabledDetail;
    QList<const char*> disabled;
    const char* disabledDetail;
};

// Tested on the lower-cased text, enabled phrases first, each list in order.
const QList<Phrases>& phraseTable()
{
    // Several workers may call parse() at once; a function-local static is initialized exactly
    // once even then, and the table is constant afterwards.
    static const QList<Phrases> table{
        {ProtectionCheck::gatekeeper,
         {"assessments enabled"},
         QT_TRANSLATE_NOOP("Localizable", "App downloads are checked before opening."),
         {"assessments disabled"},
         QT_TRANSLATE_NOOP("Localizable", "Downloaded apps are not being assessed by Gatekeeper.")},
        {ProtectionCheck::fileVault,
         {"filevault is on"},
         QT_TRANSLATE_NOOP("Localizable", "The startup disk is encrypted with FileVault."),
         {"filevault is off"},
         QT_TRANSLATE_NOOP("Localizable", "The startup disk is not encrypted with FileVault.")},
        {ProtectionCheck::firewall,
         {"firewall is enabled", "state = 1", "state = 2"},
         QT_TRANSLATE_NOOP("Localizable", "Incoming network connections are filtered."),
         {"firewall is disabled", "state = 0"},
         QT_TRANSLATE_NOOP("Localizable", "The macOS application firewall is turned off.")},
        {ProtectionCheck::systemIntegrityProtection,
         {"system integrity protection status: enabled"},
         QT_TRANSLATE_NOOP("Localizable", "Protected system locations and processes are restricted."),
         {"system integrity protection status: disabled"},
         QT_TRANSLATE_NOOP("Localizable", "System Integrity Protection is turned off.")},
    };
    return table;
}

bool containsAny(const QString& text, const QList<const char*>& phrases)
{
    for (const char* phrase : phrases) {
        if (text.contains(QLatin1String(phrase)))
            return true;
    }
    return false;
}

// The audit's checks run here: at most a handful at a time, each bounded by
// its tool's time-out. Never destroyed, so a check still running when the
// program ends is not waited for.
QThreadPool& workers()
{
    // One pool serves the audits of the whole process, so the limit of 16 threads is shared
    // between audits that overlap.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setObjectName(QStringLiteral("protection-audit"));
        p->setMaxThreadCount(16);
        return p;
    }();
    return *pool;
}

// Collects the five findings; the last to arrive finishes the snapshot.
struct Collector {
    std::mutex lock;
    QPromise<ProtectionSnapshot> promise;
    // Sized up front so that findings can arrive in any order and still land in their own slot.
    QList<ProtectionFinding> findings = QList<ProtectionFinding>(qsizetype(ProtectionChecks::all.size()));
    int remaining = int(ProtectionChecks::all.size());
    ProtectionAudit::Clock clock;

    // Each index must be delivered exactly once: a missing one would leave the snapshot unbuilt,
    // and a repeated one would finish it with a slot still at its default.
    void deliver(qsizetype index, ProtectionFinding finding)
    {
        std::lock_guard guard(lock);
        findings[index] = std::move(finding);
        // Counting down under the lock lets just one caller reach zero. With five checks, four
        // deliveries return here and the fifth goes on to publish.
        if (--remaining > 0)
            return;
        // The result must be added before finish(), as a finished promise takes no more results.
        // The clock runs on the thread of the last delivery, with the lock held.
        promise.addResult(ProtectionSnapshot{findings, clock()});
        promise.finish();
    }
};

}  // namespace

// Replaces each empty function with its standard one, because calling an empty std::function
// throws. The tasks can therefore call theirs without testing it.
ProtectionAudit::ProtectionAudit(CommandExecutor commandExecutor, XProtectInspector xProtectInspector, Clock clock,
                                 EncryptionInspector encryptionInspector)
    : commandExecutor_(commandExecutor ? std::move(commandExecutor)
                                       : CommandExecutor([](ProtectionCommand command, const CancelToken& cancel) {
                                             return ProtectionCommandRunner::run(
                                                 command, ProtectionCommandRunner::standardTimeout, cancel);
                                         })),
      xProtectInspector_(xProtectInspector ? std::move(xProtectInspector) : XProtectInspector(&inspectXProtect)),
      clock_(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); })),
      encryptionInspector_(encryptionInspector ? std::move(encryptionInspector)
                                               : EncryptionInspector(&inspectDiskEncryption))
{
}

QFuture<ProtectionSnapshot> ProtectionAudit::start(std::stop_token stop) const
{
    // The tasks below capture this pointer and copies of the functions, never the audit itself, so
    // a temporary ProtectionAudit may be destroyed while they run.
    auto collector = std::make_shared<Collector>();
    collector->clock = clock_;
    collector->promise.start();
    QFuture<ProtectionSnapshot> future = collector->promise.future();
    const CancelToken cancel(stop);
    // The commands fill the slots from 0 and XProtect takes the last: with five checks, the
    // commands have 0 to 3 and XProtect has 4.
    const qsizetype xProtectIndex = qsizetype(ProtectionChecks::all.size()) - 1;
    if (PlatformLayout::isDesktop()) {
        // Only the two checks with a counterpart read anything.
        for (qsizetype index = 0; index < qsizetype(ProtectionCommands::all.size()); ++index) {
            const ProtectionCommand command = ProtectionCommands::all[size_t(index)];
            const ProtectionCheck check = ProtectionCommands::check(command);
            if (check == ProtectionCheck::fileVault) {
                // The inspector takes no token, so a stop request does not shorten this check.
                ThreadHandoff::start(workers(), [collector, index, inspector = encryptionInspector_] {
                    collector->deliver(index, inspector());
                });
            } else if (check == ProtectionCheck::firewall) {
                ThreadHandoff::start(workers(), [collector, index, command, cancel, executor = commandExecutor_] {
                    const ProtectionCommandResult result = executor(command, cancel);
                    // The service state alone does not settle it for ufw, so its configuration
                    // file is read as well, also on the worker.
                    collector->deliver(index, parseFirewallServices(result, ufwIsEnabled()));
                });
            } else {
                // Needs no work, so it is delivered on the calling thread; the slot must still be
                // filled for the count to reach zero.
                collector->deliver(index, notAvailable(check));
            }
        }
        // If the workers have already answered, this is the last delivery, and the future returned
        // is finished from the start.
        collector->deliver(xProtectIndex, notAvailable(ProtectionCheck::xProtect));
        return future;
    }
    for (qsizetype index = 0; index < qsizetype(ProtectionCommands::all.size()); ++index) {
        const ProtectionCommand command = ProtectionCommands::all[size_t(index)];
        ThreadHandoff::start(workers(), [collector, index, command, cancel, executor = commandExecutor_] {
            // A stop request does not skip the delivery: the executor still returns a result, and
            // parse() turns a cancelled one into an unknown finding.
            collector->deliver(index, parse(ProtectionCommands::check(command), executor(command, cancel)));
        });
    }
    ThreadHandoff::start(workers(), [collector, xProtectIndex, inspector = xProtectInspector_] {
        collector->deliver(xProtectIndex, inspector());
    });
    return future;
}

ProtectionSnapshot ProtectionAudit::run(std::stop_token stop) const
{
    // Blocks the calling thread until the slowest check has delivered.
    QFuture<ProtectionSnapshot> future = start(std::move(stop));
    return future.result();
}

ProtectionFinding ProtectionAudit::parse(ProtectionCheck check, const ProtectionCommandResult& result)
{
    ProtectionFinding finding{check, ProtectionStatus::unknown, QString(), std::nullopt};
    // The text of a failed run is not searched, even if it holds a known phrase. A time-out gets
    // its own wording, whatever else went wrong.
    if (!result.exitCode || *result.exitCode != 0 || result.timedOut || result.cancelled || result.launchError) {
        finding.detail = result.timedOut ? Localizable::tr("The check timed out.")
                                         : Localizable::tr("Sorvane could not read this setting.");
        return finding;
    }
    // Both streams are searched, and the newline keeps a phrase from forming across the seam.
    // "FileVault is On." becomes "filevault is on." and matches the enabled phrase.
    const QString text = (result.standardOutput + QLatin1Char('\n') + result.standardError).toLower();
    for (const Phrases& row : phraseTable()) {
        if (row.check != check)
            continue;
        // Enabled phrases win if the text holds both kinds. A check without a row in the table,
        // such as XProtect, falls through to the unrecognized answer.
        if (containsAny(text, row.enabled)) {
            finding.status = ProtectionStatus::enabled;
            finding.detail = Localizable::tr(row.enabledDetail);
            return finding;
        }
        if (containsAny(text, row.disabled)) {
            finding.status = ProtectionStatus::disabled;
            finding.detail = Localizable::tr(row.disabledDetail);
            return finding;
        }
    }
    finding.detail = Localizable::tr("The system returned an unrecognized status.");
    return finding;
}

ProtectionFinding ProtectionAudit::inspectXProtect()
{
    // A bundle that is not found and one without a readable version both give none, so the code
    // below treats them alike.
    const auto versionAt = [](const char* place) -> std::optional<QString> {
        const std::optional<QString> path = Places::locate(QLatin1String(place));
        return path ? bundleVersion(*path) : std::nullopt;
    };
    const std::optional<QString> engine = versionAt(engineBundle);
    const std::optional<QString> definitions = versionAt(definitionsBundle);
    // One version is enough to count as installed; unknown is left for when neither bundle gives
    // one.
    if (!engine && !definitions) {
        return {ProtectionCheck::xProtect, ProtectionStatus::unknown,
                Localizable::tr("Sorvane could not confirm the local XProtect installation."), std::nullopt};
    }
    // With engine "5" and definitions "12" the untranslated version text is "engine 5, definitions
    // 12"; with one of them missing, the other stands without a separator. The number is put in
    // after translation, so the lookup uses the fixed text.
    QStringList parts;
    if (engine)
        parts << Localizable::tr("engine %@").replace(QStringLiteral("%@"), *engine);
    if (definitions)
        parts << Localizable::tr("definitions %@").replace(QStringLiteral("%@"), *definitions);
    // Enabled rests on a version having been found; how old it is plays no part.
    return {ProtectionCheck::xProtect, ProtectionStatus::enabled,
            Localizable::tr("Apple's built-in malware protection is installed. Update recency is managed by macOS."),
            parts.join(Localizable::tr(", "))};
}

std::optional<QString> ProtectionAudit::bundleVersion(const QString& path)
{
    const std::optional<AppBundle> bundle = AppBundle::open(path);
    if (!bundle)
        return std::nullopt;
    // The order sets the preference. A short version stored as something other than text is passed
    // over, not converted, and the second key is tried.
    for (const char* key : {"CFBundleShortVersionString", "CFBundleVersion"}) {
        const QVariant value = bundle->infoValue(QLatin1String(key));
        if (value.typeId() == QMetaType::QString)
            return value.toString();
    }
    return std::nullopt;
}
