/*
 * Keeps the search sensitivities and the settings tabs in two constant tables and answers lookups
 * in both directions from them, so that stored texts, captions and case lists share one source. It
 * also reads the stored sensitivity and merges chosen folders into a list.
 */
#include "views/Settings/SettingsModel.h"

#include "platform/Preferences.h"
#include "models/CaseTable.h"

#include <QtGlobal>

namespace {

struct SensitivityCase {
    SearchSensitivity value;
    const char* raw;  // also the label
    const char* description;
};

// Stored choices are matched against the raw texts: after a rename, an earlier stored choice is
// unknown and stored() returns `enhanced`.
constexpr SensitivityCase sensitivityCases[] = {
    {SearchSensitivity::strict, "Strict",
     QT_TRANSLATE_NOOP("Localizable", "Exact bundle ID and name matches only. Safest option.")},
    {SearchSensitivity::enhanced, "Enhanced",
     QT_TRANSLATE_NOOP("Localizable", "Includes partial name matching and bundle ID components.")},
    {SearchSensitivity::deep, "Deep",
     QT_TRANSLATE_NOOP("Localizable", "Includes company name, entitlements, and team identifier matching.")},
};

struct TabCase {
    SettingsTab value;
    const char* raw;  // also the title
    const char* symbol;
};

// SettingsView uses a tab's position in allCases(), built from these rows, as its page number, so
// adding or moving a row needs the same change in the order of its pages.
constexpr TabCase tabCases[] = {
    {SettingsTab::general, "General", "slider.horizontal.3"},
    {SettingsTab::cleaning, "Cleaning", "trash"},
    {SettingsTab::schedule, "Schedule", "clock"},
    {SettingsTab::about, "Updates", "arrow.triangle.2.circlepath"},
};

}  // namespace

namespace SearchSensitivities {

const QList<SearchSensitivity>& allCases()
{
    static const QList<SearchSensitivity> cases = CaseTable::values(sensitivityCases);
    return cases;
}

QString rawValue(SearchSensitivity sensitivity)
{
    const SensitivityCase* row = CaseTable::find(sensitivityCases, sensitivity);
    return row ? QString::fromLatin1(row->raw) : QString();
}

std::optional<SearchSensitivity> fromRawValue(const QString& raw)
{
    return CaseTable::fromRaw(sensitivityCases, raw);
}

const char* description(SearchSensitivity sensitivity)
{
    const SensitivityCase* row = CaseTable::find(sensitivityCases, sensitivity);
    return row ? row->description : "";
}

// A missing preference becomes an empty text, which matches no row, so both failures end in the
// same fallback.
SearchSensitivity stored(const Preferences& preferences)
{
    return fromRawValue(preferences.stringValue(SettingsKeys::searchSensitivity).value_or(QString()))
        .value_or(SearchSensitivity::enhanced);
}

}  // namespace SearchSensitivities

namespace CleaningSettings {

// Each append is seen by the next check, so repeats within `chosen` are dropped too: {"/a"} with
// {"/b", "/a", "/b"} gives {"/a", "/b"}. Texts are compared exactly, so "/a/" differs from "/a".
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
    static const QList<SettingsTab> cases = CaseTable::values(tabCases);
    return cases;
}

QString rawValue(SettingsTab tab)
{
    const TabCase* row = CaseTable::find(tabCases, tab);
    return row ? QString::fromLatin1(row->raw) : QString();
}

std::optional<SettingsTab> fromRawValue(const QString& raw)
{
    return CaseTable::fromRaw(tabCases, raw);
}

QString symbolName(SettingsTab tab)
{
    const TabCase* row = CaseTable::find(tabCases, tab);
    return row ? QString::fromLatin1(row->symbol) : QString();
}

}  // namespace SettingsTabs
