#pragma once

#include <QByteArray>
#include <QFuture>
#include <QNetworkRequest>
#include <QString>

#include <functional>
#include <optional>

class QNetworkAccessManager;

// What one GET brought back.
struct HttpFetchResult {
    enum class Outcome {
        response,       // the server answered; `statusCode` and `body` hold it
        failed,         // no answer: `errorDescription` says why
        replyTooLarge,  // the body (declared or received) passed the size cap
    };

    Outcome outcome = Outcome::failed;
    // The HTTP status; none when the answer was not an HTTP response.
    std::optional<int> statusCode;
    QByteArray body;
    QString errorDescription;

    static HttpFetchResult response(std::optional<int> statusCode, QByteArray body)
    {
        return {Outcome::response, statusCode, std::move(body), {}};
    }
    static HttpFetchResult failure(QString description) { return {Outcome::failed, std::nullopt, {}, std::move(description)}; }
    static HttpFetchResult tooLarge() { return {Outcome::replyTooLarge, std::nullopt, {}, {}}; }
};

// A transport: performs a GET of the request and completes the future with
// the outcome, on the thread of whoever continues it. A cancelled future
// means the transfer was given up from outside (its manager went away or
// the reply was aborted by someone else).
using HttpFetch = std::function<QFuture<HttpFetchResult>(const QNetworkRequest&)>;

namespace HttpFetches {

// The transport over `manager` (which must outlive the transfers and live on
// the calling thread). Whatever the request says, it follows no redirect (a
// 3xx is handed back as a response), neither reads nor fills a cache, never
// ignores a TLS error, and stops with `replyTooLarge` once the body passes
// `maximumReplySize` bytes. A positive `transferTimeout()` of the request is
// a limit on the whole transfer; when it passes the outcome is `failed` with
// "The request timed out.".
HttpFetch network(QNetworkAccessManager& manager, qint64 maximumReplySize);

}  // namespace HttpFetches
