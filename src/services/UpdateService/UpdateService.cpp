/*
 * Fetches a release manifest and turns the answer into one observable state. check() moves to the
 * checking state, starts the fetch and leaves the rest to finish(), which sorts the reply into up
 * to date, available or failed. All changes go through setState(), which stays silent for an equal
 * state. Without a valid manifest address a check does nothing, and a check already running is not
 * started twice.
 */
#include "services/UpdateService/UpdateService.h"

#include "logic/utilities/HttpsAddress.h"
#include "models/AppReleaseVersion.h"
#include "models/Localizable.h"
#include "platform/AppBundle.h"
#include "platform/Continuations.h"
#include "platform/ReleaseManifest.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QPromise>
#include <QThread>

#include <memory>

namespace {

// A missing key and a value that is not a string both give the dash.
QString bundleText(const AppBundle& bundle, const char* key)
{
    const QVariant value = bundle.infoValue(QLatin1String(key));
    return value.typeId() == QMetaType::QString ? value.toString() : QStringLiteral("\u2014");
}

}  // namespace

QString UpdateService::errorDescription(CheckError error)
{
    switch (error) {
    case CheckError::invalidVersion:
        return Localizable::tr("This build has no readable version. Open the releases page to check manually.");
    case CheckError::noRelease:
        return Localizable::tr("No stable Sorvane app release was found. Try again later.");
    case CheckError::serverError:
        return Localizable::tr("The release service is unavailable. Please try again later.");
    }
    return {};
}

UpdateService& UpdateService::shared()
{
    // The instance is a child of the application object and is deleted with it. The QPointer then
    // turns null, so a later call makes a new instance and does not return a dangling one.
    static QPointer<UpdateService> instance;
    if (!instance)
        instance = new UpdateService(installedVersion(), builtInManifestAddress(), {}, QCoreApplication::instance());
    return *instance;
}

UpdateService::UpdateService(QString currentVersion, const QString& manifestAddress, Options options,
                             QObject* parent)
    : QObject(parent), currentVersion_(std::move(currentVersion)), fetch_(std::move(options.fetch))
{
    manifestURL_ = manifestURL(manifestAddress);
    // The address is kept only together with a valid URL, so that the two never disagree;
    // otherwise both stay empty.
    if (manifestURL_)
        manifestAddress_ = manifestAddress;
    // The network manager is a child of this object, so it lasts as long as the service that
    // fetches through it.
    if (!fetch_)
        fetch_ = networkFetch(*new QNetworkAccessManager(this));
}

std::optional<QUrl> UpdateService::manifestURL(const QString& address)
{
    const std::optional<HttpsAddress> parsed = HttpsAddress::parse(address);
    if (!parsed)
        return std::nullopt;
    return parsed->url();
}

QString UpdateService::builtInManifestAddress()
{
    return QStringLiteral(SORVANE_RELEASE_MANIFEST_URL);
}

bool UpdateService::isConfigured()
{
    return manifestURL(builtInManifestAddress()).has_value();
}

QString UpdateService::installedVersion()
{
    static const QString value = installedVersion(AppBundle::main());
    return value;
}

QString UpdateService::installedBuild()
{
    static const QString value = installedBuild(AppBundle::main());
    return value;
}

QString UpdateService::installedVersion(const AppBundle& bundle)
{
    return bundleText(bundle, "CFBundleShortVersionString");
}

QString UpdateService::installedBuild(const AppBundle& bundle)
{
    return bundleText(bundle, "CFBundleVersion");
}

// Gives nothing both for a body that cannot be decoded and for a release not accepted as stable
// for this manifest address; finish() reports either as noRelease.
std::optional<AppRelease> UpdateService::release(const QByteArray& body, const QString& manifestAddress)
{
    std::optional<AppRelease> release = AppRelease::decode(body);
    if (!release || !release->isStableRelease(manifestAddress))
        return std::nullopt;
    return release;
}

HttpFetch UpdateService::networkFetch(QNetworkAccessManager& manager)
{
    return HttpFetches::network(manager, maximumManifestSize);
}

void UpdateService::checkForUpdates()
{
    check();
}

// The future only tells that the check has ended; its result is in the state. A call during a
// running check gets a finished future at once and does not wait for that check.
QFuture<void> UpdateService::check()
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (state_.kind() == State::Kind::checking || !manifestURL_)
        return QtFuture::makeReadyFuture();
    // Set before the version is parsed, so a repeated failure is still announced: the state goes
    // from failed to checking and back to failed, and both steps emit stateChanged.
    setState(State::checking());

    const std::optional<AppReleaseVersion> current = AppReleaseVersion::parse(currentVersion_);
    if (!current) {
        fail(CheckError::invalidVersion);
        return QtFuture::makeReadyFuture();
    }

    // A QPromise can be moved but not copied; sharing it keeps the callback copyable.
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    QFuture<void> ended = done->future();
    Continuations::whenFinished(fetch_(request()), this,
                                [this, current = *current, done](std::optional<HttpFetchResult> result) {
                                    if (result)
                                        finish(current, *result);
                                    else
                                        setState(State::idle());  // given up from outside: nothing to report
                                    // Finished last, so that whoever waits on the future finds the
                                    // final state already set.
                                    done->finish();
                                });
    return ended;
}

// Needs manifestURL_ to be set, which check() has tested. The cache is bypassed in both directions
// so that an old manifest cannot hide a new release. Redirects are not followed, so a 302 arrives
// in finish() as it is and becomes a server error.
QNetworkRequest UpdateService::request() const
{
    QNetworkRequest request(*manifestURL_);
    request.setTransferTimeout(requestTimeoutMilliseconds);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("Accept", "application/json");
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(userAgent));
    return request;
}

void UpdateService::finish(const AppReleaseVersion& current, const HttpFetchResult& result)
{
    switch (result.outcome) {
    case HttpFetchResult::Outcome::failed:
        setState(State::failed(result.errorDescription));
        return;
    case HttpFetchResult::Outcome::replyTooLarge:
        fail(CheckError::serverError);
        return;
    case HttpFetchResult::Outcome::response:
        break;
    }

    // 204 means No Content: a successful answer without a manifest to decode, so it must be
    // handled before the body is read.
    if (result.statusCode == 204) {
        succeed(State::upToDate());
        return;
    }
    if (result.statusCode != 200) {
        // Not an HTTP answer, a redirect, or any other status.
        fail(CheckError::serverError);
        return;
    }
    const std::optional<AppRelease> found = release(result.body, manifestAddress_);
    const std::optional<AppReleaseVersion> version =
        found ? AppReleaseVersion::parse(found->versionString) : std::nullopt;
    if (!version) {
        fail(CheckError::noRelease);
        return;
    }
    // Only a strictly newer version is offered. With 1.4.0 installed, a manifest naming 1.4.0 or
    // an older release gives up to date.
    succeed(*version > current ? State::available(*found) : State::upToDate());
}

void UpdateService::setState(State state)
{
    if (state_ == state)
        return;
    state_ = std::move(state);
    Q_EMIT stateChanged();
}

void UpdateService::fail(CheckError error)
{
    setState(State::failed(errorDescription(error)));
}

// The time is recorded only here, so a failed check leaves that of the last success. stateChanged
// is emitted first; a directly connected slot that reads the time then still sees the old one and
// has to wait for lastCheckedChanged.
void UpdateService::succeed(State state)
{
    setState(std::move(state));
    lastChecked_ = QDateTime::currentDateTimeUtc();
    Q_EMIT lastCheckedChanged();
}
