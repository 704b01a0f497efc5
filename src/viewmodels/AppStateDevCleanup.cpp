/*
 * Creates the developer cleanup object, with a service built on this object's logger and
 * preferences when no source is passed in, and repeats each of its change signals as the matching
 * field of AppState.
 */
#include "viewmodels/AppState.h"

#include "viewmodels/DevCleanup/DevCleanupState.h"

// The developer cleanup's state: its own object, whose changes are announced
// as the state object's fields.

void AppState::makeDevCleanup(std::unique_ptr<DevCleanupSource> source)
{
    if (!source)
        source = std::make_unique<DevCleanupServiceSource>(std::make_unique<DevCleanupService>(
            DevCleanupService::Options{.logger = &logger_, .preferences = &preferences_}));
    devCleanup_ = std::make_unique<DevCleanupState>(std::move(source), logger_);
    connect(devCleanup_.get(), &DevCleanupState::changed, this, [this](DevCleanupState::Field field) {
        // There is no default case, so a compiler that checks enum switches can warn when a new
        // field has no relay here.
        switch (field) {
        case DevCleanupState::Field::devCleanupItems:
            Q_EMIT changed(Field::devCleanupItems);
            return;
        case DevCleanupState::Field::isScanningDevCleanup:
            Q_EMIT changed(Field::isScanningDevCleanup);
            return;
        case DevCleanupState::Field::devCleanupScanProgress:
            Q_EMIT changed(Field::devCleanupScanProgress);
            return;
        case DevCleanupState::Field::devCleanupError:
            Q_EMIT changed(Field::devCleanupError);
            return;
        }
    });
}
