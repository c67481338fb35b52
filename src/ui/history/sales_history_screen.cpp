/*
 * Builds the sales history screen: a filter area of range chips, optional custom dates, a status
 * list and a keyword box above a paged grid on the left, and a detail panel with reprint and
 * refund tiles on the right. Choosing a range chip only stores the business dates and updates the
 * caption; Apply, from its button or Enter in the search box, validates a custom range and
 * reloads, which builds a query, resets the model and selects a row. Selecting a row loads the
 * order, its lines and its payments into the detail, whose badge also decides which tiles are
 * enabled. Handlers run through Guarded, so a std::exception ends as a logged error dialog, and
 * all geometry is computed by hand in LayoutScreen, LayoutFilter and LayoutDetail.
 */
#include "ui/history/sales_history_screen.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/app_log.h"
#include "core/app_money.h"
#include "core/app_text.h"
#include "data/local_schema_manager.h"
#include "data/store_context_service.h"
#include "domain/order_payment_repository.h"
#include "domain/sales_history_service.h"
#include "core/money_limits.h"
#include "printing/receipt_reprint_service.h"
#include "ui/history/sales_history_model.h"
#include "ui/kit/app_category_button.h"
#include "ui/kit/app_layout.h"
#include "ui/kit/back_office_palette.h"
#include "ui/kit/app_round_panel.h"
#include "ui/kit/app_tile_button.h"
#include "ui/kit/app_ui_utils.h"
#include "ui/kit/message_boxes.h"
#include "ui/kit/order_item_renderer.h"
#include "ui/kit/popup_layout.h"
#include "ui/kit/ui_assets.h"
#include "ui/kit/vcl_compat.h"
#include "ui/popups/payment_recovery_prompt.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>

#include <algorithm>

using AppLocale::LocalText;
using AppWidgets::MakeLabel;
using SalesHistoryFormat::TSaleBadge;

using namespace BackOfficePalette;

namespace {

// The reason passed to RefundOrder for every refund started from this screen.
const QString kRefundReason = QStringLiteral("User refund from sales history");
// The red of the "refused by server" mark, in the detail and on the list row.
const QColor kRefusedMark{0xB9, 0x1C, 0x1C};

// Sets the text colour through the palette's WindowText role; used for the badge label's ink.
void SetLabelColour(QLabel* label, const QColor& colour) {
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, colour);
  label->setPalette(pal);
}

// Shared tile look: a colour for each press state, an outline, the text colour and a 12px corner
// radius.
void StyleTile(TAppTileButton* b, const QColor& base, const QColor& hover, const QColor& pressed, const QColor& border,
               const QColor& text) {
  AppTileButton::SetLook(b, base, hover, pressed, Outline(border), text);
  b->SetCornerRadius(12);
}

// White rounded box with a kLine border that holds a frameless edit or combo, so the box draws the
// visible frame.
TAppRoundPanel* MakeBox(QWidget* parent) {
  auto* box = new TAppRoundPanel(parent);
  box->SetColor(Qt::white);
  box->SetBorderColor(kLine);
  box->SetCornerRadius(10);
  return box;
}

// Frameless so only the surrounding MakeBox panel shows a border.
QLineEdit* MakeBorderlessEdit(QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setFrame(false);
  edit->setFont(AppFonts::UiFont(10));
  return edit;
}

// Paints the list as the owner's receipt grid: selected row tinted with a blue
// bar, hovered row shaded, amounts in blue and the status as a coloured pill.
class TSalesGridDelegate : public QStyledItemDelegate {
 public:
  // Keeps a reference to the screen to read its selected row, hover row and loaded sales at paint
  // time; its parent is the grid inside that screen.
  TSalesGridDelegate(const TfrmSalesHistory& screen, QObject* parent) : QStyledItemDelegate(parent), screen_(screen) {}

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const int row = index.row();
    const int column = index.column();
    // False for the blank row of an empty search, which gets no highlight, no pill and no accent
    // colour.
    const bool hasSale = row < static_cast<int>(screen_.Model().Sales().size());
    // The highlight follows the screen's selected_ index, not the view's own selection model.
    const bool selected = hasSale && row == screen_.SelectedIndex();
    const QRect r = option.rect;
    QColor background = Qt::white;
    if (selected)
      background = QColor(0xEF, 0xF6, 0xFF);
    else if (hasSale && row == screen_.HoverRow())
      background = QColor(0xFA, 0xFA, 0xFA);
    p->save();
    p->fillRect(r, background);
    const QString text = index.data().toString();
    // Only loaded sales produce status text, so indexing the sales here stays in range.
    if (column == TSalesHistoryModel::ColStatus && !text.isEmpty()) {
      const TSaleHistorySummary& sale = screen_.Model().Sales()[static_cast<std::size_t>(row)];
      const TSaleBadge badge = SalesHistoryFormat::BadgeOf(sale.OrderStatus, sale.PaymentStatus, sale.RefundStatus);
      QColor fill(0xEB, 0xF4, 0xE8), ink(0x2F, 0x6B, 0x55);
      if (badge == TSaleBadge::Refunded || badge == TSaleBadge::Cancelled) {
        fill = QColor(0xEC, 0xED, 0xFD);
        ink = QColor(0xEF, 0x44, 0x44);
      } else if (badge == TSaleBadge::RefundPending) {
        fill = QColor(0xE7, 0xF2, 0xFA);
        ink = QColor(0x0B, 0x9E, 0xF5);
      }
      const QFont font = AppFonts::UiFont(9, true);
      // Pill width is text width plus 16, at least 54, at most the cell width minus 12; e.g. a
      // 30px word gives 54, a 70px word gives 78 in the 90px column.
      const int width = std::min(std::max(54, QFontMetrics(font).horizontalAdvance(text) + 16), r.width() - 12);
      // A 24px-high pill centred in the cell both ways.
      const QRect pill(r.center().x() - width / 2, r.center().y() - 12, width, 24);
      p->setRenderHint(QPainter::Antialiasing);
      QPainterPath path;
      path.addRoundedRect(QRectF(pill), 12, 12);
      p->fillPath(path, fill);
      p->setFont(font);
      p->setPen(ink);
      p->drawText(pill, Qt::AlignCenter, text);
      if (SalesHistoryFormat::IsRefused(sale)) {
        // The detail's "refused by server" mark, small enough for the row: a red
        // dot on the pill's corner, ringed white so it stands off any pill colour.
        const QPointF corner(pill.right() - 4, pill.top() + 2);
        p->setPen(Qt::NoPen);
        p->setBrush(Qt::white);
        p->drawEllipse(corner, 6, 6);
        p->setBrush(kRefusedMark);
        p->drawEllipse(corner, 4, 4);
      }
    } else {
      // A 3px kAccent bar on the left edge of the selected row's first cell.
      if (selected && column == 0) p->fillRect(QRect(r.left(), r.top(), 3, r.height()), kAccent);
      const bool amount = column == TSalesHistoryModel::ColAmount;
      // Bold for every amount and for the selected row's receipt number.
      p->setFont(AppFonts::UiFont(10, amount || (selected && column == TSalesHistoryModel::ColReceiptNo)));
      // The blank row of an empty search uses kInk even in the amount column.
      p->setPen(amount && hasSale ? kAccent : kInk);
      const QRect textRect = r.adjusted(8, 0, -8, 0);
      const Qt::Alignment align = (amount ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
      p->drawText(textRect, static_cast<int>(align | Qt::TextSingleLine),
                  QFontMetrics(p->font()).elidedText(text, Qt::ElideRight, textRect.width()));
    }
    // A 1px kLine at the bottom of each cell draws the row separators, since the grid's own lines
    // are turned off.
    p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), kLine);
    p->restore();
  }

 private:
  const TfrmSalesHistory& screen_;
};

