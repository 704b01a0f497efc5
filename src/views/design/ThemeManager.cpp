#include "views/design/ThemeManager.h"

#include "models/Localizable.h"
#include "platform/Preferences.h"

#include <QApplication>
#include <QCoreApplication>
#include <QWidget>

namespace Design {

QString rawValue(AppearanceMode mode)
{
    switch (mode) {
    case AppearanceMode::light:
        return QStringLiteral("light");
    case AppearanceMode::dark:
        return QStringLiteral("dark");
    case AppearanceMode::system:
        break;
    }
    return QStringLiteral("system");
}

std::optional<AppearanceMode> appearanceModeFromRaw(const QString& raw)
{
    for (const AppearanceMode mode : allAppearanceModes) {
        if (rawValue(mode) == raw)
            return mode;
    }
    return std::nullopt;
}

QString label(AppearanceMode mode)
{
    switch (mode) {
    case AppearanceMode::light:
        return Localizable::tr("Light");
    case AppearanceMode::dark:
        return Localizable::tr("Dark");
    case AppearanceMode::system:
        break;
    }
    return Localizable::tr("System");
}

QString symbolName(AppearanceMode mode)
{
    switch (mode) {
    case AppearanceMode::light:
        return QStringLiteral("sun.max.fill");
    case AppearanceMode::dark:
        return QStringLiteral("moon.fill");
    case AppearanceMode::system:
        break;
    }
    return QStringLiteral("circle.lefthalf.filled");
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
    static ThemeManager* instance = new ThemeManager(Preferences::standard(), qApp);
    return *instance;
}

ThemeManager::ThemeManager(Preferences& preferences, QObject* parent) : QObject(parent), preferences_(preferences)
{
    applyToApp();
}

AppearanceMode ThemeManager::appearance() const
{
    const auto stored = preferences_.stringValue(QString::fromLatin1(preferenceKey));
    return appearanceModeFromRaw(stored.value_or(QString())).value_or(AppearanceMode::system);
}

void ThemeManager::setAppearance(AppearanceMode mode)
{
    preferences_.setString(QString::fromLatin1(preferenceKey), rawValue(mode));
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
        systemPalette.reset();
    } else {
        if (!systemPalette)
            systemPalette = QApplication::palette();
        QApplication::setPalette(paletteFor(mode == AppearanceMode::dark ? Appearance::dark : Appearance::light));
    }
    // Widgets that draw from tokens repaint too, not only those that read the palette.
    for (QWidget* widget : QApplication::allWidgets())
        widget->update();
}

}  // namespace Design
