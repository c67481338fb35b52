/*
 * Implements the owner-drawn button: each setter goes through SetAndRepaint, which stores the
 * value and schedules a repaint only when it changed. paintEvent clears the list of cut-short
 * captions, then runs PaintBackground and PaintContent, and subclasses may override either step.
 * Mouse handlers keep pressed_ and hover_ in step with the pointer, and OnClick is emitted either
 * at once on press or, queued, after a left release inside the button. Every 96-dpi size goes
 * through Scale, which uses the ppi kept by UpdateCurrentPPI.
 */
#include "ui/kit/app_base_button.h"

#include "ui/kit/app_ui_utils.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

TAppBaseButton::TAppBaseButton(QWidget* owner) : QWidget(owner) {
  AppFonts::EnsureInstalled();
  resize(160, 40);
  setFont(AppFonts::UiFont(10, true));
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Hover is tracked by enterEvent and leaveEvent, not by Qt hover events.
  setAttribute(Qt::WA_Hover, false);
  setMouseTracking(false);
  // Sets ppi before the first paint; it is recomputed on ParentChange, because logicalDpiX follows
  // the widget's current place.
  UpdateCurrentPPI();
}

TAppBaseButton::~TAppBaseButton() = default;

void TAppBaseButton::SetCaption(const QString& caption) { SetAndRepaint(caption_, caption); }

void TAppBaseButton::SetImages(TAppImageList* images) {
  if (images_ == images) return;
  // A QPointer forgets the list when it is destroyed, so the button then draws
  // no image instead of reading a freed list.
  images_ = images;
  update();
}

void TAppBaseButton::SetImageIndex(int index) { SetAndRepaint(imageIndex_, index); }
void TAppBaseButton::SetBaseColor(const QColor& colour) { SetAndRepaint(baseColor_, colour); }
void TAppBaseButton::SetHoverColor(const QColor& colour) { SetAndRepaint(hoverColor_, colour); }
void TAppBaseButton::SetPressedColor(const QColor& colour) { SetAndRepaint(pressedColor_, colour); }
void TAppBaseButton::SetBorderColor(const Outline& colour) { SetAndRepaint(borderColor_, colour); }
void TAppBaseButton::SetTextColor(const QColor& colour) { SetAndRepaint(textColor_, colour); }
void TAppBaseButton::SetCornerRadius(int radius) { SetAndRepaint(cornerRadius_, radius); }
void TAppBaseButton::SetIconSpacing(int spacing) { SetAndRepaint(iconSpacing_, spacing); }
void TAppBaseButton::SetImageOffsetX(int offset) { SetAndRepaint(imageOffsetX_, offset); }
void TAppBaseButton::SetImageOffsetY(int offset) { SetAndRepaint(imageOffsetY_, offset); }
void TAppBaseButton::SetShadow(bool shadow) { SetAndRepaint(shadow_, shadow); }
void TAppBaseButton::SetShadowColor(const QColor& colour) { SetAndRepaint(shadowColor_, colour); }
void TAppBaseButton::SetShadowOffset(int offset) { SetAndRepaint(shadowOffset_, offset); }
// Clamped before comparing, so 300 is stored as 255 and -5 as 0.
void TAppBaseButton::SetShadowAlpha(int alpha) { SetAndRepaint(shadowAlpha_, std::clamp(alpha, 0, 255)); }

// For example, at 144 ppi Scale(14) is 14 * 144 / 96 = 21.
int TAppBaseButton::Scale(int value) const { return VclCompat::MulDiv(value, CurrentPPI(), 96); }

void TAppBaseButton::SetPpiForTesting(int ppi) {
  ppiOverride_ = ppi;
  UpdateCurrentPPI();
  update();
}

