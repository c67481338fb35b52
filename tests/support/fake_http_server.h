#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

// What the fake HTTP server received.
struct FakeHttpRequest {
  QByteArray Method;
  QString Path;      // without the query
  QString RawQuery;  // as sent, still percent-encoded
  QList<std::pair<QByteArray, QByteArray>> Headers;
  QByteArray Body;

  QByteArray Header(const QByteArray& name) const;  // ASCII case ignored
  QString QueryValue(const QString& key) const;     // decoded; empty when absent
  bool HasQuery(const QString& key) const;
};

// What it answers.
struct FakeHttpReply {
  int Status = 200;
  QList<std::pair<QByteArray, QByteArray>> Headers;
  QByteArray Body;
  int DelayMs = 0;            // wait before answering
  bool Stall = false;         // accept the request and never answer
  bool CloseMidBody = false;  // announce the whole body, send half, close
  // Announce the whole body, send this many bytes of it, then hold the
  // connection open without sending more (-1: send it all).
  qint64 StallAfterBytes = -1;

  static FakeHttpReply Json(int status, const QByteArray& body);
  void AddHeader(const QByteArray& name, const QByteArray& value) { Headers.append(std::make_pair(name, value)); }
};

// A small HTTP/1.1 server on 127.0.0.1 running its own thread, so a test's main
// thread may block in a request (the login) or pump events while a worker sends.
// One request per connection; the handler runs on the server's thread.
class FakeHttpServer {
 public:
  using Handler = std::function<FakeHttpReply(const FakeHttpRequest&)>;

  explicit FakeHttpServer(Handler handler);
  ~FakeHttpServer();
  FakeHttpServer(const FakeHttpServer&) = delete;
  FakeHttpServer& operator=(const FakeHttpServer&) = delete;

  // Speaks TLS with this certificate and key (PEM) from the next Start on.
  void UseTls(const QByteArray& certificatePem, const QByteArray& keyPem);
  // Listens on `port` (0: any free port; a port used before to restart on it).
  bool Start(quint16 port = 0);
  // Closes the listening socket and every open connection.
  void Stop();
  quint16 Port() const;
  QString BaseUrl() const;  // "http://127.0.0.1:<port>", "https://" with TLS

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};
