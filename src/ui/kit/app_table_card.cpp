/*
 * Turns one table's order data into a painted card and mouse signals. The AppTableCardText helpers
 * build the header, elapsed time, chip colours and item lines from plain values. The setters
 * repaint only on change. paintEvent draws the header and the optional menu dots, then, unless
 * HideStatus is set, either the free-table text or the chips, amount, divider and item lines. The
 * mouse handlers keep separate hover and press flags for the body and the menu button, and both
 * signals are posted through the event queue, not raised inside the handler.
 */
#include "ui/kit/app_table_card.h"

#include "core/app_clock.h"
#include "core/app_locale.h"
#include "core/app_money.h"
#include "core/app_text.h"
#include "ui/kit/app_ui_utils.h"
#include "ui/kit/vcl_compat.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>

namespace AppTableCardText {

QString HeaderText(const QString& tableName, bool hasActiveOrder, int guestCount) {
  // The name is trimmed; an empty name shows the table word alone, and a name already starting
  // with the table word is not prefixed again.
  const QString name = AppText::Trim(tableName);
  QString text;
  if (name.isEmpty())
    text = AppLocale::TextTable();
  else if (AppLocale::StartsWithTableWord(name))
    text = name;
  else
    text = AppLocale::TextTable() + QLatin1Char(' ') + name;
  if (hasActiveOrder) {
    const QString guests = AppLocale::TextGuestCount(guestCount);
    // Guests are added only for an occupied table and only when the guest text is not empty.
    if (!guests.isEmpty()) text += QStringLiteral(" · ") + guests;
  }
  return text;
}

int ElapsedMinutes(const QString& orderStartedAt, const QDateTime& now) {
  QDateTime started;
  if (!TAppClock::TryParseIsoText(orderStartedAt.trimmed(), started)) return 0;
  // secsTo gives the seconds from start to now; a start at or after now gives 0, and 150 seconds
  // give 2 whole minutes.
  const qint64 seconds = started.secsTo(now);
  if (seconds <= 0) return 0;
  return static_cast<int>(std::min<qint64>(seconds / 60, 0x7FFFFFFF));
}

QString ElapsedText(int minutes) {
  if (minutes <= 0) return AppLocale::TextJustNow();
  if (minutes < 60) return AppLocale::TextElapsedMinutes(minutes);
  // 135 minutes is not a whole number of hours, so it falls to the last line as 2 hours and 15
  // minutes; 120 gives 2 hours.
  if (minutes % 60 == 0) return AppLocale::TextElapsedHours(minutes / 60);
  return AppLocale::TextElapsedHoursMinutes(minutes / 60, minutes % 60);
}

// The bands are under 30 minutes, 30 to 59, and 60 or more; paintEvent always passes true, so it
// never uses the first case.
void ElapsedChipColors(bool hasActiveOrder, int minutes, QColor& background, QColor& text) {
  if (!hasActiveOrder) {
    background = QColor(0xFA, 0xFA, 0xFA);
    text = QColor(0x6B, 0x72, 0x80);
  } else if (minutes < 30) {
    background = QColor(0xEF, 0xF6, 0xFF);
    text = QColor(0x3B, 0x82, 0xF6);
  } else if (minutes < 60) {
    background = QColor(0xE7, 0xF2, 0xFA);
    text = QColor(0x0B, 0x9E, 0xF5);
  } else {
    background = QColor(0xEC, 0xED, 0xFD);
    text = QColor(0xEF, 0x44, 0x44);
  }
}

QStringList ItemLines(const QString& itemSummary) {
  QStringList pieces;
  for (const QString& piece : itemSummary.split(QLatin1Char(','))) {
    const QString trimmed = AppText::Trim(piece);
    if (!trimmed.isEmpty()) pieces << trimmed;
  }
  QStringList lines;
  if (pieces.isEmpty()) return lines;
  lines << QStringLiteral("• ") + pieces[0];
  if (pieces.size() >= 2) {
    QString second = QStringLiteral("• ") + pieces[1];
    // "A, B, C, D" gives "• A" and "• B" followed by the more-count text for 2.
    if (pieces.size() > 2) second += AppLocale::TextMoreCount(static_cast<int>(pieces.size()) - 2);
    lines << second;
  }
  return lines;
}

int ItemLineCapacity(int height, int scaled138, int scaled112) {
  // Both thresholds come in already scaled; at 96 dpi a card 138 high gets two lines, one from 112
  // to 137 gets one, and a lower one gets none.
  if (height >= scaled138) return 2;
  if (height >= scaled112) return 1;
  return 0;
}

}  // namespace AppTableCardText

