#pragma once

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>

// The owner-drawn card of one dine-in table. An occupied table shows its name with
// the guests, a chip with the time since the order started (coloured by age),
// pre-payment and split chips, the total and its first two items; a free table
// shows "Available". The elapsed chip only moves when the owner repaints the card,
// which the table board does every 30 seconds. Sizes are given at 96 dpi.
class TAppTableCard : public QWidget {
  Q_OBJECT
 public:
  explicit TAppTableCard(QWidget* owner = nullptr);

  QString TableId() const { return tableId_; }
  void SetTableId(const QString& id) { tableId_ = id; }  // not drawn: no repaint
  QString TableName() const { return tableName_; }
  void SetTableName(const QString& name);
  int GuestCount() const { return guestCount_; }
  void SetGuestCount(int count);
  std::int32_t TotalAmount() const { return totalAmount_; }
  void SetTotalAmount(std::int32_t amount);
  QString StatusText() const { return statusText_; }
  void SetStatusText(const QString& text) { statusText_ = text; }  // kept for the screens, never drawn
  QString OrderStartedAt() const { return orderStartedAt_; }
  void SetOrderStartedAt(const QString& text);
  QString ItemSummary() const { return itemSummary_; }
  void SetItemSummary(const QString& text);
  bool HasActiveOrder() const { return hasActiveOrder_; }
  void SetHasActiveOrder(bool value);
  bool Selected() const { return selected_; }
  void SetSelected(bool value);
  bool HasPrepayment() const { return hasPrepayment_; }
  bool HasSplitPayment() const { return hasSplitPayment_; }
  bool ShowMenuButton() const { return showMenuButton_; }
  void SetShowMenuButton(bool value);
  // Header-only look of the table layout editor; no repaint of its own.
  bool HideStatus = false;
  int Tag() const { return tag_; }
  void SetTag(int tag) { tag_ = tag; }

  // Stores the ten values and repaints once; the table id is set separately.
  void SetTableData(const QString& tableName, const QString& statusText, const QString& orderStartedAt,
                    const QString& itemSummary, int guestCount, std::int32_t totalAmount, bool hasActiveOrder,
                    bool hasPrepayment, bool hasSplitPayment, bool selected);

  int Scale(int value) const;
  void SetPpiForTesting(int ppi) { ppiOverride_ = ppi; update(); }
  bool Hover() const { return hover_; }
  bool Pressed() const { return pressed_; }
  QRect MenuButtonRect() const;

 Q_SIGNALS:
  void OnClick(QWidget* sender);
  void OnMenuClick(QWidget* sender);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  int Ppi() const;
  int TextHeight(int size, bool bold) const;
  int HeaderHeight() const;

  QString tableId_;
  QString tableName_;
  int guestCount_ = 0;
  std::int32_t totalAmount_ = 0;
  QString statusText_;
  QString orderStartedAt_;
  QString itemSummary_;
  bool hasActiveOrder_ = false;
  bool selected_ = false;
  bool hasPrepayment_ = false;
  bool hasSplitPayment_ = false;
  bool showMenuButton_ = false;
  bool hover_ = false;
  bool pressed_ = false;
  bool menuHover_ = false;
  bool menuPressed_ = false;
  int tag_ = 0;
  int ppiOverride_ = 0;
};

// The card's texts and colours, apart from the widget so they can be checked alone.
namespace AppTableCardText {

// "테이블 5 · 3명": the word for table in front of a bare name, guests when occupied.
QString HeaderText(const QString& tableName, bool hasActiveOrder, int guestCount);
// Whole minutes from the start to now, 0 for a start that cannot be read or lies ahead.
int ElapsedMinutes(const QString& orderStartedAt, const QDateTime& now);
QString ElapsedText(int minutes);
// Background and text colour of the elapsed chip.
void ElapsedChipColors(bool hasActiveOrder, int minutes, QColor& background, QColor& text);
// The two item lines: "• first" and "• second 외 n건" when there are more.
QStringList ItemLines(const QString& itemSummary);
// How many item lines fit a card of this height (0, 1 or 2); `scaled` maps 96-dpi sizes.
int ItemLineCapacity(int height, int scaled138, int scaled112);

}  // namespace AppTableCardText
