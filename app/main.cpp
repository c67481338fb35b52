#include "app_bootstrap.h"

#include "core/app_log.h"
#include "core/app_text.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Velto-POS AI"));

  QString errorText;
  if (!TAppBootstrap::Run(errorText)) {
    if (!AppText::IsBlank(errorText))
      QMessageBox::critical(nullptr, QStringLiteral("Velto-POS AI"), errorText, QMessageBox::Ok);
    return 1;
  }
  AppLog::WriteLog(QStringLiteral("App bootstrap OK; log file: ") + AppLog::CurrentLogFilePath());

  int rc = 0;
  {
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Velto-POS AI"));
    window.resize(1024, 768);
    window.show();
    rc = QApplication::exec();
  }
  ShutdownServices();
  return rc;
}
