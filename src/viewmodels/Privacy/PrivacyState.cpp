/*
 * Holds two parallel flows, one for browser data and one for system traces, each with its own
 * list, scanning flag and error text. An action hands the work to its source and returns; the
 * continuation then changes the members through `publish`, which announces them field by field. A
 * scan replaces the list when it delivers one, while a clear filters the list as it stands when
 * the answer arrives. The two flows share only the logger and the exclusions, and differ in which
 * items a clear takes off the list.
 */
#include "viewmodels/Privacy/PrivacyState.h"

#include "logic/utilities/Logger.h"
#include "models/Localizable.h"
#include "platform/ByteCountFormatter.h"
#include "platform/Continuations.h"
#include "services/PrivacyCleanService/PrivacyCleanService.h"
#include "services/PrivacyCleanService/PrivacyCleanSource.h"
#include "services/SystemPrivacyService/SystemPrivacyService.h"
#include "services/SystemPrivacyService/SystemPrivacySource.h"
#include "viewmodels/Publish.h"

#include <QSet>

#include <algorithm>

namespace {

// Puts the count into the translated text in place of `%lld`: with 3, "%lld item(s) could not be
// cleared." becomes "3 item(s) could not be cleared." The result always holds a value, so callers
// may dereference it or publish it directly as an error.
std::optional<QString> counted(const char* format, qsizetype count)
{
    return Localizable::tr(format).replace(QStringLiteral("%lld"), QString::number(qint64(count)));
}

// A given source is returned as it is, and `exclusions` then goes unused. Otherwise the service
// receives the address of `logger`, not a copy.
std::unique_ptr<SystemPrivacySource> systemSource(std::unique_ptr<SystemPrivacySource> given, Logger& logger,
                                                  std::function<QStringList()> exclusions)
{
    if (given)
        return given;
    SystemPrivacyService::Options options;
    options.logger = &logger;
    options.exclusions = std::move(exclusions);
    return std::make_unique<SystemPrivacyServiceSource>(std::make_unique<SystemPrivacyService>(std::move(options)));
}

}  // namespace

// `exclusions` is copied for each source, not moved: `browsers_` is initialized before `system_`,
// and a move there would leave the second one an empty function.
PrivacyState::PrivacyState(std::unique_ptr<PrivacyCleanSource> browsers, std::unique_ptr<SystemPrivacySource> system,
                           Logger& logger, std::function<QStringList()> exclusions, QObject* parent)
    : QObject(parent),
      logger_(logger),
      browsers_(browsers ? std::move(browsers)
                         : std::make_unique<PrivacyCleanServiceSource>(std::make_unique<PrivacyCleanService>(
                               PrivacyCleanService::Options{.logger = &logger, .exclusions = exclusions}))),
      system_(systemSource(std::move(system), logger, exclusions))
{
}

PrivacyState::~PrivacyState()
{
    // The services go first: their running work may still answer here.
    system_.reset();
    browsers_.reset();
}

void PrivacyState::setPrivacyError(std::optional<QString> value)
{
    publish(this, error_, std::move(value), Field::privacyError);
}

void PrivacyState::scanPrivacy()
{
    if (isScanning_)
        return;
    // Raised before the scan starts, so that a slot which calls scanPrivacy() on this signal
    // returns at the guard.
    publish(this, isScanning_, true, Field::isScanningPrivacy);
    publish(this, error_, std::optional<QString>(), Field::privacyError);
    Continuations::whenFinished(browsers_->scan(), this, [this](std::optional<QList<PrivacyItem>> items) {
        // A scan that ends without an answer leaves the earlier list in place. The flag falls
        // last, so an observer that reacts to the end of the scan already reads the new list.
        if (items)
            publish(this, items_, std::move(*items), Field::privacyItems);
        publish(this, isScanning_, false, Field::isScanningPrivacy);
    });
}