// The grid's header row: bold captions on the light strip, wrapped onto a second
// line where a language's caption is wider than its column.
class TSalesGridHeader : public QHeaderView {
 public:
  explicit TSalesGridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

 protected:
  void paintSection(QPainter* p, const QRect& rect, int logicalIndex) const override {
    p->save();
    p->fillRect(rect, QColor(0xF9, 0xF9, 0xFB));
    p->fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), kLine);
    p->setFont(AppFonts::UiFont(10, true));
    p->setPen(kInk);
    // Caption comes from the model's headerData; with no model the section is drawn blank.
    const QString text = model() ? model()->headerData(logicalIndex, Qt::Horizontal).toString() : QString();
    const QRect textRect = rect.adjusted(8, 0, -8, 0);
    // Steps down to 9pt when the caption is wider than the padded cell; with TextWordWrap a
    // still-too-wide caption wraps onto a second line.
    if (QFontMetrics(p->font()).horizontalAdvance(text) > textRect.width()) p->setFont(AppFonts::UiFont(9, true));
    const int align = (logicalIndex == TSalesHistoryModel::ColStatus ? Qt::AlignHCenter : Qt::AlignLeft) |
                      Qt::AlignVCenter | Qt::TextWordWrap;
    p->drawText(textRect, align, text);
    p->restore();
  }
};

}  // namespace

TfrmSalesHistory::TfrmSalesHistory(QWidget* owner, std::unique_ptr<TSalesHistoryService> service)
    : QWidget(owner), service_(service ? std::move(service) : std::make_unique<TSalesHistoryService>()) {
  AppFonts::EnsureInstalled();
  model_ = new TSalesHistoryModel(this);
  // Receives errors from the model's fetchMore, which runs while the grid scrolls.
  model_->SetErrorHandler([this](const QString& message) {
    // Raised from inside the view's scrolling: report it after the view is done.
    QMetaObject::invokeMethod(this, [message] { VclCompat::MessageDlg(message, MsgDlg::Error, MsgDlg::ButtonOk); },
                              Qt::QueuedConnection);
  });
  // The current business date starts as both range ends, matching the Today chip made active
  // below.
  const QString today = TStoreContextService::CurrentBusinessDate();
  rangeStart_ = today;
  rangeEnd_ = today;
  SetPanelColor(this, kFrame);
  pnlRoot_ = AppWidgets::MakePanel(this, kFrame);
  // Widgets are built before ApplyLanguage and ReloadData, which set texts on them and read the
  // status list and the grid.
  BuildHeader();
  pnlContent_ = AppWidgets::MakePanel(pnlRoot_, kFrame);
  pnlLeft_ = AppWidgets::MakePanel(pnlContent_, kFrame);
  pnlRight_ = AppWidgets::MakePanel(pnlContent_, kFrame);
  BuildFilter();
  BuildGrid();
  BuildDetail();
  SetActiveChip(btnToday_);
  resize(1024, 720);
  // Sets all texts and the type column width, then lays out the screen.
  ApplyLanguage();
  // The first search, over today's business date.
  ReloadData();
}

TfrmSalesHistory::~TfrmSalesHistory() = default;

void TfrmSalesHistory::BuildHeader() {
  // The header bar's back button emits OnBack with this screen.
  PopupLayout::CreateHeaderBar(this, pnlRoot_, QString(), [this] { Q_EMIT OnBack(this); }, lblTitle_, btnBack_, bar_);
  // Right-aligned results count, placed in the header bar by LayoutScreenFrame.
  lblResults_ = MakeLabel(bar_, 9, true, kGrey, Qt::AlignRight | Qt::AlignVCenter);
  lblResults_->resize(160, 36);
}

void TfrmSalesHistory::StyleChip(TAppCategoryButton* chip) {
  chip->SetCornerRadius(16);
  chip->SetActiveColor(kAccent);
  chip->SetActiveTextColor(Qt::white);
  chip->SetNormalTextColor(kInk);
  AppTileButton::SetLook(chip, Qt::white, QColor(0xF3, 0xF4, 0xF6), kLine, Outline(kLine), kInk);
  chip->setFont(AppFonts::UiFont(10, true));
  chip->setCursor(Qt::PointingHandCursor);
}

void TfrmSalesHistory::BuildFilter() {
  pnlFilter_ = AppWidgets::MakePanel(pnlLeft_, Qt::white);
  // Makes one range chip whose click runs the given Select member through Guarded; selecting a
  // range does not search until Apply.
  const auto chip = [this](void (TfrmSalesHistory::*action)()) {
    auto* b = new TAppCategoryButton(pnlFilter_);
    StyleChip(b);
    connect(b, &TAppBaseButton::OnClick, this, [this, action] { Guarded("Range", [this, action] { (this->*action)(); }); });
    return b;
  };
  btnToday_ = chip(&TfrmSalesHistory::SelectToday);
  btnYesterday_ = chip(&TfrmSalesHistory::SelectYesterday);
  btnWeek_ = chip(&TfrmSalesHistory::SelectWeek);
  btnCustom_ = chip(&TfrmSalesHistory::SelectCustom);

  pnlDates_ = AppWidgets::MakePanel(pnlFilter_, Qt::white);
  // Hidden until the Custom chip is chosen.
  pnlDates_->hide();
  // Builds one date field: a rounded box, a borderless edit of at most 10 characters and a
  // down-arrow button that opens a calendar under itself for that edit.
  const auto dateBox = [this](TAppRoundPanel*& box, QLineEdit*& edit, QToolButton*& button) {
    box = MakeBox(pnlDates_);
    edit = MakeBorderlessEdit(box);
    edit->setMaxLength(10);
    button = new QToolButton(box);
    button->setAutoRaise(true);
    button->setArrowType(Qt::DownArrow);
    button->setCursor(Qt::PointingHandCursor);
    connect(button, &QToolButton::clicked, this, [this, edit, button] { OpenCalendar(edit, button); });
  };
  dateBox(boxStart_, edtStart_, btnStartCalendar_);
  dateBox(boxEnd_, edtEnd_, btnEndCalendar_);
  lblTilde_ = MakeLabel(pnlDates_, 10, true, kGrey, Qt::AlignCenter);
  lblTilde_->setText(QStringLiteral("~"));

  boxStatus_ = MakeBox(pnlFilter_);
  cboStatus_ = new QComboBox(boxStatus_);
  cboStatus_->setFrame(false);
  cboStatus_->setFont(AppFonts::UiFont(10));
  cboStatus_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  boxSearch_ = MakeBox(pnlFilter_);
  edtSearch_ = MakeBorderlessEdit(boxSearch_);
  // Lets eventFilter turn Enter in the search box into Apply.
  edtSearch_->installEventFilter(this);

  btnApply_ = new TAppTileButton(pnlFilter_);
  StyleTile(btnApply_, kAccent, QColor(0x25, 0x78, 0xE9), QColor(0x12, 0x61, 0xD2), kAccent, Qt::white);
  btnApply_->setFont(AppFonts::UiFont(10, true));
  btnApply_->setCursor(Qt::PointingHandCursor);
  connect(btnApply_, &TAppBaseButton::OnClick, this, [this] { Guarded("Apply", [this] { Apply(); }); });
  lblCaption_ = MakeLabel(pnlFilter_, 9, false, kGrey);
}

