/*
 * Scans and clears browser and system privacy data through two services that are given in the
 * options or built here. A scan raises its flag, wipes the old error and, once answered, replaces
 * the list and lowers the flag. A clear filters the list as it stands when the answer arrives,
 * sets an error text if something stayed behind and logs the freed bytes. The two sides differ in
 * what leaves the list: browser items go whatever the outcome, system items only once cleared.
 */
#include "viewmodels/AppState.h"

#include "logic/utilities/CleanupExclusions.h"
#include "logic/utilities/Logger.h"
#include "models/Localizable.h"
#include "platform/ByteCountFormatter.h"
#include "platform/Continuations.h"

// The browser and system privacy actions. Each returns at once; the answer is
// applied on the GUI thread. Scans are guarded against a second start;
// clears may overlap, and each one removes its own items when it ends.

namespace {

// Looks up the translation with the placeholder still in the text and puts the number in
// afterwards, because the unfilled text is the key. With a count of 3, "%lld item(s) could not be
// cleared." becomes "3 item(s) could not be cleared."
QString counted(const char* format, qsizetype count)
{
    return Localizable::tr(format).replace(QStringLiteral("%lld"), QString::number(qint64(count)));
}

}  // namespace

// The default services keep a pointer to the logger and a reference to the preferences, so both
// must outlive them. A service passed in the options is used as it is and gets neither.
void AppState::makePrivacyServices(Options& options)
{
    // Both read the exclusion list of the state object's store afresh for
    // every operation; the store may be read from any thread.
    auto exclusions = [&preferences = preferences_] { return CleanupExclusions::storedPaths(preferences); };
    privacyCleanService_ = options.privacyCleanService
                               ? std::move(options.privacyCleanService)
                               : std::make_unique<PrivacyCleanServiceSource>(std::make_unique<PrivacyCleanService>(
                                     PrivacyCleanService::Options{.logger = &logger_, .exclusions = exclusions}));
    if (options.systemPrivacyService) {
        systemPrivacyService_ = std::move(options.systemPrivacyService);
    } else {
        SystemPrivacyService::Options systemOptions;
        systemOptions.logger = &logger_;
        systemOptions.exclusions = exclusions;
        systemPrivacyService_ =
            std::make_unique<SystemPrivacyServiceSource>(std::make_unique<SystemPrivacyService>(std::move(systemOptions)));
    }
}

void AppState::setPrivacyError(std::optional<QString> value)
{
    assign(privacyError_, std::move(value), Field::privacyError);
}

// A second call during a scan does nothing, not even clear the error.
void AppState::scanPrivacy()
{
    if (isScanningPrivacy_)
        return;
    assign(isScanningPrivacy_, true, Field::isScanningPrivacy);
    assign(privacyError_, std::nullopt, Field::privacyError);
    Continuations::whenFinished(privacyCleanService_->scan(), this,
                                [this](std::optional<QList<PrivacyItem>> items) {
                                    // Without an answer the list shown stays. The flag is lowered
                                    // either way, or no further scan could start.
                                    if (items)
                                        assign(privacyItems_, std::move(*items), Field::privacyItems);
                                    // Lowered after the list is assigned, so whoever reacts to the
                                    // end of the scan finds the new items.
                                    assign(isScanningPrivacy_, false, Field::isScanningPrivacy);
                                });
}

