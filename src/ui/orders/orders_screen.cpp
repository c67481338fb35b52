/*
 * Builds the order management screen. The left column holds the in-preparation list above a
 * collapsible completed-today section; the right column holds a header card and an item card for
 * the selected order, with print, view, cancel, status and help buttons. ReloadData loads the
 * business date's rows and builds one paint view per row, then FillLists splits the rows between
 * the two lists. selected_ is an index into rows_ shared by both lists, and each list item carries
 * its row index in kRowIndexRole. Geometry is computed by hand from the widget size. Button
 * actions run through Guarded, and popups go through hooks_, which the constructor fills with the
 * real dialogs.
 */
#include "ui/orders/orders_screen.h"

#include "core/app_clock.h"
#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/app_log.h"
#include "core/app_money.h"
#include "core/app_text.h"
#include "data/store_context_service.h"
#include "domain/cart_line_list.h"
#include "domain/order_payment_repository.h"
#include "domain/order_repository.h"
#include "domain/order_status_text.h"
#include "domain/sales_history_service.h"
#include "printing/receipt_templates.h"
#include "ui/kit/app_layout.h"
#include "ui/kit/app_round_panel.h"
#include "ui/kit/app_tile_button.h"
#include "ui/kit/app_ui_utils.h"
#include "ui/kit/message_boxes.h"
#include "ui/kit/order_item_renderer.h"
#include "ui/kit/ui_assets.h"
#include "ui/kit/vcl_compat.h"
#include "ui/popups/print_selection_popup.h"
#include "ui/popups/receipt_preview.h"
#include "ui/tables/table_order_help.h"

#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

using AppWidgets::MakeLabel;

// Used as the delegate's size hint, as each item's size hint and as the row unit of the completed
// list height, so all three must agree.
constexpr int kRowHeight = 82;
// Holds the row's index into rows_ and views_, not its position within one list.
constexpr int kRowIndexRole = Qt::UserRole + 1;

const QColor kFrame(0xF8, 0xFA, 0xFC);
const QColor kInk(0x1F, 0x29, 0x37);
const QColor kGrey(0x6B, 0x72, 0x80);

// Shown when a cancel is refused because the order still has unrefunded payments.
QString PaidCancelRefused() {
  return LocalText(QStringLiteral("결제된 주문은 여기서 취소할 수 없습니다. 매출 내역에서 환불해 주세요."),
                   QStringLiteral("A paid order cannot be cancelled here. Refund it from Sales History."));
}

// Shown when a cancel is refused because the sales history reports a card approval with no
// recorded payment.
QString UnrecordedApprovalCancelRefused() {
  return LocalText(QStringLiteral("카드 승인이 저장되지 않은 주문은 취소할 수 없습니다. 결제 복구를 먼저 진행해 주세요."),
                   QStringLiteral("An order whose card approval was not recorded cannot be cancelled. "
                                  "Recover the payment first."));
}

// QLabel draws its text with the WindowText role, so changing the palette recolours the text
// without a style sheet.
void SetLabelColour(QLabel* label, const QColor& colour) {
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, colour);
  label->setPalette(pal);
}

// Corner radius and font are the same for every action button, so callers pass only colours.
void StyleButton(TAppTileButton* b, const QColor& base, const QColor& border, const QColor& text, const QColor& hover,
                 const QColor& pressed) {
  b->SetBaseColor(base);
  b->SetBorderColor(border);
  b->SetTextColor(text);
  b->SetHoverColor(hover);
  b->SetPressedColor(pressed);
  b->SetCornerRadius(14);
  b->setFont(AppFonts::UiFont(10, true));
}

void StyleNeutral(TAppTileButton* b) {
  StyleButton(b, Qt::white, QColor(0xE5, 0xE7, 0xEB), kInk, QColor(0xF3, 0xF4, 0xF6), QColor(0xE5, 0xE7, 0xEB));
}

// Paints the list's rows with the row renderer from views built at reload, so a
// repaint formats nothing and reads nothing.
class TOrderRowDelegate : public QStyledItemDelegate {
 public:
  // views_ is a reference to the screen's own vector, which lives as long as the lists.
  // BuildRowViews must keep it index-aligned with rows_ before the lists are refilled.
  TOrderRowDelegate(const std::vector<TOrderListRowView>& views, QObject* parent)
      : QStyledItemDelegate(parent), views_(views) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The row index comes from the item's role because each list shows only a subset of rows_.
    const int row = index.data(kRowIndexRole).toInt();
    // Skips painting for an index that the current views do not cover.
    if (row < 0 || row >= static_cast<int>(views_.size())) return;
    OrderListRowRenderer::PaintRow(*painter, option.rect, option.state & QStyle::State_Selected, views_[row]);
  }
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return QSize(100, kRowHeight); }

 private:
  const std::vector<TOrderListRowView>& views_;
};

// Uniform sizes hold because every row is kRowHeight high, so the view does not need to measure
// each item.
QListWidget* MakeList(QWidget* parent, const std::vector<TOrderListRowView>& views) {
  auto* list = new QListWidget(parent);
  list->setFrameShape(QFrame::NoFrame);
  list->setUniformItemSizes(true);
  list->setItemDelegate(new TOrderRowDelegate(views, list));
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  QPalette pal = list->palette();
  pal.setColor(QPalette::Base, kFrame);
  list->setPalette(pal);
  return list;
}

}  // namespace

