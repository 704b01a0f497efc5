/*
 * Runs the developer cleanup's scans and removals through a source object and turns the answers
 * into published fields. The full scan and the artifact search share one flag, so only one of them
 * runs at a time, and both write the same item list. A removal goes through applyClean(), which
 * takes out what really went, sets a message if something stayed behind, and logs the freed size.
 * An answer that was withdrawn counts as empty.
 */
#include "viewmodels/DevCleanup/DevCleanupState.h"

#include "logic/utilities/Logger.h"
#include "models/Localizable.h"
#include "platform/ByteCountFormatter.h"
#include "platform/Continuations.h"
#include "viewmodels/Publish.h"

#include <QSet>

DevCleanupState::DevCleanupState(std::unique_ptr<DevCleanupSource> source, Logger& logger, QObject* parent)
    : QObject(parent), logger_(logger), source_(std::move(source))
{
}

DevCleanupState::~DevCleanupState()
{
    // The service goes first: its running work may still post progress here.
    source_.reset();
}

void DevCleanupState::setDevCleanupError(std::optional<QString> value)
{
    publish(this, error_, std::move(value), Field::devCleanupError);
}

void DevCleanupState::scanDevCleanup()
{
    // The flag is also set by scanProjectArtifacts(). Without this check two answers could
    // overwrite each other's list, and the first to arrive would lower the flag while the other
    // scan still ran.
    if (isScanning_)
        return;
    publish(this, isScanning_, true, Field::isScanningDevCleanup);
    publish(this, error_, std::optional<QString>(), Field::devCleanupError);
    publish(this, items_, QList<DevCleanupItem>(), Field::devCleanupItems);
    Continuations::whenFinished(source_->scan(), this, [this](std::optional<QList<DevCleanupItem>> items) {
        // The list is published before the flag comes down, so a listener that reacts to the end
        // of the scan already sees the new items.
        publish(this, items_, items.value_or(QList<DevCleanupItem>()), Field::devCleanupItems);
        publish(this, isScanning_, false, Field::isScanningDevCleanup);
    });
}

void DevCleanupState::scanProjectArtifacts(const QStringList& folders)
{
    // Checked before anything is published, so a refused call changes neither the progress nor the
    // message.
    if (isScanning_ || folders.isEmpty())
        return;
    publish(this, isScanning_, true, Field::isScanningDevCleanup);
    publish(this, progress_, 0.0, Field::devCleanupScanProgress);
    publish(this, error_, std::optional<QString>(), Field::devCleanupError);

    // Called on the service's thread, also after this object is gone; each
    // report is its own turn on the GUI thread, applied only while the
    // object is still there.
    auto progress = Continuations::onThreadOf(
        this, [this](double fraction) { publish(this, progress_, fraction, Field::devCleanupScanProgress); });
    Continuations::whenFinished(source_->scanProjectArtifacts(folders, std::move(progress)), this,
                                [this](std::optional<QList<DevCleanupItem>> found) {
                                    QList<DevCleanupItem> items;
                                    // Filters the list as it is when the answer arrives, not as it
                                    // was at the start, so items removed in the meantime do not
                                    // return. Example: with a cache and artifact A listed, finding
                                    // B and C gives cache, B, C. A search without finds just drops
                                    // A.
                                    for (const DevCleanupItem& item : std::as_const(items_)) {
                                        if (item.group != DevCleanupGroup::projectArtifacts)
                                            items.append(item);
                                    }
                                    items += found.value_or(QList<DevCleanupItem>());
                                    publish(this, items_, std::move(items), Field::devCleanupItems);
                                    // Set here rather than left to the last report, so the bar
                                    // ends full even if the service never reported 1.0.
                                    publish(this, progress_, 1.0, Field::devCleanupScanProgress);
                                    publish(this, isScanning_, false, Field::isScanningDevCleanup);
                                });
}

void DevCleanupState::cleanDevCleanup(const QList<DevCleanupItem>& items)
{
    if (items.isEmpty())
        return;
    // The items are captured by value because the answer arrives after this call has returned, and
    // the outcome names only paths and UDIDs, which applyClean() has to match back to items.
    Continuations::whenFinished(source_->remove(items), this,
                                [this, items](std::optional<DevCleanupRemovalOutcome> outcome) {
                                    applyClean(items, outcome.value_or(DevCleanupRemovalOutcome{}));
                                });
}

// Example: 2 failed paths, 1 failed simulator and 4 skipped paths give the first two sentences
// joined by a space. The skipped paths are mentioned only when nothing failed.
std::optional<QString> DevCleanupState::message(const DevCleanupRemovalOutcome& outcome)
{
    // Fills the number into the translated text, whose placeholder is %lld and not Qt's %1, so
    // arg() would not find it. The text comes in by value because replace() changes it in place.
    const auto counted = [](QString text, qsizetype count) {
        return text.replace(QStringLiteral("%lld"), QString::number(qint64(count)));
    };
    QStringList failures;
    if (!outcome.failedURLs.isEmpty())
        failures << counted(Localizable::tr("%lld item(s) could not be moved to the Trash."), outcome.failedURLs.size());
    if (!outcome.failedSimulatorUDIDs.isEmpty())
        failures << counted(Localizable::tr("%lld simulator(s) could not be deleted."),
                            outcome.failedSimulatorUDIDs.size());
    if (!failures.isEmpty())
        return failures.join(QLatin1Char(' '));
    if (!outcome.skippedURLs.isEmpty())
        return counted(
            Localizable::tr("%lld item(s) were left in place because they are protected or excluded from cleanup."),
            outcome.skippedURLs.size());
    return std::nullopt;
}

void DevCleanupState::applyClean(const QList<DevCleanupItem>& items, const DevCleanupRemovalOutcome& outcome)
{
    const QSet<QString> removedPaths(outcome.removedURLs.begin(), outcome.removedURLs.end());
    QSet<QUuid> removed;
    for (const DevCleanupItem& item : items) {
        // A simulator is judged by its UDID alone. For other items one remaining path is enough to
        // stay: with paths a and b and only a removed, the item is kept and can be cleaned again.
        const bool gone = item.simulatorUDID
                              ? outcome.deletedSimulatorUDIDs.contains(*item.simulatorUDID)
                              : std::all_of(item.paths.begin(), item.paths.end(),
                                            [&](const QString& path) { return removedPaths.contains(path); });
        if (gone)
            removed.insert(item.id);
    }
    // Works on the current list, which may have changed since the removal began; ids no longer in
    // it are simply not found.
    QList<DevCleanupItem> kept = items_;
    kept.removeIf([&](const DevCleanupItem& item) { return removed.contains(item.id); });
    publish(this, items_, std::move(kept), Field::devCleanupItems);

    // Without a new message the earlier one is left standing. It is cleared by a new scan or
    // through setDevCleanupError().
    if (std::optional<QString> text = message(outcome))
        publish(this, error_, std::move(text), Field::devCleanupError);

    logger_.log(QStringLiteral("Developer cleanup freed ") + ByteCountFormatter::string(outcome.freedBytes),
                LogLevel::info, QStringLiteral("cleanDevCleanup(_:)"));
}
