/*
 * Answers with the system locale's interface languages, minus the C and POSIX entries, unless a
 * function installed through setTest supplies the list instead.
 */
#include "platform/PreferredLanguages.h"

#include "platform/Replaceable.h"

#include <QLocale>

namespace PreferredLanguages {

namespace {

Replaceable<QStringList()>& replacement()
{
    static Replaceable<QStringList()> value;
    return value;
}

}  // namespace

QStringList list()
{
    // The local copy keeps the tested function and the called one the same, even if setTest swaps
    // it meanwhile.
    const Test test = replacement().current();
    if (test)
        return test();
    QStringList languages = QLocale::system().uiLanguages();
    // The C and POSIX locales name no language.
    languages.removeIf([](const QString& language) {
        return language == QLatin1String("C") || language == QLatin1String("POSIX");
    });
    return languages;
}

Test setTest(Test test)
{
    return replacement().replace(std::move(test));
}

}  // namespace PreferredLanguages
