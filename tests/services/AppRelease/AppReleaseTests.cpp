/*
 * Checks how an update manifest becomes a release: AppRelease::decode reads the JSON, and
 * isStableRelease then accepts or refuses the result by its version text and by comparing its page
 * with the address of the manifest. UpdateService::release is run on the same values, starting
 * from the JSON bytes, and has to agree. The inputs are strings in the tests, so nothing is
 * fetched.
 */
#include "services/AppRelease/AppRelease.h"
#include "services/UpdateService/UpdateService.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

const QString manifest = QStringLiteral("https://releases.sorvane.test/cleaner/latest.json");

// Built with the JSON classes, so that pages holding a backslash or non-ASCII letters are escaped
// properly and reach the decoder as they were.
QByteArray manifestBody(const QString& version, const QString& page)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("version"), version}, {QStringLiteral("page"), page}}).toJson();
}

}  // namespace

TEST(AppRelease, DecodesTheManifestObject)
{
    // The extra "size" key is there to show that unknown keys are ignored and do not make decoding
    // fail.
    const std::optional<AppRelease> full = AppRelease::decode(
        R"({"version":"1.4.0","page":"https://releases.sorvane.test/cleaner/1.4.0","notes":"Faster scans","size":12})");
    ASSERT_TRUE(full.has_value());
    EXPECT_EQ(full->versionString, QStringLiteral("1.4.0"));
    EXPECT_EQ(full->page, QStringLiteral("https://releases.sorvane.test/cleaner/1.4.0"));
    EXPECT_EQ(full->pageUrl(), QUrl(QStringLiteral("https://releases.sorvane.test/cleaner/1.4.0")));
    EXPECT_EQ(full->notes, QStringLiteral("Faster scans"));

    // A missing key and an explicit null both leave the notes unset, which is different from an
    // empty text.
    for (const char* json : {R"({"version":"1.4.0","page":"https://h.test/p"})",
                             R"({"version":"1.4.0","page":"https://h.test/p","notes":null})"}) {
        SCOPED_TRACE(json);
        const std::optional<AppRelease> release = AppRelease::decode(json);
        ASSERT_TRUE(release.has_value());
        EXPECT_EQ(release->notes, std::nullopt);
    }
}

TEST(AppRelease, RefusesManifestsThatDoNotDecode)
{
    // Covers broken JSON, a top level that is not an object, missing keys, wrong types and an
    // empty page. Numbers are not turned into text, so a version of 1.4 without quotes is refused.
    // Notes may be absent, but notes of the wrong type refuse the whole manifest.
    const char* const bodies[] = {
        "",
        "not json",
        R"({"version":"1.4.0","page":"https://h.test/p")",
        R"(["1.4.0","https://h.test/p"])",
        R"({"page":"https://h.test/p"})",
        R"({"version":"1.4.0"})",
        R"({"version":1.4,"page":"https://h.test/p"})",
        R"({"version":"1.4.0","page":42})",
        R"({"version":"1.4.0","page":""})",
        R"({"version":"1.4.0","page":"https://h.test/p","notes":["a"]})",
        R"({"version":null,"page":"https://h.test/p"})",
    };
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        EXPECT_FALSE(AppRelease::decode(body).has_value());
    }
}

TEST(AppRelease, AcceptsOnlyStableReleasesOnTheManifestHost)
{
    struct Case {
        const char* version;
        const char* page;
        bool accepted;
    };
    // The first three rows show what may vary: a leading v, two or three version parts, and any
    // path on the host. The page must otherwise spell out https and the manifest's host exactly. A
    // port is refused even when it is the usual 443 or left empty, and so is a user part, even an
    // empty one.
    const Case cases[] = {
        {"1.4.0", "https://releases.sorvane.test/cleaner/1.4.0", true},
        {"v1.4", "https://releases.sorvane.test/", true},
        {"1.4", "https://releases.sorvane.test/cleaner", true},
        {"1.4.0-rc.1", "https://releases.sorvane.test/cleaner/1.4.0", false},
        {"1.4.x", "https://releases.sorvane.test/cleaner/1.4.0", false},
        {"1.4.0", "http://releases.sorvane.test/cleaner/1.4.0", false},
        {"1.4.0", "HTTPS://releases.sorvane.test/cleaner/1.4.0", false},
        {"1.4.0", "https://elsewhere.test/cleaner/1.4.0", false},
        {"1.4.0", "https://releases.sorvane.test.elsewhere.test/", false},
        {"1.4.0", "https://Releases.Sorvane.test/cleaner/1.4.0", false},  // hosts match as written
        {"1.4.0", "https://releases.sorvane.test./cleaner/1.4.0", false},
        {"1.4.0", "https://releases.sorvane.test:443/cleaner/1.4.0", false},
        {"1.4.0", "https://releases.sorvane.test:/cleaner/1.4.0", false},
        {"1.4.0", "https://user@releases.sorvane.test/cleaner/1.4.0", false},
        {"1.4.0", "https://user:pw@releases.sorvane.test/cleaner/1.4.0", false},
        {"1.4.0", "https://@releases.sorvane.test/cleaner/1.4.0", false},
        {"1.4.0", "https://releases.sorvane.test\\@evil.test/", false},
        {"1.4.0", "https://\xEF\xBD\x92" "eleases.sorvane.test/", false},  // full-width r
        {"1.4.0", "https://releases.sorvane.test/cleaner/1.4.0 ", false},
        {"1.4.0", "//releases.sorvane.test/cleaner/1.4.0", false},
        {"1.4.0", "/cleaner/1.4.0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " " + c.page);
        AppRelease release;
        release.versionString = QString::fromUtf8(c.version);
        release.page = QString::fromUtf8(c.page);
        // The rule is checked twice, on a release filled in by hand and through the service from
        // JSON, so the service cannot skip it or decide differently.
        EXPECT_EQ(release.isStableRelease(manifest), c.accepted);
        EXPECT_EQ(UpdateService::release(manifestBody(release.versionString, release.page), manifest).has_value(),
                  c.accepted);
    }
}

TEST(AppRelease, NeedsAnHttpsManifestAddress)
{
    AppRelease release;
    release.versionString = QStringLiteral("1.4.0");
    release.page = QStringLiteral("https://releases.sorvane.test/x");
    EXPECT_TRUE(release.isStableRelease(QStringLiteral("https://releases.sorvane.test/cleaner/latest.json")));
    // The page is https and on the same host, yet the release is refused because the manifest
    // address is not https.
    EXPECT_FALSE(release.isStableRelease(QStringLiteral("http://releases.sorvane.test/cleaner/latest.json")));
    // With three slashes the address has no host, so there is nothing a page could match.
    EXPECT_FALSE(release.isStableRelease(QStringLiteral("https:///cleaner/latest.json")));
    EXPECT_FALSE(release.isStableRelease(QString()));
}
