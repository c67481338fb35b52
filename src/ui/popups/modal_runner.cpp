/*
 * Keeps a process-wide armed flag, a first-in-first-out queue of handlers and a count of dialogs
 * that opened with nothing queued. Exec takes the front handler for each dialog and schedules it
 * with a zero-delay timer, so it runs once that dialog's own exec loop is spinning.
 */
#include "ui/popups/modal_runner.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <deque>

namespace {

bool gArmed = false;
std::deque<ModalRunner::Handler> gHandlers;
int gUnexpected = 0;

}  // namespace

namespace ModalRunner {

int Exec(QDialog* dialog) {
  if (gArmed) {
    QPointer<QDialog> guard(dialog);
    if (gHandlers.empty()) {
      ++gUnexpected;
      // The QPointer skips a dialog that is already gone, and the dialog as timer context drops
      // the call along with it.
      QTimer::singleShot(0, dialog, [guard] {
        if (guard) guard->reject();
      });
    } else {
      Handler handler = std::move(gHandlers.front());
      gHandlers.pop_front();
      QTimer::singleShot(0, dialog, [guard, handler] {
        if (guard) handler(guard);
      });
    }
  }
  return dialog->exec();
}

// Clears the queue and the count, so leftovers from an earlier test cannot drive this one.
void Arm() {
  gArmed = true;
  gHandlers.clear();
  gUnexpected = 0;
}

// Leaves the unexpected count readable after the test ends.
void Disarm() {
  gArmed = false;
  gHandlers.clear();
}

void Push(Handler handler) { gHandlers.push_back(std::move(handler)); }

int Unexpected() { return gUnexpected; }

int Pending() { return static_cast<int>(gHandlers.size()); }

}  // namespace ModalRunner
