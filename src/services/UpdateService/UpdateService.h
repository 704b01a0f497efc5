#pragma once

#include "platform/HttpFetch.h"
#include "services/AppRelease/AppRelease.h"

#include <QDateTime>
#include <QFuture>
#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

class AppBundle;
class AppReleaseVersion;
class QNetworkAccessManager;

// Tells whether a newer release of the program exists. It reads the release
// manifest (one GET, no redirects, no cache), accepts only a stable release
// whose page lies on the manifest's host, compares versions and publishes
// the outcome. It never downloads or installs anything.
//
// A GUI-thread object: every method is called there, and `stateChanged` /
// `lastCheckedChanged` are emitted there as soon as a value changes. Nothing
// is persisted; nothing checks on its own.
class UpdateService : public QObject {
    Q_OBJECT

public:
    static constexpr int requestTimeoutMilliseconds = 20000;
    // A manifest is a few hundred bytes; anything near this is not one.
    static constexpr qint64 maximumManifestSize = 256 * 1024;
    static constexpr const char* userAgent = "DravikCleaner-Update-Check";

    // The outcome of the last check.
    class State {
    public:
        enum class Kind { available, failed, idle, checking, upToDate };

        static State available(AppRelease release) { return State(Kind::available, std::move(release), {}); }
        static State failed(QString message) { return State(Kind::failed, std::nullopt, std::move(message)); }
        static State idle() { return State(Kind::idle, std::nullopt, {}); }
        static State checking() { return State(Kind::checking, std::nullopt, {}); }
        static State upToDate() { return State(Kind::upToDate, std::nullopt, {}); }

        Kind kind() const { return kind_; }
        // The newer release (`available` only).
        const std::optional<AppRelease>& release() const { return release_; }
        // What went wrong (`failed` only), shown as it is.
        const QString& message() const { return message_; }

        friend bool operator==(const State&, const State&) = default;

    private:
        State(Kind kind, std::optional<AppRelease> release, QString message)
            : kind_(kind), release_(std::move(release)), message_(std::move(message))
        {
        }

        Kind kind_;
        std::optional<AppRelease> release_;
        QString message_;
    };

    enum class CheckError { invalidVersion, noRelease, serverError };
    // The user-readable text of an error, in the interface language.
    static QString errorDescription(CheckError error);

    // The process-wide service: the installed version, the built-in manifest
    // address and the network transport. Created on first use (GUI thread),
    // owned by the application object.
    static UpdateService& shared();

    // What the service works with; an empty member means the standard object.
    struct Options {
        // The transport of the manifest request; the network transport
        // (`networkFetch`) over a network manager of this object's own when
        // empty.
        HttpFetch fetch;
    };

    // `manifestAddress` is kept only when `manifestURL(address)` accepts it.
    UpdateService(QString currentVersion, const QString& manifestAddress, Options options = {},
                  QObject* parent = nullptr);

    const State& state() const { return state_; }
    // End of the last successful check; none before the first.
    const std::optional<QDateTime>& lastChecked() const { return lastChecked_; }
    const QString& currentVersion() const { return currentVersion_; }
    const std::optional<QUrl>& manifestURL() const { return manifestURL_; }

    // The address when its text is an "https" address (lowercase scheme)
    // with a host; see HttpsAddress for how strictly the text is read.
    static std::optional<QUrl> manifestURL(const QString& address);
    // The manifest address this build was made with (SORVANE_RELEASE_MANIFEST_URL).
    static QString builtInManifestAddress();
    // Whether the built-in address is usable; without it the program offers
    // no release check at all.
    static bool isConfigured();

    // The bundle's "CFBundleShortVersionString" / "CFBundleVersion" when it is
    // text, else "—". The forms without a bundle read the main bundle once.
    static QString installedVersion();
    static QString installedBuild();
    static QString installedVersion(const AppBundle& bundle);
    static QString installedBuild(const AppBundle& bundle);

    // The content of a 200 answer: the release, or none when the body does
    // not decode or is not a stable release of the manifest's host.
    static std::optional<AppRelease> release(const QByteArray& body, const QString& manifestAddress);

    // The network transport as the service uses it: over `manager`, with the
    // manifest size cap.
    static HttpFetch networkFetch(QNetworkAccessManager& manager);

    // Starts a check and returns at once.
    void checkForUpdates();
    // One release check; the future finishes when it has ended. While a check
    // runs, or without a usable manifest address, it changes nothing and
    // returns a finished future. It is cancelled when the service goes away
    // before the check has ended.
    QFuture<void> check();

Q_SIGNALS:
    void stateChanged();
    void lastCheckedChanged();

private:
    QNetworkRequest request() const;
    void finish(const AppReleaseVersion& current, const HttpFetchResult& result);
    void setState(State state);
    void fail(CheckError error);
    void succeed(State state);

    State state_ = State::idle();
    std::optional<QDateTime> lastChecked_;
    const QString currentVersion_;
    QString manifestAddress_;
    std::optional<QUrl> manifestURL_;
    HttpFetch fetch_;
};
