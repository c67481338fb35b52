#pragma once

#include "ui/popups/modal_runner.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QFile>
#include <QTest>
#include <QWidget>

#include "core/app_log.h"

#include <gtest/gtest.h>

// Helpers of the popup and sales screen tests.
namespace PopupTest {

// Runs posted events (the kit's queued clicks, deferred builds and deletes).
inline void Drain() {
  for (int i = 0; i < 8; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// A tap as the cashier makes it: press and release inside the control, then the
// queued click.
inline void Tap(QWidget* w) {
  QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
  Drain();
}

// The whole daily log written so far.
inline QString LogText() {
  QFile f(AppLog::CurrentLogFilePath());
  if (!f.open(QIODevice::ReadOnly)) return QString();
  return QString::fromUtf8(f.readAll());
}

// Arms the modal runner for one test.
class ScopedModals {
 public:
  ScopedModals() { ModalRunner::Arm(); }
  ~ScopedModals() { ModalRunner::Disarm(); }
  template <typename D, typename F>
  void Push(F f) {
    ModalRunner::Push([f](QDialog* d) {
      auto* typed = qobject_cast<D*>(d);
      if (!typed) {
        ADD_FAILURE() << "another dialog opened: " << d->metaObject()->className();
        d->reject();
        return;
      }
      f(typed);
    });
  }
};

}  // namespace PopupTest
