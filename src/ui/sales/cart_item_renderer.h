/*
 * Declares the cart renderer. Its public methods render, select and relayout; read-only accessors
 * expose the rows, their labels and the five tiles; and std::function callbacks, which the screen
 * sets, carry taps out. The renderer checks each callback before calling it, so any of them may be
 * left unset. It keeps the line list by pointer and does not own it.
 */
#pragma once

#include "domain/cart_line_list.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class QLabel;
class QScrollArea;
class QWidget;
class TAppTileButton;

// Draws the cart of the sales screen into its scroll area: one row per line with
// name, quantity, amount and options; a tap selects a line, and the selected row
// carries five round tiles (plus, minus, options, discount, remove). It owns no
// sales logic: taps become events the screen handles.
class TCartItemListRenderer : public QObject {
  Q_OBJECT
 public:
  explicit TCartItemListRenderer(QScrollArea* host);
  ~TCartItemListRenderer() override;

  void Render(const TCartLineList* lines);
  void SetSelectedLine(const QString& lineId);
  void Relayout();
  bool HasVerticalOverflow() const;

  QString SelectedLineId() const { return selectedLineId_; }
  int TotalHeight() const { return totalHeight_; }
  int RowCount() const { return static_cast<int>(rows_.size()); }
  QWidget* Row(int i) const { return rows_[i].Panel; }
  QLabel* NameLabel(int i) const { return rows_[i].Name; }
  QLabel* QuantityLabel(int i) const { return rows_[i].Quantity; }
  QLabel* AmountLabel(int i) const { return rows_[i].Amount; }
  QLabel* OptionLabel(int i, int j) const { return rows_[i].Options[j]; }
  TAppTileButton* PlusTile() const { return tiles_[0]; }
  TAppTileButton* MinusTile() const { return tiles_[1]; }
  TAppTileButton* OptionsTile() const { return tiles_[2]; }
  TAppTileButton* DiscountTile() const { return tiles_[3]; }
  TAppTileButton* RemoveTile() const { return tiles_[4]; }
  QWidget* Content() const { return content_; }

  // Each callback gets the renderer as sender. An empty lineId here means the selection was
  // cleared.
  std::function<void(QObject* sender, const QString& lineId)> OnLineSelected;
  // quantity is the requested new quantity, not a delta.
  std::function<void(QObject* sender, const QString& lineId, std::int32_t quantity)> OnQuantityChange;
  std::function<void(QObject* sender, const QString& lineId)> OnEditOptions;
  std::function<void(QObject* sender, const QString& lineId)> OnDiscount;
  std::function<void(QObject* sender, const QString& lineId)> OnRemove;
  // Asked for the selected line's menu id each time the tiles are placed. false, or no callback,
  // hides the options tile.
  std::function<bool(const QString& menuId)> OnCanEditOptions;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Widgets of one rendered row, all children of Panel. Options holds one label per line option,
  // in order.
  struct RowWidgets {
    QWidget* Panel = nullptr;
    QLabel* Name = nullptr;
    QLabel* Quantity = nullptr;
    QLabel* Amount = nullptr;
    std::vector<QLabel*> Options;
    QWidget* Line = nullptr;
  };

  int RowWidth() const;
  int NameHeight(const QString& name) const;
  int RowHeight(const TCartLine& line) const;
  bool IsSelected(const TCartLine& line) const;
  void PlaceRow(int index, int y);
  void UpdateSelection();
  void PlaceTiles(int row);
  void HideTiles();
  void ClearRows();
  void HandleRowClick(int index);
  void HandleEmptyClick();
  const TCartLine* FindSelected() const;

  // A destroyed scroll area reads as null here, and the layout code checks for that before using
  // the viewport.
  QPointer<QScrollArea> host_;
  QWidget* content_ = nullptr;
  // Not owned. Set by Render and read by every later layout pass and tap.
  const TCartLineList* lines_ = nullptr;
  QString selectedLineId_;
  std::vector<RowWidgets> rows_;
  int totalHeight_ = 0;
  // One shared set of tiles, reparented into whichever row is selected.
  std::array<TAppTileButton*, 5> tiles_{};
};
