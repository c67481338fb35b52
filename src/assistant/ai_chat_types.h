#pragma once

#include <QList>
#include <QString>

#include <cstdint>

// One chat-completion exchange with the LLM service, as records only.

struct TAiChatMessage {
  QString Role;  // "system", "user" or "assistant"
  QString Content;
};

struct TAiChatRequest {
  QString Model;
  QList<TAiChatMessage> Messages;  // sent in this order
  double Temperature = 0.0;
};

// Every outcome of a call, good or bad; nothing is raised for a status or a
// network failure.
struct TAiChatResponse {
  QString Content;  // as received, not trimmed
  std::int32_t PromptTokens = 0;
  std::int32_t CompletionTokens = 0;
  std::int32_t TotalTokens = 0;
  std::int32_t HttpStatus = 0;  // 0: no reply, or the call never left the terminal
  std::int32_t RetryAfterSeconds = 0;
  std::int64_t ElapsedMs = 0;
  bool Success = false;
  std::uint8_t ErrorCode = 0;  // see TAiChatError
  QString ErrorMessage;
  QString FinishReason;
  QString ResponseId;
};

// Values of TAiChatResponse::ErrorCode.
namespace TAiChatError {
constexpr std::uint8_t None = 0;
constexpr std::uint8_t ApiKeyMissing = 1;
constexpr std::uint8_t NotAuthorised = 2;
constexpr std::uint8_t RateLimited = 3;
constexpr std::uint8_t RequestRefused = 4;
constexpr std::uint8_t ServerError = 5;
constexpr std::uint8_t Transport = 6;
constexpr std::uint8_t ReplyUnusable = 7;
constexpr std::uint8_t OtherHttp = 8;
}  // namespace TAiChatError

// What the assistant service talks to; one object serves the calls of one question.
class IAiChatProvider {
 public:
  virtual ~IAiChatProvider() = default;
  virtual void Chat(const TAiChatRequest& request, TAiChatResponse& response) = 0;
  virtual QString ProviderName() const = 0;
};
