#pragma once

#include <QApplication>

class QWheelEvent;

// The program's application object. An exception that escapes a click or any
// other event handler ends that handler only: it is logged and shown in an error
// box, and the window it came from stays as it was. Letting it unwind through
// Qt's event loop instead would leave a modal dialog's loop half torn down and
// take the whole program down, in the middle of a sale.
//
// It also keeps the mouse wheel from changing a value on its way past: a combo
// box, spin box or slider takes the wheel only while it has the focus. Over an
// unfocused one the wheel goes on to what holds it, so a page scrolls on as if
// the input were not there (a wheel that scrolled the store settings used to
// switch the store's tax treatment and currency as it crossed their lists).
class TPosApplication : public QApplication {
 public:
  TPosApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;

  // The default error report: the log line and the box, once at a time.
  static void ReportUnhandled(const QString& kind, const QString& message);

 private:
  bool PassWheelOn(QWidget* receiver, QWidget* input, QWheelEvent* event);
};
