/*
 * Turns the manifest's JSON into an AppRelease and judges whether that release is acceptable.
 * decode() checks only the shape, so a version that does not parse or a page that is not "https"
 * still yields a release; isStableRelease() is the step that turns those down.
 */
#include "services/AppRelease/AppRelease.h"

#include "logic/utilities/HttpsAddress.h"
#include "models/AppReleaseVersion.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

std::optional<AppRelease> AppRelease::decode(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();

    const QJsonValue version = object.value(QLatin1String("version"));
    const QJsonValue page = object.value(QLatin1String("page"));
    const QJsonValue notes = object.value(QLatin1String("notes"));
    if (!version.isString() || !page.isString())
        return std::nullopt;
    // A missing key reads as undefined and an explicit null as null; both mean no notes. Another
    // type, such as a number, rejects the whole manifest.
    if (!notes.isUndefined() && !notes.isNull() && !notes.isString())
        return std::nullopt;
    const QString pageText = page.toString();
    // The same strict mode as in pageUrl(), so a decoded page also gives a valid URL there.
    if (pageText.isEmpty() || !QUrl(pageText, QUrl::StrictMode).isValid())
        return std::nullopt;

    AppRelease release;
    release.versionString = version.toString();
    release.page = pageText;
    if (notes.isString())
        release.notes = notes.toString();
    return release;
}

bool AppRelease::isStableRelease(const QString& manifestAddress) const
{
    const std::optional<AppReleaseVersion> version = AppReleaseVersion::parse(versionString);
    if (!version || version->prerelease())
        return false;
    const std::optional<HttpsAddress> manifest = HttpsAddress::parse(manifestAddress);
    const std::optional<HttpsAddress> pageAddress = HttpsAddress::parse(page);
    if (!manifest || !pageAddress)
        return false;
    // The hosts must be equal, so a page on a subdomain of the manifest's host is refused.
    return pageAddress->host() == manifest->host() && !pageAddress->hasUserInfo() && !pageAddress->hasPort();
}
