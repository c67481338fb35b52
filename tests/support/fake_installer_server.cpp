/*
 * Makes the process trust the test certificate, serves one replaceable reply over TLS, and builds
 * shell script installers of an exact size.
 */
#include "support/fake_installer_server.h"

bool FakeInstallerServer::Start() {
  const TestCertificate* certificate = TestCertificate::Get();
  if (!certificate) return false;
  trust_ = std::make_unique<TrustTestCertificate>(*certificate);
  http_.UseTls(certificate->Certificate, certificate->Key);
  return http_.Start();
}

void FakeInstallerServer::Serve(const FakeHttpReply& reply) {
  std::lock_guard lock(mutex_);
  reply_ = reply;
}

QByteArray FakeInstallerServer::ScriptInstaller(int size) {
  QByteArray body = "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n";
  // Pads with '#' so the body, with its final newline, is exactly `size` bytes. A size below the
  // header length gets no padding and comes out longer.
  body += QByteArray(std::max(0, size - static_cast<int>(body.size()) - 1), '#');
  body += "\n";
  return body;
}
