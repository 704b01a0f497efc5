#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// An "https" address taken from outside (a build setting, a downloaded
// document), judged on its text as written rather than on what QUrl makes of
// it: QUrl lowercases the scheme, folds full-width and percent-encoded host
// names, drops an empty port or user part and tolerates spaces, so a check on
// the parsed form would accept text that names something else.
//
// Accepted: "https://" (lowercase), then the authority — an optional user
// part ending in "@", a host, an optional ":" and port digits — then an
// optional path, query and fragment. The host is a name of ASCII letters,
// digits, "-", ".", "_" and "~" (international names in their "xn--" form)
// or a bracketed IPv6 address. Everything after the host may use only the
// characters the URL syntax allows, with "%" only before two hex digits.
// QUrl must read the text strictly to the same host, user part and port.
class HttpsAddress {
public:
    static std::optional<HttpsAddress> parse(const QString& text);

    const QString& text() const { return text_; }
    // The host as written (brackets of an IPv6 address included).
    const QString& host() const { return host_; }
    // An "@" in the authority, even with nothing before it.
    bool hasUserInfo() const { return hasUserInfo_; }
    // A ":" after the host, even with no digits after it.
    bool hasPort() const { return hasPort_; }
    // The address for the network.
    const QUrl& url() const { return url_; }

private:
    HttpsAddress() = default;

    QString text_;
    QString host_;
    bool hasUserInfo_ = false;
    bool hasPort_ = false;
    QUrl url_;
};
