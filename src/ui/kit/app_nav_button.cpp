/*
 * Draws a navigation tab: square white button, 72 px high, 12-point UI font, grey caption. The
 * active tab fills with activeColor_, shows a bold blue caption and an underline along the bottom
 * edge; hover fills with hoverFillColor_.
 */
#include "ui/kit/app_nav_button.h"

#include "ui/kit/app_ui_utils.h"

#include <QPainter>

TAppNavButton::TAppNavButton(QWidget* owner) : TAppBaseButton(owner) {
  resize(width(), 72);
  SetCornerRadius(0);
  SetBaseColor(QColor(0xFFFFFF));
  SetBorderColor(QColor(0xFFFFFF));
  SetTextColor(QColor(0x6B7280));
  setFont(AppFonts::UiFont(12));
}

void TAppNavButton::SetNormalColor(const QColor& colour) {
  // Stored for painting and also passed on as the base colour.
  SetAndRepaint(normalColor_, colour);
  SetBaseColor(colour);
}

QColor TAppNavButton::GetFillColor() const {
  if (active_) return activeColor_;
  if (Hover()) return hoverFillColor_;
  return normalColor_;
}

void TAppNavButton::PaintBackground(QPainter& painter) {
  painter.fillRect(rect(), GetFillColor());
  if (active_) {
    // The underline thickness is scaled like the other pixel sizes.
    const int h = Scale(underlineHeight_);
    painter.fillRect(QRect(0, height() - h, width(), h), underlineColor_);
  }
}

void TAppNavButton::PaintContent(QPainter& painter) {
  QFont f = font();
  f.setBold(active_);
  painter.setFont(f);
  painter.setBrush(Qt::NoBrush);
  // A tab whose screen is absent is disabled and must look it.
  painter.setPen(!isEnabled() ? QColor(0xC0C4CC) : active_ ? QColor(0x3B82F6) : QColor(0x6B7280));
  DrawFittedText(painter, Caption(), rect(), AppUIUtils::DT_CENTER | AppUIUtils::DT_VCENTER);
}
