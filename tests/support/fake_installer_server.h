#pragma once

#include "support/fake_http_server.h"
#include "support/test_certificate.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <mutex>

// Serves a program installer over https with the run's test certificate, which
// the process trusts while the server lives. Every request gets the reply last
// given to Serve (any thread).
class FakeInstallerServer {
 public:
  // False when the certificate could not be made or the port not opened.
  bool Start();
  void Stop() { http_.Stop(); }
  QString Url() const { return http_.BaseUrl() + QStringLiteral("/installer"); }
  void Serve(const FakeHttpReply& reply);

  // A shell script installer padded to about `size` bytes; started, it writes
  // its arguments, one a line, to "<its path>.args".
  static QByteArray ScriptInstaller(int size);

 private:
  std::mutex mutex_;
  FakeHttpReply reply_;
  std::unique_ptr<TrustTestCertificate> trust_;
  FakeHttpServer http_{[this](const FakeHttpRequest&) {
    std::lock_guard lock(mutex_);
    return reply_;
  }};
};
