/*
 * Checks that an exception thrown from a button's click handler is shown once in an error box and
 * logged, and that the program goes on afterwards. A later click still runs its handler, and a
 * modal dialog keeps its own event loop. ScriptedMessageBoxes records each box instead of showing
 * it.
 */
#include "kit_test_util.h"
#include "core/app_error.h"
#include "core/app_log.h"
#include "support/message_box_script.h"
#include "support/temp_env.h"
#include "ui/kit/app_base_button.h"
#include "ui/kit/pos_application.h"

#include <QDialog>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Reads the whole current log. If the file cannot be opened the result is empty, so the log check
// fails instead of passing.
QString LogText() {
  QFile f(AppLog::CurrentLogFilePath());
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace

TEST(UnhandledError, AHandlerThatThrowsIsReportedAndTheNextClickStillWorks) {
  ASSERT_NE(dynamic_cast<TPosApplication*>(QCoreApplication::instance()), nullptr);
  TempAppData data;
  ScriptedMessageBoxes boxes;
  QWidget host;
  auto* button = new TAppBaseButton(&host);
  button->resize(80, 40);
  int clicks = 0;
  QObject::connect(button, &TAppBaseButton::OnClick, [&clicks] {
    // Only the first click throws. The second must run and add no box, so the box count stays at
    // one.
    if (++clicks == 1) throw AppError(QStringLiteral("데이터베이스가 잠겨 있습니다."));
  });
  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(10, 10));
  KitTest::Drain();
  ASSERT_EQ(boxes.Requests().size(), 1u);
  EXPECT_EQ(boxes.Requests()[0].Text, QStringLiteral("데이터베이스가 잠겨 있습니다."));
  EXPECT_EQ(boxes.Requests()[0].Buttons, MsgFlags::Ok | MsgFlags::IconError);
  EXPECT_TRUE(LogText().contains(QStringLiteral("Unhandled exception (AppError): 데이터베이스가 잠겨 있습니다.")));
  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(10, 10));
  KitTest::Drain();
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(boxes.Requests().size(), 1u);
}

TEST(UnhandledError, AThrowInsideAModalDialogLeavesTheDialogRunning) {
  // The case that used to take the program down: the exception crossed the
  // dialog's own event loop.
  TempAppData data;
  ScriptedMessageBoxes boxes;
  QDialog dialog;
  auto* button = new TAppBaseButton(&dialog);
  button->resize(80, 40);
  QObject::connect(button, &TAppBaseButton::OnClick, [] { throw std::runtime_error("printer gone"); });
  bool runningAfter = false;
  // The click is posted to run inside dialog.exec(). The inner timer records whether the dialog is
  // still shown after the throw, then accepts it so exec() returns Accepted.
  QTimer::singleShot(0, &dialog, [&] {
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(10, 10));
    QTimer::singleShot(0, &dialog, [&] {
      runningAfter = dialog.isVisible();
      dialog.accept();
    });
  });
  EXPECT_EQ(dialog.exec(), QDialog::Accepted);
  EXPECT_TRUE(runningAfter);
  ASSERT_EQ(boxes.Requests().size(), 1u);
  EXPECT_EQ(boxes.Requests()[0].Text, QStringLiteral("printer gone"));
}
