/*
 * Maps the appearance modes to their stored text, label and symbol through one table, and puts the
 * stored mode in force by replacing the application's palette. The platform's own palette is saved
 * when an appearance is first forced and put back on return to the system mode. That saved palette
 * is shared by all managers in the process, and whether it is set tells if an appearance is being
 * forced.
 */
#include "views/design/ThemeManager.h"

#include "models/CaseTable.h"
#include "models/Localizable.h"
#include "platform/Preferences.h"

#include <QApplication>
#include <QCoreApplication>
#include <QWidget>

namespace Design {

namespace {

struct AppearanceCase {
    AppearanceMode value;
    const char* raw;
    const char* label;
    const char* symbol;
};

// The raw strings are what the preferences hold: if one is changed, choices already stored under
// it read as system. The labels are just marked for translation here and translated in label().
constexpr AppearanceCase appearanceCases[] = {
    {AppearanceMode::system, "system", QT_TRANSLATE_NOOP("Localizable", "System"), "circle.lefthalf.filled"},
    {AppearanceMode::light, "light", QT_TRANSLATE_NOOP("Localizable", "Light"), "sun.max.fill"},
    {AppearanceMode::dark, "dark", QT_TRANSLATE_NOOP("Localizable", "Dark"), "moon.fill"},
};

// The row of `mode`; the system's for a value that names no mode.
const AppearanceCase& appearanceCase(AppearanceMode mode)
{
    return CaseTable::row(appearanceCases, mode);
}

}  // namespace

QString rawValue(AppearanceMode mode)
{
    return QString::fromLatin1(appearanceCase(mode).raw);
}

std::optional<AppearanceMode> appearanceModeFromRaw(const QString& raw)
{
    return CaseTable::fromRaw(appearanceCases, raw);
}

QString label(AppearanceMode mode)
{
    return Localizable::tr(appearanceCase(mode).label);
}

QString symbolName(AppearanceMode mode)
{
    return QString::fromLatin1(appearanceCase(mode).symbol);
}

namespace {

// The platform's palette, kept while an appearance is forced.
std::optional<QPalette>& savedSystemPalette()
{
    static std::optional<QPalette> palette;
    return palette;
}

}  // namespace

ThemeManager& ThemeManager::shared()
{
    // The application object must exist before the first call, as it becomes the parent and
    // receives the palette.
    static ThemeManager* instance = new ThemeManager(Preferences::standard(), qApp);
    return *instance;
}

ThemeManager::ThemeManager(Preferences& preferences, QObject* parent) : QObject(parent), preferences_(preferences)
{
    applyToApp();
}

AppearanceMode ThemeManager::appearance() const
{
    // Read from the preferences at each call, with no copy kept in the manager.
    const auto stored = preferences_.stringValue(QString::fromLatin1(preferenceKey));
    return appearanceModeFromRaw(stored.value_or(QString())).value_or(AppearanceMode::system);
}

void ThemeManager::setAppearance(AppearanceMode mode)
{
    preferences_.setString(QString::fromLatin1(preferenceKey), rawValue(mode));
    // A slot called directly from here already reads the new mode from appearance(), but the old
    // palette is still in force.
    Q_EMIT appearanceChanged(mode);
    applyToApp();
}

void ThemeManager::applyToApp()
{
    const AppearanceMode mode = appearance();
    std::optional<QPalette>& systemPalette = savedSystemPalette();
    if (mode == AppearanceMode::system) {
        if (!systemPalette)
            return;  // nothing was forced: the platform's palette is in force
        QApplication::setPalette(*systemPalette);
        // Cleared so that the next forced appearance saves the platform's palette afresh.
        systemPalette.reset();
    } else {
        // Saved just on leaving the system mode: when going from light to dark, the current
        // palette is the forced light one and would overwrite the platform's.
        if (!systemPalette)
            systemPalette = QApplication::palette();
        QApplication::setPalette(paletteFor(mode == AppearanceMode::dark ? Appearance::dark : Appearance::light));
    }
    // Widgets that draw from tokens repaint too, not only those that read the palette.
    for (QWidget* widget : QApplication::allWidgets())
        widget->update();
}

}  // namespace Design