TAppTableCard::TAppTableCard(QWidget* owner) : QWidget(owner) {
  AppFonts::EnsureInstalled();
  resize(190, 168);
  setFont(AppFonts::UiFont(9));
  setCursor(Qt::PointingHandCursor);
  // Tracking delivers moves without a button held, which the menu button's hover needs.
  setMouseTracking(true);
  // Not opaque: the rounded corners leave pixels unpainted, so Qt must draw the parent behind them
  // first.
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  statusText_ = AppLocale::TextNoOrderItems();
}

namespace {
template <typename T>
bool Assign(T& field, const T& value) {
  // Reports whether the field changed, so each setter repaints only on a real change.
  if (field == value) return false;
  field = value;
  return true;
}
}  // namespace

void TAppTableCard::SetTableName(const QString& name) {
  if (Assign(tableName_, name)) update();
}
void TAppTableCard::SetGuestCount(int count) {
  if (Assign(guestCount_, count)) update();
}
void TAppTableCard::SetTotalAmount(std::int32_t amount) {
  if (Assign(totalAmount_, amount)) update();
}
void TAppTableCard::SetOrderStartedAt(const QString& text) {
  if (Assign(orderStartedAt_, text)) update();
}
void TAppTableCard::SetItemSummary(const QString& text) {
  if (Assign(itemSummary_, text)) update();
}
void TAppTableCard::SetHasActiveOrder(bool value) {
  if (Assign(hasActiveOrder_, value)) update();
}
void TAppTableCard::SetSelected(bool value) {
  if (Assign(selected_, value)) update();
}
void TAppTableCard::SetShowMenuButton(bool value) {
  // Menu hover and press are cleared even when the button is already hidden, so a later show
  // starts idle.
  if (!value) {
    menuHover_ = false;
    menuPressed_ = false;
  }
  if (Assign(showMenuButton_, value)) update();
}

void TAppTableCard::SetTableData(const QString& tableName, const QString& statusText, const QString& orderStartedAt,
                                 const QString& itemSummary, int guestCount, std::int32_t totalAmount,
                                 bool hasActiveOrder, bool hasPrepayment, bool hasSplitPayment, bool selected) {
  // Every field is written without comparison and one repaint follows; the prepayment and split
  // flags can only be set here.
  tableName_ = tableName;
  statusText_ = statusText;
  orderStartedAt_ = orderStartedAt;
  itemSummary_ = itemSummary;
  guestCount_ = guestCount;
  totalAmount_ = totalAmount;
  hasActiveOrder_ = hasActiveOrder;
  hasPrepayment_ = hasPrepayment;
  hasSplitPayment_ = hasSplitPayment;
  selected_ = selected;
  update();
}

int TAppTableCard::Ppi() const {
  if (ppiOverride_ > 0) return ppiOverride_;
  const int dpi = logicalDpiX();
  return dpi > 0 ? dpi : 96;
}

int TAppTableCard::Scale(int value) const { return VclCompat::MulDiv(value, Ppi(), 96); }

int TAppTableCard::TextHeight(int size, bool bold) const {
  return QFontMetrics(AppFonts::UiFont(Scale(size), bold)).boundingRect(QStringLiteral("Ag")).height();
}

int TAppTableCard::HeaderHeight() const { return TextHeight(11, true) + Scale(10); }

QRect TAppTableCard::MenuButtonRect() const {
  const int w = width();
  // A strip 31 pixels wide at 96 dpi against the right edge, from just below the top to just below
  // the header.
  return QRect(QPoint(w - Scale(30) - 1, 1), QPoint(w - 1, HeaderHeight() + 1));
}

