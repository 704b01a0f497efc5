#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Ties a Homebrew cask token ("photo-tool", "photo-tool@beta",
// "owner/tap/photo-tool") to one installed application by name, and makes a
// readable name from a token. Pure functions of their arguments; nothing is
// cached and nothing touches the disk.
namespace AppUpdateIdentityMatcher {

// The bare cask name: the last non-empty "/" piece (the whole token when
// there is none), up to its first "@".
QString baseToken(const QString& token);
// The text lower-cased (locale-independent), keeping only letters, marks
// and numbers.
QString normalizedKey(const QString& text);
// The position of the one name whose key equals the token's bare key
// (compared after NFC); none when the key is empty or no name or several
// names match.
std::optional<qsizetype> matchingIndex(const QString& token, const QStringList& appNames);
// The bare name's words (split at "-" and "_"), each with its first
// character upper-cased, joined by blanks; the token itself when no word is
// left.
QString fallbackDisplayName(const QString& token);

}  // namespace AppUpdateIdentityMatcher
