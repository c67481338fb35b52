/*
 * Stores the panel's look, repaints only on change and paints one rounded rectangle over the
 * parent's colour; a left press followed by a left release inside raises OnClick.
 */
#include "ui/kit/app_round_panel.h"

#include "ui/kit/app_ui_utils.h"

#include <QMouseEvent>
#include <QPainter>

TAppRoundPanel::TAppRoundPanel(QWidget* owner) : QWidget(owner) {
  resize(200, 120);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TAppRoundPanel::SetColor(const QColor& colour) {
  if (color_ == colour) return;
  color_ = colour;
  update();
}

void TAppRoundPanel::SetBorderColor(const Outline& colour) {
  if (borderColor_ == colour) return;
  borderColor_ = colour;
  update();
}

void TAppRoundPanel::SetBorderWidth(int width) {
  // Widths, radii and offsets below zero are stored as zero.
  width = std::max(0, width);
  if (borderWidth_ == width) return;
  borderWidth_ = width;
  update();
}

void TAppRoundPanel::SetCornerRadius(int radius) {
  radius = std::max(0, radius);
  if (cornerRadius_ == radius) return;
  cornerRadius_ = radius;
  update();
}

void TAppRoundPanel::SetShadow(bool shadow) {
  if (shadow_ == shadow) return;
  shadow_ = shadow;
  update();
}

void TAppRoundPanel::SetShadowOffset(int offset) {
  offset = std::max(0, offset);
  if (shadowOffset_ == offset) return;
  shadowOffset_ = offset;
  update();
}

int TAppRoundPanel::Scale(int value) const {
  const int ppi = ppiOverride_ > 0 ? ppiOverride_ : (logicalDpiX() > 0 ? logicalDpiX() : 96);
  return VclCompat::MulDiv(value, ppi, 96);
}

void TAppRoundPanel::SetPpiForTesting(int ppi) {
  ppiOverride_ = ppi;
  update();
}

QColor TAppRoundPanel::ParentColor() const {
  return AppUIUtils::ParentBackgroundColor(this, QColor(0xF8FAFC));
}

void TAppRoundPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int w = width(), h = height();
  painter.fillRect(rect(), ParentColor());
  // The radius is capped at half the shorter side: a 40 by 30 panel with radius 18 at 96 dpi gets
  // 15. A result of zero is raised to 1.
  int r = std::min(Scale(cornerRadius_), std::min(w, h) / 2);
  if (r <= 0) r = 1;
  const int bottom = shadow_ ? h - Scale(shadowOffset_) : h;
  // The body is inset by half the scaled border width on every side: a 3-pixel border at 96 dpi
  // gives an inset of 1.
  const int inset = Scale(borderWidth_) / 2;
  VclCompat::DrawRoundRect(painter, QRect(QPoint(inset, inset), QPoint(w - inset - 1, bottom - inset - 1)), r, color_,
                           borderColor_);
}

void TAppRoundPanel::mousePressEvent(QMouseEvent* event) {
  QWidget::mousePressEvent(event);
  // Any press other than the left button clears a pending press.
  pressed_ = event->button() == Qt::LeftButton;
}

void TAppRoundPanel::mouseReleaseEvent(QMouseEvent* event) {
  QWidget::mouseReleaseEvent(event);
  const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  if (click) emit OnClick(this);
}
