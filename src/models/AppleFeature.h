#pragma once

#include <QString>
#include <QUrl>

#include <compare>
#include <optional>

// An operating-system version: major, minor, patch, compared from the left.
struct OperatingSystemVersion {
    int majorVersion = 0;
    int minorVersion = 0;
    int patchVersion = 0;

    friend auto operator<=>(const OperatingSystemVersion&, const OperatingSystemVersion&) = default;
    friend bool operator==(const OperatingSystemVersion&, const OperatingSystemVersion&) = default;

    // "15", "15.1", "15.0.5": one to three whole numbers separated by ".",
    // nothing else; none otherwise.
    static std::optional<OperatingSystemVersion> parse(const QString& text);
    // "M.m.p".
    QString text() const;
};

// One optional feature of the operating system the guide tells the user
// about: where its control is and where to read more. Nothing here reads or
// changes the setting.
struct AppleFeature {
    QString id;
    QString title;
    QString summary;
    QString steps;
    // A settings pane ("com.apple.Siri-Settings.extension"), a pane with an
    // anchor ("com.apple.preference.security?Privacy_Analytics"), or
    // "application:" and a bundle identifier.
    QString destination;
    QUrl guide;
    OperatingSystemVersion minimumVersion;

    // True when `version` is not below the minimum.
    bool isAvailable(const OperatingSystemVersion& version) const { return !(version < minimumVersion); }

    friend bool operator==(const AppleFeature&, const AppleFeature&) = default;
};
