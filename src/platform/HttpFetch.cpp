/*
 * Runs a GET through QNetworkAccessManager and turns the reply's signals into one future result.
 * Each call shares a Transfer between the reply's handlers, which collect the body, enforce the
 * size cap and time limit, and settle the promise. Several handlers may try to settle it, so the
 * first one wins and later ones find `done` set. Where a handler aborts the reply itself, it
 * settles the promise first.
 */
#include "platform/HttpFetch.h"

#include "models/Localizable.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPromise>
#include <QTimer>

#if QT_CONFIG(ssl)
#include <QSslConfiguration>
#include <QSslSocket>
#endif

#include <memory>

namespace {

// One transfer in flight; owned by the reply's signal connections, so it
// goes when the reply does (an unfinished promise then cancels its future).
struct Transfer {
    QPromise<HttpFetchResult> promise;
    QByteArray body;
    // Set before the promise is touched, so that whatever runs as a consequence already sees the
    // transfer as settled.
    bool done = false;

    void finish(HttpFetchResult result)
    {
        if (done)
            return;
        done = true;
        promise.addResult(std::move(result));
        promise.finish();
    }

    // Leaves the future cancelled and without a result, so whoever waits on it must check for
    // cancellation before taking one.
    void cancel()
    {
        if (done)
            return;
        done = true;
        promise.future().cancel();
        promise.finish();
    }
};

QNetworkRequest hardened(const QNetworkRequest& request)
{
    QNetworkRequest sent = request;
    sent.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    sent.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    sent.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // The limit is ours (below), over the whole transfer.
    sent.setTransferTimeout(0);
#if QT_CONFIG(ssl)
    QSslConfiguration tls = sent.sslConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    sent.setSslConfiguration(tls);
#endif
    return sent;
}

}  // namespace

namespace HttpFetches {

HttpFetch network(QNetworkAccessManager& manager, qint64 maximumReplySize)
{
    // The manager is held weakly: a call made after it is gone returns a cancelled future instead
    // of reaching a dead object.
    return [manager = QPointer<QNetworkAccessManager>(&manager),
            maximumReplySize](const QNetworkRequest& request) -> QFuture<HttpFetchResult> {
        auto transfer = std::make_shared<Transfer>();
        transfer->promise.start();
        const QFuture<HttpFetchResult> future = transfer->promise.future();
        if (!manager) {
            transfer->cancel();
            return future;
        }

        // TLS errors are never connected to ignoreSslErrors: the manager
        // aborts such a transfer and it ends as `failed`.
        QNetworkReply* reply = manager->get(hardened(request));

        // The order matters: abort() emits finished() before it returns, and that handler would
        // report a cancellation if the outcome were not already settled.
        const auto overLimit = [reply, transfer] {
            transfer->finish(HttpFetchResult::tooLarge());
            reply->abort();
        };

        // Refuses an oversized answer by its declared length, before the body is collected.
        // Without that header, the count of received bytes in the handlers below decides.
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, transfer, maximumReplySize, overLimit] {
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            if (!transfer->done && length.isValid() && length.toLongLong() > maximumReplySize)
                overLimit();
        });
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, transfer, maximumReplySize, overLimit] {
            if (transfer->done)
                return;
            // Reads at most one byte past the cap, enough to prove an excess without buffering it.
            // With a cap of 100 and 90 bytes held, up to 11 are read; a total of 101 is too large,
            // 100 still passes.
            transfer->body += reply->read(maximumReplySize + 1 - transfer->body.size());
            if (transfer->body.size() > maximumReplySize)
                overLimit();
        });
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, transfer, maximumReplySize, overLimit] {
            // Comes before the early return, so that a reply settled by the cap or the timer is
            // freed as well, and its Transfer with it.
            reply->deleteLater();
            if (transfer->done)
                return;
            // Takes what is still buffered in the reply, under the same cap, before the body is
            // handed over.
            transfer->body += reply->read(maximumReplySize + 1 - transfer->body.size());
            if (transfer->body.size() > maximumReplySize) {
                overLimit();
                return;
            }
            const QNetworkReply::NetworkError error = reply->error();
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            // The cap and the timer set `done` before they abort, so a cancellation seen here came
            // from elsewhere.
            if (error == QNetworkReply::OperationCanceledError) {
                transfer->cancel();
            } else if (error != QNetworkReply::NoError && (error < QNetworkReply::ContentAccessDenied || !status.isValid())) {
                // A connection, TLS or proxy failure, also one that cut a
                // started answer short: nothing received counts.
                transfer->finish(HttpFetchResult::failure(reply->errorString()));
            } else {
                // HTTP error statuses are answers too; the caller judges them.
                const std::optional<int> code = status.isValid() ? std::optional<int>(status.toInt()) : std::nullopt;
                transfer->finish(HttpFetchResult::response(code, std::move(transfer->body)));
            }
        });

        // Taken from the caller's request, since the copy that is sent has its timeout set to 0.
        // Qt's own timeout restarts whenever data moves; this timer doesn't, so a slow trickle
        // cannot extend it.
        const int limit = request.transferTimeout();
        if (limit > 0) {
            auto* timer = new QTimer(reply);
            timer->setSingleShot(true);
            QObject::connect(timer, &QTimer::timeout, reply, [reply, transfer] {
                transfer->finish(HttpFetchResult::failure(
                    Localizable::tr("The request timed out.")));
                reply->abort();
            });
            timer->start(limit);
        }
        return future;
    };
}

}  // namespace HttpFetches