// Hooks are set first and BuildControls must run before ReloadData, because ReloadData fills and
// lays out the widgets BuildControls creates.
TfrmOrdersMain::TfrmOrdersMain(QWidget* owner) : QWidget(owner) {
  AppFonts::EnsureInstalled();
  // The popup's choice becomes an int; PrintSelectedOrder acts only on 1, 2 or 3.
  hooks_.ChoosePrint = [](QWidget* o, bool session) { return int(TfrmPrintSelectionPopup::Execute(o, session)); };
  hooks_.ExecuteReprint = [](QWidget* o, const QString& text, const QByteArray& bytes, const QString& target,
                             const QString& orderId, const QString& tableOrderId, const QString& type,
                             const QString& scope, const std::vector<TKitchenTicket>& tickets) {
    TfrmReceiptPreview::ExecuteReprint(o, text, bytes, target, orderId, tableOrderId, type, scope, tickets);
  };
  hooks_.ShowHelp = [](QWidget* o, int page) { TfrmTableOrderHelp::Execute(o, page); };
  BuildControls();
  resize(1024, 680);
  ReloadData();
  ApplyLanguage();
}

TfrmOrdersMain::~TfrmOrdersMain() = default;

void TfrmOrdersMain::BuildControls() {
  SetPanelColor(this, kFrame);
  pnlLeftColumn_ = new QWidget(this);
  SetPanelColor(pnlLeftColumn_, kFrame);
  pnlRightColumn_ = new QWidget(this);
  SetPanelColor(pnlRightColumn_, kFrame);

  lblWorkingTitle_ = MakeLabel(pnlLeftColumn_, 10, true, kInk);
  // Both lists paint from the same views_ vector; only the row index in each item differs.
  working_ = MakeList(pnlLeftColumn_, views_);
  connect(working_, &QListWidget::itemClicked, this, [this] { HandleListClick(working_); });

  pnlCompleted_ = new QWidget(pnlLeftColumn_);
  SetPanelColor(pnlCompleted_, Qt::white);
  pnlCompletedHeader_ = new QWidget(pnlCompleted_);
  SetPanelColor(pnlCompletedHeader_, Qt::white);
  lblCompletedTitle_ = MakeLabel(pnlCompletedHeader_, 10, true, kInk);
  btnToggle_ = new TAppTileButton(pnlCompletedHeader_);
  StyleButton(btnToggle_, Qt::white, QColor(0xE5, 0xE7, 0xEB), kInk, QColor(0xF3, 0xF4, 0xF6),
              QColor(0xE5, 0xE7, 0xEB));
  btnToggle_->setFont(AppFonts::UiFont(9, true));
  btnToggle_->SetImages(dmUiAssets::UiAssets()->DarkIcons);
  btnToggle_->SetIconSpacing(4);
  // SetCompletedExpanded refuses to expand an empty completed list, so the toggle does nothing
  // then.
  connect(btnToggle_, &TAppBaseButton::OnClick, this, [this] { SetCompletedExpanded(!completedExpanded_); });
  completed_ = MakeList(pnlCompleted_, views_);
  connect(completed_, &QListWidget::itemClicked, this, [this] { HandleListClick(completed_); });
  lblCompletedHint_ = MakeLabel(pnlCompleted_, 10, false, kGrey, Qt::AlignCenter);
  lblCompletedHint_->hide();

  pnlHeaderCard_ = new TAppRoundPanel(pnlRightColumn_);
  pnlHeaderCard_->SetCornerRadius(22);
  pnlHeaderCard_->SetBorderColor(QColor(0xE4, 0xE7, 0xEC));
  lblDetailTitle_ = MakeLabel(pnlHeaderCard_, 14, true, kInk);
  lblDetailTime_ = MakeLabel(pnlHeaderCard_, 10, false, kGrey);
  lblDetailNumber_ = MakeLabel(pnlHeaderCard_, 10, false, kGrey);
  lblTotal_ = MakeLabel(pnlHeaderCard_, 14, true, QColor(0x3B, 0x82, 0xF6), Qt::AlignRight | Qt::AlignVCenter);
  pnlStrike_ = new QWidget(pnlHeaderCard_);
  SetPanelColor(pnlStrike_, QColor(0xDD, 0x77, 0x77));
  // A line drawn across the total of a cancelled order; ShowDetail shows it and LayoutDetailHeader
  // places it.
  pnlStrike_->hide();
  lblDiscount_ = MakeLabel(pnlHeaderCard_, 10, false, kGrey, Qt::AlignRight | Qt::AlignVCenter);
  pnlChip_ = new TAppRoundPanel(pnlHeaderCard_);
  pnlChip_->SetCornerRadius(13);
  pnlChip_->SetBorderColor(Outline::None());
  pnlChip_->SetColor(QColor(0xFA, 0xFA, 0xFA));
  pnlChip_->resize(86, 26);
  lblChip_ = MakeLabel(pnlChip_, 9, true, kGrey, Qt::AlignCenter);
  // The label fills the whole 86×26 chip so the status text stays centred in the chip.
  lblChip_->setGeometry(0, 0, 86, 26);
  btnHelp_ = new TAppTileButton(pnlHeaderCard_);
  StyleNeutral(btnHelp_);
  btnHelp_->hide();
  connect(btnHelp_, &TAppBaseButton::OnClick, this,
          [this] { Guarded("Help", [this] { if (hooks_.ShowHelp) hooks_.ShowHelp(window(), 3); }); });

  pnlItemsCard_ = new TAppRoundPanel(pnlRightColumn_);
  pnlItemsCard_->SetCornerRadius(22);
  pnlItemsCard_->SetBorderColor(QColor(0xE4, 0xE7, 0xEC));
  lblItemCount_ = MakeLabel(pnlItemsCard_, 10, true, kGrey);
  pnlItemArea_ = new QWidget(pnlItemsCard_);
  SetPanelColor(pnlItemArea_, Qt::white);
  lblEmptyState_ = MakeLabel(pnlItemArea_, 10, false, kGrey, Qt::AlignCenter);
  renderer_ = std::make_unique<TOrderItemViewRenderer>(pnlItemArea_);
  pnlButtonBar_ = new QWidget(pnlItemsCard_);
  SetPanelColor(pnlButtonBar_, Qt::white);
  btnOrderSheet_ = new TAppTileButton(pnlButtonBar_);
  btnViewOrder_ = new TAppTileButton(pnlButtonBar_);
  btnCancel_ = new TAppTileButton(pnlButtonBar_);
  btnStatus_ = new TAppTileButton(pnlButtonBar_);
  // Placeholder caption; UpdateActionButtons replaces it with the status's next-step caption for
  // the selected row.
  btnStatus_->SetCaption(LocalText(QStringLiteral("조리 완료"), QStringLiteral("Finish Cooking")));
  btnStatus_->hide();
  connect(btnOrderSheet_, &TAppBaseButton::OnClick, this, [this] { Guarded("Print", [this] { PrintSelectedOrder(); }); });
  connect(btnViewOrder_, &TAppBaseButton::OnClick, this, [this] {
    // Sends a copy of the selected row; nothing happens when no row is selected.
    if (const TOrderListItem* row = SelectedRow()) Q_EMIT OnOpenOrder(this, *row);
  });
  connect(btnCancel_, &TAppBaseButton::OnClick, this, [this] { Guarded("Cancel", [this] { CancelSelectedOrder(); }); });
  connect(btnStatus_, &TAppBaseButton::OnClick, this, [this] { Guarded("Status", [this] { StatusAction(); }); });
}

