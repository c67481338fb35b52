#pragma once

#include <QByteArray>
#include <QSslConfiguration>

// A self-signed certificate for 127.0.0.1, made once per test program with
// openssl, and the process's trust in it for as long as a TrustTestCertificate
// lives (the program itself only trusts the system's store).
struct TestCertificate {
  QByteArray Certificate;  // PEM
  QByteArray Key;          // PEM
  // Made on first use; fails the calling test when openssl cannot make it.
  static const TestCertificate* Get();
};

class TrustTestCertificate {
 public:
  explicit TrustTestCertificate(const TestCertificate& certificate);
  ~TrustTestCertificate();
  TrustTestCertificate(const TrustTestCertificate&) = delete;
  TrustTestCertificate& operator=(const TrustTestCertificate&) = delete;

 private:
  QSslConfiguration old_;
};
