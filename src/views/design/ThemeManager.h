#pragma once

#include "views/design/Tokens.h"

#include <QObject>
#include <QString>

#include <optional>

class Preferences;

namespace Design {

// The user's choice of appearance, stored by its raw value.
enum class AppearanceMode { system, light, dark };

inline constexpr AppearanceMode allAppearanceModes[] = {AppearanceMode::system, AppearanceMode::light,
                                                        AppearanceMode::dark};

QString rawValue(AppearanceMode mode);
// The mode of exactly one of the raw values; none for any other text.
std::optional<AppearanceMode> appearanceModeFromRaw(const QString& raw);
// "System", "Light", "Dark", translated.
QString label(AppearanceMode mode);
// The symbol the appearance picker shows for the mode.
QString symbolName(AppearanceMode mode);

// Stores the appearance choice under "Sorvane.Appearance" and applies it to
// the whole application. "light" and "dark" put the application palette made
// from the tokens in force; "system" (or any other stored text) restores the
// palette the platform gave, and the tokens follow its window lightness.
// Setting the application palette repaints every open window at once, as long
// as every widget takes its palette from its parent: no widget of ours carries
// a style sheet (Qt's style-sheet style gives every widget under one a fixed
// copy of the palette it had when polished, which then never changes), and a
// widget sets only the palette roles it owns, never a colour resolved for one
// appearance (see setPaletteRole).
class ThemeManager : public QObject {
    Q_OBJECT

public:
    static constexpr const char* preferenceKey = "Sorvane.Appearance";

    // The process-wide manager on Preferences::standard(), created on first
    // use; creating it applies the stored choice.
    static ThemeManager& shared();

    // A manager on `preferences` (not owned); applies the stored choice now.
    explicit ThemeManager(Preferences& preferences, QObject* parent = nullptr);

    // The stored choice; anything but the three raw values reads as system.
    AppearanceMode appearance() const;
    // Stores the mode, announces appearanceChanged, then applies it; also
    // when the mode is already stored.
    void setAppearance(AppearanceMode mode);

    // Puts the stored choice in force for the application.
    void applyToApp();

    // The appearance in force now.
    static Appearance effectiveAppearance() { return currentAppearance(); }

Q_SIGNALS:
    void appearanceChanged(Design::AppearanceMode mode);

private:
    Preferences& preferences_;
};

}  // namespace Design