void TfrmOrdersMain::Guarded(const char* where, const std::function<void()>& action) {
  // No exception may leave a Qt handler: the screen logs it and tells the cashier.
  try {
    action();
  } catch (const std::exception& e) {
    // The same message is both logged with the handler's name and shown to the cashier.
    AppLog::WriteLog(QStringLiteral("Orders.%1: ERROR %2").arg(QLatin1String(where), ExceptionMessage(e)));
    VclCompat::ShowMessage(ExceptionMessage(e));
  }
}

// The pointer points into rows_ and is invalid after the next LoadOrderRows, so callers must not
// keep it across a reload.
const TOrderListItem* TfrmOrdersMain::SelectedRow() const {
  if (selected_ < 0 || selected_ >= static_cast<int>(rows_.size())) return nullptr;
  return &rows_[selected_];
}

void TfrmOrdersMain::LoadOrderRows() {
  // Views are rebuilt at once so views_ keeps the same length and order as rows_.
  rows_ = OrdersScreenData::LoadOrderRows(TStoreContextService::CurrentBusinessDate());
  BuildRowViews();
}

// One view per row in the same order, so a row index reads the matching entry in both vectors.
void TfrmOrdersMain::BuildRowViews() {
  views_.clear();
  views_.reserve(rows_.size());
  for (const TOrderListItem& r : rows_) {
    TOrderListRowView view;
    OrderListRowRenderer::BuildRowView(
        {r.DisplayId, r.OrderTime, r.TotalAmount, r.ItemSummary, r.OrderStatus, r.OrderType, r.SalesChannel}, view);
    views_.push_back(view);
  }
}

void TfrmOrdersMain::ReloadData() {
  // The entry the cashier is looking at, by id: the same position may hold
  // another order after the reload.
  QString keepId;
  bool keepSession = false;
  // The session flag is kept with the id, so a table session is not matched against a plain order
  // with the same id.
  if (const TOrderListItem* row = SelectedRow()) {
    keepId = row->UniqueId;
    keepSession = row->IsTableSession;
  }
  LoadOrderRows();
  AppLog::WriteLog(QStringLiteral("Orders.ReloadData: rows=%1").arg(rows_.size()));
  // Reset before the search: if the kept row is gone, FillLists picks a default instead.
  selected_ = -1;
  // The loop does not run when nothing was selected, and the last match wins.
  for (int i = 0; i < static_cast<int>(rows_.size()) && !keepId.isEmpty(); ++i)
    if (rows_[i].IsTableSession == keepSession && rows_[i].UniqueId == keepId) selected_ = i;
  FillLists();
  LayoutScreen();
}

