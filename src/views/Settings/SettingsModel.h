#pragma once

#include "views/Settings/SettingsForm.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class Preferences;

// The preferences of the settings tabs and the small rules around them, free
// of widgets so that tests can table them.
namespace SettingsKeys {

inline const QString launchAtLogin = QStringLiteral("settings.general.launchAtLogin");
inline const QString searchSensitivity = QStringLiteral("settings.general.searchSensitivity");
inline const QString confirmBeforeDelete = QStringLiteral("settings.general.confirmBeforeDelete");
inline const QString menuBarMonitor = QStringLiteral("settings.general.menuBarMonitor");
inline const QString soundEffects = QStringLiteral("Sorvane.SoundEffects");
inline const QString appLanguage = QStringLiteral("settings.general.appLanguage");
inline const QString installationMethod = QStringLiteral("settings.updates.installationMethod");

}  // namespace SettingsKeys

// How closely the uninstaller matches an application's files. Stored and
// shown only: nothing else reads it.
enum class SearchSensitivity { strict, enhanced, deep };

namespace SearchSensitivities {

const QList<SearchSensitivity>& allCases();
// "Strict", "Enhanced", "Deep": the stored value and the label.
QString rawValue(SearchSensitivity sensitivity);
// Exactly one of the raw values (case-sensitive); none for anything else.
std::optional<SearchSensitivity> fromRawValue(const QString& raw);
// The line under the label, untranslated.
const char* description(SearchSensitivity sensitivity);
// The stored choice; `enhanced` when missing or not one of the raw values.
SearchSensitivity stored(const Preferences& preferences);

}  // namespace SearchSensitivities

namespace CleaningSettings {

inline constexpr SettingsForm::Stepper::Bounds thresholdBounds{10, 1000, 10};
inline constexpr SettingsForm::Stepper::Bounds monthsBounds{1, 60, 1};

// `folders` with each of `chosen` appended, in order, unless the same text
// is already there.
QStringList addingFolders(QStringList folders, const QStringList& chosen);

}  // namespace CleaningSettings

// The tabs of the settings view, in order.
enum class SettingsTab { general, cleaning, schedule, about };

namespace SettingsTabs {

const QList<SettingsTab>& allCases();
// "General", "Cleaning", "Schedule", "Updates": the raw value and the title.
QString rawValue(SettingsTab tab);
std::optional<SettingsTab> fromRawValue(const QString& raw);
QString symbolName(SettingsTab tab);

}  // namespace SettingsTabs
