#pragma once

#include <QString>

#include <optional>

// The forms in which the related-file finder, its rule tables and the orphan
// search compare application names, bundle identifiers and directory-entry
// names. Every function is pure and thread-safe.
namespace NameNormalization {

// The normalised form: the text in canonical composition (NFC), lower-cased
// without regard to the locale, then every " ", "-", "_" and "." removed.
// "Sample Editor" gives "sampleeditor", "com.example.Sample-App_2" gives
// "comexamplesampleapp2".
QString normalized(const QString& text);

// The user-perceived characters (grapheme clusters) of the NFC text whose
// first code point is a letter, in order, lower-cased. "Editor 2 Pro" gives
// "editorpro"; a letter keeps its combining marks.
QString lettersOnly(const QString& text);

// The identifier split at "."; components that are exactly "-" dropped; each
// lower-cased; the last two (or fewer) joined without a separator.
// "com.example.SampleApp" gives "examplesampleapp". Not otherwise normalised.
QString bundleLastTwoComponents(const QString& identifier);

// The normalised middle component, only when the identifier has exactly three
// components and the middle one is not empty: "com.example.App" gives
// "example".
std::optional<QString> bundleCompanyName(const QString& identifier);

// The identifier without its last component, in its own letter case, when it
// has at least four components and the last one (lower-cased) names a helper
// role ("helper", "agent", "daemon", …): "com.example.App.Agent" gives
// "com.example.App".
std::optional<QString> baseBundleIdentifier(const QString& identifier);

// A trailing version ("\s+\d+(\.\d+)*\s*$", white space and digits of any
// script) removed, then white space trimmed at both ends. "Sample Editor
// 2024" gives "Sample Editor", "Sample2" is unchanged.
QString strippingTrailingVersion(const QString& text);

}  // namespace NameNormalization
