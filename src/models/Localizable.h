#pragma once

#include <QString>
#include <QStringList>

// User-visible texts: the English text is the key, looked up in the one
// translation context "Localizable". Texts in static tables are marked with
// QT_TRANSLATE_NOOP("Localizable", …) and passed through `tr` when shown.
namespace Localizable {

inline constexpr char context[] = "Localizable";

QString tr(const char* text);

// A text with "%n" replaced by `n`; a loaded translation picks the plural
// form. English plurals are chosen by the caller (see docs/ARCHITECTURE.md).
QString tr(const char* text, int n);

// `tr(one, n)` when `n` is 1, else `tr(many, n)`: the English singular or
// plural source, each with "%n" for the count.
QString tr(const char* one, const char* many, int n);

// Fills the placeholders of a translated format ("%@", "%d", "%lld") with
// `values` in order, in one pass, so a value holding a placeholder stays as it is.
QString filled(const QString& format, const QStringList& values);

}  // namespace Localizable