void TfrmOrdersMain::FillLists() {
  // Read before the lists are cleared, so the selection survives the refill.
  const int previous = selected_;
  working_->clear();
  completed_->clear();
  int workingCount = 0;
  int completedCount = 0;
  for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
    const bool isWorking = OrdersScreenData::IsWorkingRow(rows_[i]);
    auto* item = new QListWidgetItem(OrdersScreenData::ShortOrderNumber(rows_[i].DisplayId));
    item->setData(kRowIndexRole, i);
    item->setSizeHint(QSize(100, kRowHeight));
    (isWorking ? working_ : completed_)->addItem(item);
    ++(isWorking ? workingCount : completedCount);
  }
  lblWorkingTitle_->setText(AppLocale::TextOrdersInPreparationCount(workingCount));
  lblCompletedTitle_->setText(AppLocale::TextCompletedTodayCount(completedCount));
  lblEmptyState_->setVisible(workingCount == 0);
  lblEmptyState_->setText(AppLocale::TextNoOrdersInPreparation());
  // Nothing completed: the section collapses to its header.
  if (completedCount == 0) completedExpanded_ = false;
  UpdateCompletedSection();

  // Keeps the previous row, or else takes the first working row, then the first completed row.
  // Example: no selection, working list empty, completed list holding rows 2 and 5, so row 2 is
  // selected.
  int select = previous;
  if (select < 0) {
    if (working_->count() > 0)
      select = working_->item(0)->data(kRowIndexRole).toInt();
    else if (completed_->count() > 0)
      select = completed_->item(0)->data(kRowIndexRole).toInt();
  }
  SelectRow(select);
  LayoutScreen();
}

void TfrmOrdersMain::SelectRow(int index) {
  // An out-of-range index selects nothing and clears both lists.
  selected_ = (index >= 0 && index < static_cast<int>(rows_.size())) ? index : -1;
  for (QListWidget* list : {working_, completed_}) {
    int hit = -1;
    // At most one list holds the row, so the other list gets row -1 and loses its highlight.
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->data(kRowIndexRole).toInt() == selected_) hit = i;
    list->setCurrentRow(hit);
    if (hit < 0) list->clearSelection();
    // Repaints because the delegate draws the highlight from the item's state.
    list->viewport()->update();
  }
  ShowDetail();
}

bool TfrmOrdersMain::SelectOrderById(const QString& id) {
  // A blank or whitespace-only id returns false without searching.
  if (AppText::Trim(id).isEmpty()) return false;
  int found = -1;
  // Only UniqueId is compared here, not the session flag; the last match wins.
  for (int i = 0; i < static_cast<int>(rows_.size()); ++i)
    if (AppText::SameText(rows_[i].UniqueId, id)) found = i;
  if (found < 0) return false;
  SelectRow(found);
  return true;
}

void TfrmOrdersMain::HandleListClick(QListWidget* list) {
  QListWidgetItem* item = list->currentItem();
  if (!item) return;
  const int row = item->data(kRowIndexRole).toInt();
  if (row < 0) return;
  (list == working_ ? completed_ : working_)->setCurrentRow(-1);
  SelectRow(row);
}

