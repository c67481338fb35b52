/*
 * Shared building blocks for the settings sections: button colour roles, text colour, a white
 * vertical scroll box whose inner root the sections size themselves, text measuring helpers, and a
 * wrapper that turns exceptions from handlers into messages. A section calls MakeScrollBox once to
 * get the box and its root. On each layout it calls FitScrollRoot with the height its content
 * needs, and it places its widgets within the width that comes back. TSettingsSection ties layout
 * to resizing, so every size change re-runs the section's own LayoutSection.
 */
#include "ui/settings/settings_common.h"

#include "core/app_error.h"
#include "core/app_log.h"
#include "ui/kit/app_base_button.h"
#include "ui/kit/app_layout.h"
#include "ui/kit/app_ui_utils.h"
#include "ui/kit/vcl_compat.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace SettingsStyle {

void ApplyRole(TAppBaseButton* button, TSettingsRole role) {
  // A null button is ignored, so callers may pass a button that has not been created yet.
  if (!button) return;
  struct Colours {
    QColor base, hover, pressed, border, text;
  };
  Colours c;
  switch (role) {
    case TSettingsRole::Primary: c = {QColor(0x3B82F6), QColor(0x2578E9), QColor(0x1261D2), QColor(0x3B82F6), QColor(0xFFFFFF)}; break;
    case TSettingsRole::Neutral: c = {QColor(0xFFFFFF), QColor(0xF3F4F6), QColor(0xE5E7EB), QColor(0xE5E7EB), QColor(0x1F2937)}; break;
    case TSettingsRole::Outline: c = {QColor(0xFFFFFF), QColor(0xF3F4F6), QColor(0xE5E7EB), QColor(0x3B82F6), QColor(0x3B82F6)}; break;
    case TSettingsRole::SoftBlue: c = {QColor(0xEFF6FF), QColor(0xDCEEFC), QColor(0xC1E2F9), QColor(0xEFF6FF), QColor(0x3B82F6)}; break;
    case TSettingsRole::Danger: c = {QColor(0xEF4444), QColor(0xDC2626), QColor(0xB91C1C), QColor(0xEF4444), QColor(0xFFFFFF)}; break;
    case TSettingsRole::Muted:
      c = {QColor(0xF8FAFC), QColor(0xF8FAFC), QColor(0xF8FAFC), QColor(0xE5E7EB), QColor(0x6B7280)};
      // Hover and pressed stay as they were: a muted button does not react.
      c.hover = button->HoverColor();
      c.pressed = button->PressedColor();
      break;
  }
  // All five colours are written for every role, so a role change leaves nothing over from the
  // previous role. The exception is Muted, which writes back the hover and pressed colours the
  // button already had.
  button->SetBaseColor(c.base);
  button->SetHoverColor(c.hover);
  button->SetPressedColor(c.pressed);
  button->SetBorderColor(c.border);
  button->SetTextColor(c.text);
}

// Sets the three palette roles that labels, edits and buttons each draw their text with, so one
// call colours any of them.
void SetTextColor(QWidget* widget, const QColor& colour) {
  if (!widget) return;
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, colour);
  palette.setColor(QPalette::Text, colour);
  palette.setColor(QPalette::ButtonText, colour);
  widget->setPalette(palette);
}

// The root gets no parent and is handed to the box with setWidget. Because widgetResizable is off,
// the root's size comes only from FitScrollRoot, not from the viewport. The root is returned
// through the reference argument.
QScrollArea* MakeScrollBox(QWidget* frame, QWidget*& root) {
  SetPanelColor(frame, QColor(0xFFFFFF));
  auto* box = new QScrollArea(frame);
  box->setFrameShape(QFrame::NoFrame);
  box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  box->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  box->setWidgetResizable(false);
  SetPanelColor(box->viewport(), QColor(0xFFFFFF));
  root = AppWidgets::MakePanel(nullptr, QColor(0xFFFFFF));
  box->setWidget(root);
  return box;
}

// Example: with a 756x680 frame and content 900 high, the content scrolls, so the scroll bar's
// hinted width (say 12) is subtracted and the root becomes 744x900. With content 500 high the root
// becomes 756x680, filling the view.
int FitScrollRoot(QWidget* frame, QScrollArea* box, QWidget* root, int contentHeight) {
  box->setGeometry(0, 0, frame->width(), frame->height());
  const int viewportHeight = std::max(0, frame->height());
  const bool scrolls = contentHeight > viewportHeight;
  const int barWidth = scrolls ? box->verticalScrollBar()->sizeHint().width() : 0;
  const int width = std::max(0, frame->width() - barWidth);
  root->resize(width, std::max(contentHeight, viewportHeight));
  return width;
}

QLabel* MakeLabel(QWidget* parent, int pointSize, bool bold, const QColor& colour) {
  return AppWidgets::MakeLabel(parent, pointSize, bold, colour);
}

QLineEdit* MakeEdit(QWidget* parent, int pointSize) {
  auto* edit = new QLineEdit(parent);
  edit->setFont(AppFonts::UiFont(pointSize));
  return edit;
}

int ButtonWidth(const TAppBaseButton* button, int width) {
  if (!button) return width;
  // The caption's text width plus 32 pixels of padding, if that beats the minimum. For example, a
  // minimum of 120 and a caption 100 pixels wide give 132.
  return std::max(width, QFontMetrics(button->font()).horizontalAdvance(button->Caption()) + 32);
}

int WrappedHeight(const QLabel* label, int width) {
  if (!label) return 1;
  const QFontMetrics fm(label->font());
  // The 100000-pixel-high box only keeps the height from limiting the measurement. The width is
  // raised to at least 1 so a zero or negative width still wraps.
  const QRect r = fm.boundingRect(QRect(0, 0, std::max(1, width), 100000), Qt::TextWordWrap, label->text());
  return std::max(1, r.height());
}

// Returns true only when the action returns normally. Anything thrown is caught here and shown as
// a message, and the result is false. With an empty prefix the message is the error text alone.
bool RunGuarded(const QString& prefix, const std::function<void()>& action) {
  try {
    action();
    return true;
  } catch (const std::exception& e) {
    VclCompat::ShowMessage(prefix + ExceptionMessage(e));
  } catch (...) {
    VclCompat::ShowMessage(prefix + QStringLiteral("unknown error"));
  }
  return false;
}

}  // namespace SettingsStyle

TSettingsSection::TSettingsSection(QWidget* owner) : QWidget(owner) {}

// The base LayoutSection does nothing, so only sections that override it react to resizing.
void TSettingsSection::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayoutSection();
}
