#include "views/Settings/SettingsModel.h"

#include "platform/Preferences.h"

#include <QtGlobal>

namespace SearchSensitivities {

const QList<SearchSensitivity>& allCases()
{
    static const QList<SearchSensitivity> cases{SearchSensitivity::strict, SearchSensitivity::enhanced,
                                                SearchSensitivity::deep};
    return cases;
}

QString rawValue(SearchSensitivity sensitivity)
{
    switch (sensitivity) {
    case SearchSensitivity::strict:
        return QStringLiteral("Strict");
    case SearchSensitivity::enhanced:
        return QStringLiteral("Enhanced");
    case SearchSensitivity::deep:
        return QStringLiteral("Deep");
    }
    return {};
}

std::optional<SearchSensitivity> fromRawValue(const QString& raw)
{
    for (SearchSensitivity sensitivity : allCases())
        if (rawValue(sensitivity) == raw)
            return sensitivity;
    return std::nullopt;
}

const char* description(SearchSensitivity sensitivity)
{
    switch (sensitivity) {
    case SearchSensitivity::strict:
        return QT_TRANSLATE_NOOP("Localizable", "Exact bundle ID and name matches only. Safest option.");
    case SearchSensitivity::enhanced:
        return QT_TRANSLATE_NOOP("Localizable", "Includes partial name matching and bundle ID components.");
    case SearchSensitivity::deep:
        return QT_TRANSLATE_NOOP("Localizable", "Includes company name, entitlements, and team identifier matching.");
    }
    return "";
}

SearchSensitivity stored(const Preferences& preferences)
{
    return fromRawValue(preferences.stringValue(SettingsKeys::searchSensitivity).value_or(QString()))
        .value_or(SearchSensitivity::enhanced);
}

}  // namespace SearchSensitivities

namespace CleaningSettings {

QStringList addingFolders(QStringList folders, const QStringList& chosen)
{
    for (const QString& folder : chosen)
        if (!folders.contains(folder))
            folders.append(folder);
    return folders;
}

}  // namespace CleaningSettings

namespace SettingsTabs {

const QList<SettingsTab>& allCases()
{
    static const QList<SettingsTab> cases{SettingsTab::general, SettingsTab::cleaning, SettingsTab::schedule,
                                          SettingsTab::about};
    return cases;
}

QString rawValue(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::general:
        return QStringLiteral("General");
    case SettingsTab::cleaning:
        return QStringLiteral("Cleaning");
    case SettingsTab::schedule:
        return QStringLiteral("Schedule");
    case SettingsTab::about:
        return QStringLiteral("Updates");
    }
    return {};
}

std::optional<SettingsTab> fromRawValue(const QString& raw)
{
    for (SettingsTab tab : allCases())
        if (rawValue(tab) == raw)
            return tab;
    return std::nullopt;
}

QString symbolName(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::general:
        return QStringLiteral("slider.horizontal.3");
    case SettingsTab::cleaning:
        return QStringLiteral("trash");
    case SettingsTab::schedule:
        return QStringLiteral("clock");
    case SettingsTab::about:
        return QStringLiteral("arrow.triangle.2.circlepath");
    }
    return {};
}

}  // namespace SettingsTabs
