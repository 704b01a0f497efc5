#pragma once

#include <QList>
#include <QString>

#include <optional>

class Preferences;
class QCoreApplication;

// The interface languages the user can choose. The raw value is the language
// code ("system" follows the system's language).
enum class AppLanguage {
    system,
    english,
    french,
    italian,
    german,
    spanish,
    japanese,
    arabic,
    portugueseBrazil,
    polish,
    russian,
    ukrainian,
    simplifiedChinese,
    traditionalChinese,
};

namespace AppLanguages {

// Every case in declaration order.
const QList<AppLanguage>& allCases();

QString rawValue(AppLanguage language);
inline QString id(AppLanguage language) { return rawValue(language); }
// The label of the language menu (fixed English text).
QString displayName(AppLanguage language);
// Exact, case-sensitive match of the code.
std::optional<AppLanguage> fromRawValue(const QString& code);

// The language in effect: the code stored under "settings.general.appLanguage"
// when it names a case, else the first entry of "AppleLanguages" (with "_"
// read as "-") when it names a case exactly, else `system`. Read afresh on
// every call. `bundleIdentifier` is the program's identifier; without one
// there is no language override to read.
AppLanguage current();
AppLanguage current(const Preferences& preferences, const QString& bundleIdentifier);

// Puts the language in effect to work in this process: installs its
// translation from ":/i18n/sorvane_<code>.qm" (the code with "_" for "-")
// when the program carries one, and makes it the default locale. `system`
// keeps the system's locale and takes the translation of its language.
// Called once at launch, before the first window. Answers whether a
// translation was installed.
bool applyAtLaunch(QCoreApplication& application, AppLanguage language);
bool applyAtLaunch(QCoreApplication& application);

// The code of the language the interface runs in: that of the translation
// `applyAtLaunch` installed, else "en", the program's own language (the
// language chosen or the system's does not count where the program carries
// no translation for it).
QString interfaceLanguage();

}  // namespace AppLanguages

namespace AppLanguagePreferences {

// Makes `language` the one used from the next launch on: `system` removes
// "AppleLanguages", any other case stores it as a one-element list holding
// its code.
void apply(AppLanguage language, Preferences& preferences);

}  // namespace AppLanguagePreferences
