#include "ui/kit/app_tile_button.h"

#include "ui/kit/app_ui_utils.h"

#include <QFontMetrics>
#include <QPainter>

TAppTileButton::TAppTileButton(QWidget* owner) : TAppBaseButton(owner) {
  SetCornerRadius(16);
  SetBaseColor(QColor(0xFFFFFF));
  SetHoverColor(QColor(0xF3F4F6));
  SetPressedColor(QColor(0xE5E7EB));
  SetBorderColor(QColor(0xE5E7EB));
  SetTextColor(QColor(0x1F2937));
  setFont(AppFonts::UiFont(11, true));
}

QColor TAppTileButton::GetTextColor() const { return isEnabled() ? TextColor() : QColor(0x6B7280); }

void TAppTileButton::PaintContent(QPainter& painter) {
  if (!centerText_) {
    TAppBaseButton::PaintContent(painter);
    return;
  }
  QRect r = rect();
  if (Shadow()) r.setBottom(r.bottom() - Scale(ShadowOffset()));
  painter.setBrush(Qt::NoBrush);
  painter.setFont(font());
  painter.setPen(GetTextColor());
  const QString caption = Caption();
  if (!HasValidImage()) {
    if (caption.isEmpty()) return;
    painter.save();
    painter.setClipRect(r);
    AppUIUtils::DrawTextFlags(painter, caption, r,
                              AppUIUtils::DT_SINGLELINE | AppUIUtils::DT_CENTER | AppUIUtils::DT_VCENTER);
    painter.restore();
    return;
  }
  const int s = Scale(Images()->Width());
  const QFontMetrics fm(font());
  const int g = caption.isEmpty() ? 0 : Scale(IconSpacing());
  const int t = caption.isEmpty() ? 0 : fm.horizontalAdvance(caption);
  const int x = std::max(0, (r.width() - (s + g + t)) / 2);
  const int y = std::max(0, (r.height() - s) / 2);
  Images()->Draw(painter, r.left() + x + Scale(ImageOffsetX()), r.top() + y + Scale(ImageOffsetY()), ImageIndex(),
                 isEnabled());
  if (caption.isEmpty()) return;
  QRect textRect(QPoint(r.left() + x + s + g, r.top()), QPoint(r.right(), r.bottom()));
  painter.save();
  painter.setClipRect(textRect);
  AppUIUtils::DrawTextFlags(painter, caption, textRect,
                            AppUIUtils::DT_SINGLELINE | AppUIUtils::DT_VCENTER | AppUIUtils::DT_END_ELLIPSIS);
  painter.restore();
}

namespace AppTileButton {

void SetLook(TAppBaseButton* button, const QColor& base, const QColor& hover, const QColor& pressed,
             const Outline& border, const QColor& text) {
  button->SetBaseColor(base);
  button->SetHoverColor(hover);
  button->SetPressedColor(pressed);
  button->SetBorderColor(border);
  button->SetTextColor(text);
}

int MeasureCaptionWidth(const TAppBaseButton* button, int minWidth, int margin) {
  if (!button) return minWidth;
  const QFontMetrics fm(button->font());
  int width = fm.horizontalAdvance(button->Caption());
  if (button->HasValidImage()) width += button->Scale(button->Images()->Width()) + button->Scale(button->IconSpacing());
  width += 2 * margin;
  return std::max(minWidth, width);
}

}  // namespace AppTileButton
