#pragma once

#include "assistant/ai_chat_types.h"

#include <QByteArray>
#include <QString>

#include <memory>

// The LLM service's chat completions, reached either directly with the store's
// own API key or through the store server, which forwards the same call for a
// logged-in terminal. Each Chat is one POST with a client of its own; every
// outcome comes back in the response with a code and a Korean message.
//
// Chat runs on a worker thread. Called inside a TWorkerThread it uses that
// worker's cancel flag, so stopping the worker aborts the request. An expired
// server session (419 through the proxy) is ended on the main thread before
// Chat returns.
class TUpstageChatProvider : public IAiChatProvider {
 public:
  static std::shared_ptr<TUpstageChatProvider> CreateDirect(const QString& apiKey);
  static std::shared_ptr<TUpstageChatProvider> CreateProxy(const QString& serverBaseUrl, const QString& token);

  void Chat(const TAiChatRequest& request, TAiChatResponse& response) override;
  QString ProviderName() const override;

  static QString ModeName(bool useProxy);
  QString EndpointUrl() const;
  QString AuthorizationValue() const;
  static QString FormatHttpError(int status, const QString& body);
  static void ParseResponse(const QString& body, int status, TAiChatResponse& response);
  static QString ReadResponseText(const QByteArray* stream);
  static QByteArray BuildRequestBody(const TAiChatRequest& request);

  bool UseProxy() const { return useProxy_; }
  const QString& ApiKey() const { return apiKey_; }
  const QString& ServerBaseUrl() const { return serverBaseUrl_; }
  const QString& Token() const { return token_; }

  // The build's address of the LLM service: https origin, no trailing "/".
  static QString UpstageApiBaseUrl();
  // Tests point the direct mode at a local fake; an empty text restores the
  // built-in address.
  static void OverrideApiBaseUrlForTests(const QString& baseUrl);
  // Tests: shorter connect and transfer time-outs (0, 0 restores 10 s and 60 s).
  static void SetTimeoutsForTests(int connectMs, int transferMs);

 private:
  TUpstageChatProvider() = default;

  bool useProxy_ = false;
  QString apiKey_;
  QString serverBaseUrl_;
  QString token_;
};
