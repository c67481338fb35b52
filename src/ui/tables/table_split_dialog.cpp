/*
 * Lets the user choose which unpaid lines, and how many units of each, move when a table is split,
 * and prices that choice. Execute sets the texts, copies the line snapshots, and then BuildRows
 * makes one row panel per line and LayoutRows sizes the rows to the list's viewport. Check box and
 * stepper clicks go through HandleLineCheckClick and SetLineQuantity, which update a row's
 * selected quantity, its labels and the footer total. After an accept, CollectItems and MoveAmount
 * read rows_ and lines_ by the same index, so both must keep the same length and order.
 */
#include "ui/tables/table_split_dialog.h"

#include "core/app_locale.h"
#include "core/app_money.h"
#include "core/app_text.h"
#include "domain/sales_flow_types.h"
#include "ui/kit/app_layout.h"
#include "ui/kit/app_tile_button.h"
#include "ui/kit/app_ui_utils.h"
#include "ui/kit/message_boxes.h"
#include "ui/popups/modal_runner.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace {

// The dialog, footer, list content and viewport are all filled with this colour, while each row
// panel is white.
const QColor kFormColour(0xF8, 0xF8, 0xF8);
// Rows are 52 px tall with their tops 60 px apart, which leaves an 8 px gap of form colour between
// rows.
constexpr int kRowPitch = 60;
constexpr int kRowHeight = 52;
constexpr int kNarrowRowWidth = 400;
// Equals the narrow width plus the 24 px that LayoutRows subtracts. Any viewport at least this
// wide therefore gives rows at least 400 px wide.
constexpr int kWideFrom = 424;

// Starts from UiFont for the family and weight, then setPixelSize replaces the point size, so the
// sizes used in this file are pixels.
QFont PixelFont(int pixels, bool bold = false) {
  QFont font = AppFonts::UiFont(9, bold);
  font.setPixelSize(pixels);
  return font;
}

// Every label here ignores the mouse, so clicks fall through to whatever lies under it in the row.
QLabel* MakeLabel(QWidget* parent, const QFont& font, Qt::Alignment alignment) {
  auto* label = new QLabel(parent);
  label->setFont(font);
  label->setAlignment(alignment);
  // The labels sit beside the stepper; a tap near a button must reach it.
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return label;
}

