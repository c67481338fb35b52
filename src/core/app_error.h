#pragma once

#include <QString>

#include <stdexcept>

// The program's plain exception: a message for the user or the log. Expected
// business outcomes come back as result records instead.
class AppError : public std::runtime_error {
 public:
  explicit AppError(const QString& message)
      : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& Message() const { return message_; }

 private:
  QString message_;
};

// The message of any exception, as the screens and the log show it.
inline QString ExceptionMessage(const std::exception& e) {
  if (auto* app = dynamic_cast<const AppError*>(&e)) return app->Message();
  return QString::fromUtf8(e.what());
}
