#pragma once

#include "support/fake_http_server.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <atomic>
#include <deque>
#include <mutex>
#include <vector>

// The LLM service's chat completions on 127.0.0.1:
//   POST /v1/chat/completions   needs "Authorization: Bearer <ApiKey>" and a JSON
//                               content type; answers the scripted replies in order
// With nothing scripted it answers a completion whose content is DefaultContent.
// Every request is recorded with its parsed body. Safe from any thread.
//
// The store server's proxy of the same call answers through Respond() (see
// FakeStoreServer::ChatProxy), sharing the script and the record.
class FakeLlmServer {
 public:
  using json = nlohmann::ordered_json;

  struct Received {
    FakeHttpRequest Http;
    json Body;  // null when the body was not JSON
    QString Model() const;
    double Temperature() const;
    int MessageCount() const;
    QString Role(int i) const;
    QString Content(int i) const;
  };

  FakeLlmServer();
  bool Start(quint16 port = 0);
  void Stop();
  QString BaseUrl() const { return http_.BaseUrl(); }
  quint16 Port() const { return http_.Port(); }

  QString ApiKey = QStringLiteral("up-KEY-5a4b3c2d1e");
  QString DefaultContent = QStringLiteral("요약: 오늘 매출은 안정적입니다.");

  void Script(const FakeHttpReply& reply);
  // A 200 completion with `content` (and a "usage" object unless told not to).
  static FakeHttpReply Completion(const QString& content, bool withUsage = true);
  void ScriptCompletion(const QString& content) { Script(Completion(content)); }
  // Records the request and answers the next scripted reply (no key check).
  FakeHttpReply Respond(const FakeHttpRequest& request);

  std::vector<Received> Requests() const;
  int RequestCount() const;
  void ClearRequests();

 private:
  FakeHttpReply Handle(const FakeHttpRequest& request);

  mutable std::mutex mutex_;
  std::deque<FakeHttpReply> script_;
  std::vector<Received> requests_;
  FakeHttpServer http_;
};