void TfrmSalesHistory::BuildGrid() {
  grid_ = new QTableView(pnlLeft_);
  grid_->setModel(model_);
  grid_->setItemDelegate(new TSalesGridDelegate(*this, grid_));
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setShowGrid(false);
  grid_->setFrameShape(QFrame::NoFrame);
  grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The vertical bar is always shown, so the viewport width stays the same whatever the number of
  // rows.
  grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  grid_->setFocusPolicy(Qt::NoFocus);
  grid_->verticalHeader()->hide();
  grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Fixed 52px rows; the delegate's 24px pill is centred within them.
  grid_->verticalHeader()->setDefaultSectionSize(52);
  grid_->setHorizontalHeader(new TSalesGridHeader(grid_));
  QHeaderView* header = grid_->horizontalHeader();
  header->setFixedHeight(44);
  header->setSectionResizeMode(QHeaderView::Fixed);
  header->setHighlightSections(false);
  header->setSectionsClickable(false);
  // Must hold ColumnCount widths; they add up to 483 within the 500px list, and ApplyLanguage
  // later widens the type column.
  const int widths[] = {140, 80, 68, 105, 90};
  for (int c = 0; c < TSalesHistoryModel::ColumnCount; ++c) grid_->setColumnWidth(c, widths[c]);
  QPalette pal = grid_->palette();
  pal.setColor(QPalette::Base, Qt::white);
  grid_->setPalette(pal);
  grid_->setMouseTracking(true);
  // With mouse tracking on, the viewport filter gets moves without a pressed button and keeps
  // hoverRow_ current.
  grid_->viewport()->installEventFilter(this);
  connect(grid_, &QTableView::clicked, this,
          [this](const QModelIndex& index) { Guarded("Select", [this, index] { SelectSale(index.row()); }); });
}

void TfrmSalesHistory::BuildDetail() {
  pnlHeaderCard_ = new TAppRoundPanel(pnlRight_);
  pnlHeaderCard_->SetCornerRadius(18);
  pnlHeaderCard_->SetBorderColor(kLine);
  lblDetailTitle_ = MakeLabel(pnlHeaderCard_, 12, true, kInk);
  lblDetailDay_ = MakeLabel(pnlHeaderCard_, 9, false, kGrey);
  lblDetailTime_ = MakeLabel(pnlHeaderCard_, 9, false, kGrey);
  lblDetailType_ = MakeLabel(pnlHeaderCard_, 11, true, kInk);
  pnlBadge_ = new TAppRoundPanel(pnlHeaderCard_);
  pnlBadge_->SetCornerRadius(13);
  lblBadge_ = MakeLabel(pnlBadge_, 9, true, kGrey, Qt::AlignCenter);
  lblBadge_->setGeometry(0, 0, 78, 26);
  // Shown only for a sale the server refused, beside the order type.
  pnlRefused_ = new TAppRoundPanel(pnlHeaderCard_);
  pnlRefused_->SetCornerRadius(13);
  pnlRefused_->SetColor(QColor(0xFE, 0xF2, 0xF2));
  pnlRefused_->SetBorderColor(QColor(0xFC, 0xA5, 0xA5));
  lblRefused_ = MakeLabel(pnlRefused_, 9, true, kRefusedMark, Qt::AlignCenter);
  pnlRefused_->hide();

  pnlItemsCard_ = new TAppRoundPanel(pnlRight_);
  pnlItemsCard_->SetCornerRadius(18);
  pnlItemsCard_->SetBorderColor(kLine);
  pnlItemsHeader_ = AppWidgets::MakePanel(pnlItemsCard_, Qt::white);
  lblItemCount_ = MakeLabel(pnlItemsHeader_, 10, true, kGrey);
  pnlItemArea_ = AppWidgets::MakePanel(pnlItemsCard_, Qt::white);
  lblEmptyItems_ = MakeLabel(pnlItemArea_, 10, false, kGrey, Qt::AlignCenter);
  lblEmptyItems_->setWordWrap(true);
  lblEmptyItems_->setContentsMargins(24, 20, 24, 20);
  // Draws the selected order's item lines inside pnlItemArea_.
  renderer_ = std::make_unique<TOrderItemViewRenderer>(pnlItemArea_);
  pnlSummary_ = AppWidgets::MakePanel(pnlItemsCard_, Qt::white);
  pnlDivider_ = AppWidgets::MakePanel(pnlSummary_, kLine);
  lblTotalLabel_ = MakeLabel(pnlSummary_, 10, true, kGrey);
  lblTotalValue_ = MakeLabel(pnlSummary_, 14, true, kInk, Qt::AlignRight | Qt::AlignVCenter);
  lblPaymentLabel_ = MakeLabel(pnlSummary_, 10, true, kGrey);
  lblPaymentValue_ = MakeLabel(pnlSummary_, 10, false, kInk, Qt::AlignLeft | Qt::AlignTop);
  lblPaymentValue_->setWordWrap(true);
  pnlActions_ = AppWidgets::MakePanel(pnlItemsCard_, Qt::white);
  btnReprint_ = new TAppTileButton(pnlActions_);
  StyleTile(btnReprint_, Qt::white, QColor(0xF3, 0xF4, 0xF6), kLine, kLine, kInk);
  btnReprint_->setFont(AppFonts::UiFont(10, true));
  btnReprint_->SetImages(dmUiAssets::UiAssets()->AccentIcons);
  btnReprint_->SetImageIndex(0);
  btnReprint_->SetIconSpacing(6);
  btnRefund_ = new TAppTileButton(pnlActions_);
  btnRefund_->setFont(AppFonts::UiFont(10, true));
  btnRefund_->SetIconSpacing(6);
  // The refund tile starts disabled until a sale's badge allows it.
  StyleRefund(false);
  connect(btnReprint_, &TAppBaseButton::OnClick, this, [this] { Guarded("Reprint", [this] { ReprintSelected(); }); });
  connect(btnRefund_, &TAppBaseButton::OnClick, this, [this] { Guarded("Refund", [this] { RefundSelected(); }); });
}