void TAppTableCard::paintEvent(QPaintEvent*) {
  using namespace AppUIUtils;
  QPainter p(this);
  const int w = width();
  const int h = height();
  // The selected highlight applies only in the header-only editor look; otherwise selection shows
  // only in the blue border.
  const bool highlight = HideStatus && selected_;

  QColor fill(0xFF, 0xFF, 0xFF);
  if (highlight)
    fill = QColor(0xEF, 0xF6, 0xFF);
  else if (pressed_)
    fill = QColor(0xE5, 0xE7, 0xEB);
  else if (hover_)
    fill = QColor(0xF3, 0xF4, 0xF6);
  const QColor border = selected_ ? QColor(0x3B, 0x82, 0xF6) : QColor(0xE5, 0xE7, 0xEB);
  VclCompat::DrawRoundRect(p, rect(), Scale(16), fill, Outline(border));

  const int headerHeight = HeaderHeight();
  QColor headerFill(0xFA, 0xFA, 0xFA);
  if (highlight)
    headerFill = QColor(0xEF, 0xF6, 0xFF);
  else if (hasActiveOrder_)
    headerFill = QColor(0xEE, 0xF4, 0xFF);
  VclCompat::DrawRoundRect(p, QRect(QPoint(1, 1), QPoint(w - 2, headerHeight)), Scale(12), headerFill,
                           Outline::None());

  p.setFont(AppFonts::UiFont(Scale(11), true));
  p.setPen(QColor(0x1F, 0x29, 0x37));
  QRect headerText(QPoint(1 + Scale(14), 1), QPoint(w - 1 - Scale(14) - 1, headerHeight));
  // Leaves room for the menu dots, so the ellipsis cuts the name before them.
  if (showMenuButton_) headerText.setRight(headerText.right() - Scale(34));
  DrawTextFlags(p, AppTableCardText::HeaderText(tableName_, hasActiveOrder_, guestCount_), headerText,
                DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);

  if (showMenuButton_) {
    const QRect menu = MenuButtonRect();
    if (menuPressed_ || menuHover_)
      VclCompat::DrawRoundRect(p, menu, Scale(4), menuPressed_ ? QColor(0xD4, 0xE4, 0xFF) : QColor(0xE0, 0xED, 0xFF),
                               Outline::None());
    // Three dots stand for the "more" icon.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1F, 0x29, 0x37));
    // The middle dot sits 14 in from the button's right edge at 96 dpi, with dots 5 apart and a
    // radius of 2.
    const int cx = menu.right() - Scale(6) - Scale(8);
    const int cy = menu.center().y();
    for (int i = -1; i <= 1; ++i) p.drawEllipse(QPoint(cx + i * Scale(5), cy), Scale(2), Scale(2));
    p.setBrush(Qt::NoBrush);
  }

  if (HideStatus) return;

  if (!hasActiveOrder_) {
    p.setFont(AppFonts::UiFont(Scale(10)));
    p.setPen(QColor(0x6B, 0x72, 0x80));
    QRect r(QPoint(Scale(14), Scale(14) + headerHeight + Scale(18)), QPoint(w - Scale(14) - 1, h - Scale(18) - 1));
    DrawTextFlags(p, AppLocale::TextAvailable(), r, DT_CENTER | DT_SINGLELINE);
    return;
  }

  const int top = headerHeight + Scale(6);
  // Chips are at least 20 high at 96 dpi, taller when the bold 8-point text plus 8 needs more.
  const int chipHeight = std::max(TextHeight(8, true) + Scale(8), Scale(20));
  int x = Scale(14);
  const QFont chipFont = AppFonts::UiFont(Scale(8), true);
  auto chip = [&](const QString& text, const QColor& background, const QColor& colour) {
    const QString t = AppText::Trim(text);
    if (t.isEmpty()) return;
    p.setFont(chipFont);
    const int chipWidth = QFontMetrics(chipFont).horizontalAdvance(t) + Scale(14);
    const QRect r(x, top, chipWidth, chipHeight);
    VclCompat::DrawRoundRect(p, r, Scale(10), background, Outline::None());
    p.setPen(colour);
    QRect textRect = r;
    DrawTextFlags(p, t, textRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    x += chipWidth + Scale(6);
  };
  const int minutes = AppTableCardText::ElapsedMinutes(orderStartedAt_, TAppClock::Now());
  QColor background, colour;
  AppTableCardText::ElapsedChipColors(true, minutes, background, colour);
  chip(AppTableCardText::ElapsedText(minutes), background, colour);
  if (hasPrepayment_) chip(AppLocale::TextPrepaid(), QColor(0xE5, 0xF4, 0xFF), QColor(0x12, 0x34, 0x9A));
  if (hasSplitPayment_) chip(AppLocale::TextDutchPayBadge(), QColor(0xFE, 0xF0, 0xE8), QColor(0xD8, 0x4E, 0x1D));

  const int amountTop = top + chipHeight + Scale(6);
  // The amount box is as tall as one line of its 16-point bold text; the divider and the items are
  // placed from its bottom.
  const int amountBottom = amountTop + TextHeight(16, true);
  p.setFont(AppFonts::UiFont(Scale(16), true));
  p.setPen(QColor(0x3B, 0x82, 0xF6));
  QRect amount(QPoint(Scale(14), amountTop), QPoint(w - Scale(14) - 1, amountBottom - 1));
  DrawTextFlags(p, AppMoney::FormatMoneyAmountInt(totalAmount_), amount, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);

  p.setPen(QColor(0xE5, 0xE7, 0xEB));
  p.drawLine(Scale(14), amountBottom + Scale(8), w - Scale(14), amountBottom + Scale(8));

  const QStringList lines = AppTableCardText::ItemLines(itemSummary_);
  p.setFont(AppFonts::UiFont(Scale(8)));
  QRect items(QPoint(Scale(14), amountBottom + Scale(14)), QPoint(w - Scale(14) - 1, h - Scale(12) - 1));
  const unsigned flags = DT_LEFT | DT_SINGLELINE | DT_END_ELLIPSIS;
  if (lines.isEmpty()) {
    p.setPen(QColor(0x6B, 0x72, 0x80));
    DrawTextFlags(p, AppLocale::TextNoOrderItems(), items, flags);
    return;
  }
  p.setPen(QColor(0x1F, 0x29, 0x37));
  QRect first = items;
  DrawTextFlags(p, lines[0], first, flags);
  // The second line needs capacity 2, which means a card at least 138 high at 96 dpi; shorter
  // cards show only the first line.
  if (lines.size() > 1 && AppTableCardText::ItemLineCapacity(h, Scale(138), Scale(112)) == 2) {
    items.translate(0, TextHeight(8, false) + Scale(2));
    DrawTextFlags(p, lines[1], items, flags);
  }
}

void TAppTableCard::mousePressEvent(QMouseEvent* event) {
  // Only an enabled card's left button is handled here; everything else goes to QWidget.
  if (!isEnabled() || event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  if (showMenuButton_ && MenuButtonRect().contains(event->position().toPoint())) {
    menuPressed_ = true;
    // A press on the menu button is kept apart from the body press, so it can never turn into a
    // card click.
    pressed_ = false;
    update();
    return;
  }
  pressed_ = true;
  update();
}

void TAppTableCard::mouseMoveEvent(QMouseEvent* event) {
  QWidget::mouseMoveEvent(event);
  if (!showMenuButton_) return;
  const bool on = MenuButtonRect().contains(event->position().toPoint());
  if (on != menuHover_) {
    menuHover_ = on;
    update();
  }
}

void TAppTableCard::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  const QPoint at = event->position().toPoint();
  const bool onMenu = MenuButtonRect().contains(at);
  // The menu branch also takes a release over the menu after a body press, which then raises the
  // menu click instead of the card click; a menu press released elsewhere raises nothing.
  if (showMenuButton_ && (menuPressed_ || onMenu)) {
    menuPressed_ = false;
    menuHover_ = onMenu;
    pressed_ = false;
    update();
    if (onMenu) {
      // The guard makes the queued call do nothing if the card is deleted before it runs.
      QPointer<TAppTableCard> self(this);
      QMetaObject::invokeMethod(
          this, [self] { if (self) Q_EMIT self->OnMenuClick(self); }, Qt::QueuedConnection);
    }
    return;
  }
  // The press flag is read before it is cleared; the click needs it, the release inside and the
  // card still enabled.
  const bool wasPressed = pressed_;
  hover_ = rect().contains(at);
  pressed_ = false;
  menuPressed_ = false;
  update();
  // Raised after the mouse handling has ended, like the kit's buttons: the handler
  // may reload the board, which hides and refills this very card.
  if (wasPressed && hover_ && isEnabled()) {
    QPointer<TAppTableCard> self(this);
    QMetaObject::invokeMethod(
        this, [self] { if (self) Q_EMIT self->OnClick(self); }, Qt::QueuedConnection);
  }
}

void TAppTableCard::enterEvent(QEnterEvent*) {
  hover_ = true;
  update();
}

void TAppTableCard::leaveEvent(QEvent*) {
  hover_ = false;
  menuHover_ = false;
  pressed_ = false;
  menuPressed_ = false;
  update();
}
