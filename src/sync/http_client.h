#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

// A flag that one thread raises and another reads: a worker's cancel request,
// shared with every HTTP request that worker sends so a running transfer can be
// aborted from the main thread.
class TCancelFlag {
 public:
  void Raise() { raised_.store(true); }
  bool IsRaised() const { return raised_.load(); }

 private:
  std::atomic<bool> raised_{false};
};
using TCancelFlagPtr = std::shared_ptr<TCancelFlag>;

using THttpHeaders = QList<std::pair<QByteArray, QByteArray>>;

struct THttpRequest {
  QByteArray Method = "GET";
  QString Url;
  THttpHeaders Headers;
  QByteArray Body;  // sent for every method but GET
  // No sign of a connection (request written) within this many milliseconds
  // aborts the request.
  int ConnectTimeoutMs = 10000;
  // No byte moving in either direction for this many milliseconds aborts it.
  int TransferTimeoutMs = 25000;
  // Replies larger than this fail cleanly instead of filling memory.
  std::int64_t MaxBodyBytes = 32LL * 1024 * 1024;
  // When set, the body is streamed here chunk by chunk instead of being kept
  // in THttpResponse::Body (MaxBodyBytes then does not apply). Returning false
  // aborts the transfer with `error` as the response's Error.
  std::function<bool(const QByteArray& chunk, QString& error)> OnData;
};

struct THttpResponse {
  // 0 when no complete HTTP reply arrived (refused, time-out, aborted, closed
  // mid-body, body too large); then Error says why.
  int Status = 0;
  THttpHeaders Headers;
  QByteArray Body;
  QString Error;  // empty when a whole reply arrived

  // The value of the first header named `name` (ASCII case ignored), trimmed.
  QString Header(const QByteArray& name) const;
};

// One blocking HTTP(S) exchange with its own QNetworkAccessManager and a local
// event loop, so it can run on any thread that has no other loop of its own
// (a worker, or the main thread for the login). Certificates are verified
// against the system store; nothing here turns that off. A raised cancel flag
// aborts the transfer within about 50 ms.
class THttpClient {
 public:
  static THttpResponse Send(const THttpRequest& request, const TCancelFlagPtr& cancel = nullptr);
};
