#include "support/LoopbackHttpServer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

LoopbackHttpServer::LoopbackHttpServer(std::unique_ptr<QTcpServer> server)
    : server_(server ? std::move(server) : std::make_unique<QTcpServer>())
{
    connect(server_.get(), &QTcpServer::pendingConnectionAvailable, this, &LoopbackHttpServer::accept);
    if (!server_->listen(QHostAddress::LocalHost, 0))
        ADD_FAILURE() << "cannot listen on 127.0.0.1: " << server_->errorString().toStdString();
    respond(200, QByteArray());
}

LoopbackHttpServer::~LoopbackHttpServer() = default;

quint16 LoopbackHttpServer::port() const
{
    return server_->serverPort();
}

QUrl LoopbackHttpServer::url(const QString& path, const QString& scheme) const
{
    QUrl url;
    url.setScheme(scheme);
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(port());
    url.setPath(path);
    return url;
}

QByteArray LoopbackHttpServer::response(int status, const QByteArray& body, const QList<QByteArray>& extraHeaders,
                                        bool declareLength)
{
    QByteArray text = "HTTP/1.1 " + QByteArray::number(status) + " Status\r\nConnection: close\r\n";
    // Without the length, the close of the connection is what marks the end of the body.
    if (declareLength)
        text += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    for (const QByteArray& header : extraHeaders)
        text += header + "\r\n";
    return text + "\r\n" + body;
}

void LoopbackHttpServer::respond(int status, const QByteArray& body, const QList<QByteArray>& extraHeaders,
                                 bool declareLength)
{
    const QByteArray text = response(status, body, extraHeaders, declareLength);
    handler_ = [text](QTcpSocket& socket, const QByteArray&) {
        socket.write(text);
        // disconnectFromHost waits for pending bytes to be written before it closes, so the answer
        // is not cut off.
        socket.disconnectFromHost();
    };
}

void LoopbackHttpServer::stayQuiet()
{
    // The request is still recorded, but the socket stays open without an answer.
    handler_ = [](QTcpSocket&, const QByteArray&) {};
}

void LoopbackHttpServer::accept()
{
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        socket->setParent(this);
        auto received = std::make_shared<QByteArray>();
        const auto read = [this, socket, received] {
            *received += socket->readAll();
            const qsizetype end = received->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray head = received->left(end);
            received->clear();
            requests_.append(head);
            if (handler_)
                handler_(*socket, head);
        };
        connect(socket, &QTcpSocket::readyRead, this, read);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // Bytes that came before readyRead was connected would raise no signal of their own.
        if (socket->bytesAvailable() > 0)
            read();
    }
}
