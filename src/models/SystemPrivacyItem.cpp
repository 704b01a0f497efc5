/*
 * Holds the fixed facts about the kinds of privacy traces: their order, raw values, texts and
 * whether clearing them disrupts the user. The key functions return untranslated English literals,
 * and displayName(), detail() and warning() pass these through the translator when called, so the
 * result follows the language in use at that moment. The lookup from a raw value runs over all()
 * and rawValue(), so a new kind needs an entry in both as well as in the text switches.
 */
#include "models/SystemPrivacyItem.h"

#include "models/CaseTable.h"
#include "models/Localizable.h"

namespace SystemPrivacyKinds {

using Kind = SystemPrivacyItem::Kind;

QList<Kind> all()
{
    return {Kind::recentItems,  Kind::quickLookCache,    Kind::savedAppState,
            Kind::shellHistory, Kind::quarantineHistory, Kind::clipboard};
}

// These strings are identifiers and stay untranslated; changing one would stop fromRawValue() from
// recognising the old spelling.
QString rawValue(Kind kind)
{
    switch (kind) {
    case Kind::recentItems:
        return QStringLiteral("recentItems");
    case Kind::quickLookCache:
        return QStringLiteral("quickLookCache");
    case Kind::savedAppState:
        return QStringLiteral("savedAppState");
    case Kind::shellHistory:
        return QStringLiteral("shellHistory");
    case Kind::quarantineHistory:
        return QStringLiteral("quarantineHistory");
    case Kind::clipboard:
        return QStringLiteral("clipboard");
    }
    // Reached just for a number outside the enum, since the switch covers the six kinds; the
    // result is then a null string.
    return {};
}

std::optional<Kind> fromRawValue(const QString& raw)
{
    // Reuses rawValue() as the mapping, so the two directions cannot drift apart.
    return CaseTable::withRawValue(all(), rawValue, raw);
}

// QT_TRANSLATE_NOOP marks the literal for extraction into the "Localizable" context and returns it
// unchanged, so the caller still has to look it up.
const char* displayNameKey(Kind kind)
{
    switch (kind) {
    case Kind::recentItems:
        return QT_TRANSLATE_NOOP("Localizable", "Recent Items");
    case Kind::quickLookCache:
        return QT_TRANSLATE_NOOP("Localizable", "QuickLook Thumbnail Cache");
    case Kind::savedAppState:
        return QT_TRANSLATE_NOOP("Localizable", "Saved Application State");
    case Kind::shellHistory:
        return QT_TRANSLATE_NOOP("Localizable", "Terminal / Shell History");
    case Kind::quarantineHistory:
        return QT_TRANSLATE_NOOP("Localizable", "Download History (Quarantine)");
    case Kind::clipboard:
        return QT_TRANSLATE_NOOP("Localizable", "Clipboard");
    }
    return "";
}

const char* detailKey(Kind kind)
{
    switch (kind) {
    case Kind::recentItems:
        return QT_TRANSLATE_NOOP("Localizable", "Recently-opened document lists for the system and apps. Clearing "
                                                "resets \u201cRecent\u201d menus.");
    case Kind::quickLookCache:
        return QT_TRANSLATE_NOOP("Localizable",
                                 "Cached Finder preview thumbnails. Reset with qlmanage; they regenerate on demand.");
    case Kind::savedAppState:
        return QT_TRANSLATE_NOOP("Localizable",
                                 "Per-app window-restore state used to reopen your windows on relaunch.");
    case Kind::shellHistory:
        return QT_TRANSLATE_NOOP("Localizable", "Your zsh and bash command history files in the home folder.");
    case Kind::quarantineHistory:
        return QT_TRANSLATE_NOOP("Localizable",
                                 "The Launch Services database recording files downloaded from the internet.");
    case Kind::clipboard:
        return QT_TRANSLATE_NOOP("Localizable",
                                 "Whatever is currently copied. Clearing empties the system clipboard.");
    }
    return "";
}

// Returns an empty string rather than a null pointer for kinds without a warning, which lets
// warning() read the first character without a null check.
const char* warningKey(Kind kind)
{
    switch (kind) {
    case Kind::savedAppState:
        return QT_TRANSLATE_NOOP("Localizable", "Apps won't reopen their previous windows");
    case Kind::shellHistory:
        return QT_TRANSLATE_NOOP("Localizable", "Erases your recorded Terminal command history");
    case Kind::quarantineHistory:
        return QT_TRANSLATE_NOOP("Localizable", "Clears the list of files downloaded from the internet");
    // Listed by name instead of under a default label, so a compiler that checks switches over
    // enums can report a newly added kind.
    case Kind::recentItems:
    case Kind::quickLookCache:
    case Kind::clipboard:
        return "";
    }
    return "";
}

QString displayName(Kind kind)
{
    return Localizable::tr(displayNameKey(kind));
}

QString detail(Kind kind)
{
    return Localizable::tr(detailKey(kind));
}

QString warning(Kind kind)
{
    const char* key = warningKey(kind);
    // An empty key skips the translator and gives a null string, so callers can test the result
    // with isEmpty().
    return *key ? Localizable::tr(key) : QString();
}

bool logsOutOrDisrupts(Kind kind)
{
    // The same three kinds for which warningKey() has a text; a change to one list usually
    // concerns the other.
    return kind == Kind::savedAppState || kind == Kind::shellHistory || kind == Kind::quarantineHistory;
}

}  // namespace SystemPrivacyKinds