void TfrmOrdersMain::ShowDetail() {
  const TOrderListItem* row = SelectedRow();
  pnlStrike_->hide();
  // Nothing selected: placeholder texts, an empty item view and hidden buttons.
  if (!row) {
    lblDetailTitle_->setText(AppLocale::TextNoOrder());
    lblDetailTime_->clear();
    lblDetailNumber_->setText(QStringLiteral("#-"));
    pnlChip_->hide();
    lblTotal_->setText(AppLocale::TextTotalAmount(QStringLiteral("0")));
    lblDiscount_->setText(AppLocale::TextDiscountAmount(QStringLiteral("0")));
    lblItemCount_->setText(AppLocale::TextZeroItems());
    renderer_->SetStrikeRefunded(false);
    renderer_->Render({});
    UpdateActionButtons();
    return;
  }
  lblDetailTitle_->setText(OrderStatusText::LocalizePlaceLabel(row->TableName));
  lblDetailTime_->setText(OrdersScreenData::TimeOfDay(row->OrderTime));
  const QString number = AppText::Trim(row->DisplayId);
  // A blank display id shows "#ACTIVE" instead of a bare "#".
  lblDetailNumber_->setText(number.isEmpty() ? QStringLiteral("#ACTIVE") : QStringLiteral("#") + number);
  QString chip;
  OrderStatusText::TStatusColor textColour = 0, background = 0;
  OrderStatusText::StatusBadge(row->OrderStatus, row->OrderType, chip, textColour, background);
  lblChip_->setText(chip);
  // The badge colours have no alpha, so OR-ing with 0xFF000000 makes them opaque; 0x3B82F6 becomes
  // 0xFF3B82F6.
  SetLabelColour(lblChip_, QColor::fromRgb(textColour | 0xFF000000u));
  pnlChip_->SetColor(QColor::fromRgb(background | 0xFF000000u));
  pnlChip_->show();
  lblTotal_->setText(AppLocale::TextTotalAmount(AppMoney::FormatMoneyAmountInt(row->TotalAmount)));
  lblDiscount_->setText(AppLocale::TextDiscountAmount(AppMoney::FormatMoneyAmountInt(row->DiscountAmount)));
  const bool cancelled = OrderStatusText::IsCancelledStatus(row->OrderStatus);
  QFont totalFont = AppFonts::UiFont(14, true);
  totalFont.setStrikeOut(cancelled);
  lblTotal_->setFont(totalFont);
  SetLabelColour(lblTotal_, cancelled ? QColor(0xDD, 0x77, 0x77) : QColor(0x3B, 0x82, 0xF6));
  // A cancelled order gets a struck-out red total, the strike panel, and struck items in the
  // renderer.
  pnlStrike_->setVisible(cancelled);

  // Items are read from storage every time a row is shown.
  const std::vector<TOrderDetailItem> items = OrdersScreenData::LoadDetailItems(row->UniqueId, row->IsTableSession);
  lblItemCount_->setText(AppLocale::TextItemCount(static_cast<int>(items.size())));
  std::vector<TOrderItemData> data;
  for (std::size_t i = 0; i < items.size(); ++i) {
    TOrderItemData d;
    // The item id is only its position in this list.
    d.Id = QString::number(i);
    d.Name = items[i].MenuName;
    d.Quantity = items[i].Quantity;
    // Computed in 64 bits and clamped: 3,000,000 × 1,000 = 3,000,000,000 exceeds INT32_MAX, so the
    // line shows 2,147,483,647.
    const std::int64_t amount = static_cast<std::int64_t>(items[i].UnitPrice) * items[i].Quantity;
    d.Amount = static_cast<std::int32_t>(std::clamp<std::int64_t>(amount, INT32_MIN, INT32_MAX));
    for (const TOrderDetailOption& o : items[i].Options) d.Options.push_back({o.Name, o.PriceDelta});
    data.push_back(std::move(d));
  }
  renderer_->SetStrikeRefunded(cancelled);
  renderer_->Render(data);
  UpdateActionButtons();
  // Laid out afterwards because the header depends on the total's text width and on which buttons
  // are visible.
  LayoutScreen();
}

void TfrmOrdersMain::UpdateActionButtons() {
  const TOrderListItem* row = SelectedRow();
  // Styles and captions are set on every call so a language change reaches the buttons.
  StyleNeutral(btnOrderSheet_);
  StyleNeutral(btnViewOrder_);
  StyleButton(btnStatus_, QColor(0x3B, 0x82, 0xF6), QColor(0x3B, 0x82, 0xF6), Qt::white, QColor(0x25, 0x78, 0xE9),
              QColor(0x12, 0x61, 0xD2));
  StyleButton(btnCancel_, Qt::white, QColor(0xEF, 0x44, 0x44), QColor(0xEF, 0x44, 0x44), QColor(0xF3, 0xF4, 0xF6),
              QColor(0xE5, 0xE7, 0xEB));
  btnOrderSheet_->SetCaption(AppLocale::TextOrderSheet());
  btnViewOrder_->SetCaption(AppLocale::TextViewOrder());
  btnCancel_->SetCaption(AppLocale::TextCancelOrderButton());
  btnHelp_->SetCaption(AppLocale::TextHelp());
  if (!row) {
    for (QWidget* w : {static_cast<QWidget*>(btnOrderSheet_), static_cast<QWidget*>(btnViewOrder_),
                       static_cast<QWidget*>(btnCancel_), static_cast<QWidget*>(btnStatus_),
                       static_cast<QWidget*>(btnHelp_)})
      w->hide();
    LayoutActionButtons();
    return;
  }
  btnOrderSheet_->show();
  // Viewing is offered only for plain orders, not table sessions.
  btnViewOrder_->setVisible(!row->IsTableSession);
  QString caption;
  const bool hasStep = OrderStatusText::NextActionCaption(row->OrderStatus, row->OrderType, caption);
  btnStatus_->SetCaption(caption);
  // The status step needs both a linked order id and a next step for the current status and type.
  btnStatus_->setVisible(!AppText::Trim(row->LinkedOrderId).isEmpty() && hasStep);
  // Cancelling is offered only for plain orders in a cancellable status; table sessions get the
  // help button instead.
  btnCancel_->setVisible(!row->IsTableSession && OrdersScreenData::IsCancellableStatus(row->OrderStatus));
  btnHelp_->setVisible(row->IsTableSession);
  LayoutActionButtons();
}

