#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 for the update check's tests: each path gets a canned
// answer. It runs on the test's thread; the client's local event loop drives it.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QTcpServer>
#include <QUrl>

namespace testing_support {

class LocalHttpServer {
public:
    enum class Mode {
        Send,     // the whole answer at once, then close
        Hang,     // accept, read the request, never answer
        Trickle,  // a valid head announcing a large body, then one byte every 50 ms for 6 s
    };
    struct Answer {
        QByteArray raw;  // the complete response bytes (Send)
        Mode mode = Mode::Send;
    };

    LocalHttpServer();
    bool listening() const { return server_.isListening(); }
    QUrl url(const QString& path) const;

    void route(const QByteArray& path, Answer answer) { routes_.insert(path, std::move(answer)); }
    void route(const QByteArray& path, int status, const QByteArray& body, const QByteArray& extraHeaders = {});

    // Request heads received so far, in order.
    const QList<QByteArray>& requests() const { return requests_; }

    static QByteArray response(int status, const QByteArray& body, const QByteArray& extraHeaders = {});

private:
    void serve(class QTcpSocket* socket);

    QTcpServer server_;
    QHash<QByteArray, Answer> routes_;
    QList<QByteArray> requests_;
};

}  // namespace testing_support
