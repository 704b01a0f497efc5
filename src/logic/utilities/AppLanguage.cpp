/*
 * Chooses the interface language and installs its translation. current() takes the explicit choice
 * from the preferences, then the "AppleLanguages" override, and otherwise settles on the system
 * default. applyAtLaunch() turns that into a locale, loads a Qt translator and records its
 * language under a lock, where interfaceLanguage() reads it. AppLanguagePreferences::apply()
 * writes only the override, so a valid explicit choice still wins in current().
 */
#include "logic/utilities/AppLanguage.h"

#include "platform/AppBundle.h"
#include "platform/Preferences.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

#include <mutex>

namespace {

const QString kAppLanguageKey = QStringLiteral("settings.general.appLanguage");
const QString kAppleLanguagesKey = QStringLiteral("AppleLanguages");

struct Row {
    AppLanguage language;
    const char* code;
    const char* displayName;
};

// Rows must stand in the order of the enumerator values, because row() uses the value as the index
// without a search.
constexpr Row kRows[] = {
    {AppLanguage::system, "system", "System Default"},
    {AppLanguage::english, "en", "English"},
    {AppLanguage::french, "fr", "French"},
    {AppLanguage::italian, "it", "Italian"},
    {AppLanguage::german, "de", "German"},
    {AppLanguage::spanish, "es", "Spanish"},
    {AppLanguage::japanese, "ja", "Japanese"},
    {AppLanguage::arabic, "ar", "Arabic"},
    {AppLanguage::portugueseBrazil, "pt-BR", "Portuguese (Brazil)"},
    {AppLanguage::polish, "pl", "Polish"},
    {AppLanguage::russian, "ru", "Russian"},
    {AppLanguage::ukrainian, "uk", "Ukrainian"},
    {AppLanguage::simplifiedChinese, "zh-Hans", "Chinese (Simplified)"},
    {AppLanguage::traditionalChinese, "zh-Hant", "Chinese (Traditional)"},
};

const Row& row(AppLanguage language)
{
    return kRows[static_cast<int>(language)];
}

// The language of the translation the interface runs in, once one is
// installed; empty while the interface runs in its own English.
std::mutex interfaceLock;
// Callers must hold interfaceLock for as long as they use the returned reference.
QString& installedTranslationLanguage()
{
    static QString language;
    return language;
}

}  // namespace

namespace AppLanguages {

const QList<AppLanguage>& allCases()
{
    static const QList<AppLanguage> cases = [] {
        QList<AppLanguage> out;
        for (const Row& r : kRows)
            out.append(r.language);
        return out;
    }();
    return cases;
}

QString rawValue(AppLanguage language)
{
    return QString::fromLatin1(row(language).code);
}

QString displayName(AppLanguage language)
{
    return QString::fromLatin1(row(language).displayName);
}

// The match is exact and case-sensitive: "pt-BR" is found, "pt-br" and "en-US" are not.
std::optional<AppLanguage> fromRawValue(const QString& code)
{
    for (const Row& r : kRows) {
        if (code == QLatin1String(r.code))
            return r.language;
    }
    return std::nullopt;
}

AppLanguage current(const Preferences& preferences, const QString& bundleIdentifier)
{
    if (const auto chosen = preferences.stringValue(kAppLanguageKey)) {
        // A stored code that has no row does not end the search; the override below is still
        // consulted.
        if (const auto language = fromRawValue(*chosen))
            return *language;
    }
    // The override lives in the program's own store; there is no global one here.
    if (bundleIdentifier.isEmpty())
        return AppLanguage::system;
    const auto languages = preferences.stringListValue(kAppleLanguagesKey);
    if (!languages || languages->isEmpty())
        return AppLanguage::system;
    QString first = languages->constFirst();
    // Rows use hyphens, so "pt_BR" becomes "pt-BR" and matches. "en_GB" becomes "en-GB", has no
    // row and gives the system default.
    first.replace(QLatin1Char('_'), QLatin1Char('-'));
    return fromRawValue(first).value_or(AppLanguage::system);
}

AppLanguage current()
{
    return current(Preferences::standard(), AppBundle::main().bundleIdentifier());
}

bool applyAtLaunch(QCoreApplication& application, AppLanguage language)
{
    // For the system choice this stays the default locale and the code stays empty, which skips
    // the first load below.
    QLocale locale;
    QString code;
    if (language != AppLanguage::system) {
        code = rawValue(language);
        // The translation files are named with underscores: "zh-Hans" loads "sorvane_zh_Hans.qm".
        code.replace(QLatin1Char('-'), QLatin1Char('_'));
        locale = QLocale(code);
        QLocale::setDefault(locale);
    }
    auto* translator = new QTranslator(&application);
    // The exact file is tried first; only if that fails does Qt search by the locale's languages.
    const bool loaded =
        (!code.isEmpty() && translator->load(QStringLiteral(":/i18n/sorvane_") + code + QStringLiteral(".qm"))) ||
        translator->load(locale, QStringLiteral("sorvane"), QStringLiteral("_"), QStringLiteral(":/i18n"));
    if (!loaded || !QCoreApplication::installTranslator(translator)) {
        // Without this the application, as parent, would keep the unused translator until exit.
        delete translator;
        return false;
    }
    const std::lock_guard guard(interfaceLock);
    installedTranslationLanguage() = translator->language();
    return true;
}

QString interfaceLanguage()
{
    const std::lock_guard guard(interfaceLock);
    const QString& installed = installedTranslationLanguage();
    // The returned string is a copy made before the guard is released.
    return installed.isEmpty() ? QStringLiteral("en") : installed;
}

bool applyAtLaunch(QCoreApplication& application)
{
    return applyAtLaunch(application, current());
}

}  // namespace AppLanguages

namespace AppLanguagePreferences {

void apply(AppLanguage language, Preferences& preferences)
{
    // With the key gone, current() finds no list and falls back to the system default.
    if (language == AppLanguage::system)
        preferences.remove(kAppleLanguagesKey);
    else
        preferences.setStringList(kAppleLanguagesKey, {AppLanguages::rawValue(language)});
}

}  // namespace AppLanguagePreferences
