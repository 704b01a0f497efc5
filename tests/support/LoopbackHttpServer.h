#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QUrl>

#include <functional>
#include <memory>

class QTcpSocket;

// A minimal HTTP/1.1 server on 127.0.0.1 for tests: it reads each request
// head and answers it the way the test chose, then closes the connection.
class LoopbackHttpServer : public QObject {
public:
    // What to do with a request: write an answer to the socket (or nothing).
    using Handler = std::function<void(QTcpSocket& socket, const QByteArray& requestHead)>;

    // Listens on a free port; `server` may be a QSslServer set up for TLS.
    explicit LoopbackHttpServer(std::unique_ptr<QTcpServer> server = nullptr);
    ~LoopbackHttpServer() override;

    quint16 port() const;
    // "http://127.0.0.1:<port><path>" (or "https" with `scheme`).
    QUrl url(const QString& path, const QString& scheme = QStringLiteral("http")) const;

    void setHandler(Handler handler) { handler_ = std::move(handler); }
    // Answers every request with `status`, `body` and a Content-Length (left
    // out with `declareLength` false: the end of the connection ends the body).
    void respond(int status, const QByteArray& body, const QList<QByteArray>& extraHeaders = {},
                 bool declareLength = true);
    // Reads requests and never answers.
    void stayQuiet();

    // Heads of the requests received so far, in order.
    const QList<QByteArray>& requests() const { return requests_; }

    static QByteArray response(int status, const QByteArray& body, const QList<QByteArray>& extraHeaders = {},
                               bool declareLength = true);

private:
    void accept();

    std::unique_ptr<QTcpServer> server_;
    Handler handler_;
    QList<QByteArray> requests_;
};
