#include "support/test_certificate.h"

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QTemporaryDir>

namespace {

bool Make(TestCertificate& out) {
  // The temporary folder and both files are removed when Make returns; only the bytes read into
  // out survive.
  QTemporaryDir dir;
  const QString cert = dir.path() + QStringLiteral("/cert.pem");
  const QString key = dir.path() + QStringLiteral("/key.pem");
  QProcess openssl;
  openssl.start(QStringLiteral("openssl"),
                {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                 QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                 QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                 QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert});
  // A run that does not finish within 60 seconds, or exits non-zero, counts as failure.
  if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) return false;
  QFile c(cert);
  QFile k(key);
  if (!c.open(QIODevice::ReadOnly) || !k.open(QIODevice::ReadOnly)) return false;
  out.Certificate = c.readAll();
  out.Key = k.readAll();
  return true;
}

}  // namespace

const TestCertificate* TestCertificate::Get() {
  // A failed attempt leaves made null and is not remembered, so every later call runs openssl
  // again; a success is kept for the rest of the process.
  static TestCertificate* made = nullptr;
  if (!made) {
    auto* candidate = new TestCertificate;
    if (!Make(*candidate)) {
      delete candidate;
      return nullptr;
    }
    made = candidate;
  }
  return made;
}

TrustTestCertificate::TrustTestCertificate(const TestCertificate& certificate)
    : old_(QSslConfiguration::defaultConfiguration()) {
  // trusting is a copy of the current default with the certificate added as one more CA; old_
  // holds the prior default for the destructor.
  QSslConfiguration trusting = old_;
  trusting.addCaCertificates(QSslCertificate::fromData(certificate.Certificate, QSsl::Pem));
  QSslConfiguration::setDefaultConfiguration(trusting);
}

TrustTestCertificate::~TrustTestCertificate() { QSslConfiguration::setDefaultConfiguration(old_); }