// A 32 px tall button at y 10 inside a 52 px row leaves 10 px above and below it.
TAppTileButton* MakeStepButton(QWidget* parent, const QString& caption, int left) {
  auto* button = new TAppTileButton(parent);
  button->SetCaption(caption);
  button->setFont(PixelFont(16, true));
  button->setGeometry(left, 10, 36, 32);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

// A 40 px button at y 44 inside the 96 px footer ends at 84, which leaves 12 px below it. The
// amount label sits above it.
TAppTileButton* MakeFooterButton(QWidget* parent, int left) {
  auto* button = new TAppTileButton(parent);
  button->setGeometry(left, 44, 120, 40);
  button->setFont(PixelFont(14, true));
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

}  // namespace

// The parent is the owner's top-level window, not the owner widget itself. With no owner the
// dialog has no parent.
TfrmTableSplitDialog::TfrmTableSplitDialog(QWidget* owner) : QDialog(owner ? owner->window() : nullptr) {
  AppFonts::EnsureInstalled();
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setWindowTitle(QStringLiteral("Table Split"));
  setFixedSize(560, 480);
  SetPanelColor(this, kFormColour);

  lblSplitHeader_ = new QLabel(this);
  lblSplitHeader_->setFont(PixelFont(13));
  lblSplitHeader_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  lblSplitHeader_->resize(width(), 36);
  // The header is aligned to the top, the footer to the bottom, and the scroll box (Client) fills
  // the rest. The two Realign calls at the end apply these alignments.
  AppGeometry::SetAlign(lblSplitHeader_, AppGeometry::Align::Top);
  AppGeometry::SetSpacing(lblSplitHeader_, {24, 12, 24, 8});

  pnlSplitFooter_ = new QWidget(this);
  SetPanelColor(pnlSplitFooter_, kFormColour);
  pnlSplitFooter_->resize(width(), 96);
  AppGeometry::SetAlign(pnlSplitFooter_, AppGeometry::Align::Bottom);

  lblSplitAmount_ = new QLabel(pnlSplitFooter_);
  lblSplitAmount_->setFont(PixelFont(13, true));
  lblSplitAmount_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  lblSplitAmount_->resize(width(), 28);
  AppGeometry::SetAlign(lblSplitAmount_, AppGeometry::Align::Top);
  AppGeometry::SetSpacing(lblSplitAmount_, {24, 8, 24, 0});

  btnSplitCancel_ = MakeFooterButton(pnlSplitFooter_, 24);
  connect(btnSplitCancel_, &TAppTileButton::OnClick, this, [this] { reject(); });
  // 560 - 144 = 416, so OK spans 416 to 536 and ends 24 px from the right edge, mirroring Cancel's
  // 24 px from the left.
  btnSplitOk_ = MakeFooterButton(pnlSplitFooter_, width() - 144);
  btnSplitOk_->SetBaseColor(QColor(0x3B, 0x82, 0xF6));
  btnSplitOk_->SetHoverColor(QColor(0x25, 0x63, 0xEB));
  btnSplitOk_->SetPressedColor(QColor(0x1D, 0x4E, 0xD8));
  btnSplitOk_->SetBorderColor(QColor(0x3B, 0x82, 0xF6));
  btnSplitOk_->SetTextColor(Qt::white);
  connect(btnSplitOk_, &TAppTileButton::OnClick, this, [this] { btnOkClick(); });

  sbxSplitLines_ = new QScrollArea(this);
  sbxSplitLines_->setFrameShape(QFrame::NoFrame);
  // The scroll box does not resize the content; LayoutRows sets its size, and the box scrolls when
  // that size exceeds the viewport.
  sbxSplitLines_->setWidgetResizable(false);
  sbxSplitLines_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  linesContent_ = new QWidget;
  SetPanelColor(linesContent_, kFormColour);
  sbxSplitLines_->setWidget(linesContent_);
  SetPanelColor(sbxSplitLines_->viewport(), kFormColour);
  // Watches the viewport's resize events; see eventFilter.
  sbxSplitLines_->viewport()->installEventFilter(this);
  AppGeometry::SetAlign(sbxSplitLines_, AppGeometry::Align::Client);
  AppGeometry::SetSpacing(sbxSplitLines_, {24, 0, 24, 8});
  AppGeometry::Realign(this);
  AppGeometry::Realign(pnlSplitFooter_);
  // With no rows yet, the footer shows a move amount of zero.
  UpdateFooter();
}

// Deletes the row panels before Qt deletes the content widget. A deleted child leaves its parent's
// child list, so the panels are not deleted twice.
TfrmTableSplitDialog::~TfrmTableSplitDialog() { ClearRows(); }

bool TfrmTableSplitDialog::Execute(QWidget* owner, const QString& tableName, std::int64_t& amount,
                                   std::vector<TSplitItemInput>& items,
                                   const std::vector<TTableOrderLineSnapshot>& lines) {
  // The outputs are reset first, so every false return leaves `items` empty and `amount` at 0.
  items.clear();
  amount = 0;
  if (lines.empty()) return false;
  // setParent with the current flags keeps this a dialog; passing only a parent would reset the
  // window flags.
  if (owner && owner->window() != parentWidget()) setParent(owner->window(), windowFlags());
  setWindowTitle(AppLocale::TextSplitTableTitle());
  lblSplitHeader_->setText(QStringLiteral("%1 — %2").arg(tableName, AppLocale::TextSelectItemsToMove()));
  btnSplitCancel_->SetCaption(AppLocale::TextCancel());
  btnSplitOk_->SetCaption(AppLocale::TextOK());
  // A copy of the snapshots. Rows index into it both while pricing and after the dialog closes.
  lines_ = lines;
  BuildRows();
  // The viewport may not have its final width yet. The resize event caught by eventFilter lays the
  // rows out again once it does.
  LayoutRows();
  if (ModalRunner::Exec(this) != QDialog::Accepted) return false;
  // Reads the selection only after an accept; a reject or close returns false with the outputs
  // still cleared.
  items = CollectItems();
  if (items.empty()) return false;
  amount = MoveAmount();
  return true;
}

void TfrmTableSplitDialog::ClearRows() {
  // Deleting a panel also deletes its check box, labels and buttons. Each Row then holds dangling
  // pointers, which is why the vector is cleared right after.
  for (Row& row : rows_) delete row.Panel;
  rows_.clear();
}

// Each row's handlers capture its index, not a pointer. They look up rows_[tag] at click time, so
// a stepper always starts from the current selected quantity.
void TfrmTableSplitDialog::BuildRows() {
  ClearRows();
  rows_.reserve(lines_.size());
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const TTableOrderLineSnapshot& line = lines_[i];
    const int tag = static_cast<int>(i);
    Row row;
    row.LineId = line.TableOrderItemId;
    // A negative line quantity gives a maximum of 0, so the stepper and the check box can only
    // select 0 for that line.
    row.MaxQuantity = std::max(0, line.Quantity);
    row.Panel = new QWidget(linesContent_);
    SetPanelColor(row.Panel, Qt::white);
    // This is a provisional narrow geometry; LayoutRows replaces the width and adjusts the amount
    // column.
    row.Panel->setGeometry(0, kRowPitch * tag, kNarrowRowWidth, kRowHeight);

    row.Check = new QCheckBox(row.Panel);
    row.Check->setGeometry(12, 16, 20, 20);
    // QCheckBox::clicked fires only on user clicks, not on the setChecked call in SetLineQuantity,
    // so the two handlers cannot call each other in a loop.
    connect(row.Check, &QCheckBox::clicked, this, [this, tag](bool checked) { HandleLineCheckClick(tag, checked); });

    row.Name = MakeLabel(row.Panel, PixelFont(12), Qt::AlignLeft | Qt::AlignVCenter);
    row.Name->setGeometry(40, 8, 220, 36);
    // The name shows the line's full quantity; the selected count is shown in QuantityLabel.
    row.Name->setText(QStringLiteral("%1 (x%2)").arg(line.MenuNameSnapshot).arg(line.Quantity));

    row.Minus = MakeStepButton(row.Panel, QStringLiteral("-"), 280);
    // Pressing minus at 0 asks for -1, which SetLineQuantity clamps back to 0.
    connect(row.Minus, &TAppTileButton::OnClick, this,
            [this, tag] { SetLineQuantity(tag, rows_[static_cast<std::size_t>(tag)].SelectedQuantity - 1); });

    row.QuantityLabel = MakeLabel(row.Panel, PixelFont(12, true), Qt::AlignCenter);
    row.QuantityLabel->setGeometry(324, 16, 36, 20);
    row.QuantityLabel->setText(QStringLiteral("0"));

    row.Plus = MakeStepButton(row.Panel, QStringLiteral("+"), 364);
    connect(row.Plus, &TAppTileButton::OnClick, this,
            [this, tag] { SetLineQuantity(tag, rows_[static_cast<std::size_t>(tag)].SelectedQuantity + 1); });

    row.Amount = MakeLabel(row.Panel, PixelFont(12), Qt::AlignRight | Qt::AlignVCenter);
    row.Amount->setGeometry(416, 16, 100, 20);
    row.Amount->setText(AppMoney::FormatMoneyAmount(0));
    row.Panel->show();
    rows_.push_back(row);
  }
  UpdateFooter();
}

