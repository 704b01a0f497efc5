#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

// The newest release as the release manifest describes it: a JSON object
// with "version" (text), "page" (the release page's address) and optionally
// "notes" (text); other keys are ignored.
struct AppRelease {
    QString versionString;  // "version"
    QString page;           // "page", exactly as written in the manifest
    std::optional<QString> notes;  // "notes"; absent or null: none

    // None unless `json` is an object whose "version" and "page" are texts,
    // "page" reads as an address, and "notes", when present and not null, is
    // text.
    static std::optional<AppRelease> decode(const QByteArray& json);

    // The release page, for opening.
    QUrl pageUrl() const { return QUrl(page, QUrl::StrictMode); }

    // Whether this is a stable release that the manifest at `manifestAddress`
    // may point at: its version parses and has no pre-release label, both
    // addresses are "https" with a host, the page's host is the manifest's
    // host exactly as written, and the page carries no user name, password
    // or port.
    bool isStableRelease(const QString& manifestAddress) const;

    friend bool operator==(const AppRelease&, const AppRelease&) = default;
};