void TfrmOrdersMain::LayoutActionButtons() {
  // The visible buttons among print, view and cancel share the top row; the status button takes a
  // full-width row below it.
  std::vector<TAppTileButton*> first;
  for (TAppTileButton* b : {btnOrderSheet_, btnViewOrder_, btnCancel_})
    if (!b->isHidden()) first.push_back(b);
  const bool statusVisible = !btnStatus_->isHidden();
  // The bar sits 24 px above the card's bottom: 68 px for one row, 104 px when the status row is
  // added.
  const int barHeight = statusVisible ? 104 : 68;
  const QRect card = pnlItemsCard_->rect();
  pnlButtonBar_->setGeometry(24, card.height() - 24 - barHeight, std::max(0, card.width() - 48), barHeight);
  const int barWidth = pnlButtonBar_->width();
  const int n = static_cast<int>(first.size());
  if (n > 0) {
    const std::vector<int> widths =
        AppTileButton::ShareRowWidths({first.begin(), first.end()}, barWidth - 12 * (n - 1), 72, 24);
    // Without status the 44 px row is centred, (68 − 44) / 2 = 12; with status the top row sits at
    // 8 and the status row at 60.
    const int y = statusVisible ? 8 : (barHeight > 44 ? (barHeight - 44) / 2 : 12);
    int x = 0;
    for (int i = 0; i < n; ++i) {
      first[i]->setGeometry(x, y, widths[i], 44);
      x += widths[i] + 12;
    }
  }
  if (statusVisible) btnStatus_->setGeometry(0, 60, barWidth, 44);
}

// Empty gives 94. Otherwise the list shows 3..6 rows plus 12, capped at 45% of the column (at
// least 94) and at 420. Example: 10 items in a 700 px column: wanted 504, cap 315, result 315.
int TfrmOrdersMain::CompletedListHeightFor(int itemCount, int leftColumnHeight) {
  if (itemCount <= 0) return 94;
  const int n = std::clamp(itemCount, 3, 6);
  const int wanted = n * kRowHeight + 12;
  // A column height of 0, before the first layout, uses the 420 cap.
  int cap = leftColumnHeight > 0 ? std::max(94, leftColumnHeight * 45 / 100) : 420;
  cap = std::min(cap, 420);
  return std::min(wanted, cap);
}

int TfrmOrdersMain::CompletedSectionHeight() const {
  // The 32 px header is always shown; the list height is added only when expanded.
  return completedExpanded_ ? 32 + CompletedListHeightFor(completed_->count(), pnlLeftColumn_->height()) : 32;
}

void TfrmOrdersMain::SetCompletedExpanded(bool expanded) {
  // An empty list cannot be expanded.
  completedExpanded_ = expanded && completed_->count() > 0;
  UpdateCompletedSection();
}

void TfrmOrdersMain::UpdateCompletedSection() {
  if (completed_->count() == 0) completedExpanded_ = false;
  completed_->setVisible(completedExpanded_ && completed_->count() > 0);
  lblCompletedHint_->setVisible(completedExpanded_ && completed_->count() == 0);
  lblCompletedHint_->setText(AppLocale::TextNoCompletedOrders());
  btnToggle_->SetCaption(completedExpanded_ ? AppLocale::TextCollapse() : AppLocale::TextView());
  btnToggle_->SetImageIndex(completedExpanded_ ? 9 : 10);
  LayoutScreen();
}

void TfrmOrdersMain::LayoutScreen() {
  // Skips layout while the widget has no width and before BuildControls has made the panels.
  if (width() < 1 || !pnlLeftColumn_) return;
  // Example: width 1024 gives a 614 px left column and a 410 px right column.
  const int leftWidth = width() * 3 / 5;
  pnlLeftColumn_->setGeometry(0, 0, leftWidth, height());
  pnlRightColumn_->setGeometry(leftWidth, 0, width() - leftWidth, height());

  const int lw = leftWidth;
  const int lh = height();
  lblWorkingTitle_->setGeometry(24, 6, std::max(0, lw - 48), 32);
  const int sectionHeight = CompletedSectionHeight();
  // The completed section is anchored 24 px above the bottom and grows upward; the working list
  // takes the space between its title and that section.
  const int sectionTop = lh - 24 - sectionHeight;
  pnlCompleted_->setGeometry(24, sectionTop, std::max(0, lw - 48), sectionHeight);
  const int stripWidth = pnlCompleted_->width();
  pnlCompletedHeader_->setGeometry(0, 0, stripWidth, 32);
  // As wide as its caption asks in the current language, from 76 up.
  const int toggleWidth = std::min(AppTileButton::MeasureCaptionWidth(btnToggle_, 76, 10), 160);
  // The toggle never starts left of 184, which leaves the title at least 160 px.
  const int toggleLeft = std::max(184, stripWidth - 32 - toggleWidth);
  lblCompletedTitle_->setGeometry(24, 7, std::max(160, toggleLeft - 24 - 12), 17);
  btnToggle_->setGeometry(toggleLeft, 2, toggleWidth, 28);
  completed_->setGeometry(0, 32, stripWidth, std::max(0, sectionHeight - 32));
  lblCompletedHint_->setGeometry(0, 32, stripWidth, std::max(0, sectionHeight - 32));
  const int listTop = 6 + 32;
  working_->setGeometry(24, listTop, std::max(0, lw - 48), std::max(0, sectionTop - 6 - listTop));

  const int rw = pnlRightColumn_->width();
  const int rh = pnlRightColumn_->height();
  pnlHeaderCard_->setGeometry(0, 24, std::max(0, rw - 24), 120);
  const int itemsTop = 24 + 120 + 12;
  // The items card starts below the 120 px header card plus a 12 px gap and fills down to 24 px
  // above the bottom.
  pnlItemsCard_->setGeometry(0, itemsTop, std::max(0, rw - 24), std::max(0, rh - 24 - itemsTop));
  lblItemCount_->setGeometry(24, 16, std::max(0, pnlItemsCard_->width() - 48), 28);
  // Must come before the item area is placed, because the area ends at the button bar's top.
  LayoutActionButtons();
  const int areaTop = 16 + 28 + 4;
  pnlItemArea_->setGeometry(1, areaTop, std::max(0, pnlItemsCard_->width() - 2),
                            std::max(0, pnlButtonBar_->y() - areaTop));
  lblEmptyState_->setGeometry(pnlItemArea_->rect());
  renderer_->Relayout();
  LayoutDetailHeader();
}