void TAppBaseButton::UpdateCurrentPPI() {
  // A positive test override wins; 0 falls back to the widget's own dpi.
  if (ppiOverride_ > 0) {
    ppi_ = ppiOverride_;
    return;
  }
  const int dpi = logicalDpiX();
  // A dpi of zero or less falls back to the screen's ppi.
  ppi_ = dpi > 0 ? dpi : VclCompat::ScreenPpi();
}

void TAppBaseButton::ResetInteractionState() {
  pressed_ = false;
  hover_ = false;
  // Releases the grab only when this button holds it, so another widget's grab is left alone.
  if (QWidget::mouseGrabber() == this) releaseMouse();
  update();
}

bool TAppBaseButton::HasValidImage() const {
  // A destroyed list reads as null through the QPointer, so this is false and no image is drawn.
  return images_ && imageIndex_ >= 0 && imageIndex_ < images_->Count();
}

QColor TAppBaseButton::GetFillColor() const {
  // A disabled button ignores pressed and hover, so one disabled mid-press shows its idle fill.
  if (!isEnabled()) return baseColor_;
  if (pressed_) return pressedColor_;
  if (hover_) return hoverColor_;
  return baseColor_;
}

QColor TAppBaseButton::GetTextColor() const { return textColor_; }

QColor TAppBaseButton::ParentColor() const {
  return AppUIUtils::ParentBackgroundColor(this, QApplication::palette().color(QPalette::Button));
}

int TAppBaseButton::EffectiveRadius() const {
  // The radius is capped at half the shorter side: a 12 radius on a 40x20 button at 96 ppi becomes
  // 10, which rounds the ends fully.
  return std::clamp(Scale(cornerRadius_), 0, std::min(width(), height()) / 2);
}

