/*
 * Answers HTTP requests on the loopback address with replies registered by path. Each connection
 * gathers bytes until the blank line that ends the request head; the head is then recorded and its
 * path looked up, with 404 for an unknown one. Everything happens in socket signals, so the thread
 * must run an event loop, and a route must be set before the request that needs it.
 */
#include "local_http_server.h"

#include <QTcpSocket>
#include <QTimer>

namespace testing_support {

LocalHttpServer::LocalHttpServer() {
    // Port 0 lets the system pick a free port, which url() reads back.
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
        }
    });
}

QUrl LocalHttpServer::url(const QString& path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
}

void LocalHttpServer::route(const QByteArray& path, int status, const QByteArray& body,
                            const QByteArray& extraHeaders) {
    route(path, Answer{response(status, body, extraHeaders)});
}

QByteArray LocalHttpServer::response(int status, const QByteArray& body, const QByteArray& extraHeaders) {
    return "HTTP/1.1 " + QByteArray::number(status) + " Canned\r\n" +
           "Content-Type: application/json\r\nConnection: close\r\n" +
           "Content-Length: " + QByteArray::number(body.size()) + "\r\n" + extraHeaders + "\r\n" + body;
}

void LocalHttpServer::serve(QTcpSocket* socket) {
    // A head may arrive in several pieces, so what came so far is kept on the socket itself.
    QByteArray head = socket->property("head").toByteArray() + socket->readAll();
    socket->setProperty("head", head);
    if (!head.contains("\r\n\r\n")) return;
    // Bytes arriving after the head must not record or answer the request a second time.
    QObject::disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
    requests_.append(head);

    // The second word of the request line, query included: "GET /a?x=1 HTTP/1.1" looks up
    // "/a?x=1".
    const QByteArray path = head.left(head.indexOf("\r\n")).split(' ').value(1);
    const auto found = routes_.constFind(path);
    const Answer answer = found != routes_.constEnd() ? *found : Answer{response(404, "{}")};
    switch (answer.mode) {
    case Mode::Send:
        socket->write(answer.raw);
        socket->disconnectFromHost();
        break;
    case Mode::Hang: break;
    case Mode::Trickle: {
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100000\r\n\r\n{");
        auto* drip = new QTimer(socket);
        QObject::connect(drip, &QTimer::timeout, socket, [socket, drip] {
            socket->write(" ");
            // Give up eventually, so a client without a deadline fails its test instead of hanging.
            if (socket->property("drops").toInt() >= 120) {
                // The count is 0 on the first tick, so the 121st, about 6 s in, is the last; the
                // announced 100000 bytes are never reached.
                drip->stop();
                socket->disconnectFromHost();
            }
            socket->setProperty("drops", socket->property("drops").toInt() + 1);
        });
        drip->start(50);
        break;
    }
    }
}

}  // namespace testing_support