void TfrmOrdersMain::LayoutDetailHeader() {
  const int c = pnlHeaderCard_->width();
  const int w = c - 48;
  // The right part holds the total and discount. Example: a 386 px card gives w = 338 and d =
  // clamp(154, 124, 148) = 148, leaving 190 px for the left texts.
  int d = std::clamp(2 * c / 5, 124, 148);
  // When the left part would drop below 80 px, the right part shrinks to half the width, but never
  // below 124.
  if (w - 80 < d) d = std::max(124, w / 2);
  const int leftWidth = std::max(80, w - d);
  lblDetailTitle_->setGeometry(24, 16, leftWidth, 28);
  lblDetailTime_->setGeometry(24, 16 + 28 + 4, leftWidth, 20);
  lblDetailNumber_->setGeometry(24, 16 + 28 + 4 + 20 + 2, leftWidth, 24);
  const int rightLeft = w - d + 24;
  lblTotal_->setGeometry(rightLeft, 44, d, 26);
  lblDiscount_->setGeometry(rightLeft, 44 + 26 + 4, d, 22);
  // The status chip sits in the card's top-right corner.
  pnlChip_->move(c - 24 - pnlChip_->width(), 16);
  if (!btnHelp_->isHidden()) {
    const int bw = std::max(56, AppTileButton::MeasureCaptionWidth(btnHelp_, 56, 12));
    // The help button sits left of the chip, or at the right edge when the chip is hidden.
    const int right = pnlChip_->isHidden() ? c - 24 : pnlChip_->x() - 8;
    btnHelp_->setGeometry(right - bw, 16, bw, 28);
  }
  if (!pnlStrike_->isHidden()) {
    const QFontMetrics fm(lblTotal_->font());
    const int textWidth = fm.horizontalAdvance(lblTotal_->text());
    const int textLeft = lblTotal_->x() + lblTotal_->width() - textWidth;
    // The line spans only the right-aligned text, at least 40 px wide, at the label's mid-height,
    // and is raised above the label.
    pnlStrike_->setGeometry(textLeft, lblTotal_->y() + lblTotal_->height() / 2, std::max(40, textWidth), 1);
    pnlStrike_->raise();
  }
}

void TfrmOrdersMain::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Both calls end in layout, so a resize re-places the sections and the button bar.
  UpdateCompletedSection();
  UpdateActionButtons();
}

void TfrmOrdersMain::ApplyLanguage() {
  lblEmptyState_->setText(AppLocale::TextNoOrdersInPreparation());
  // The cards paint texts made when the rows were loaded: make them again in the
  // new language, from the rows already loaded.
  BuildRowViews();
  // FillLists keeps selected_, so the same order stays selected while the counts and titles are
  // redrawn.
  FillLists();
  UpdateCompletedSection();
}

void TfrmOrdersMain::StatusAction() {
  const TOrderListItem* row = SelectedRow();
  if (!row) return;
  const QString orderId = AppText::Trim(row->LinkedOrderId);
  // A step needs the linked order's id; a row without one gets a message instead.
  if (orderId.isEmpty()) {
    VclCompat::ShowMessage(AppLocale::TextOrderIdMissing());
    return;
  }
  const QString next = OrdersScreenData::NextStatus(row->OrderStatus, row->OrderType);
  // No next status for this status and type means there is nothing to do.
  if (next.isEmpty()) return;
  AppLog::WriteLog(QStringLiteral("Orders.StatusAction: order=%1 from=%2 to=%3").arg(orderId, row->OrderStatus, next));
  try {
    TOrderRepository repository;
    repository.UpdateOrderStatus(orderId, next, QStringLiteral("Status changed via Order Management UI"));
    // Also logs whether the order exists after the save, as a check that the update reached a
    // stored order.
    AppLog::WriteLog(QStringLiteral("Orders.StatusAction: saved %1 -> %2 (orders_in_db=%3)")
                         .arg(orderId, next, repository.OrderExists(orderId) ? QStringLiteral("1") : QStringLiteral("0")));
  } catch (const std::exception& e) {
    AppLog::WriteLog(QStringLiteral("Orders.StatusAction: ERROR %1: %2")
                         .arg(QString::fromLatin1(typeid(e).name()), ExceptionMessage(e)));
    VclCompat::ShowMessage(AppLocale::TextSaveOrderStatusFailed(ExceptionMessage(e)));
    // On failure the list is not reloaded, so the screen still shows the old status.
    return;
  }
  // The reload reselects the same order by id and shows its new status.
  ReloadData();
}

