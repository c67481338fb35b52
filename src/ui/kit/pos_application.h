#pragma once

#include <QApplication>

// The program's application object. An exception that escapes a click or any
// other event handler ends that handler only: it is logged and shown in an error
// box, and the window it came from stays as it was. Letting it unwind through
// Qt's event loop instead would leave a modal dialog's loop half torn down and
// take the whole program down, in the middle of a sale.
class TPosApplication : public QApplication {
 public:
  TPosApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;

  // The default error report: the log line and the box, once at a time.
  static void ReportUnhandled(const QString& kind, const QString& message);
};
