#include "app_bootstrap.h"
#include "startup_error_dialog.h"

#include "core/app_log.h"
#include "core/app_text.h"
#include "ui/kit/app_ui_utils.h"
#include "ui/kit/pos_application.h"
#include "ui/main/hosted_screen.h"
#include "ui/main/main_window.h"

#include <memory>

int main(int argc, char* argv[]) {
  TPosApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Velto-POS AI"));
  AppFonts::EnsureInstalled();

  QString errorText;
  if (!TAppBootstrap::Run(errorText)) {
    if (!AppText::IsBlank(errorText)) ShowStartupErrorDialog(errorText);
    return 1;
  }
  AppLog::WriteLog(QStringLiteral("App bootstrap OK; log file: ") + AppLog::CurrentLogFilePath());

  RegisterAppScreens();
  auto window = std::make_unique<TfrmMain>();
  window->show();
  const int rc = QApplication::exec();

  // The exit procedure runs once the loop has ended and before the window is
  // freed, as the window's services may still hold worker threads.
  ShutdownServices();
  window.reset();
  return rc;
}
