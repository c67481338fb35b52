/*
 * Renders a cart line list into a scroll area as absolutely placed row widgets and turns taps into
 * callbacks. Render rebuilds every row and keeps the list pointer it was given, so the list must
 * stay valid until the next Render; Relayout only repositions the existing rows. The selection is
 * held as a line id. One shared set of five action tiles is moved into the selected row's panel,
 * and HideTiles puts them back under the content widget before any rows are deleted. One event
 * filter, installed on rows, content and viewport, turns left-button releases into selection or
 * deselection and refits the content height when the viewport resizes.
 */
#include "ui/sales/cart_item_renderer.h"

#include "core/app_money.h"
#include "core/app_text.h"
#include "ui/kit/app_layout.h"
#include "ui/kit/app_tile_button.h"
#include "ui/kit/app_ui_utils.h"
#include "ui/kit/ui_assets.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <limits>

namespace {

using AppWidgets::MakeLabel;

// Each row panel stores its index under this property. The event filter reads it to tell a row
// from the content or the viewport.
constexpr const char* kRowProperty = "cartRow";

const QColor kSelectedRow(0xF0, 0xF5, 0xFF);
const QColor kRow(0xFF, 0xFF, 0xFF);

// Amounts of a row are shown from 32-bit values; a product beyond that edge is
// shown at the edge rather than wrapped into a wrong sign.
std::int32_t Clamp32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

TCartItemListRenderer::TCartItemListRenderer(QScrollArea* host) : QObject(host), host_(host) {
  AppFonts::EnsureInstalled();
  // The content widget is sized by hand in Render, Relayout and the resize filter, so the scroll
  // area must not resize it.
  host_->setWidgetResizable(false);
  content_ = new QWidget;
  SetPanelColor(content_, kRow);
  host_->setWidget(content_);
  // Filters on the content and viewport catch taps below the last row; those clear the selection.
  content_->installEventFilter(this);
  host_->viewport()->installEventFilter(this);
  TdmUiAssets* assets = dmUiAssets::UiAssets();
  struct Look {
    TAppImageList* images;
    int index;
    QColor base, hover, pressed, text;
  };
  // This order fixes the tile indices the handlers below rely on: 0 plus, 1 minus, 2 options, 3
  // discount, 4 remove.
  const Look looks[5] = {
      {assets->AccentAddIcons, 0, QColor(0xEE, 0xF5, 0xFF), QColor(0xE3, 0xEE, 0xFF), QColor(0xD7, 0xE7, 0xFF),
       QColor(0x3B, 0x82, 0xF6)},
      {assets->DangerIcons, 0, QColor(0xFF, 0xF1, 0xF1), QColor(0xFF, 0xE6, 0xE6), QColor(0xFF, 0xDA, 0xDA),
       QColor(0xEF, 0x44, 0x44)},
      {assets->DarkIcons, 1, QColor(0xFA, 0xFA, 0xFA), QColor(0xF3, 0xF4, 0xF6), QColor(0xE5, 0xE7, 0xEB),
       QColor(0x1F, 0x29, 0x37)},
      {assets->DarkIcons, 4, QColor(0xFA, 0xFA, 0xFA), QColor(0xF3, 0xF4, 0xF6), QColor(0xE5, 0xE7, 0xEB),
       QColor(0x1F, 0x29, 0x37)},
      {assets->DangerIcons, 1, QColor(0xFF, 0xF1, 0xF1), QColor(0xFF, 0xE6, 0xE6), QColor(0xFF, 0xDA, 0xDA),
       QColor(0xEF, 0x44, 0x44)},
  };
  for (int i = 0; i < 5; ++i) {
    auto* tile = new TAppTileButton(content_);
    tile->resize(34, 34);
    tile->SetCornerRadius(17);
    tile->SetIconSpacing(0);
    tile->SetImages(looks[i].images);
    tile->SetImageIndex(looks[i].index);
    tile->SetBaseColor(looks[i].base);
    tile->SetBorderColor(looks[i].base);
    tile->SetHoverColor(looks[i].hover);
    tile->SetPressedColor(looks[i].pressed);
    tile->SetTextColor(looks[i].text);
    tile->setCursor(Qt::PointingHandCursor);
    // Tiles start hidden and are shown only inside the selected row, by PlaceTiles.
    tile->hide();
    tiles_[i] = tile;
  }
  connect(tiles_[0], &TAppBaseButton::OnClick, this, [this] {
    const TCartLine* line = FindSelected();
    // The renderer asks for the current quantity plus one but leaves the line unchanged. The view
    // changes only when the screen renders again.
    if (line && OnQuantityChange) OnQuantityChange(this, line->LineId, line->Quantity + 1);
  });
  connect(tiles_[1], &TAppBaseButton::OnClick, this, [this] {
    const TCartLine* line = FindSelected();
    // Minus never asks for less than one; taking a line out goes through the remove tile.
    if (line && line->Quantity > 1 && OnQuantityChange) OnQuantityChange(this, line->LineId, line->Quantity - 1);
  });
  connect(tiles_[2], &TAppBaseButton::OnClick, this, [this] {
    if (!selectedLineId_.isEmpty() && OnEditOptions) OnEditOptions(this, selectedLineId_);
  });
  connect(tiles_[3], &TAppBaseButton::OnClick, this, [this] {
    if (!selectedLineId_.isEmpty() && OnDiscount) OnDiscount(this, selectedLineId_);
  });
  connect(tiles_[4], &TAppBaseButton::OnClick, this, [this] {
    if (!selectedLineId_.isEmpty() && OnRemove) OnRemove(this, selectedLineId_);
  });
}

TCartItemListRenderer::~TCartItemListRenderer() = default;

int TCartItemListRenderer::RowWidth() const {
  const int c = host_ ? host_->viewport()->width() : 0;
  // Rows are 8 pixels narrower than the viewport, with a floor of 300. For example, a 420-wide
  // viewport gives 412-wide rows.
  return std::max(300, c - 8);
}

int TCartItemListRenderer::NameHeight(const QString& name) const {
  const QString trimmed = AppText::Trim(name);
  // The name's length does not matter: the height is one line of the bold 10-point font, never
  // less than 16.
  if (trimmed.isEmpty()) return 16;
  const QFontMetrics fm(AppFonts::UiFont(10, true));
  return std::max(16, fm.height());
}

int TCartItemListRenderer::RowHeight(const TCartLine& line) const {
  const int n = static_cast<int>(line.Options.size());
  // For example, a 16-pixel name with two options gives 16 + 24 + 36 = 76. With no options the 40
  // is raised to 44.
  return std::max(44, NameHeight(line.MenuName) + 24 + 18 * n);
}

bool TCartItemListRenderer::IsSelected(const TCartLine& line) const {
  // An empty selection matches no line, not even a line whose id is empty.
  return !selectedLineId_.isEmpty() && AppText::SameText(line.LineId, selectedLineId_);
}

const TCartLine* TCartItemListRenderer::FindSelected() const {
  if (!lines_ || selectedLineId_.isEmpty()) return nullptr;
  // Returns null when the selected id is no longer in the list, which the tile handlers treat as
  // nothing to do.
  for (const auto& line : *lines_)
    if (AppText::SameText(line->LineId, selectedLineId_)) return line.get();
  return nullptr;
}

void TCartItemListRenderer::HideTiles() {
  for (TAppTileButton* tile : tiles_) {
    tile->hide();
    // Reparenting to content_ keeps the tiles alive when ClearRows deletes the row panel that was
    // holding them.
    tile->setParent(content_);
  }
}

void TCartItemListRenderer::ClearRows() {
  // A row can be the widget whose press started this render: it goes away when
  // the event loop comes back, not under its own handler.
  for (RowWidgets& row : rows_) {
    row.Panel->hide();
    // The filter comes off at once, so an event reaching the dying panel before its deletion is
    // not read as a row tap.
    row.Panel->removeEventFilter(this);
    row.Panel->deleteLater();
  }
  rows_.clear();
}

void TCartItemListRenderer::Render(const TCartLineList* lines) {
  lines_ = lines;
  // Painting is suspended while rows are rebuilt so the list repaints once. Both return paths turn
  // it back on.
  content_->setUpdatesEnabled(false);
  HideTiles();
  ClearRows();
  // A null list clears the view and fills the viewport height with empty content.
  if (!lines_) {
    totalHeight_ = 0;
    content_->resize(RowWidth(), host_ ? host_->viewport()->height() : 0);
    content_->setUpdatesEnabled(true);
    return;
  }
  const int w = RowWidth();
  int y = 0;
  for (std::size_t i = 0; i < lines_->size(); ++i) {
    const TCartLine& line = *(*lines_)[i];
    RowWidgets row;
    row.Panel = new QWidget(content_);
    row.Panel->setProperty(kRowProperty, static_cast<int>(i));
    row.Panel->installEventFilter(this);
    row.Name = MakeLabel(row.Panel, 10, true, "#1F2937", Qt::AlignLeft | Qt::AlignTop);
    row.Name->setWordWrap(true);
    row.Name->setText(line.MenuName);
    row.Quantity = MakeLabel(row.Panel, 10, false, "#475469", Qt::AlignCenter);
    row.Quantity->setText(QStringLiteral("x") + QString::number(line.Quantity));
    row.Amount = MakeLabel(row.Panel, 10, false, "#1F2937", Qt::AlignRight | Qt::AlignVCenter);
    // The row amount is UnitPrice times Quantity, clamped to 32 bits before formatting. Option
    // surcharges are shown on their own lines, not added here.
    row.Amount->setText(AppMoney::FormatMoneyAmountInt(Clamp32(line.UnitPrice * line.Quantity)));
    for (const TCartLineOption& option : line.Options) {
      QLabel* l = MakeLabel(row.Panel, 8, false, "#677280", Qt::AlignLeft | Qt::AlignVCenter);
      QString text = QStringLiteral("  + ") + option.OptionItemName;
      // Each option shows its delta times the line quantity; a delta of 500 on a quantity of 3
      // shows 1500, formatted. An option with no delta shows only its name.
      if (option.PriceDelta != 0)
        text += QStringLiteral(" (") + AppMoney::FormatMoneyAmountInt(Clamp32(line.Quantity * option.PriceDelta)) +
                QStringLiteral(")");
      l->setText(text);
      row.Options.push_back(l);
    }
    // Labels pass mouse events through, so a tap anywhere on the row reaches the panel's filter.
    for (QLabel* l : row.Panel->findChildren<QLabel*>()) {
      l->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    row.Line = new QWidget(row.Panel);
    SetPanelColor(row.Line, QColor(0xE5, 0xE7, 0xEB));
    row.Line->setAttribute(Qt::WA_TransparentForMouseEvents);
    rows_.push_back(row);
    // The row is pushed first because PlaceRow reads it back from rows_ by index.
    PlaceRow(static_cast<int>(i), y);
    row.Panel->show();
    y += RowHeight(line);
  }
  totalHeight_ = y;
  // Content is at least as tall as the viewport, so taps below the rows land on content_ and clear
  // the selection.
  content_->resize(w, std::max(host_ ? host_->viewport()->height() : 0, y));
  // Colours and tiles are applied once all rows exist, since PlaceTiles moves the tiles into one
  // row's panel.
  UpdateSelection();
  content_->setUpdatesEnabled(true);
}

void TCartItemListRenderer::PlaceRow(int index, int y) {
  const TCartLine& line = *(*lines_)[index];
  RowWidgets& row = rows_[index];
  const int w = RowWidth();
  const int h = RowHeight(line);
  const int nameH = NameHeight(line.MenuName);
  const bool selected = IsSelected(line);
  row.Panel->setGeometry(0, y, w, h);
  // A selected row narrows its name to clear the tiles, which start at w - 198. For example, at w
  // 412 the name is 100 wide when selected and 260 otherwise.
  row.Name->setGeometry(16, 10, selected ? std::max(100, w - 346) : std::max(140, w - 152), nameH);
  row.Quantity->setGeometry(w - 128, 10, 36, 16);
  row.Amount->setGeometry(w - 84, 10, 72, 16);
  // Option lines start 14 pixels below the name and step by 18, matching the 18 per option in
  // RowHeight.
  for (std::size_t j = 0; j < row.Options.size(); ++j)
    row.Options[j]->setGeometry(16, nameH + 14 + 18 * static_cast<int>(j), w - 28, 18);
  row.Line->setGeometry(0, h - 1, w, 1);
}

void TCartItemListRenderer::UpdateSelection() {
  HideTiles();
  if (!lines_) return;
  // The loop goes only as far as both rows_ and the list reach, so a list that changed length
  // since the last Render is not overrun.
  for (std::size_t i = 0; i < rows_.size() && i < lines_->size(); ++i) {
    const bool selected = IsSelected(*(*lines_)[i]);
    SetPanelColor(rows_[i].Panel, selected ? kSelectedRow : kRow);
    if (selected) PlaceTiles(static_cast<int>(i));
  }
}

void TCartItemListRenderer::PlaceTiles(int row) {
  const TCartLine& line = *(*lines_)[row];
  const int w = RowWidth();
  // The 34-high tiles end 8 pixels above the row's bottom.
  const int top = RowHeight(line) - 42;
  // Five 34-wide tiles at a 38-pixel pitch; the last one ends 12 pixels from the right edge.
  const int lefts[5] = {w - 198, w - 160, w - 122, w - 84, w - 46};
  // The options tile shows only when the screen's callback approves the menu id. With no callback
  // set, it stays hidden.
  const bool hasOptions = OnCanEditOptions ? OnCanEditOptions(line.MenuId) : false;
  for (int i = 0; i < 5; ++i) {
    tiles_[i]->setParent(rows_[row].Panel);
    tiles_[i]->move(lefts[i], top);
    tiles_[i]->setVisible(i != 2 || hasOptions);
    tiles_[i]->raise();
  }
}

void TCartItemListRenderer::SetSelectedLine(const QString& lineId) {
  // Reselecting the same id does nothing. Otherwise a present list is fully rebuilt, since the
  // selected row's name width and tiles differ.
  if (lineId == selectedLineId_) return;
  selectedLineId_ = lineId;
  if (lines_)
    Render(lines_);
  else
    UpdateSelection();
}

void TCartItemListRenderer::Relayout() {
  // Keeps the row widgets and only recomputes positions and sizes, for example after the viewport
  // width changes.
  if (!lines_) return;
  int y = 0;
  for (std::size_t i = 0; i < rows_.size() && i < lines_->size(); ++i) {
    PlaceRow(static_cast<int>(i), y);
    if (IsSelected(*(*lines_)[i])) PlaceTiles(static_cast<int>(i));
    y += RowHeight(*(*lines_)[i]);
  }
  totalHeight_ = y;
  content_->resize(RowWidth(), std::max(host_ ? host_->viewport()->height() : 0, y));
}

bool TCartItemListRenderer::HasVerticalOverflow() const {
  // Overflow is reported only when the rows exceed the viewport height by more than 2 pixels.
  return host_ && host_->viewport()->height() + 2 < totalHeight_;
}

void TCartItemListRenderer::HandleRowClick(int index) {
  // Indices outside the current list are ignored.
  if (!lines_ || index < 0 || index >= static_cast<int>(lines_->size())) return;
  SetSelectedLine((*lines_)[index]->LineId);
  // The handler is called after the rebuild, so it already sees the new selection.
  if (OnLineSelected) OnLineSelected(this, selectedLineId_);
}

void TCartItemListRenderer::HandleEmptyClick() {
  // A tap on empty space with nothing selected raises no event.
  if (selectedLineId_.isEmpty()) return;
  SetSelectedLine(QString());
  if (OnLineSelected) OnLineSelected(this, QString());
}

bool TCartItemListRenderer::eventFilter(QObject* watched, QEvent* event) {
  // The list fills at least the visible height. A hidden screen's viewport takes
  // its new size only when it is shown, after the last layout: fill it again
  // then, or the old, taller height leaves a scroll bar over a short list.
  if (event->type() == QEvent::Resize && host_ && watched == host_->viewport()) {
    const int height = std::max(host_->viewport()->height(), totalHeight_);
    if (content_->height() != height) content_->resize(content_->width(), height);
  }
  if (event->type() == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton) {
      // Selection acts on the left button's release, not on its press.
      const QVariant row = watched->property(kRowProperty);
      // A release that a tile of the row let through is the tile's, not a row tap.
      auto* panel = qobject_cast<QWidget*>(watched);
      if (row.isValid() && panel && panel->childAt(mouse->position().toPoint())) return true;
      if (row.isValid()) {
        HandleRowClick(row.toInt());
        return true;
      }
      // Taps on empty space are consumed here, after deselecting.
      if (watched == content_ || (host_ && watched == host_->viewport())) {
        HandleEmptyClick();
        return true;
      }
    }
  }
  return QObject::eventFilter(watched, event);
}