void PrivacyState::clearPrivacyItems(const QList<PrivacyItem>& items)
{
    // Items are matched by identifier, not by position, because the list may have changed by the
    // time the answer comes.
    QSet<QUuid> ids;
    for (const PrivacyItem& item : items)
        ids.insert(item.id);
    Continuations::whenFinished(browsers_->clear(items), this, [this, ids, items](std::optional<PrivacyClearOutcome> answer) {
        // No answer counts as an empty outcome: the items still leave the list, and no problem is
        // reported.
        const PrivacyClearOutcome outcome = answer.value_or(PrivacyClearOutcome{});
        // Every given item leaves the list, also those whose paths failed or
        // were refused: a rescan lists them again.
        QList<PrivacyItem> kept = items_;
        // The filtering works on a copy, so observers get one announcement with the finished list.
        kept.removeIf([&](const PrivacyItem& item) { return ids.contains(item.id); });
        publish(this, items_, std::move(kept), Field::privacyItems);
        // Failed paths take precedence over protected ones: with 2 failed and 3 protected, only
        // the line about the 2 appears. The counts are of paths, so one item can add several.
        // QT_TRANSLATE_NOOP marks the literals for extraction, since `counted` passes them to the
        // translation as a variable.
        QStringList problems;
        if (!outcome.failedURLs.isEmpty())
            problems << *counted(QT_TRANSLATE_NOOP("Localizable", "%lld item(s) could not be moved to the Trash."),
                                 outcome.failedURLs.size());
        else if (!outcome.protectedURLs.isEmpty())
            problems << *counted(QT_TRANSLATE_NOOP("Localizable", "%lld item(s) were left in place because they are "
                                                                  "protected or excluded from cleanup."),
                                 outcome.protectedURLs.size());
        // Each browser that ran and kept its data, once, in list order.
        const QSet<QString> inUse(outcome.inUseURLs.cbegin(), outcome.inUseURLs.cend());
        // One path in use is enough to name the item's browser. For items of browsers A, B and A,
        // all in use, the list becomes A, B. It is a list and not a set in order to keep that
        // sequence.
        QList<PrivacyItem::Browser> running;
        for (const PrivacyItem& item : items) {
            const bool left = std::any_of(item.paths.cbegin(), item.paths.cend(),
                                          [&](const QString& path) { return inUse.contains(path); });
            if (left && !running.contains(item.browser))
                running.append(item.browser);
        }
        // These lines come in addition to the failed or protected line, each on a line of its own.
        for (const PrivacyItem::Browser browser : running)
            problems << PrivacyBrowsers::quitToCleanText(browser);
        // Without problems the error is left untouched; it was not cleared when this clear began,
        // unlike at the start of a scan.
        if (!problems.isEmpty())
            publish(this, error_, std::optional<QString>(problems.join(QLatin1Char('\n'))), Field::privacyError);
        logger_.log(QStringLiteral("Cleared browser privacy data, freed ") +
                        ByteCountFormatter::string(outcome.freedBytes),
                    LogLevel::info, QStringLiteral("clearPrivacyItems(_:)"));
    });
}

void PrivacyState::setSystemPrivacyError(std::optional<QString> value)
{
    publish(this, systemError_, std::move(value), Field::systemPrivacyError);
}

void PrivacyState::scanSystemPrivacy()
{
    if (isScanningSystem_)
        return;
    // Same order as in scanPrivacy(): flag up, error cleared, list replaced if there is one, flag
    // down.
    publish(this, isScanningSystem_, true, Field::isScanningSystemPrivacy);
    publish(this, systemError_, std::optional<QString>(), Field::systemPrivacyError);
    Continuations::whenFinished(system_->scan(), this, [this](std::optional<QList<SystemPrivacyItem>> items) {
        if (items)
            publish(this, systemItems_, std::move(*items), Field::systemPrivacyItems);
        publish(this, isScanningSystem_, false, Field::isScanningSystemPrivacy);
    });
}

void PrivacyState::clearSystemPrivacyItems(const QList<SystemPrivacyItem>& items)
{
    if (items.isEmpty())
        return;
    // The continuation captures no items, since the outcome itself carries the identifiers of what
    // was cleared.
    Continuations::whenFinished(system_->clear(items), this, [this](std::optional<SystemPrivacyClearOutcome> answer) {
        // No answer means no cleared identifiers, so the whole list stays and is published
        // unchanged.
        const SystemPrivacyClearOutcome outcome = answer.value_or(SystemPrivacyClearOutcome{});
        // Only the cleared traces leave; failed and refused ones stay.
        const QSet<QUuid> cleared(outcome.clearedIDs.cbegin(), outcome.clearedIDs.cend());
        QList<SystemPrivacyItem> kept = systemItems_;
        kept.removeIf([&](const SystemPrivacyItem& item) { return cleared.contains(item.id); });
        publish(this, systemItems_, std::move(kept), Field::systemPrivacyItems);
        // Failures hide refusals here too: with 1 failed and 4 protected, the text speaks of the 1
        // only. If both are empty, an earlier error stays.
        if (!outcome.failedIDs.isEmpty())
            publish(this, systemError_,
                   counted(QT_TRANSLATE_NOOP("Localizable", "%lld item(s) could not be cleared."),
                           outcome.failedIDs.size()),
                   Field::systemPrivacyError);
        else if (!outcome.protectedIDs.isEmpty())
            publish(this, systemError_,
                   counted(QT_TRANSLATE_NOOP("Localizable", "%lld item(s) were left in place because they are "
                                                            "protected or excluded from cleanup."),
                           outcome.protectedIDs.size()),
                   Field::systemPrivacyError);
        // Logged for every answer, including one with failures.
        logger_.log(QStringLiteral("Cleared system privacy traces, freed ") +
                        ByteCountFormatter::string(outcome.freedBytes),
                    LogLevel::info, QStringLiteral("clearSystemPrivacyItems(_:)"));
    });
}
