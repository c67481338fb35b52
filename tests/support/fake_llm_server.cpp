/*
 * Answers chat completion requests that pass the bearer key and JSON content type checks. Each
 * checked request is recorded, then answered from a queue of scripted replies or, when the queue
 * is empty, with a fresh default completion. One mutex guards the script, the record and the
 * reading of ApiKey. Respond takes that mutex for both the record and the script, so another
 * server's thread can call it directly to share them.
 */
#include "support/fake_llm_server.h"

using json = nlohmann::ordered_json;

QString FakeLlmServer::Received::Model() const {
  return Body.is_object() && Body.contains("model") && Body["model"].is_string()
             ? QString::fromStdString(Body["model"].get<std::string>())
             : QString();
}

// -1.0 stands for a missing or non-numeric temperature, so a test can tell it apart from a real 0.
double FakeLlmServer::Received::Temperature() const {
  return Body.is_object() && Body.contains("temperature") && Body["temperature"].is_number()
             ? Body["temperature"].get<double>()
             : -1.0;
}

int FakeLlmServer::Received::MessageCount() const {
  return Body.is_object() && Body.contains("messages") && Body["messages"].is_array()
             ? static_cast<int>(Body["messages"].size())
             : 0;
}

QString FakeLlmServer::Received::Role(int i) const {
  // An index out of range, or a message without a role, gives an empty string. MessageCount has
  // already checked that "messages" is an array.
  if (i < 0 || i >= MessageCount()) return {};
  return QString::fromStdString(Body["messages"][static_cast<size_t>(i)].value("role", std::string()));
}

QString FakeLlmServer::Received::Content(int i) const {
  if (i < 0 || i >= MessageCount()) return {};
  return QString::fromStdString(Body["messages"][static_cast<size_t>(i)].value("content", std::string()));
}

FakeLlmServer::FakeLlmServer() : http_([this](const FakeHttpRequest& r) { return Handle(r); }) {}

bool FakeLlmServer::Start(quint16 port) { return http_.Start(port); }
void FakeLlmServer::Stop() { http_.Stop(); }

void FakeLlmServer::Script(const FakeHttpReply& reply) {
  std::lock_guard lock(mutex_);
  script_.push_back(reply);
}

FakeHttpReply FakeLlmServer::Completion(const QString& content, bool withUsage) {
  // Static and atomic so ids differ across every server and thread in the process, e.g.
  // chatcmpl-1, then chatcmpl-2.
  static std::atomic<int> counter{1};
  json reply;
  reply["id"] = "chatcmpl-" + std::to_string(counter++);
  reply["object"] = "chat.completion";
  reply["choices"] = json::array({json{{"index", 0},
                                       {"message", {{"role", "assistant"}, {"content", content.toStdString()}}},
                                       {"finish_reason", "stop"}}});
  if (withUsage) reply["usage"] = {{"prompt_tokens", 120}, {"completion_tokens", 30}, {"total_tokens", 150}};
  return FakeHttpReply::Json(200, QByteArray::fromStdString(reply.dump()));
}

FakeHttpReply FakeLlmServer::Respond(const FakeHttpRequest& request) {
  Received received;
  received.Http = request;
  // Parsing does not throw. Bad JSON gives a discarded value, which is replaced by null so Body
  // matches its documented meaning.
  received.Body = json::parse(request.Body.constBegin(), request.Body.constEnd(), nullptr, false);
  if (received.Body.is_discarded()) received.Body = nullptr;
  std::lock_guard lock(mutex_);
  requests_.push_back(received);
  if (!script_.empty()) {
    FakeHttpReply reply = script_.front();
    script_.pop_front();
    return reply;
  }
  // The queue only holds explicit scripts. With it empty, every request gets a new id but the same
  // DefaultContent.
  return Completion(DefaultContent);
}

FakeHttpReply FakeLlmServer::Handle(const FakeHttpRequest& request) {
  // Other paths get 404 and are not recorded.
  if (request.Path != QLatin1String("/v1/chat/completions"))
    return FakeHttpReply::Json(404, R"({"error":{"message":"not found"}})");
  QByteArray expected;
  {
    std::lock_guard lock(mutex_);
    expected = "Bearer " + ApiKey.toUtf8();
  }
  // A wrong or missing key is recorded with a null body and consumes no scripted reply. A wrong
  // content type with a good key is neither recorded nor answered from the script.
  if (request.Header("Authorization") != expected) {
    std::lock_guard lock(mutex_);
    requests_.push_back(Received{request, nullptr});
    return FakeHttpReply::Json(401, R"({"error":{"message":"invalid api key"}})");
  }
  if (!request.Header("Content-Type").startsWith("application/json"))
    return FakeHttpReply::Json(400, R"({"error":{"message":"content type must be application/json"}})");
  return Respond(request);
}

std::vector<FakeLlmServer::Received> FakeLlmServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

int FakeLlmServer::RequestCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(requests_.size());
}

void FakeLlmServer::ClearRequests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}
