/*
 * Runs an HTTP/1.1 responder on its own QThread; the public class forwards to Impl. Impl's run
 * creates the listening server on that thread, reports the bound port through a semaphore, and
 * serves until quit. Each connection buffers bytes until the headers and the announced body have
 * arrived, then parses them and calls the test's handler on that thread. The reply goes out as the
 * handler shaped it: at once, after a delay, cut short, or never. The TLS settings and the port
 * carry over from one Start to the next.
 */
#include "support/fake_http_server.h"

#include <QHostAddress>
#include <QPointer>
#include <QSemaphore>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>

QByteArray FakeHttpRequest::Header(const QByteArray& name) const {
  for (const auto& [key, value] : Headers)
    if (key.toLower() == name.toLower()) return value;
  return {};
}

// Pairs are split on '&' before key and value are percent-decoded, so an encoded '&' or '=' stays
// inside its part.
QString FakeHttpRequest::QueryValue(const QString& key) const {
  for (const QString& pair : RawQuery.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
    const qsizetype eq = pair.indexOf(QLatin1Char('='));
    const QString k = QUrl::fromPercentEncoding(pair.left(eq).toLatin1());
    if (k == key) return QUrl::fromPercentEncoding(pair.mid(eq + 1).toLatin1());
  }
  return {};
}

bool FakeHttpRequest::HasQuery(const QString& key) const {
  for (const QString& pair : RawQuery.split(QLatin1Char('&'), Qt::SkipEmptyParts))
    if (QUrl::fromPercentEncoding(pair.left(pair.indexOf(QLatin1Char('='))).toLatin1()) == key) return true;
  return false;
}

FakeHttpReply FakeHttpReply::Json(int status, const QByteArray& body) {
  FakeHttpReply reply;
  reply.Status = status;
  reply.Body = body;
  reply.AddHeader("Content-Type", "application/json");
  return reply;
}

namespace {

QByteArray ReasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    default: return "Status";
  }
}

}  // namespace

class FakeHttpServer::Impl : public QThread {
 public:
  explicit Impl(Handler handler) : handler_(std::move(handler)) {}

  // Blocks on the semaphore until run has either bound the port or failed; false means listening
  // failed.
  bool StartOn(quint16 port) {
    wanted_ = port;
    start();
    ready_.acquire();
    return port_ != 0;
  }

  // quit ends the event loop in run, and wait returns only after run has closed the server and
  // aborted its sockets.
  void StopServer() {
    if (!isRunning()) return;
    quit();
    wait();
  }

  quint16 port_ = 0;