void TfrmSalesHistory::Guarded(const char* where, const std::function<void()>& action) {
  // No exception may leave a Qt handler: the screen logs it and tells the owner.
  try {
    action();
  } catch (const std::exception& e) {
    // The log line is tagged with the caller's name, e.g. "SalesHistory.Apply: ERROR" and the
    // message.
    AppLog::WriteLog(QStringLiteral("SalesHistory.%1: ERROR %2").arg(QLatin1String(where), ExceptionMessage(e)));
    VclCompat::MessageDlg(ExceptionMessage(e), MsgDlg::Error, MsgDlg::ButtonOk);
  }
}

// ------------------------------------------------------------------ texts

void TfrmSalesHistory::ApplyLanguage() {
  const QString title = LocalText(QStringLiteral("판매내역"), QStringLiteral("Sales History"));
  setWindowTitle(title);
  lblTitle_->setText(title);
  btnToday_->SetCaption(LocalText(QStringLiteral("오늘"), QStringLiteral("Today")));
  btnToday_->setToolTip(LocalText(QStringLiteral("오늘 영업일 기준"), QStringLiteral("Today (business date)")));
  btnYesterday_->SetCaption(LocalText(QStringLiteral("어제"), QStringLiteral("Yesterday")));
  btnYesterday_->setToolTip(LocalText(QStringLiteral("어제 영업일 기준"), QStringLiteral("Yesterday (business date)")));
  btnWeek_->SetCaption(LocalText(QStringLiteral("1주일"), QStringLiteral("1 Week")));
  btnWeek_->setToolTip(LocalText(QStringLiteral("최근 7영업일 기준"), QStringLiteral("Last 7 business days")));
  btnCustom_->SetCaption(LocalText(QStringLiteral("기간"), QStringLiteral("Custom")));
  btnCustom_->setToolTip(LocalText(QStringLiteral("사용자 지정 영업일 기간"), QStringLiteral("Custom business-date range")));
  btnApply_->SetCaption(LocalText(QStringLiteral("조회"), QStringLiteral("Apply")));
  edtStart_->setPlaceholderText(LocalText(QStringLiteral("시작일 YYYY-MM-DD"), QStringLiteral("Start YYYY-MM-DD")));
  btnStartCalendar_->setToolTip(LocalText(QStringLiteral("시작일 달력 열기"), QStringLiteral("Open start-date calendar")));
  edtEnd_->setPlaceholderText(LocalText(QStringLiteral("종료일 YYYY-MM-DD"), QStringLiteral("End YYYY-MM-DD")));
  btnEndCalendar_->setToolTip(LocalText(QStringLiteral("종료일 달력 열기"), QStringLiteral("Open end-date calendar")));
  edtSearch_->setPlaceholderText(LocalText(QStringLiteral("검색어..."), QStringLiteral("Search...")));
  // Keeps the chosen status across refilling the list; on the first call the empty combo reports
  // -1, which becomes 0.
  const int status = std::max(0, cboStatus_->currentIndex());
  cboStatus_->clear();
  cboStatus_->addItem(LocalText(QStringLiteral("전체"), QStringLiteral("All")));
  cboStatus_->addItem(LocalText(QStringLiteral("결제완료"), QStringLiteral("Completed")));
  cboStatus_->addItem(LocalText(QStringLiteral("환불/취소"), QStringLiteral("Refunded / Cancelled")));
  // Item order must match kStatusKeys in RefreshSalesList: all, completed, refunded.
  cboStatus_->setCurrentIndex(status);
  btnReprint_->SetCaption(LocalText(QStringLiteral("영수증 재출력"), QStringLiteral("Reprint Receipt")));
  btnRefund_->SetCaption(LocalText(QStringLiteral("결제 환불"), QStringLiteral("Refund Payment")));
  lblTotalLabel_->setText(LocalText(QStringLiteral("합계"), QStringLiteral("Total")));
  lblPaymentLabel_->setText(LocalText(QStringLiteral("결제수단"), QStringLiteral("Payment")));
  lblEmptyItems_->setText(
      LocalText(QStringLiteral("선택한 주문의 상품이 없습니다."), QStringLiteral("No items for the selected order.")));
  // The type words of some languages are wider than their column: the column and
  // the list grow by what they need.
  const QFontMetrics metrics(AppFonts::UiFont(10), grid_->viewport());
  // The type column starts at 68 and grows to the widest translated type word plus 20, capped at
  // 120; e.g. an 85px word gives 105.
  int typeWidth = 68;
  for (const char* type : {"TABLE", "TAKEOUT", "DELIVERY", "OTHER"})
    typeWidth = std::max(typeWidth, metrics.horizontalAdvance(SalesHistoryFormat::TypeText(QLatin1String(type))) + 20);
  typeWidth = std::min(typeWidth, 120);
  grid_->setColumnWidth(TSalesHistoryModel::ColType, typeWidth);
  // The column's growth, 37 in that example, is added to the list panel's 500 in LayoutScreen.
  listExtraWidth_ = typeWidth - 68;
  // Repaints the header and rows with the new language's texts.
  model_->RefreshTexts();
  UpdateResults();
  UpdateCaption();
  // The detail's texts are composed from the sale: show it again in the new language.
  if (selected_ >= 0 && selected_ < static_cast<int>(model_->Sales().size()))
    Guarded("ApplyLanguage", [this] { ShowDetail(model_->Sales()[static_cast<std::size_t>(selected_)]); });
  else
    ShowEmptyDetail();
  // Chip, status list and column widths may all have changed, so the whole screen is laid out
  // again.
  LayoutScreen();
}

void TfrmSalesHistory::UpdateResults() {
  // Shows the model's TotalCount for the whole search, not just the loaded rows.
  lblResults_->setText(LocalText(QStringLiteral("조회 결과 (총 %1건)"), QStringLiteral("Results (%1 total)"))
                           .arg(model_->TotalCount()));
}

void TfrmSalesHistory::UpdateCaption() {
  // The dates appear in the caption only for a custom range.
  if (customRange_)
    lblCaption_->setText(LocalText(QStringLiteral("영업일 기준 조회 · "), QStringLiteral("Business date · ")) +
                         SalesHistoryFormat::ShowDate(rangeStart_) + QStringLiteral(" ~ ") +
                         SalesHistoryFormat::ShowDate(rangeEnd_));
  else
    lblCaption_->setText(LocalText(QStringLiteral("영업일 기준 조회"), QStringLiteral("Filtered by business date")));
}

// ------------------------------------------------------------------ range and search

