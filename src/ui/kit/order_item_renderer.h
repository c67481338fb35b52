#pragma once

#include "core/currency_profile.h"

#include <QString>

#include <cstdint>
#include <vector>

class QFrame;
class QLabel;
class QWidget;

// One option of a stored order item as the read-only item lists show it.
struct TOrderItemOptionData {
  QString Name;
  std::int32_t Amount = 0;  // per unit, minor units
};

// One item of a stored order: its stored amount and its options.
struct TOrderItemData {
  QString Id;
  QString Name;
  std::int32_t Quantity = 0;
  std::int32_t Amount = 0;  // minor units
  std::vector<TOrderItemOptionData> Options;
};

// Lists the items of one stored order, read-only, as rows of labels in a host
// widget: name, quantity, amount and options. A refunded or cancelled order shows
// the same rows struck through in red. The host (not owned) keeps the rows.
class TOrderItemViewRenderer {
 public:
  explicit TOrderItemViewRenderer(QWidget* host);
  ~TOrderItemViewRenderer();
  TOrderItemViewRenderer(const TOrderItemViewRenderer&) = delete;
  TOrderItemViewRenderer& operator=(const TOrderItemViewRenderer&) = delete;

  // Takes effect at the next Render or Relayout.
  void SetStrikeRefunded(bool value) { strikeRefunded_ = value; }
  bool StrikeRefunded() const { return strikeRefunded_; }
  // Amounts in the currency the order was sold in (default: the store's current
  // one). Takes effect at the next Render.
  void SetCurrency(const TStoreCurrencyProfile& currency) {
    currency_ = currency;
    hasCurrency_ = true;
  }
  void Render(const std::vector<TOrderItemData>& items);
  // Places the rows again for the host's current width.
  void Relayout();

  // What the rows show; tests read them.
  struct TRowView {
    QWidget* Row = nullptr;
    QLabel* Name = nullptr;
    QLabel* Quantity = nullptr;
    QLabel* Amount = nullptr;
    std::vector<QLabel*> Options;
    QFrame* StrikeName = nullptr;
    QFrame* StrikePrice = nullptr;
    QFrame* Divider = nullptr;
  };
  const std::vector<TRowView>& Rows() const { return rows_; }
  // The total height of the rows.
  int ContentHeight() const;

  // Content width W, name width and row height for a host of this client width.
  static int ContentWidth(int hostWidth);
  static int NameWidth(int contentWidth);
  static int RowHeight(int nameHeight, int optionCount);

 private:
  void ClearRows();
  void PlaceRow(std::size_t index, int y);
  int NameHeight(const QString& name) const;

  QWidget* host_;
  std::vector<TOrderItemData> items_;
  std::vector<TRowView> rows_;
  QString FormatAmount(std::int64_t amount) const;

  bool strikeRefunded_ = false;
  TStoreCurrencyProfile currency_;
  bool hasCurrency_ = false;
};
