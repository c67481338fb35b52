/*
 * Performs one blocking HTTP exchange. Send creates a QNetworkAccessManager and the request on the
 * calling thread, runs a local QEventLoop until the reply finishes, and maps the outcome into a
 * THttpResponse. Three things can abort the reply: a single-shot connect timer unless a sign of
 * progress arrived first, a 50 ms poll of the cancel flag, and the OnData callback or the
 * body-size limit in the readyRead handler. The first abort reason recorded is the one kept. After
 * the loop, any unread bytes are drained through the same path, and the result is either a status
 * with headers or status 0 with an error.
 */
#include "sync/http_client.h"

#include "core/app_text.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

// Does a linear search that returns the first matching header. Both names are trimmed and compared
// with SameText, and an empty string is returned when the header is absent.
QString THttpResponse::Header(const QByteArray& name) const {
  const QString wanted = AppText::Trim(QString::fromLatin1(name));
  for (const auto& [key, value] : Headers) {
    if (AppText::SameText(AppText::Trim(QString::fromLatin1(key)), wanted))
      return AppText::Trim(QString::fromLatin1(value));
  }
  return {};
}

namespace {

// Errors that mean the reply never arrived whole (refused, closed mid-body,
// timed out, aborted, TLS). The others (content, protocol and server errors)
// come with an HTTP status and a body worth reading.
bool IsTransportError(QNetworkReply::NetworkError error) {
  const int code = static_cast<int>(error);
  // QNetworkReply numbers its connection-level and proxy errors below 200, while content, protocol
  // and server errors start at 200 or above. 0 (no error) is not counted.
  return code >= 1 && code <= 199;
}

}  // namespace

THttpResponse THttpClient::Send(const THttpRequest& request, const TCancelFlagPtr& cancel) {
  THttpResponse response;
  // A flag raised before the call returns status 0 without opening any connection.
  if (cancel && cancel->IsRaised()) {
    response.Error = QStringLiteral("Request cancelled");
    return response;
  }

  QNetworkAccessManager manager;
  // Redirects are not followed. A 3xx reply comes back with its own status and headers.
  manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
  QNetworkRequest netRequest{QUrl(request.Url)};
  for (const auto& [key, value] : request.Headers) netRequest.setRawHeader(key, value);
  netRequest.setTransferTimeout(request.TransferTimeoutMs);
  netRequest.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);

  // GET uses get(); any other method goes through sendCustomRequest with the request body.
  QNetworkReply* reply = request.Method == "GET"
                             ? manager.get(netRequest)
                             : manager.sendCustomRequest(netRequest, request.Method, request.Body);

  QEventLoop loop;
  QString failure;
  bool connected = false;
  QTimer connectTimer;
  connectTimer.setSingleShot(true);
  QTimer cancelPoll;
  cancelPoll.setInterval(50);

  // Only the first reason is kept. For example, a cancel arriving after a connect timeout still
  // reports the timeout. Aborting ends the reply, which lets finished quit the loop.
  auto abortWith = [&](const QString& why) {
    if (failure.isEmpty()) failure = why;
    reply->abort();
  };
  QObject::connect(&connectTimer, &QTimer::timeout, &loop, [&] {
    if (!connected) abortWith(QStringLiteral("Connection timed out after %1 ms").arg(request.ConnectTimeoutMs));
  });
  QObject::connect(&cancelPoll, &QTimer::timeout, &loop, [&] {
    if (cancel && cancel->IsRaised()) abortWith(QStringLiteral("Request cancelled"));
  });
  // The first sign of life stops the connect timer, after which only the transfer timeout applies.
  auto markConnected = [&] {
    connected = true;
    connectTimer.stop();
  };
  QObject::connect(reply, &QNetworkReply::requestSent, &loop, markConnected);
  QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, markConnected);
  QObject::connect(reply, &QNetworkReply::uploadProgress, &loop, [&](qint64 sent, qint64) {
    if (sent > 0) markConnected();
  });
  // Each readyRead empties the reply's buffer. With OnData set, the chunk is handed over and never
  // kept, and empty chunks are skipped. Without it, the limit is checked before appending, so Body
  // never exceeds MaxBodyBytes. For example, with Body 10 bytes under the limit and a 20-byte
  // chunk, the transfer aborts.
  QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
    markConnected();
    const QByteArray chunk = reply->readAll();
    if (request.OnData) {
      QString why;
      if (!chunk.isEmpty() && !request.OnData(chunk, why)) abortWith(why);
      return;
    }
    if (response.Body.size() + chunk.size() > request.MaxBodyBytes) {
      abortWith(QStringLiteral("Response body exceeds %1 bytes").arg(request.MaxBodyBytes));
      return;
    }
    response.Body.append(chunk);
  });
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);

  connectTimer.start(request.ConnectTimeoutMs);
  if (cancel) cancelPoll.start();
  // If the reply finished before the loop started, finished has already fired and the loop would
  // never be quit, so exec is skipped.
  if (!reply->isFinished()) loop.exec();
  connectTimer.stop();
  cancelPoll.stop();

  // Handles bytes that arrived after the last readyRead the same way, but only when no failure was
  // recorded.
  if (failure.isEmpty() && reply->bytesAvailable() > 0) {
    const QByteArray rest = reply->readAll();
    QString why;
    if (request.OnData)
      failure = request.OnData(rest, why) ? QString() : why;
    else if (response.Body.size() + rest.size() > request.MaxBodyBytes)
      failure = QStringLiteral("Response body exceeds %1 bytes").arg(request.MaxBodyBytes);
    else
      response.Body.append(rest);
  }

  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  // A recorded failure, a connection-level error or a missing HTTP status gives status 0 and an
  // emptied body, so callers never see partial data. A server error such as 404 keeps its status
  // and body.
  if (!failure.isEmpty() || IsTransportError(reply->error()) || !status.isValid()) {
    response.Status = 0;
    response.Body.clear();
    response.Error = failure.isEmpty() ? reply->errorString() : failure;
  } else {
    response.Status = status.toInt();
    for (const auto& pair : reply->rawHeaderPairs()) response.Headers.append(pair);
  }
  // The reply is deleted here, before the manager that created it goes out of scope.
  delete reply;
  return response;
}
