/*
 * Paints a tile button whose image and caption are centred together as one group, and provides
 * free helpers that style buttons and divide a row's width among them. The constructor sets a
 * light default look. PaintContent hands off to the base class when centring is off. Otherwise it
 * measures the group from the scaled image width, the spacing and the caption advance, then draws
 * the image and fits the caption into what is left. MeasureCaptionWidth feeds ShareRowWidths,
 * which gives the last button the remainder so the widths always total the available room.
 */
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

// A disabled tile always uses this fixed grey, whatever text colour was set.
QColor TAppTileButton::GetTextColor() const { return isEnabled() ? TextColor() : QColor(0x6B7280); }

void TAppTileButton::PaintContent(QPainter& painter) {
  if (!centerText_) {
    TAppBaseButton::PaintContent(painter);
    return;
  }
  QRect r = rect();
  // The shadow strip is taken off the bottom, so content centres over the button face rather than
  // the face plus its shadow.
  if (Shadow()) r.setBottom(r.bottom() - Scale(ShadowOffset()));
  painter.setBrush(Qt::NoBrush);
  painter.setFont(font());
  painter.setPen(GetTextColor());
  const QString caption = Caption();
  // Without an image the caption is centred both ways across the whole face.
  if (!HasValidImage()) {
    DrawFittedText(painter, caption, r, AppUIUtils::DT_CENTER | AppUIUtils::DT_VCENTER);
    return;
  }
  const int s = Scale(Images()->Width());
  const QFontMetrics fm(font());
  // With an empty caption the gap and text width are both zero, so the image alone is centred.
  const int g = caption.isEmpty() ? 0 : Scale(IconSpacing());
  const int t = caption.isEmpty() ? 0 : fm.horizontalAdvance(caption);
  // Example: r is 200 wide, s = 24, g = 8, t = 80, so x = (200 - 112) / 2 = 44 and the text starts
  // at left + 76. When the group is wider than the tile, x clamps to 0: the image sits at the left
  // edge and only the caption is cut.
  const int x = std::max(0, (r.width() - (s + g + t)) / 2);
  const int y = std::max(0, (r.height() - s) / 2);
  Images()->Draw(painter, r.left() + x + Scale(ImageOffsetX()), r.top() + y + Scale(ImageOffsetY()), ImageIndex(),
                 isEnabled());
  if (caption.isEmpty()) return;
  // The text area runs from just past the image and gap to the right edge. It is left-aligned
  // because the group is already centred, and DrawFittedText can shorten only the caption.
  const QRect textRect(QPoint(r.left() + x + s + g, r.top()), QPoint(r.right(), r.bottom()));
  DrawFittedText(painter, caption, textRect, AppUIUtils::DT_VCENTER);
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

// A null button asks for exactly minWidth.
int MeasureCaptionWidth(const TAppBaseButton* button, int minWidth, int margin) {
  if (!button) return minWidth;
  const QFontMetrics fm(button->font());
  int width = fm.horizontalAdvance(button->Caption());
  // The image adds the same scaled width and spacing that PaintContent reserves as s + g.
  if (button->HasValidImage()) width += button->Scale(button->Images()->Width()) + button->Scale(button->IconSpacing());
  width += 2 * margin;
  return std::max(minWidth, width);
}

std::vector<int> ShareRowWidths(const std::vector<TAppBaseButton*>& buttons, int available, int minWidth, int margin) {
  const int n = static_cast<int>(buttons.size());
  std::vector<int> widths(buttons.size(), 0);
  if (n == 0) return widths;
  // A negative room is treated as zero.
  available = std::max(0, available);
  std::vector<int> wanted;
  // Summed in 64 bits so that many wide captions cannot overflow.
  std::int64_t sum = 0;
  for (const TAppBaseButton* b : buttons) {
    wanted.push_back(MeasureCaptionWidth(b, minWidth, margin));
    sum += wanted.back();
  }
  int used = 0;
  // Every button except the last gets a computed width. The last takes whatever is left, so
  // rounding losses land on it. Example with wants 100 and 200 and room 600: the first gets 100 +
  // 300 * 100 / 300 = 200 and the last gets 400. With room 240 and minWidth 80, the first gets
  // max(80, 80) and the last 160. With room 100, below 2 * 80, each gets 50.
  for (int i = 0; i < n - 1; ++i) {
    if (sum <= available)
      widths[i] = wanted[i] + static_cast<int>((available - sum) * wanted[i] / sum);
    else if (available >= minWidth * n)
      widths[i] = std::max(minWidth, static_cast<int>(static_cast<std::int64_t>(available) * wanted[i] / sum));
    else
      widths[i] = available / n;
    used += widths[i];
  }
  // Clamped at zero for the case where the minWidth floors have already used more than the room.
  widths[n - 1] = std::max(0, available - used);
  return widths;
}

// Replaces the constructor's light look with the filled choice look, including font, colours,
// corner radius and cursor.
void ApplyChoiceLook(TAppTileButton* tile) {
  tile->setFont(AppFonts::UiFont(12, true));
  tile->SetBaseColor(QColor(0x3B, 0x82, 0xF6));
  tile->SetHoverColor(QColor(0x25, 0x78, 0xE9));
  tile->SetPressedColor(QColor(0x12, 0x61, 0xD2));
  tile->SetBorderColor(QColor(0x3B, 0x82, 0xF6));
  tile->SetTextColor(QColor(0xFF, 0xFF, 0xFF));
  tile->SetCornerRadius(14);
  tile->setCursor(Qt::PointingHandCursor);
}

}  // namespace AppTileButton