void TfrmTableSplitDialog::LayoutRows() {
  const int w = sbxSplitLines_->viewport()->width();
  // Example: a viewport 500 wide gives rows 476 wide, and the amount column is then 476 - 416 - 8
  // = 52 px. A viewport 420 wide falls back to rows 400 wide.
  const int rowWidth = w >= kWideFrom ? w - 24 : kNarrowRowWidth;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    Row& row = rows_[i];
    row.Panel->setGeometry(0, kRowPitch * static_cast<int>(i), rowWidth, kRowHeight);
    // The amount ends inside the row: a row narrower than the columns would cut
    // the right-aligned amount off at its last digits.
    row.Amount->setGeometry(416, 16, std::clamp(rowWidth - 416 - 8, 40, 100), 20);
  }
  // The height is kept at least 1 so an empty list still has a size. The width matches the rows,
  // so the list only scrolls sideways when the 400 px fallback is wider than the viewport.
  linesContent_->resize(rowWidth, std::max(1, kRowPitch * static_cast<int>(rows_.size())));
}

// Lays out only on the viewport's resize, then passes every event on to the base filter unchanged.
bool TfrmTableSplitDialog::eventFilter(QObject* watched, QEvent* event) {
  // The rows follow the list's visible width, known only once the scroll box has
  // laid out its viewport (after the dialog's own resize).
  if (watched == sbxSplitLines_->viewport() && event->type() == QEvent::Resize) LayoutRows();
  return QDialog::eventFilter(watched, event);
}

