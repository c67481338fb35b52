#pragma once

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

// A mouse wheel turned over the middle of a shown widget, delivered the way the
// window system delivers it: to the deepest widget under the pointer (a spin
// box's text field, say), as a spontaneous event, so the wheel may also move the
// focus as a real one does. Negative notches turn it towards the user (the page
// moves down). Returns whether the event ended up accepted.
inline bool TurnWheel(QWidget* over, int notches) {
  QWidget* window = over->window();
  const QPoint inWindow = over->mapTo(window, over->rect().center());
  QWidget* target = window->childAt(inWindow);
  if (!target) target = window;
  QWheelEvent event(QPointF(target->mapFrom(window, inWindow)), QPointF(window->mapToGlobal(inWindow)), QPoint(),
                    QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QSpontaneKeyEvent::setSpontaneous(&event);
  QApplication::instance()->notify(target, &event);
  return event.isAccepted();
}
