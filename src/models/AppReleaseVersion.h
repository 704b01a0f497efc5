#pragma once

#include <QString>

#include <array>
#include <compare>
#include <optional>

// A release version: major, minor and patch, and an optional pre-release
// label ("1.2.3", "v1.2" = 1.2.0, "1.2.3-beta.2"). Built only by `parse`.
//
// Order: the numbers from major to patch; with equal numbers a version
// without a label is above one with a label, and two labels compare as text
// with digit runs taken by value ("beta.10" is above "beta.2"). Equality
// (`==`) is exact; the order may rank two different labels alike ("rc.01",
// "rc.1").
class AppReleaseVersion {
public:
    // None unless `text` is, with no surrounding space: an optional lowercase
    // "v", two or three dot-separated runs of ASCII digits (each fitting a
    // signed 64-bit integer), and optionally "-" and a non-empty label of
    // ASCII letters, digits, "." and "-".
    static std::optional<AppReleaseVersion> parse(const QString& text);

    const std::array<qint64, 3>& components() const { return components_; }
    const std::optional<QString>& prerelease() const { return prerelease_; }

    friend bool operator==(const AppReleaseVersion&, const AppReleaseVersion&) = default;
    friend std::weak_ordering operator<=>(const AppReleaseVersion& a, const AppReleaseVersion& b);

private:
    AppReleaseVersion(std::array<qint64, 3> components, std::optional<QString> prerelease)
        : components_(components), prerelease_(std::move(prerelease))
    {
    }

    std::array<qint64, 3> components_;
    std::optional<QString> prerelease_;
};

namespace AppReleaseVersions {

// Text order with runs of ASCII digits compared by value (leading zeros
// ignored); everything else by UTF-16 code unit, case-sensitive, no locale.
std::weak_ordering compareNumerically(const QString& a, const QString& b);

}  // namespace AppReleaseVersions
