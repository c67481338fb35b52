/*
 * Paints a sidebar entry on top of TAppBaseButton. The constructor sets the base colours and font,
 * and GetFillColor picks the fill from the active and hover state. PaintBackground adds the accent
 * bar after the base background, and PaintContent lays out the icon, title and description.
 */
#include "ui/kit/app_sidebar_item.h"

#include "ui/kit/app_ui_utils.h"

#include <QPainter>

TAppSidebarItem::TAppSidebarItem(QWidget* owner) : TAppBaseButton(owner) {
  resize(width(), 64);
  SetCornerRadius(8);
  SetBaseColor(QColor(0xFFFFFF));
  SetBorderColor(QColor(0xFFFFFF));
  SetTextColor(QColor(0x1F2937));
  setFont(AppFonts::UiFont(11, true));
  SetIconSpacing(12);
}

void TAppSidebarItem::SetNormalColor(const QColor& colour) {
  SetAndRepaint(normalColor_, colour);
  // Also copied into the base colour, so the two stay the same.
  SetBaseColor(colour);
}

QColor TAppSidebarItem::GetFillColor() const {
  // Active wins over hover, and hover counts only while the entry is enabled.
  if (active_) return activeColor_;
  if (isEnabled() && Hover()) return hoverFillColor_;
  return normalColor_;
}

void TAppSidebarItem::PaintBackground(QPainter& painter) {
  TAppBaseButton::PaintBackground(painter);
  if (!active_) return;
  // The accent bar is 4 pixels wide at 96 dpi, sits at the left edge and is inset 4 from top and
  // bottom.
  VclCompat::DrawRoundRect(painter, QRect(QPoint(0, Scale(4)), QPoint(Scale(4) - 1, height() - Scale(4) - 1)),
                           Scale(4), accentColor_, Outline::None());
}

void TAppSidebarItem::PaintContent(QPainter& painter) {
  const int w = width(), h = height();
  painter.setBrush(Qt::NoBrush);
  int left = Scale(16);
  if (HasValidImage()) {
    const int s = Scale(Images()->Width());
    Images()->Draw(painter, Scale(16), std::max(0, (h - s) / 2), ImageIndex(), isEnabled());
    // Text starts 12 after the icon: with a 24-pixel icon at 96 dpi it starts at 16 + 24 + 12 =
    // 52.
    left = Scale(16) + s + Scale(12);
  }
  const unsigned flags = AppUIUtils::DT_SINGLELINE | AppUIUtils::DT_VCENTER;
  QFont small = font();
  small.setBold(false);
  small.setPointSize(std::max(8, font().pointSize() - 2));
  const int right = w - Scale(16) - 1;
  // A description too long for its line takes two, the title moving up to make
  // room, as long as the entry is tall enough; past that it is cut.
  const QFontMetrics smallMetrics(small);
  const QRect wrapBox(0, 0, std::max(1, right - left), 1000);
  const int oneLine = smallMetrics.boundingRect(wrapBox, Qt::TextWordWrap, QStringLiteral("A")).height();
  const int wrapped = smallMetrics.boundingRect(wrapBox, Qt::TextWordWrap, description_).height();
  // Only a non-empty description wider than its line wraps, and only if it needs at most two lines
  // that fit under the raised title. At 96 dpi in a 64-high entry, wrapped text up to 36 high
  // fits, since 6 + 20 + 36 = 62.
  const bool wrap = !description_.isEmpty() && smallMetrics.horizontalAdvance(description_) > right - left &&
                    wrapped <= 2 * oneLine && Scale(6) + Scale(20) + wrapped <= h - Scale(2);
  const int titleTop = wrap ? Scale(6) : Scale(12);
  QFont title = font();
  title.setBold(true);
  painter.setFont(title);
  // An entry whose screen is absent is disabled and must look it.
  const QColor disabled(0xB0B5BD);
  painter.setPen(!isEnabled() ? disabled : active_ ? activeTextColor_ : TextColor());
  const QRect titleRect(QPoint(left, titleTop), QPoint(right, titleTop + Scale(18) - 1));
  DrawFittedText(painter, Caption(), titleRect, flags);
  if (description_.isEmpty()) return;
  painter.setFont(small);
  painter.setPen(isEnabled() ? descriptionColor_ : disabled);
  if (wrap) {
    const QRect twoLines(left, titleTop + Scale(20), right - left + 1, wrapped);
    painter.drawText(twoLines, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, description_);
    return;
  }
  const QRect descRect(QPoint(left, Scale(32)), QPoint(right, Scale(50) - 1));
  DrawFittedText(painter, description_, descRect, flags);
}