 protected:
  void run() override {
    // Both servers are created inside run, so they and their sockets belong to this thread; only
    // the one chosen by tls_ listens.
    QSslServer tlsServer;
    QTcpServer plainServer;
    QTcpServer& server = tls_ ? static_cast<QTcpServer&>(tlsServer) : plainServer;
    if (tls_) {
      QSslConfiguration config = QSslConfiguration::defaultConfiguration();
      config.setLocalCertificate(QSslCertificate(certificatePem_, QSsl::Pem));
      config.setPrivateKey(QSslKey(keyPem_, QSsl::Rsa, QSsl::Pem));
      config.setPeerVerifyMode(QSslSocket::VerifyNone);
      tlsServer.setSslConfiguration(config);
    }
    if (!server.listen(QHostAddress::LocalHost, wanted_)) {
      port_ = 0;
      ready_.release();
      return;
    }
    port_ = server.serverPort();
    // A TLS connection is pending only once its handshake is done, which
    // pendingConnectionAvailable (not newConnection) reports.
    QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, &server, [&] {
      while (QTcpSocket* socket = server.nextPendingConnection()) Serve(socket);
    });
    ready_.release();
    exec();
    server.close();
    // Connections still open (stalled replies) end with the thread.
    for (QTcpSocket* socket : server.findChildren<QTcpSocket*>()) socket->abort();
  }

 private:
  void Serve(QTcpSocket* socket) {
    // One buffer is shared by every readyRead call of this connection and lives as long as the
    // slot does.
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
      buffer->append(socket->readAll());
      const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
      if (headerEnd < 0) return;
      FakeHttpRequest request;
      // Splitting on '\n' and trimming drops each line's '\r'; header lines without a colon are
      // skipped.
      const QList<QByteArray> lines = buffer->left(headerEnd).split('\n');
      const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
      request.Method = first.value(0);
      const QByteArray target = first.value(1);
      const qsizetype q = target.indexOf('?');
      request.Path = QString::fromLatin1(q < 0 ? target : target.left(q));
      request.RawQuery = q < 0 ? QString() : QString::fromLatin1(target.mid(q + 1));
      qsizetype length = 0;
      for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon < 0) continue;
        const QByteArray key = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.Headers.append(std::make_pair(key, value));
        if (key.toLower() == "content-length") length = value.toLongLong();
      }
      // Example: if the headers end at offset 100 and Content-Length is 10, the request is
      // complete at 114 bytes; until then each readyRead returns to wait for more.
      if (buffer->size() < headerEnd + 4 + length) return;
      request.Body = buffer->mid(headerEnd + 4, length);
      buffer->clear();
      // Later bytes on this connection are ignored, so each connection carries one request.
      QObject::disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
      const FakeHttpReply reply = handler_(request);
      // A stalled request keeps the socket open until the client leaves or the server stops.
      if (reply.Stall) return;
      // The guard skips a delayed send if the socket was deleted after its client disconnected.
      QPointer<QTcpSocket> guard(socket);
      auto send = [guard, reply] {
        if (!guard) return;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.Status) + ' ' + ReasonPhrase(reply.Status) + "\r\n";
        for (const auto& [key, value] : reply.Headers) head += key + ": " + value + "\r\n";
        head += "Content-Length: " + QByteArray::number(reply.Body.size()) + "\r\nConnection: close\r\n\r\n";
        guard->write(head);
        // The header always announces the full body length. StallAfterBytes is checked before
        // CloseMidBody, so it wins when both are set.
        if (reply.StallAfterBytes >= 0) {
          guard->write(reply.Body.left(reply.StallAfterBytes));
          guard->flush();
          return;
        }
        if (reply.CloseMidBody) {
          guard->write(reply.Body.left(reply.Body.size() / 2));
          guard->flush();
          guard->abort();
          return;
        }
        guard->write(reply.Body);
        guard->disconnectFromHost();
      };
      if (reply.DelayMs > 0)
        QTimer::singleShot(reply.DelayMs, socket, send);
      else
        send();
    });
  }

  Handler handler_;
 public:
  bool tls_ = false;
  QByteArray certificatePem_;
  QByteArray keyPem_;

 private:
  quint16 wanted_ = 0;
  QSemaphore ready_;
};

FakeHttpServer::FakeHttpServer(Handler handler) : impl_(std::make_unique<Impl>(std::move(handler))) {}

FakeHttpServer::~FakeHttpServer() { Stop(); }

bool FakeHttpServer::Start(quint16 port) {
  // Stopping first closes any running server before the new one binds.
  Stop();
  // Example: the first Start() sees port_ 0 and gets any free port, say 40123; after Stop, a later
  // Start() binds 40123 again.
  return impl_->StartOn(port == 0 ? impl_->port_ : port);
}

void FakeHttpServer::Stop() { impl_->StopServer(); }

quint16 FakeHttpServer::Port() const { return impl_->port_; }

QString FakeHttpServer::BaseUrl() const {
  return QStringLiteral("%1://127.0.0.1:%2").arg(impl_->tls_ ? QStringLiteral("https") : QStringLiteral("http")).arg(impl_->port_);
}

// Only stores the settings; run reads them on the next Start, so a running server keeps its
// current mode.
void FakeHttpServer::UseTls(const QByteArray& certificatePem, const QByteArray& keyPem) {
  impl_->tls_ = true;
  impl_->certificatePem_ = certificatePem;
  impl_->keyPem_ = keyPem;
}
