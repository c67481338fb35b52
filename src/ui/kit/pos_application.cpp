#include "ui/kit/pos_application.h"

#include "core/app_error.h"
#include "core/app_log.h"
#include "ui/kit/message_boxes.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QScrollBar>
#include <QWheelEvent>

#include <typeinfo>

namespace {

// The input that a wheel over this widget would change (the widget itself or
// the input it is part of, such as a spin box's text field), when that input
// does not have the focus. Scroll bars are sliders too, but they scroll, which
// is what a wheel is for.
QWidget* UnfocusedValueInput(QWidget* widget) {
  for (QWidget* w = widget; w; w = w->parentWidget()) {
    const bool input = qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
                       (qobject_cast<QAbstractSlider*>(w) && !qobject_cast<QScrollBar*>(w));
    if (input) {
      const QWidget* focus = QApplication::focusWidget();
      const bool focused = w->hasFocus() || (focus && w->isAncestorOf(focus));
      return focused ? nullptr : w;
    }
    if (w->isWindow()) break;
  }
  return nullptr;
}

}  // namespace

TPosApplication::TPosApplication(int& argc, char** argv) : QApplication(argc, argv) {}

// Offered to what holds the input, one parent after another, as Qt offers a wheel
// that a widget ignores, until one takes it. Qt itself passes on only the
// window system's own events, so the walk is done here. The input is skipped
// before Qt sees the event, so the wheel does not give it the focus either
// (combo boxes and spin boxes take the focus from a wheel by default).
bool TPosApplication::PassWheelOn(QWidget* receiver, QWidget* input, QWheelEvent* event) {
  QPointF pos = receiver->mapTo(input, event->position());
  for (QWidget* w = input; !w->isWindow() && !w->testAttribute(Qt::WA_NoMousePropagation);) {
    pos += w->pos();
    w = w->parentWidget();
    if (UnfocusedValueInput(w) == w) continue;
    QWheelEvent passed(pos, event->globalPosition(), event->pixelDelta(), event->angleDelta(), event->buttons(),
                       event->modifiers(), event->phase(), event->inverted(), event->source(), event->pointingDevice());
    passed.setTimestamp(event->timestamp());
    if (QApplication::notify(w, &passed) && passed.isAccepted()) {
      event->accept();
      return true;
    }
  }
  event->ignore();
  return false;
}

bool TPosApplication::notify(QObject* receiver, QEvent* event) {
  try {
    if (event->type() == QEvent::Wheel && receiver->isWidgetType()) {
      auto* widget = static_cast<QWidget*>(receiver);
      if (QWidget* input = UnfocusedValueInput(widget))
        return PassWheelOn(widget, input, static_cast<QWheelEvent*>(event));
    }
    return QApplication::notify(receiver, event);
  } catch (const AppError& e) {
    ReportUnhandled(QStringLiteral("AppError"), e.Message());
  } catch (const std::exception& e) {
    ReportUnhandled(QString::fromLatin1(typeid(e).name()), QString::fromUtf8(e.what()));
  } catch (...) {
    ReportUnhandled(QStringLiteral("unknown"), QStringLiteral("Unknown error"));
  }
  return false;
}

void TPosApplication::ReportUnhandled(const QString& kind, const QString& message) {
  AppLog::WriteLog(QStringLiteral("Unhandled exception (%1): %2").arg(kind, message));
  // A box that fails while it is shown must not open another one behind it.
  static bool reporting = false;
  if (reporting) return;
  reporting = true;
  try {
    TMessageRequest request;
    request.MessageKind = TMessageRequest::Kind::Box;
    request.Owner = QApplication::activeWindow();
    request.Text = message;
    request.Caption = QApplication::applicationName();
    request.Buttons = MsgFlags::Ok | MsgFlags::IconError;
    MessageBoxes::Current().Show(request);
  } catch (...) {
    AppLog::WriteLog(QStringLiteral("Unhandled exception: the error box could not be shown"));
  }
  reporting = false;
}