void TfrmSalesHistory::SetActiveChip(TAppCategoryButton* chip) {
  // Exactly one chip ends active, the one passed in.
  for (TAppCategoryButton* b : {btnToday_, btnYesterday_, btnWeek_, btnCustom_}) b->SetActive(b == chip);
}

void TfrmSalesHistory::SetRange(const QString& start, const QString& end) {
  rangeStart_ = start;
  rangeEnd_ = end;
  if (customRange_) {
    // Only 8-character stored dates are shown through ShowDate; any other length leaves the field
    // empty.
    edtStart_->setText(rangeStart_.size() == 8 ? SalesHistoryFormat::ShowDate(rangeStart_) : QString());
    edtEnd_->setText(rangeEnd_.size() == 8 ? SalesHistoryFormat::ShowDate(rangeEnd_) : QString());
  }
  UpdateCaption();
}

// Showing the date row moves the status and search row from 52 to 96, so the filter and the screen
// are laid out again.
void TfrmSalesHistory::SetCustomRange(bool on) {
  customRange_ = on;
  pnlDates_->setVisible(on);
  LayoutFilter();
  LayoutScreen();
}

void TfrmSalesHistory::SelectToday() {
  SetActiveChip(btnToday_);
  SetCustomRange(false);
  const QString today = TStoreContextService::CurrentBusinessDate();
  SetRange(today, today);
}

void TfrmSalesHistory::SelectYesterday() {
  SetActiveChip(btnYesterday_);
  SetCustomRange(false);
  // Yesterday is one day before the current business date.
  const QString yesterday = SalesHistoryFormat::AddDays(TStoreContextService::CurrentBusinessDate(), -1);
  SetRange(yesterday, yesterday);
}

void TfrmSalesHistory::SelectWeek() {
  SetActiveChip(btnWeek_);
  SetCustomRange(false);
  const QString today = TStoreContextService::CurrentBusinessDate();
  // Seven days inclusive: today and the six before it.
  SetRange(SalesHistoryFormat::AddDays(today, -6), today);
}

void TfrmSalesHistory::SelectCustom() {
  SetActiveChip(btnCustom_);
  SetCustomRange(true);
  // Keeps the previous range and fills the date fields with it.
  SetRange(rangeStart_, rangeEnd_);
  edtStart_->setFocus();
}

// For a custom range, invalid dates show a warning and return false with the stored range
// unchanged and no reload.
bool TfrmSalesHistory::Apply() {
  if (customRange_) {
    QString start, end;
    const QString error = SalesHistoryFormat::ValidateCustomRange(edtStart_->text(), edtEnd_->text(), start, end);
    if (!error.isEmpty()) {
      VclCompat::MessageDlg(error, MsgDlg::Warning, MsgDlg::ButtonOk);
      return false;
    }
    // Stores the dates as ValidateCustomRange returned them.
    SetRange(start, end);
  }
  ReloadData();
  return true;
}

void TfrmSalesHistory::OpenCalendar(QLineEdit* field, QToolButton* button) {
  // A popup calendar deleted when it closes.
  auto* calendar = new QCalendarWidget(this);
  calendar->setWindowFlags(Qt::Popup);
  calendar->setAttribute(Qt::WA_DeleteOnClose);
  QString start, end;
  // Validates the field against itself as a one-day range only to read its date; empty or invalid
  // text leaves the calendar on its default date.
  if (SalesHistoryFormat::ValidateCustomRange(field->text(), field->text(), start, end).isEmpty())
    calendar->setSelectedDate(SalesHistoryFormat::BusinessDateToDate(start));
  // A click writes the date as yyyy-MM-dd and closes the popup; the search still waits for Apply.
  connect(calendar, &QCalendarWidget::clicked, calendar, [field, calendar](const QDate& date) {
    field->setText(date.toString(QStringLiteral("yyyy-MM-dd")));
    calendar->close();
  });
  // Opens just below the arrow button.
  calendar->move(button->mapToGlobal(QPoint(0, button->height())));
  calendar->show();
}

// ------------------------------------------------------------------ list

void TfrmSalesHistory::ReloadData() { Reload(QString(), 0); }

// With no order id the first row is selected; otherwise the kept order is selected again, loading
// pages until its old index is reached.
void TfrmSalesHistory::Reload(const QString& keepOrderId, int keptIndex) {
  Guarded("ReloadData", [&] {
    try {
      // If the search fails, Reset has already emptied the model, so the results show 0 and the
      // detail is cleared before the error goes on to Guarded.
      RefreshSalesList();
    } catch (...) {
      // What was shown belongs to the previous search: show nothing rather than it.
      UpdateResults();
      SelectSale(-1);
      throw;
    }
    if (keepOrderId.isEmpty()) {
      SelectSale(model_->Sales().empty() ? -1 : 0);
      return;
    }
    while (static_cast<int>(model_->Sales().size()) <= keptIndex && model_->canFetchMore()) model_->fetchMore();
    const auto& sales = model_->Sales();
    // Matched by id, not by position; if the sale no longer appears in the results, nothing is
    // selected.
    const auto kept = std::find_if(sales.begin(), sales.end(),
                                   [&](const TSaleHistorySummary& sale) { return sale.OrderId == keepOrderId; });
    SelectSale(kept == sales.end() ? -1 : static_cast<int>(kept - sales.begin()));
  });
}

void TfrmSalesHistory::RefreshSalesList() {
  // Old hover and selection indexes would point into the previous search's rows.
  hoverRow_ = -1;
  // Indexed by the status list's position; clamping covers the -1 of an empty list.
  static const char* const kStatusKeys[] = {"all", "completed", "refunded"};
  const int statusIndex = std::clamp(cboStatus_->currentIndex(), 0, 2);
  TSalesHistoryQuery query;
  query.StoreProfileId = TStoreContextService::CurrentStoreProfileId();
  query.Start = rangeStart_;
  query.End = rangeEnd_;
  // The keyword is trimmed before it reaches the query.
  query.Keyword = AppText::Trim(edtSearch_->text());
  query.StatusFilter = QString::fromLatin1(kStatusKeys[statusIndex]);
  query.ByBusinessDate = true;
  AppLog::WriteLog(QStringLiteral("SalesHistory.RefreshSalesList: store=%1 bizStart=%2 bizEnd=%3 search=%4 status=%5")
                       .arg(query.StoreProfileId, query.Start, query.End, query.Keyword, query.StatusFilter));
  TLocalSchemaManager::LogPaths(QStringLiteral("SalesHistory.RefreshSalesList"));
  // Cleared before the model reset so the delegate paints no old selection over the new rows.
  selected_ = -1;
  model_->Reset(*service_, query);
  UpdateResults();
  grid_->viewport()->update();
  AppLog::WriteLog(QStringLiteral("SalesHistory.RefreshSalesList: grid_rows=%1 sales=%2")
                       .arg(model_->rowCount() + 1)
                       .arg(model_->TotalCount()));
}

