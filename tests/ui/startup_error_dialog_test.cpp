/*
 * Checks that CreateStartupErrorDialog builds a critical message box with a single OK button, the
 * product title, and the error text with its CRLF line breaks turned into LF. The caller owns the
 * returned box. When POS_GRAB_DIR is set, the box is shown and saved as an image there.
 */
#include "startup_error_dialog.h"

#include <QAbstractButton>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(StartupErrorDialog, ShowsTheErrorWithOneOkButton) {
  const QString error = QStringLiteral(
      "Application startup failed while initializing the local database.\r\n\r\nfile is not a database");
  // The box is returned to the caller, and unique_ptr deletes it at the end of the test.
  std::unique_ptr<QMessageBox> box(CreateStartupErrorDialog(error));
  EXPECT_EQ(box->icon(), QMessageBox::Critical);
  ASSERT_EQ(box->buttons().size(), 1);
  EXPECT_EQ(box->standardButton(box->buttons().first()), QMessageBox::Ok);
  // Each "\r\n" of the input becomes "\n" in the shown text.
  EXPECT_EQ(box->text(), QStringLiteral(
                             "Application startup failed while initializing the local database.\n\nfile is not a database"));
  EXPECT_EQ(box->windowTitle(), QStringLiteral("Velto-POS AI"));

  if (qEnvironmentVariableIsSet("POS_GRAB_DIR")) {
    box->show();
    box->grab().save(qEnvironmentVariable("POS_GRAB_DIR") + QStringLiteral("/startup_error_dialog.png"));
  }
}

}  // namespace
