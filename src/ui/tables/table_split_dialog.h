#pragma once

#include "data/table_layout_types.h"
#include "domain/table_order_repository.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <vector>

class QCheckBox;
class QLabel;
class QScrollArea;
class TAppTileButton;

// The choice of what moves when a table is split: one row per unpaid line with a
// check box, a − / + stepper up to the line's unpaid quantity and the amount that
// moves, priced as the cart would price that many units (options and line
// discounts included). The dialog writes nothing; the tables screen runs the split.
class TfrmTableSplitDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmTableSplitDialog(QWidget* owner = nullptr);
  ~TfrmTableSplitDialog() override;

  // Shows the lines modally. True only for OK with at least one line chosen: then
  // `items` holds the chosen lines in line order and `amount` what they move.
  // With no lines nothing is shown and the result is false.
  bool Execute(QWidget* owner, const QString& tableName, std::int64_t& amount, std::vector<TSplitItemInput>& items,
               const std::vector<TTableOrderLineSnapshot>& lines);

  // Clamps to 0..the line's unpaid quantity; ignored for a row that does not exist.
  void SetLineQuantity(int row, int quantity);
  // What `quantity` units of the line come to, as a cart line totals them.
  static std::int64_t LineAmount(const TTableOrderLineSnapshot& line, int quantity);
  std::int64_t MoveAmount() const;
  std::vector<TSplitItemInput> CollectItems() const;

  // Controls the tests drive.
  int RowCount() const { return static_cast<int>(rows_.size()); }
  int RowQuantity(int row) const { return rows_.at(static_cast<std::size_t>(row)).SelectedQuantity; }
  QWidget* RowPanel(int row) const { return rows_.at(static_cast<std::size_t>(row)).Panel; }
  QCheckBox* RowCheckBox(int row) const { return rows_.at(static_cast<std::size_t>(row)).Check; }
  QLabel* RowNameLabel(int row) const { return rows_.at(static_cast<std::size_t>(row)).Name; }
  TAppTileButton* RowMinusButton(int row) const { return rows_.at(static_cast<std::size_t>(row)).Minus; }
  QLabel* RowQuantityLabel(int row) const { return rows_.at(static_cast<std::size_t>(row)).QuantityLabel; }
  TAppTileButton* RowPlusButton(int row) const { return rows_.at(static_cast<std::size_t>(row)).Plus; }
  QLabel* RowAmountLabel(int row) const { return rows_.at(static_cast<std::size_t>(row)).Amount; }
  QLabel* HeaderLabel() const { return lblSplitHeader_; }
  QLabel* AmountLabel() const { return lblSplitAmount_; }
  QScrollArea* LinesBox() const { return sbxSplitLines_; }
  TAppTileButton* OkButton() const { return btnSplitOk_; }
  TAppTileButton* CancelButton() const { return btnSplitCancel_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Row {
    QString LineId;
    int MaxQuantity = 0;
    int SelectedQuantity = 0;
    QWidget* Panel = nullptr;
    QCheckBox* Check = nullptr;
    QLabel* Name = nullptr;
    TAppTileButton* Minus = nullptr;
    QLabel* QuantityLabel = nullptr;
    TAppTileButton* Plus = nullptr;
    QLabel* Amount = nullptr;
  };

  void BuildRows();
  void ClearRows();
  void LayoutRows();
  void UpdateFooter();
  void HandleLineCheckClick(int row, bool checked);
  void btnOkClick();

  QLabel* lblSplitHeader_ = nullptr;
  QScrollArea* sbxSplitLines_ = nullptr;
  QWidget* linesContent_ = nullptr;
  QWidget* pnlSplitFooter_ = nullptr;
  QLabel* lblSplitAmount_ = nullptr;
  TAppTileButton* btnSplitCancel_ = nullptr;
  TAppTileButton* btnSplitOk_ = nullptr;
  std::vector<TTableOrderLineSnapshot> lines_;
  std::vector<Row> rows_;
};
