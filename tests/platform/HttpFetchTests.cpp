#include "platform/HttpFetch.h"

#include "support/LoopbackHttpServer.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr qint64 cap = 1000;

// A self-signed certificate for 127.0.0.1 that nothing trusts.
const char* const untrustedCertificate = R"(-----BEGIN CERTIFICATE-----
MIIBkDCCATagAwIBAgIUL+QdKwvCgzJ5PXWFuH5BC/QvxfgwCgYIKoZIzj0EAwIw
FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTIxNjA4MjU0NFoYDzIxMjYxMTIy
MDgyNTQ0WjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO
PQMBBwNCAAQm4O7Mx0Pd1SE82UlY2fS9jnpWMPyu3PEyGv22yRVbW+SJH9J6x4bL
SXvSoE4iKcW/Bz8NOxPuhpsjo8u4bViso2QwYjAdBgNVHQ4EFgQU/YnlY6IBGS92
BaBN/hP8rbdvnSEwHwYDVR0jBBgwFoAU/YnlY6IBGS92BaBN/hP8rbdvnSEwDwYD
VR0TAQH/BAUwAwEB/zAPBgNVHREECDAGhwR/AAABMAoGCCqGSM49BAMCA0gAMEUC
IQDYh6S/AphBwiOeZEvheXiOxsk3UvVgw/MOhjq99uqijAIgHHpbDjsoE+nhXvUU
UerLo30P15fHnR8/xS1jf8bh/8A=
-----END CERTIFICATE-----
)";
const char* const untrustedKey = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgALxk2xBCG4YcXHxn
7uKlwgco2y2exX6Auz2bYN0bR8ShRANCAAQm4O7Mx0Pd1SE82UlY2fS9jnpWMPyu
3PEyGv22yRVbW+SJH9J6x4bLSXvSoE4iKcW/Bz8NOxPuhpsjo8u4bVis
-----END PRIVATE KEY-----
)";

class HttpFetchTest : public ::testing::Test {
protected:
    void SetUp() override { manager_.setProxy(QNetworkProxy::NoProxy); }

    QFuture<HttpFetchResult> start(const QNetworkRequest& request)
    {
        return HttpFetches::network(manager_, cap)(request);
    }

    HttpFetchResult fetch(const QNetworkRequest& request)
    {
        const QFuture<HttpFetchResult> future = start(request);
        EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 10000));
        if (future.isCanceled() || future.resultCount() == 0) {
            ADD_FAILURE() << "the transfer was cancelled";
            return HttpFetchResult::failure(QStringLiteral("cancelled"));
        }
        return future.result();
    }

    LoopbackHttpServer server;

private:
    QNetworkAccessManager manager_;
};

}  // namespace

TEST_F(HttpFetchTest, HandsBackAnswersOfEveryStatus)
{
    struct Case {
        int status;
        QByteArray body;
    };
    for (const Case& c : {Case{200, "{\"a\":1}"}, Case{204, {}}, Case{404, "missing"}, Case{500, "broken"}}) {
        SCOPED_TRACE(c.status);
        server.respond(c.status, c.body);
        const HttpFetchResult result = fetch(QNetworkRequest(server.url(QStringLiteral("/m.json"))));
        EXPECT_EQ(result.outcome, HttpFetchResult::Outcome::response);
        EXPECT_EQ(result.statusCode, c.status);
        EXPECT_EQ(result.body, c.body);
    }
}