// Builds a throwaway cart line from the snapshot and lets its LineTotal do the pricing. A zero or
// negative quantity returns 0 before any line is built.
std::int64_t TfrmTableSplitDialog::LineAmount(const TTableOrderLineSnapshot& line, int quantity) {
  if (quantity <= 0) return 0;
  TCartLine cart;
  cart.LineId = line.TableOrderItemId;
  cart.MenuId = line.MenuId;
  cart.MenuName = line.MenuNameSnapshot;
  cart.UnitPrice = line.PriceSnapshot;
  cart.Quantity = quantity;
  cart.AutoDiscount = line.AutoDiscount;
  cart.ManualDiscount = line.ManualDiscount;
  // Moving part of a line takes its share of a fixed amount off, as the split stores it.
  if (line.ManualDiscount.Kind == TDiscountKind::dkAmount)
    cart.ManualDiscount.Value = MovedAmountShare(line.ManualDiscount.Value, quantity, line.Quantity);
  cart.TaxTreatment = line.TaxTreatmentSnapshot;
  // Options are copied with their own quantities and price deltas, so they count in the total just
  // as they do on the cart line.
  for (const TTableOrderLineOptionSnapshot& o : line.Options)
    cart.AddOption(TCartLineOption{o.OptionGroupId, o.OptionItemId, o.OptionGroupNameSnapshot,
                                   o.OptionItemNameSnapshot, o.PriceDeltaSnapshot, o.Quantity});
  return cart.LineTotal();
}

void TfrmTableSplitDialog::SetLineQuantity(int row, int quantity) {
  // Rows outside the list are ignored.
  if (row < 0 || row >= static_cast<int>(rows_.size())) return;
  Row& r = rows_[static_cast<std::size_t>(row)];
  quantity = std::clamp(quantity, 0, r.MaxQuantity);
  r.SelectedQuantity = quantity;
  r.QuantityLabel->setText(QString::number(quantity));
  // Keeps the check box in step with the quantity: checked exactly when at least one unit is
  // selected.
  r.Check->setChecked(quantity > 0);
  r.Amount->setText(AppMoney::FormatMoneyAmount(LineAmount(lines_[static_cast<std::size_t>(row)], quantity)));
  UpdateFooter();
}

// Sums LineAmount over rows with a selection, so the footer total and Execute's amount come from
// the same pricing.
std::int64_t TfrmTableSplitDialog::MoveAmount() const {
  std::int64_t total = 0;
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].SelectedQuantity > 0) total += LineAmount(lines_[i], rows_[i].SelectedQuantity);
  return total;
}

// Returns the lines in row order, which is the order of the snapshots, skipping rows with nothing
// selected.
std::vector<TSplitItemInput> TfrmTableSplitDialog::CollectItems() const {
  std::vector<TSplitItemInput> items;
  for (const Row& row : rows_)
    if (row.SelectedQuantity > 0) items.push_back(TSplitItemInput{row.LineId, row.SelectedQuantity});
  return items;
}

// Runs after every quantity change and after each rebuild, so the footer always shows the current
// total.
void TfrmTableSplitDialog::UpdateFooter() {
  lblSplitAmount_->setText(AppText::Fill(LocalText(QStringLiteral("이동 금액: %s"), QStringLiteral("Move amount: %s")),
                                         {AppMoney::FormatMoneyAmount(MoveAmount())}));
}

// Unchecking clears the row. Checking an empty row selects all of its units: a line of 3 goes from
// 0 to 3. When the maximum is 0, SetLineQuantity sets the box back to unchecked.
void TfrmTableSplitDialog::HandleLineCheckClick(int row, bool checked) {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return;
  if (!checked)
    SetLineQuantity(row, 0);
  else if (rows_[static_cast<std::size_t>(row)].SelectedQuantity < 1)
    SetLineQuantity(row, rows_[static_cast<std::size_t>(row)].MaxQuantity);
}

// OK with nothing selected shows a warning and leaves the dialog open. With a selection it accepts
// the dialog.
void TfrmTableSplitDialog::btnOkClick() {
  if (CollectItems().empty()) {
    AppUIUtils::ShowMessageBox(this, AppLocale::TextSelectAtLeastOneItem(), AppLocale::TextNotice(),
                               MsgFlags::Ok | MsgFlags::IconWarning);
    return;
  }
  accept();
}
