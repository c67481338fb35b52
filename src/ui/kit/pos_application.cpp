#include "ui/kit/pos_application.h"

#include "core/app_error.h"
#include "core/app_log.h"
#include "ui/kit/message_boxes.h"

#include <typeinfo>

TPosApplication::TPosApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TPosApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const AppError& e) {
    ReportUnhandled(QStringLiteral("AppError"), e.Message());
  } catch (const std::exception& e) {
    ReportUnhandled(QString::fromLatin1(typeid(e).name()), QString::fromUtf8(e.what()));
  } catch (...) {
    ReportUnhandled(QStringLiteral("unknown"), QStringLiteral("Unknown error"));
  }
  return false;
}

void TPosApplication::ReportUnhandled(const QString& kind, const QString& message) {
  AppLog::WriteLog(QStringLiteral("Unhandled exception (%1): %2").arg(kind, message));
  // A box that fails while it is shown must not open another one behind it.
  static bool reporting = false;
  if (reporting) return;
  reporting = true;
  try {
    TMessageRequest request;
    request.MessageKind = TMessageRequest::Kind::Box;
    request.Owner = QApplication::activeWindow();
    request.Text = message;
    request.Caption = QApplication::applicationName();
    request.Buttons = MsgFlags::Ok | MsgFlags::IconError;
    MessageBoxes::Current().Show(request);
  } catch (...) {
    AppLog::WriteLog(QStringLiteral("Unhandled exception: the error box could not be shown"));
  }
  reporting = false;
}
