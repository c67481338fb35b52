#include "startup_error_dialog.h"

#include <QMessageBox>

#include <memory>

QMessageBox* CreateStartupErrorDialog(const QString& errorText) {
  QString shown = errorText;
  // The messages use CR LF line ends; a plain LF is what the text layout expects.
  shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  auto* box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Velto-POS AI"), shown, QMessageBox::Ok);
  box->setTextFormat(Qt::PlainText);
  box->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return box;
}

void ShowStartupErrorDialog(const QString& errorText) {
  std::unique_ptr<QMessageBox> box(CreateStartupErrorDialog(errorText));
  box->exec();
}
