#include "app_bootstrap.h"
#include "startup_error_dialog.h"

#include "core/app_log.h"
#include "core/app_text.h"

#include <QApplication>
#include <QMainWindow>

#include <memory>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Velto-POS AI"));

  QString errorText;
  if (!TAppBootstrap::Run(errorText)) {
    if (!AppText::IsBlank(errorText)) ShowStartupErrorDialog(errorText);
    return 1;
  }
  AppLog::WriteLog(QStringLiteral("App bootstrap OK; log file: ") + AppLog::CurrentLogFilePath());

  auto window = std::make_unique<QMainWindow>();
  window->setWindowTitle(QStringLiteral("Velto-POS AI"));
  window->resize(1024, 768);
  window->show();
  const int rc = QApplication::exec();

  // The exit procedure runs once the loop has ended and before the window is
  // freed, as the window's services may still hold worker threads.
  ShutdownServices();
  window.reset();
  return rc;
}
