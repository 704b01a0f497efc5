#pragma once

#include <QStringList>

#include <functional>

// The user's preferred languages, most preferred first, as language tags
// ("de-DE", "zh-Hans-CN"). Here they are the interface languages of the
// system locale (QLocale::system().uiLanguages(), which follows LANGUAGE,
// LC_ALL, LC_MESSAGES and LANG); the C locale has none.
namespace PreferredLanguages {

// Read afresh on every call, unless a test answer is in place.
QStringList list();

using Test = std::function<QStringList()>;

// Replaces the answer of list() process-wide; an empty function restores
// the system's. Returns the test that was in place. Thread-safe.
Test setTest(Test test);

}  // namespace PreferredLanguages