void TAppBaseButton::PaintBackground(QPainter& painter) {
  const int w = width(), h = height();
  const int r = EffectiveRadius();
  // WA_OpaquePaintEvent promises that every pixel is painted, so the parent's colour is laid under
  // the rounded corners first.
  painter.fillRect(rect(), ParentColor());
  painter.setRenderHint(QPainter::Antialiasing, true);
  // Sizes are in pixel-centred coordinates: 0,0 is the centre of the top-left pixel.
  auto centred = [](double l, double t, double rr, double b) { return QRectF(QPointF(l + 0.5, t + 0.5), QPointF(rr + 0.5, b + 0.5)); };
  double bodyBottom = h - 1;
  if (shadow_) {
    const int o = Scale(shadowOffset_);
    painter.setPen(Qt::NoPen);
    // Three layers, each shifted one pixel further down and in, with alpha shadowAlpha * (k + 1) /
    // 4; the default 30 gives 7, 15 and 22.
    for (int k = 0; k < 3; ++k) {
      QColor c = shadowColor_;
      c.setAlpha(shadowAlpha_ * (k + 1) / 4);
      painter.setBrush(c);
      painter.drawRoundedRect(centred(1 + k, 1 + o + k, w - 1 - k, h - 1 + k), r, r);
    }
    // The body's bottom is raised by the scaled offset, so the shadow shows below it: with offset
    // 2 at 96 ppi, the body ends at h - 3.
    bodyBottom = h - 1 - o;
  }
  if (borderColor_.IsNone())
    painter.setPen(Qt::NoPen);
  else
    painter.setPen(QPen(borderColor_.Color(), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  painter.setBrush(GetFillColor());
  // A radius of 0 draws square corners.
  if (r > 0)
    painter.drawRoundedRect(centred(1, 1, w - 1, bodyBottom), r, r);
  else
    painter.drawRect(centred(1, 1, w - 1, bodyBottom));
  painter.setRenderHint(QPainter::Antialiasing, false);
}

void TAppBaseButton::PaintContent(QPainter& painter) {
  // Leaves 14 pixels at 96 dpi, scaled, on each side of the content.
  DrawImageAndText(painter, rect().adjusted(Scale(14), 0, -Scale(14), 0));
}

void TAppBaseButton::DrawImageAndText(QPainter& painter, const QRect& r) {
  painter.setBrush(Qt::NoBrush);
  painter.setFont(font());
  painter.setPen(GetTextColor());
  QRect textRect = r;
  if (HasValidImage()) {
    const int s = Scale(images_->Width());
    const int x = r.left() + Scale(imageOffsetX_);
    // The icon is centred vertically; when it is taller than the rect, it is pinned to the top
    // instead.
    const int y = r.top() + std::max(0, (r.height() - s) / 2) + Scale(imageOffsetY_);
    images_->Draw(painter, x, y, imageIndex_, isEnabled());
    // The caption starts after the icon's width plus the spacing; the image offsets do not move
    // it.
    textRect.setLeft(r.left() + s + Scale(iconSpacing_));
  }
  DrawFittedText(painter, caption_, textRect, AppUIUtils::DT_VCENTER);
}

void TAppBaseButton::DrawFittedText(QPainter& painter, const QString& text, const QRect& rect, unsigned flags) {
  if (text.isEmpty() || rect.width() <= 0) return;
  // A text wider than its rect is recorded before it is drawn with an ellipsis, so the tooltip can
  // show it whole.
  if (painter.fontMetrics().horizontalAdvance(text) > rect.width()) cutTexts_ << text;
  QRect r = rect;
  painter.save();
  painter.setClipRect(r);
  AppUIUtils::DrawTextFlags(painter, text, r, flags | AppUIUtils::DT_SINGLELINE | AppUIUtils::DT_END_ELLIPSIS);
  painter.restore();
}

bool TAppBaseButton::event(QEvent* event) {
  // Applies only when the button has no tooltip of its own; returning true keeps QWidget from
  // handling the event, and hideText removes an earlier tip once nothing is cut.
  if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
    const auto* help = static_cast<QHelpEvent*>(event);
    if (cutTexts_.isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(help->globalPos(), CutTextTip(), this);
    return true;
  }
  return QWidget::event(event);
}

void TAppBaseButton::paintEvent(QPaintEvent*) {
  cutTexts_.clear();
  QPainter painter(this);
  PaintBackground(painter);
  PaintContent(painter);
}

void TAppBaseButton::mousePressEvent(QMouseEvent* event) {
  QWidget::mousePressEvent(event);
  // A press counts only for the left button, inside the rect, on an enabled button.
  if (isEnabled() && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    pressed_ = true;
    update();
    if (fireClickOnPress_) emit OnClick(this);
  }
}

void TAppBaseButton::mouseReleaseEvent(QMouseEvent* event) {
  const bool inside = rect().contains(event->position().toPoint());
  // Computed before pressed_ is cleared below; a press that has already left the button clears
  // pressed_ in leaveEvent, so it gives no click.
  const bool clicks = event->button() == Qt::LeftButton && !fireClickOnPress_ && isEnabled() && pressed_ && inside;
  QWidget::mouseReleaseEvent(event);
  // Releases of other buttons leave the state alone.
  if (event->button() != Qt::LeftButton) return;
  // Hover follows where the release happened.
  hover_ = inside;
  pressed_ = false;
  update();
  // The click runs when the event loop comes back to it, after this release has
  // been handled completely; if the button is deleted first, Qt drops the call.
  if (clicks) QMetaObject::invokeMethod(this, &TAppBaseButton::HandleDeferredClick, Qt::QueuedConnection);
}

void TAppBaseButton::HandleDeferredClick() { emit OnClick(this); }

void TAppBaseButton::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  hover_ = true;
  update();
}

void TAppBaseButton::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  hover_ = false;
  // Leaving also clears pressed, so the fill drops back to idle.
  pressed_ = false;
  update();
}

void TAppBaseButton::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::EnabledChange:
    case QEvent::PaletteChange: update(); break;
    // Reparenting can change the dpi that Scale uses.
    case QEvent::ParentChange: UpdateCurrentPPI(); break;
    default: break;
  }
}
