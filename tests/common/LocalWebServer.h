/*
 * Each accepted socket feeds serve, which answers one request from the page table and then closes
 * the connection. The pages, the per-path request counts and the partly read requests all live in
 * this one object, which must outlive every socket it accepted. The port is only chosen when the
 * constructor starts listening, so build addresses with url after construction and read the counts
 * with requests once the browser has loaded.
 */
#pragma once

#include <QFile>
#include <QHash>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <memory>

// A small HTTP server on the loopback address for browser tests: serves the
// pages it was given by path and counts the requests for each. With tls it
// speaks https with a self-signed certificate (tests/fixtures/tls), which a
// browser refuses.
class LocalWebServer : public QObject
{
public:
    explicit LocalWebServer(bool tls = false)
        : m_tls(tls)
    {
        if (tls) {
            auto* server = new QSslServer;
            // The certificate and key come from the tls fixture folder under the directory named
            // by ND_SOURCE_DIR, and the configuration gets them only when both files open.
            const QString dir = qEnvironmentVariable("ND_SOURCE_DIR") + QStringLiteral("/tests/fixtures/tls/");
            QFile cert(dir + QStringLiteral("cert.pem"));
            QFile key(dir + QStringLiteral("key.pem"));
            QSslConfiguration config = QSslConfiguration::defaultConfiguration();
            if (cert.open(QIODevice::ReadOnly) && key.open(QIODevice::ReadOnly)) {
                config.setLocalCertificate(QSslCertificate(&cert, QSsl::Pem));
                config.setPrivateKey(QSslKey(&key, QSsl::Rsa, QSsl::Pem));
            }
            server->setSslConfiguration(config);
            m_server.reset(server);
        } else {
            m_server = std::make_unique<QTcpServer>();
        }
        // Any free port on the loopback address is taken, and url and port report the one picked.
        m_server->listen(QHostAddress::LocalHost);
        // An https connection is handed over once it is encrypted.
        auto take = [this] {
            // Drains every pending connection. Because of this, when the second signal fires after
            // the first, it finds nothing, and no socket is wired twice. Each socket deletes
            // itself once it disconnects.
            while (QTcpSocket* socket = m_server->nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        };
        QObject::connect(m_server.get(), &QTcpServer::newConnection, this, take);
        QObject::connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, take);
    }

    void add(const QString& path, const QString& html) { m_pages.insert(path, html.toUtf8()); }
    // The page at path on this server, reached through host ("127.0.0.1" or
    // "localhost": two sites for the browser, one server).
    QUrl url(const QString& path, const QString& host = QStringLiteral("127.0.0.1")) const
    {
        return QUrl(QStringLiteral("%1://%2:%3%4")
                        .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"), host)
                        .arg(m_server->serverPort())
                        .arg(path));
    }
    quint16 port() const { return m_server->serverPort(); }
    int requests(const QString& path) const { return m_requests.value(path); }

private:
    void serve(QTcpSocket* socket)
    {
        // Data arrives in pieces, so bytes pile up per socket until the blank line that ends the
        // headers. Any request body is ignored.
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n"))
            return;
        // The request line is split on spaces, so "GET /a?x=1 HTTP/1.1" gives "/a?x=1", and the
        // next step cuts the query off to leave "/a".
        const QList<QByteArray> words = buffer.left(buffer.indexOf("\r\n")).split(' ');
        m_buffers.remove(socket);
        QString path = words.size() > 1 ? QString::fromLatin1(words.at(1)) : QString();
        path = path.section(QLatin1Char('?'), 0, 0);
        // The count is taken before the lookup, so requests for unknown paths are counted too.
        ++m_requests[path];
        const bool found = m_pages.contains(path);
        const QByteArray body
            = found ? m_pages.value(path) : QByteArray("<html><body>not here</body></html>");
        QByteArray reply = found ? "HTTP/1.0 200 OK\r\n" : "HTTP/1.0 404 Not Found\r\n";
        reply += "Content-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\nConnection: close\r\n";
        // The length is the byte size of the UTF-8 body that add stored.
        reply += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
        socket->write(reply);
        socket->disconnectFromHost();
    }

    bool m_tls;
    std::unique_ptr<QTcpServer> m_server;
    QHash<QString, QByteArray> m_pages;
    QHash<QString, int> m_requests;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};