void TfrmSalesHistory::SelectSale(int index) {
  const int count = static_cast<int>(model_->Sales().size());
  // -1, the blank row and any row past the loaded sales all clear the selection and the detail.
  if (index < 0 || index >= count) {
    selected_ = -1;
    grid_->clearSelection();
    ShowEmptyDetail();
  } else {
    selected_ = index;
    grid_->selectRow(index);
    ShowDetail(model_->Sales()[static_cast<std::size_t>(index)]);
  }
  // The delegate draws the highlight from selected_, so the rows are repainted.
  grid_->viewport()->update();
}

bool TfrmSalesHistory::eventFilter(QObject* watched, QEvent* event) {
  if (watched == grid_->viewport()) {
    if (event->type() == QEvent::MouseMove) {
      const QModelIndex index = grid_->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
      // Only rows of loaded sales count for hover; the blank row and empty space give -1.
      const int row = index.isValid() && index.row() < static_cast<int>(model_->Sales().size()) ? index.row() : -1;
      // Repaints only when the hovered row actually changes.
      if (row != hoverRow_) {
        hoverRow_ = row;
        grid_->viewport()->update();
      }
    } else if (event->type() == QEvent::Leave && hoverRow_ != -1) {
      hoverRow_ = -1;
      grid_->viewport()->update();
    }
  } else if (watched == edtSearch_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      // Enter in the search box runs Apply and is consumed, so the edit does not also handle it.
      Guarded("Apply", [this] { Apply(); });
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// ------------------------------------------------------------------ detail

void TfrmSalesHistory::StyleRefund(bool enabled) {
  // Enabled gets the strong look with white icon 1; disabled gets the flat look with kGrey text
  // and dark icon 2.
  if (enabled) {
    StyleTile(btnRefund_, QColor(0xEF, 0x44, 0x44), QColor(0xDC, 0x26, 0x26), QColor(0xB9, 0x1C, 0x1C),
              QColor(0xEF, 0x44, 0x44), Qt::white);
    btnRefund_->SetImages(dmUiAssets::UiAssets()->WhiteIcons);
    btnRefund_->SetImageIndex(1);
  } else {
    const QColor flat(0xFA, 0xFA, 0xFA);
    StyleTile(btnRefund_, flat, flat, flat, kLine, kGrey);
    btnRefund_->SetImages(dmUiAssets::UiAssets()->DarkIcons);
    btnRefund_->SetImageIndex(2);
  }
  btnRefund_->setEnabled(enabled);
}

void TfrmSalesHistory::ApplyBadge(TSaleBadge badge) {
  // Remembered so Reprint and Refund refuse to act while the detail shows no sale.
  badge_ = badge;
  QColor fill(0xFA, 0xFA, 0xFA), ink = kGrey;
  switch (badge) {
    case TSaleBadge::Refunded:
    case TSaleBadge::Cancelled:
      fill = QColor(0xEC, 0xED, 0xFD);
      ink = QColor(0xEF, 0x44, 0x44);
      break;
    case TSaleBadge::RefundPending:
      fill = QColor(0xE7, 0xF2, 0xFA);
      ink = QColor(0x0B, 0x9E, 0xF5);
      break;
    case TSaleBadge::Completed:
      fill = QColor(0xEB, 0xF4, 0xE8);
      ink = kAccent;
      break;
    case TSaleBadge::None: break;
  }
  pnlBadge_->SetColor(fill);
  pnlBadge_->SetBorderColor(fill);
  lblBadge_->setText(SalesHistoryFormat::BadgeText(badge));
  SetLabelColour(lblBadge_, ink);
  // 78 wide as designed, wider where a language's word needs it.
  const int badgeWidth = std::max(78, lblBadge_->fontMetrics().horizontalAdvance(lblBadge_->text()) + 20);
  pnlBadge_->resize(badgeWidth, 26);
  lblBadge_->setGeometry(0, 0, badgeWidth, 26);
  const bool sale = badge != TSaleBadge::None;
  // A refunded order has nothing left to refund, a cancelled one never had.
  StyleRefund(sale && badge != TSaleBadge::Refunded && badge != TSaleBadge::Cancelled);
  btnReprint_->setEnabled(sale);
}

void TfrmSalesHistory::ShowEmptyDetail() {
  // Placeholders for every field; the badge None disables both tiles.
  lblDetailTitle_->setText(QStringLiteral("#-"));
  lblDetailDay_->setText(QStringLiteral("-"));
  lblDetailTime_->setText(QStringLiteral("-"));
  lblDetailType_->setText(QStringLiteral("-"));
  ApplyBadge(TSaleBadge::None);
  pnlRefused_->hide();
  lblItemCount_->setText(AppLocale::TextItemCount(0));
  renderer_->SetStrikeRefunded(false);
  renderer_->Render({});
  lblEmptyItems_->show();
  // An empty detail still shows a total of 0, in the store's currency.
  lblTotalValue_->setText(AppMoney::FormatMoneyIn(TStoreContextService::GetCurrencyProfile(), 0));
  lblPaymentValue_->setText(QStringLiteral("-"));
  LayoutDetail();
}

void TfrmSalesHistory::ShowDetail(const TSaleHistorySummary& sale) {
  // Cleared first: a sale that cannot be read must not show the previous one's
  // figures while the tiles would act on this one.
  ShowEmptyDetail();
  // The detail is read again from the order repository by the sale's id, not taken from the list
  // row.
  TOrderRepository orders;
  TOrderDraft draft;
  if (!orders.LoadOrderDraft(sale.OrderId, false, draft)) {
    AppLog::WriteLog(QStringLiteral("SalesHistory.ShowDetail: order not found ") + sale.OrderId);
    // An order that cannot be loaded keeps the empty detail, so both tiles stay disabled.
    return;
  }
  lblDetailTitle_->setText(QStringLiteral("#") +
                           (draft.DisplayOrderNo.isEmpty() ? draft.OrderId.left(8) : draft.DisplayOrderNo));
  lblDetailTime_->setText(LocalText(QStringLiteral("결제 시각: "), QStringLiteral("Paid at: ")) +
                          draft.PlacedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
  // The order's own business day, else the list row's, else "-".
  const QString day = !AppText::IsBlank(draft.BusinessDate) ? draft.BusinessDate : sale.BusinessDate;
  lblDetailDay_->setText(LocalText(QStringLiteral("영업일: "), QStringLiteral("Business day: ")) +
                         (AppText::IsBlank(day) ? QStringLiteral("-") : SalesHistoryFormat::ShowDate(day)));
  lblDetailType_->setText(LocalText(QStringLiteral("주문구분: "), QStringLiteral("Order type: ")) +
                          SalesHistoryFormat::TypeText(draft.OrderType));
  // Order and payment status come from the loaded order, refund status from the list row.
  const TSaleBadge badge = SalesHistoryFormat::BadgeOf(draft.OrderStatus, draft.PaymentStatus, sale.RefundStatus);
  ApplyBadge(badge);
  if (SalesHistoryFormat::IsRefused(sale)) {
    lblRefused_->setText(SalesHistoryFormat::RefusedText());
    // The refused pill is its text width plus 20; LayoutDetail then narrows the order type label
    // by that width plus 8.
    const int width = lblRefused_->fontMetrics().horizontalAdvance(lblRefused_->text()) + 20;
    pnlRefused_->resize(width, 26);
    lblRefused_->setGeometry(0, 0, width, 26);
    pnlRefused_->show();
  }

  const TCartLineList lines = orders.LoadCartLines(sale.OrderId, false);
  std::vector<TOrderItemData> items;
  items.reserve(lines.size());
  for (const auto& line : lines) {
    TOrderItemData item;
    item.Id = line->LineId;
    item.Name = line->MenuName;
    item.Quantity = line->Quantity;
    // Line amount is unit price times quantity and must fit RequireInt32; a throw here stops
    // filling the detail and reaches the caller's Guarded.
    item.Amount = MoneyLimits::RequireInt32(line->UnitPrice * line->Quantity, QStringLiteral("Item amount"));
    for (const TCartLineOption& option : line->Options)
      item.Options.push_back(
          {option.OptionItemName, MoneyLimits::RequireInt32(option.PriceDelta, QStringLiteral("Option amount"))});
    items.push_back(std::move(item));
  }
  lblItemCount_->setText(AppLocale::TextItemCount(static_cast<int>(items.size())));
  lblEmptyItems_->setVisible(items.empty());
  // Lines of a refunded or cancelled order are drawn struck through.
  renderer_->SetStrikeRefunded(badge == TSaleBadge::Refunded || badge == TSaleBadge::Cancelled);
  renderer_->SetCurrency(sale.Currency);
  renderer_->Render(items);

  // The total comes from the loaded order, formatted in the sale's currency.
  lblTotalValue_->setText(AppMoney::FormatMoneyIn(sale.Currency, draft.Totals.Total));
  lblPaymentValue_->setText(
      SalesHistoryFormat::PaymentsText(TOrderPaymentRepository().ListByOrder(sale.OrderId), draft.PaymentMethod));
  LayoutDetail();
}

void TfrmSalesHistory::ReprintSelected() {
  // Acts only on a loaded, selected sale whose detail shows a badge.
  if (selected_ < 0 || selected_ >= static_cast<int>(model_->Sales().size()) || badge_ == TSaleBadge::None) return;
  const QString orderId = model_->Sales()[static_cast<std::size_t>(selected_)].OrderId;
  // The tile is off and the cursor waits while printing; the catch restores both before the error
  // goes on to Guarded.
  btnReprint_->setEnabled(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  bool printed = false;
  try {
    printed = TReceiptReprintService::ReprintReceipt(orderId);
  } catch (...) {
    QApplication::restoreOverrideCursor();
    btnReprint_->setEnabled(true);
    throw;
  }
  QApplication::restoreOverrideCursor();
  btnReprint_->setEnabled(true);
  if (printed)
    VclCompat::ShowMessage(LocalText(QStringLiteral("영수증이 재출력되었습니다."), QStringLiteral("Receipt reprinted.")));
  else
    VclCompat::MessageDlg(LocalText(QStringLiteral("영수증 재출력에 실패했습니다."), QStringLiteral("Failed to reprint receipt.")),
                          MsgDlg::Error, MsgDlg::ButtonOk);
}

void TfrmSalesHistory::RefundSelected() {
  if (selected_ < 0 || selected_ >= static_cast<int>(model_->Sales().size()) || badge_ == TSaleBadge::None) return;
  // A copy, since Reload replaces the model's sales while this runs.
  const TSaleHistorySummary sale = model_->Sales()[static_cast<std::size_t>(selected_)];
  // A void of this refund was sent and its answer never recorded: trying again
  // could void the card twice, so the owner answers from the card terminal's
  // list, as on the recovery badge.
  for (const TPendingVoidSummary& pending : TPaymentRecoveryService::ListPendingVoids()) {
    if (pending.OrderId != sale.OrderId) continue;
    // After the prompt succeeds, the list is reloaded with the same sale kept selected.
    if (PaymentRecoveryPrompt::SettleVoid(this, pending)) Reload(sale.OrderId, selected_);
    return;
  }
  // A refund of it stopped after some of its card voids went through: the
  // owner is told so before the rest is voided.
  for (const TRefundToFinish& refund : TPaymentRecoveryService::ListRefundsToFinish()) {
    if (refund.OrderId != sale.OrderId) continue;
    if (PaymentRecoveryPrompt::FinishRefund(this, refund)) Reload(sale.OrderId, selected_);
    return;
  }
  const QString question =
      sale.RefundStatus == QLatin1String("pending")
          ? LocalText(QStringLiteral("이전 환불이 정상적으로 완료되지 않았습니다. 환불 승인 취소를 재시도하시겠습니까?"),
                      QStringLiteral("The previous refund did not complete successfully. Retry refund approval cancellation?"))
          : LocalText(QStringLiteral("해당 결제를 환불하시겠습니까?"), QStringLiteral("Would you like to refund this payment?"));
  if (VclCompat::MessageDlg(question, MsgDlg::Confirmation, MsgDlg::ButtonYes | MsgDlg::ButtonNo) != MsgResult::Yes)
    return;
  // The void may wait on the card terminal: no second press may start a second one.
  btnRefund_->setEnabled(false);
  // Reprint is also off while the refund runs; ApplyBadge or the reload turns the tiles back on.
  btnReprint_->setEnabled(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  bool refunded = false;
  QString error;
  try {
    // The error is kept as text so the cursor is restored before any dialog appears.
    refunded = service_->RefundOrder(sale.OrderId, kRefundReason);
  } catch (const std::exception& e) {
    error = ExceptionMessage(e);
  }
  QApplication::restoreOverrideCursor();
  if (!error.isEmpty()) {
    AppLog::WriteLog(QStringLiteral("SalesHistory.Refund: ERROR ") + error);
    // Reapplies the current badge, which restores both tiles to what that badge allows.
    ApplyBadge(badge_);
    VclCompat::MessageDlg(
        LocalText(QStringLiteral("환불 중 오류가 발생했습니다: "), QStringLiteral("An error occurred during refund: ")) + error,
        MsgDlg::Error, MsgDlg::ButtonOk);
    return;
  }
  if (!refunded) {
    ApplyBadge(badge_);
    VclCompat::MessageDlg(LocalText(QStringLiteral("환불에 실패했습니다."), QStringLiteral("Refund failed.")),
                          MsgDlg::Error, MsgDlg::ButtonOk);
    return;
  }
  VclCompat::ShowMessage(LocalText(QStringLiteral("환불이 완료되었습니다."), QStringLiteral("Refund completed.")));
  // The refunded sale stays in front of the owner, its refund tile now off; the
  // first row's live tile could be pressed for a sale nobody looked at.
  Reload(sale.OrderId, selected_);
}

// ------------------------------------------------------------------ layout

void TfrmSalesHistory::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Every child's geometry is computed by hand, so each resize lays out the whole screen again.
  LayoutScreen();
}

void TfrmSalesHistory::LayoutScreen() {
  PopupLayout::LayoutScreenFrame(this, pnlRoot_, bar_, btnBack_, lblTitle_, {lblResults_}, pnlContent_);
  const int h = pnlContent_->height();
  // The list panel is 500 plus the type column's growth; the detail takes the rest after a 24px
  // gap and never goes below zero width.
  const int leftWidth = 500 + listExtraWidth_;
  pnlLeft_->setGeometry(0, 0, leftWidth, h);
  pnlRight_->setGeometry(leftWidth + 24, 0, std::max(0, pnlContent_->width() - leftWidth - 24), h);
  LayoutFilter();
  // The grid fills the list panel below the filter, whose height depends on the custom range.
  grid_->setGeometry(0, pnlFilter_->height(), pnlLeft_->width(), std::max(0, h - pnlFilter_->height()));
  LayoutDetail();
}

void TfrmSalesHistory::LayoutFilter() {
  // The filter is laid out as at least 320 wide even when the panel is narrower.
  const int w = std::max(320, pnlLeft_->width());
  // b is the top of the status and search row: 52 below the chips, or 96 when the date row sits
  // between; the filter is 70 taller to fit that row and the caption.
  const int b = customRange_ ? 96 : 52;
  pnlFilter_->setGeometry(0, 0, pnlLeft_->width(), b + 70);
  int left = 8;
  for (TAppCategoryButton* chip : {btnToday_, btnYesterday_, btnWeek_, btnCustom_}) {
    // Wider than 64 only where a language's word needs it.
    chip->setGeometry(left, 8, 64, 36);
    chip->AutoFitWidth(64, 12);
    left += chip->width() + 8;
  }
  pnlDates_->setGeometry(8, 52, std::max(200, w - 16), 36);
  const auto placeDate = [](TAppRoundPanel* box, QLineEdit* edit, QToolButton* button, int x) {
    // Each date box is 132 wide; the start box is at 0, the tilde at 140 and the end box at 164.
    box->setGeometry(x, 0, 132, 36);
    edit->setGeometry(6, 2, 96, 32);
    button->setGeometry(104, 6, 24, 24);
  };
  placeDate(boxStart_, edtStart_, btnStartCalendar_, 0);
  lblTilde_->setGeometry(140, 0, 16, 36);
  placeDate(boxEnd_, edtEnd_, btnEndCalendar_, 164);
  // The status list is as wide as its longest choice in the language, so the
  // chosen one is never cut; the search box gives way.
  const int statusWidth = std::max(92, cboStatus_->sizeHint().width());
  // The box is 20 wider than the list for the list's 10px margins.
  boxStatus_->setGeometry(8, b, statusWidth + 20, 36);
  cboStatus_->setGeometry(10, 6, statusWidth, 24);
  // The search box starts 8px after the status box; e.g. a 92px list gives a box from 8 to 119 and
  // a search box at 128.
  const int searchLeft = boxStatus_->geometry().right() + 1 + 8;
  // Leaves 88 on the right for the Apply tile and its gap; e.g. w 500 and left 128 give a 284 box
  // ending at 412, with Apply at 420.
  boxSearch_->setGeometry(searchLeft, b, std::max(120, w - 88 - searchLeft), 36);
  edtSearch_->setGeometry(12, 7, std::max(80, boxSearch_->width() - 24), 22);
  btnApply_->setGeometry(w - 80, b, 72, 36);
  lblCaption_->setGeometry(8, b + 44, std::max(0, w - 16), 18);
}

void TfrmSalesHistory::LayoutDetail() {
  const int width = pnlRight_->width();
  // The header card is a fixed 148px high, 12px below the top.
  pnlHeaderCard_->setGeometry(0, 12, width, 148);
  const int w = pnlHeaderCard_->width();
  lblDetailTitle_->setGeometry(20, 18, std::max(120, w - 140), 24);
  lblDetailDay_->setGeometry(20, 48, std::max(160, w - 40), 18);
  lblDetailTime_->setGeometry(20, 70, std::max(220, w - 40), 18);
  // Space kept for the refused pill only while it is shown.
  const int refusedWidth = pnlRefused_->isHidden() ? 0 : pnlRefused_->width() + 8;
  lblDetailType_->setGeometry(20, 100, std::max(160, w - 40 - refusedWidth), 24);
  // The badge sits 20px from the right edge, but never further left than 20.
  pnlBadge_->move(std::max(20, w - 20 - pnlBadge_->width()), 18);
  pnlRefused_->move(std::max(20, w - 20 - pnlRefused_->width()), 99);

  // The items card starts 12px below the header card and takes the rest of the height.
  const int cardTop = pnlHeaderCard_->geometry().bottom() + 1 + 12;
  pnlItemsCard_->setGeometry(0, cardTop, width, std::max(0, pnlRight_->height() - cardTop));
  const int cw = pnlItemsCard_->width();
  const int ch = pnlItemsCard_->height();
  // The card's rounded outline stays visible around its white panels.
  const int inset = 2;
  pnlItemsHeader_->setGeometry(inset, inset, cw - 2 * inset, 44);
  lblItemCount_->setGeometry(20, 12, std::max(120, pnlItemsHeader_->width() - 40), 24);
  // Actions are pinned to the bottom at 72 high, the summary sits 124 high above them, and the
  // item area fills what is left under the 44px header.
  pnlActions_->setGeometry(inset, std::max(0, ch - inset - 72), cw - 2 * inset, 72);
  pnlSummary_->setGeometry(inset, std::max(0, pnlActions_->y() - 124), cw - 2 * inset, 124);
  pnlItemArea_->setGeometry(inset, 44 + inset, cw - 2 * inset, std::max(0, pnlSummary_->y() - 44 - inset));
  lblEmptyItems_->setGeometry(pnlItemArea_->rect());
  // Raised so the empty message stays above the renderer's item widgets in the same area.
  lblEmptyItems_->raise();
  const int s = pnlSummary_->width();
  pnlDivider_->setGeometry(0, 0, s, 1);
  lblTotalLabel_->setGeometry(20, 18, 90, 18);
  lblTotalValue_->setGeometry(std::max(120, s - 160), 12, 140, 28);
  lblPaymentLabel_->setGeometry(20, 62, 90, 18);
  lblPaymentValue_->setGeometry(120, 60, std::max(140, s - 140), 42);
  // Two equal tiles with 16px margins and a 16px gap, each at least 120; e.g. a 460px row gives
  // 206 each.
  const int t = std::max(120, (pnlActions_->width() - 48) / 2);
  btnReprint_->setGeometry(16, 12, t, 44);
  btnRefund_->setGeometry(16 + t + 16, 12, t, 44);
  // The renderer lays out its items again for the item area's new size.
  renderer_->Relayout();
}