void TfrmOrdersMain::CancelSelectedOrder() {
  const TOrderListItem* row = SelectedRow();
  if (!row) return;
  // Table sessions are cancelled on the table screen, so this only points the cashier there.
  if (row->IsTableSession) {
    AppUIUtils::ShowMessageBox(window(), AppLocale::TextTableOrderCancelOnTableScreen(), AppLocale::TextNotice(),
                               MsgFlags::Ok | MsgFlags::IconWarning);
    return;
  }
  const QString orderId = AppText::Trim(row->LinkedOrderId);
  // Cancelling only flips the status: taken money would stay taken with nothing
  // to show for it. Paid orders are refunded from the sales history instead.
  // The customer's card was charged for it even though no payment row shows it.
  if (TSalesHistoryService::HasUnrecordedApproval(orderId)) {
    AppUIUtils::ShowMessageBox(window(), UnrecordedApprovalCancelRefused(), AppLocale::TextNotice(),
                               MsgFlags::Ok | MsgFlags::IconWarning);
    return;
  }
  if (OrdersScreenData::HasUnrefundedPayments(orderId)) {
    AppUIUtils::ShowMessageBox(window(), PaidCancelRefused(), AppLocale::TextNotice(),
                               MsgFlags::Ok | MsgFlags::IconWarning);
    return;
  }
  // Only an explicit Yes goes on; closing the box counts as No.
  if (AppUIUtils::ShowMessageBox(window(), AppLocale::TextCancelOrderConfirm(), AppLocale::TextCancelOrderTitle(),
                                 MsgFlags::YesNo | MsgFlags::IconQuestion) != MsgResult::Yes)
    return;
  try {
    TOrderRepository repository;
    repository.UpdateOrderStatus(orderId, QStringLiteral("CANCELLED"),
                                 QStringLiteral("Order cancelled via Order Management UI"));
  } catch (const std::exception& e) {
    VclCompat::ShowMessage(AppLocale::TextSaveOrderCancelFailed(ExceptionMessage(e)));
    return;
  }
  // The cancelled order moves out of the working list on reload.
  ReloadData();
}

void TfrmOrdersMain::PrintSelectedOrder() {
  const TOrderListItem* selected = SelectedRow();
  if (!selected || !hooks_.ChoosePrint) return;
  const TOrderListItem row = *selected;  // the popup may outlive a reload
  const int choice = hooks_.ChoosePrint(window(), row.IsTableSession);
  // 1 is the customer receipt, 2 the kitchen ticket and 3 the intermediate bill; any other value,
  // such as a dismissed popup, ends here.
  if (choice < 1 || choice > 3) return;
  TOrderRepository repository;
  TOrderDraft draft;
  if (!repository.LoadOrderDraft(row.UniqueId, row.IsTableSession, draft)) {
    VclCompat::ShowMessage(AppLocale::TextLoadSelectedOrderFailed());
    return;
  }
  // A customer receipt is reprinted only for orders whose payment status is "paid".
  if (choice == 1 && !AppText::SameText(draft.PaymentStatus, QStringLiteral("paid"))) {
    VclCompat::ShowMessage(AppLocale::TextReprintPaidOnly());
    return;
  }
  const TCartLineList lines = repository.LoadCartLines(row.UniqueId, row.IsTableSession);
  const TCartLineView view = ViewOfLines(lines);
  QString preview;
  QByteArray bytes;
  QString reprintType;
  QString scope;
  std::vector<TKitchenTicket> tickets;
  if (choice == 1) {
    TOrderPaymentRepository payments;
    TReceiptTemplates::BuildReceipt(draft, view, payments.ListByOrder(draft.OrderId),
                                    TStoreContextService::ReceiptBarcodeEnabled(), preview, 0, {}, bytes);
    reprintType = QStringLiteral("customer");
    scope = QStringLiteral("receipt");
  } else if (choice == 2) {
    // The preview shows the whole ticket; each kitchen printer gets its routed lines.
    TReceiptTemplates::BuildKitchenTicket(draft, view, preview, bytes);
    tickets = TKitchenTicketService().BuildTickets(draft, view);
    reprintType = QStringLiteral("kitchen");
    scope = QStringLiteral("kitchen");
  } else {
    TReceiptTemplates::BuildIntermediateBill(draft, view, preview, bytes);
    reprintType = QStringLiteral("bill");
    scope = QStringLiteral("receipt");
  }
  // A table session is sent as "table_order" with its id in tableOrderId and an empty order id; a
  // plain order sends the draft's order id instead.
  const QString target = row.IsTableSession ? QStringLiteral("table_order") : QStringLiteral("order");
  const QString tableOrderId = row.IsTableSession ? row.UniqueId : QString();
  const QString orderId = row.IsTableSession ? QString() : draft.OrderId;
  // With no hook set, the print is built but nothing is shown or sent.
  if (hooks_.ExecuteReprint)
    hooks_.ExecuteReprint(window(), preview, bytes, target, orderId, tableOrderId, reprintType, scope, tickets);
}