// Remembers only the ids of the items, which is enough to take them off the list later.
void AppState::clearPrivacyItems(const QList<PrivacyItem>& items)
{
    QSet<QUuid> ids;
    for (const PrivacyItem& item : items)
        ids.insert(item.id);
    Continuations::whenFinished(
        privacyCleanService_->clear(items), this, [this, ids](std::optional<PrivacyClearOutcome> answer) {
            // A missing answer counts as an empty outcome: the items still leave the list, and no
            // error is set.
            const PrivacyClearOutcome outcome = answer.value_or(PrivacyClearOutcome{});
            // Every given item leaves the list, also those whose paths
            // failed or were refused: a rescan lists them again.
            QList<PrivacyItem> kept = privacyItems_;
            // Filters the list of this moment, not one saved at the start, so overlapping clears
            // do not bring back each other's items. Ids that are no longer listed are simply not
            // found.
            kept.removeIf([&](const PrivacyItem& item) { return ids.contains(item.id); });
            assign(privacyItems_, std::move(kept), Field::privacyItems);
            // Failures take precedence over protected items: with 2 failed and 3 protected, only
            // the 2 are reported. With neither, an earlier error text stays.
            if (!outcome.failedURLs.isEmpty())
                assign(privacyError_,
                       counted(QT_TRANSLATE_NOOP("Localizable", "%lld item(s) could not be moved to the Trash."),
                               outcome.failedURLs.size()),
                       Field::privacyError);
            else if (!outcome.protectedURLs.isEmpty())
                assign(privacyError_,
                       counted(QT_TRANSLATE_NOOP("Localizable", "%lld item(s) were left in place because they are "
                                                                "protected or excluded from cleanup."),
                               outcome.protectedURLs.size()),
                       Field::privacyError);
            logger_.log(QStringLiteral("Cleared browser privacy data, freed ") +
                            ByteCountFormatter::string(outcome.freedBytes),
                        LogLevel::info, QStringLiteral("clearPrivacyItems(_:)"));
        });
}

void AppState::setSystemPrivacyError(std::optional<QString> value)
{
    assign(systemPrivacyError_, std::move(value), Field::systemPrivacyError);
}

// Works like the browser scan but with its own flag, so the two may run at the same time.
void AppState::scanSystemPrivacy()
{
    if (isScanningSystemPrivacy_)
        return;
    assign(isScanningSystemPrivacy_, true, Field::isScanningSystemPrivacy);
    assign(systemPrivacyError_, std::nullopt, Field::systemPrivacyError);
    Continuations::whenFinished(systemPrivacyService_->scan(), this,
                                [this](std::optional<QList<SystemPrivacyItem>> items) {
                                    // A scan without an answer keeps the traces shown and still
                                    // ends the scanning state below.
                                    if (items)
                                        assign(systemPrivacyItems_, std::move(*items), Field::systemPrivacyItems);
                                    assign(isScanningSystemPrivacy_, false, Field::isScanningSystemPrivacy);
                                });
}

// An empty list returns before the service is called, so it leaves no log line either.
void AppState::clearSystemPrivacyItems(const QList<SystemPrivacyItem>& items)
{
    if (items.isEmpty())
        return;
    Continuations::whenFinished(
        systemPrivacyService_->clear(items), this, [this](std::optional<SystemPrivacyClearOutcome> answer) {
            // Without an answer no id counts as cleared, so the list keeps all its traces, unlike
            // the browser list.
            const SystemPrivacyClearOutcome outcome = answer.value_or(SystemPrivacyClearOutcome{});
            // Only the cleared traces leave; failed and refused ones stay.
            const QSet<QUuid> cleared(outcome.clearedIDs.cbegin(), outcome.clearedIDs.cend());
            QList<SystemPrivacyItem> kept = systemPrivacyItems_;
            kept.removeIf([&](const SystemPrivacyItem& item) { return cleared.contains(item.id); });
            assign(systemPrivacyItems_, std::move(kept), Field::systemPrivacyItems);
            // One message at most, with failures first: 1 failed and 4 protected give the text for
            // the 1. A full success does not clear an older error; the next scan does.
            if (!outcome.failedIDs.isEmpty())
                assign(systemPrivacyError_,
                       counted(QT_TRANSLATE_NOOP("Localizable", "%lld item(s) could not be cleared."),
                               outcome.failedIDs.size()),
                       Field::systemPrivacyError);
            else if (!outcome.protectedIDs.isEmpty())
                assign(systemPrivacyError_,
                       counted(QT_TRANSLATE_NOOP("Localizable", "%lld item(s) were left in place because they are "
                                                                "protected or excluded from cleanup."),
                               outcome.protectedIDs.size()),
                       Field::systemPrivacyError);
            logger_.log(QStringLiteral("Cleared system privacy traces, freed ") +
                            ByteCountFormatter::string(outcome.freedBytes),
                        LogLevel::info, QStringLiteral("clearSystemPrivacyItems(_:)"));
        });
}
