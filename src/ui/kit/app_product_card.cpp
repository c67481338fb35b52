/*
 * Paints a product tile and tracks the mouse for it. Setters repaint only when a value changes.
 * paintEvent lays out the placeholder, name, price and badge in bands whose side insets go through
 * Scale and whose vertical edges go through ScaleH. The mouse handlers set hover_ and pressed_,
 * which pick the fill, and a left release inside after a left press raises OnClick.
 */
#include "ui/kit/app_product_card.h"

#include "core/app_money.h"
#include "ui/kit/app_ui_utils.h"
#include "ui/kit/vcl_compat.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

TAppProductCard::TAppProductCard(QWidget* owner) : QWidget(owner) {
  AppFonts::EnsureInstalled();
  resize(130, 200);
  setFont(AppFonts::UiFont(10));
  setCursor(Qt::PointingHandCursor);
  // With an opaque paint event Qt draws nothing behind the card, so paintEvent must cover every
  // pixel; it starts by filling the whole rect with the parent's colour.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TAppProductCard::SetMenuName(const QString& name) {
  if (menuName_ == name) return;
  menuName_ = name;
  update();
}

void TAppProductCard::SetPrice(std::int32_t price) {
  if (price_ == price) return;
  price_ = price;
  update();
}

void TAppProductCard::SetSoldOut(bool soldOut) {
  if (soldOut_ == soldOut) return;
  soldOut_ = soldOut;
  update();
}

// The override comes first, then the screen's logical dpi, then 96; at 144 dpi Scale(12) is 12 *
// 144 / 96 = 18.
int TAppProductCard::Scale(int value) const {
  const int ppi = ppiOverride_ > 0 ? ppiOverride_ : (logicalDpiX() > 0 ? logicalDpiX() : 96);
  return VclCompat::MulDiv(value, ppi, 96);
}

// Stretches a 200-pixel design coordinate to the real height: at height 250, ScaleH(84) is 84 *
// 250 / 200 = 105.
int TAppProductCard::ScaleH(int value) const { return VclCompat::MulDiv(value, height(), 200); }

void TAppProductCard::SetPpiForTesting(int ppi) {
  ppiOverride_ = ppi;
  update();
}

QStringList TAppProductCard::WrapAtSpaces(const QFontMetrics& fm, const QString& text, int width) {
  QStringList lines;
  QString line;
  for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
    // The first word of a line is always taken, even when it is wider than width, so every word
    // lands on some line; blank text yields an empty list.
    if (line.isEmpty() || fm.horizontalAdvance(candidate) <= width) {
      line = candidate;
    } else {
      lines.append(line);
      line = word;
    }
  }
  if (!line.isEmpty()) lines.append(line);
  return lines;
}

void TAppProductCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int w = width();
  painter.fillRect(rect(), AppUIUtils::ParentBackgroundColor(this, QColor(0xF8FAFC)));
  // Sold out wins over pressed and pressed over hover, so a sold-out card never shows press
  // feedback.
  const QColor fill = soldOut_ ? QColor(0xEDEFF1) : pressed_ ? QColor(0xE4E8EE) : hover_ ? QColor(0xF4F7FA) : QColor(0xFFFFFF);
  VclCompat::DrawRoundRect(painter, rect(), Scale(8), fill, Outline(QColor(0xE5E7EB)));

  const QRect placeholder(QPoint(Scale(12), ScaleH(12)), QPoint(w - Scale(12) - 1, ScaleH(84) - 1));
  VclCompat::DrawRoundRect(painter, placeholder, Scale(8), soldOut_ ? QColor(0xE7E9EC) : QColor(0xF1F2F4), Outline::None());
  painter.setFont(AppFonts::UiFont(Scale(8), true));
  painter.setPen(QColor(0xBDC2C9));
  painter.drawText(placeholder, Qt::AlignCenter | Qt::TextSingleLine, QStringLiteral("MENU"));

  const QRect nameRect(QPoint(Scale(12), ScaleH(92)), QPoint(w - Scale(12) - 1, ScaleH(126) - 1));
  const QFont nameFont = AppFonts::UiFont(Scale(10), true);
  painter.setFont(nameFont);
  painter.setPen(soldOut_ ? QColor(0x6B7280) : QColor(0x1F2F37));
  const QFontMetrics nameMetrics(nameFont);
  // The clip is saved and restored so it limits only the name, not the price and badge drawn after
  // it.
  painter.save();
  painter.setClipRect(nameRect);
  int y = nameRect.top();
  for (const QString& line : WrapAtSpaces(nameMetrics, menuName_, nameRect.width())) {
    // A line is skipped once it would start below the box; a line that starts inside but runs past
    // the bottom is cut by the clip.
    if (y > nameRect.bottom()) break;
    painter.drawText(QRect(nameRect.left(), y, nameRect.width(), nameMetrics.height()),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, line);
    y += nameMetrics.height();
  }
  painter.restore();

  const QRect priceRect(QPoint(Scale(12), ScaleH(132)), QPoint(w - Scale(12) - 1, ScaleH(154) - 1));
  painter.setFont(AppFonts::UiFont(Scale(11), true));
  painter.setPen(soldOut_ ? QColor(0x6B7280) : QColor(0x3B82F6));
  painter.drawText(priceRect, Qt::AlignCenter | Qt::TextSingleLine, AppMoney::FormatMoneyAmountInt(price_));

  if (soldOut_) {
    const QRect badge(QPoint(w - Scale(66), ScaleH(10)), QPoint(w - Scale(10) - 1, ScaleH(28) - 1));
    VclCompat::DrawRoundRect(painter, badge, Scale(10), QColor(0xB3B8BF), Outline::None());
    painter.setFont(AppFonts::UiFont(Scale(8), true));
    painter.setPen(QColor(0xFFFFFF));
    painter.drawText(badge, Qt::AlignCenter | Qt::TextSingleLine, QStringLiteral("SOLD OUT"));
  }
}

void TAppProductCard::mousePressEvent(QMouseEvent* event) {
  QWidget::mousePressEvent(event);
  if (isEnabled() && event->button() == Qt::LeftButton) {
    pressed_ = true;
    update();
  }
}

void TAppProductCard::mouseReleaseEvent(QMouseEvent* event) {
  const bool inside = rect().contains(event->position().toPoint());
  const bool click = event->button() == Qt::LeftButton && pressed_ && inside && isEnabled();
  QWidget::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton) {
    hover_ = inside;
    pressed_ = false;
    update();
  }
  if (click) emit OnClick(this);
}

void TAppProductCard::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  hover_ = true;
  update();
}

void TAppProductCard::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  hover_ = false;
  // Leaving drops the pending press, so dragging out and back before releasing gives no click.
  pressed_ = false;
  update();
}