TEST_F(HttpFetchTest, NeverFollowsARedirect)
{
    server.respond(301, {}, {"Location: " + server.url(QStringLiteral("/elsewhere")).toEncoded()});
    QNetworkRequest request(server.url(QStringLiteral("/m.json")));
    // Even when the request asks for it.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    const HttpFetchResult result = fetch(request);
    EXPECT_EQ(result.outcome, HttpFetchResult::Outcome::response);
    EXPECT_EQ(result.statusCode, 301);
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(HttpFetchTest, StopsAtTheSizeCap)
{
    struct Case {
        qint64 size;
        bool declared;
        HttpFetchResult::Outcome outcome;
    };
    const Case cases[] = {
        {cap, true, HttpFetchResult::Outcome::response},
        {cap, false, HttpFetchResult::Outcome::response},
        {cap + 1, true, HttpFetchResult::Outcome::replyTooLarge},
        {cap + 1, false, HttpFetchResult::Outcome::replyTooLarge},
        {cap * 200, false, HttpFetchResult::Outcome::replyTooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + (c.declared ? " declared" : " undeclared"));
        server.respond(200, QByteArray(c.size, 'x'), {}, c.declared);
        const HttpFetchResult result = fetch(QNetworkRequest(server.url(QStringLiteral("/big"))));
        EXPECT_EQ(result.outcome, c.outcome);
        if (c.outcome == HttpFetchResult::Outcome::response) {
            EXPECT_EQ(result.body.size(), c.size);
        }
    }

    // A body that never ends is cut at the cap, not read until the time-out.
    server.setHandler([](QTcpSocket& socket, const QByteArray&) {
        socket.write("HTTP/1.1 200 OK\r\n\r\n" + QByteArray(cap * 2, 'x'));
    });
    QNetworkRequest endless(server.url(QStringLiteral("/endless")));
    endless.setTransferTimeout(5000);
    EXPECT_EQ(fetch(endless).outcome, HttpFetchResult::Outcome::replyTooLarge);

    // A declared length above the cap ends the transfer before any body arrives.
    server.setHandler([](QTcpSocket& socket, const QByteArray&) {
        socket.write("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n");
    });
    EXPECT_EQ(fetch(QNetworkRequest(server.url(QStringLiteral("/big")))).outcome,
              HttpFetchResult::Outcome::replyTooLarge);
}

TEST_F(HttpFetchTest, TheTimeOutCoversTheWholeTransfer)
{
    // Headers at once and a body that never ends: no idle gap restarts the clock.
    server.setHandler([](QTcpSocket& socket, const QByteArray&) {
        socket.write("HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\nabc");
    });
    QNetworkRequest request(server.url(QStringLiteral("/slow")));
    request.setTransferTimeout(100);
    const HttpFetchResult result = fetch(request);
    EXPECT_EQ(result.outcome, HttpFetchResult::Outcome::failed);
    EXPECT_EQ(result.errorDescription, QStringLiteral("The request timed out."));
}

TEST_F(HttpFetchTest, ReportsConnectionFailures)
{
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    QUrl url = server.url(QStringLiteral("/m.json"));
    url.setPort(closedPort);
    const HttpFetchResult refused = fetch(QNetworkRequest(url));
    EXPECT_EQ(refused.outcome, HttpFetchResult::Outcome::failed);
    EXPECT_FALSE(refused.errorDescription.isEmpty());

    // An answer cut short is no answer, even though its status arrived.
    server.setHandler([](QTcpSocket& socket, const QByteArray&) {
        socket.write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"version\":");
        socket.disconnectFromHost();
    });
    const HttpFetchResult cut = fetch(QNetworkRequest(server.url(QStringLiteral("/m.json"))));
    EXPECT_EQ(cut.outcome, HttpFetchResult::Outcome::failed);
}

TEST_F(HttpFetchTest, RefusesAServerWhoseCertificateIsNotTrusted)
{
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend";
    auto tlsServer = std::make_unique<QSslServer>();
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(QByteArray(untrustedCertificate)));
    tls.setPrivateKey(QSslKey(QByteArray(untrustedKey), QSsl::Ec));
    tlsServer->setSslConfiguration(tls);
    LoopbackHttpServer secure(std::move(tlsServer));
    secure.respond(200, "{\"trusted\":true}");

    const HttpFetchResult result = fetch(QNetworkRequest(secure.url(QStringLiteral("/m.json"), QStringLiteral("https"))));
    EXPECT_EQ(result.outcome, HttpFetchResult::Outcome::failed);
    EXPECT_TRUE(result.body.isEmpty());
    EXPECT_TRUE(secure.requests().isEmpty());
}

TEST(HttpFetch, ATransferWhoseManagerGoesIsCancelled)
{
    LoopbackHttpServer server;
    server.stayQuiet();
    auto manager = std::make_unique<QNetworkAccessManager>();
    manager->setProxy(QNetworkProxy::NoProxy);
    const HttpFetch fetch = HttpFetches::network(*manager, cap);
    const QFuture<HttpFetchResult> future = fetch(QNetworkRequest(server.url(QStringLiteral("/m.json"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.requests().isEmpty(); }, 10000));
    manager.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 10000));
    EXPECT_TRUE(future.isCanceled());

    // A transport whose manager is gone cancels at once.
    EXPECT_TRUE(fetch(QNetworkRequest(server.url(QStringLiteral("/m.json")))).isCanceled());
}
