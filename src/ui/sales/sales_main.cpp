/*
 * Runs the sales screen, which has an order list on the left and a product area on the right with
 * category pages, product pages and action tiles. The cart lives in `salesFlow_`. Each change to
 * it first passes that service's Can... check through Guard, then goes through RenderCart and
 * RefreshTotals, and RefreshTotals ends in ArrangeLayout. `mode_` picks what covers the product
 * area: 0 is the product grid, 1 is the option chooser and 2 is the split-payment panel. IsBusy
 * treats modes 1 and 2, and the read-only review of a stored order, as times when product and
 * category taps do nothing. Payments are handed to `payment_`, which calls back through
 * ISalesPaymentHost (PaymentTable, AfterTablePayment, PaymentEnded). OpenEntry switches between a
 * counter sale, a table order and a review.
 */
#include "ui/sales/sales_main.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/app_log.h"
#include "core/app_money.h"
#include "core/app_text.h"
#include "data/database.h"
#include "data/store_context_service.h"
#include "domain/app_cart_log.h"
#include "domain/cart_service.h"
#include "domain/menu_catalog_service.h"
#include "domain/sales_flow_service.h"
#include "ui/kit/app_category_button.h"
#include "ui/kit/app_layout.h"
#include "ui/kit/app_product_card.h"
#include "ui/kit/app_round_panel.h"
#include "ui/kit/app_tile_button.h"
#include "ui/kit/app_ui_utils.h"
#include "ui/kit/message_boxes.h"
#include "ui/kit/ui_assets.h"
#include "ui/kit/vcl_compat.h"
#include "ui/popups/discount_edit_dialog.h"
#include "ui/popups/modal_runner.h"
#include "ui/popups/sales_more_options_dialog.h"
#include "ui/sales/cart_item_renderer.h"
#include "ui/sales/menu_option_selector.h"
#include "ui/tables/table_order_help.h"

#include <QDateTime>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using AppWidgets::MakeLabel;
using AppWidgets::MakePanel;

// Four cards of 130 at a 138 step fill 3 * 138 + 130 = 544, which is kContentWidth. The rows step
// 172, which is a card's 164 plus 8, and a page holds 12, that is 3 rows of 4.
constexpr int kCardWidth = 130;
constexpr int kCardHeight = 164;
constexpr int kCardStep = 138;
constexpr int kRowStep = 172;
constexpr int kCardsPerPage = 12;
constexpr int kContentWidth = 544;
// A category button's key ("all" or the category id); kept off its tooltip,
// which a mouse would show.
constexpr const char* kCategoryKey = "categoryKey";

// Clamps a 64-bit amount into the 32-bit range that the widgets and dialogs take. For example,
// 3,000,000,000 becomes 2,147,483,647.
std::int32_t To32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// The five colours a tile button needs, in the order Style applies them.
struct Look {
  QColor fill, hover, pressed, text, border;
};

void Style(TAppTileButton* b, const Look& look) {
  b->SetBaseColor(look.fill);
  b->SetHoverColor(look.hover);
  b->SetPressedColor(look.pressed);
  b->SetTextColor(look.text);
  b->SetBorderColor(look.border);
}

// Shared colour sets for the blue, red and grey action tiles.
const Look kBlue{QColor(0x3B, 0x82, 0xF6), QColor(0x25, 0x78, 0xE9), QColor(0x12, 0x61, 0xD2), QColor(0xFF, 0xFF, 0xFF),
                 QColor(0x3B, 0x82, 0xF6)};
const Look kRed{QColor(0xEF, 0x44, 0x44), QColor(0xDC, 0x26, 0x26), QColor(0xB9, 0x1C, 0x1C), QColor(0xFF, 0xFF, 0xFF),
                QColor(0xEF, 0x44, 0x44)};
const Look kGrey{QColor(0xF3, 0xF4, 0xF6), QColor(0xE6, 0xE9, 0xED), QColor(0xD6, 0xDA, 0xE0), QColor(0x1F, 0x29, 0x37),
                 QColor(0xF3, 0xF4, 0xF6)};

}  // namespace

TfrmSalesMain::TfrmSalesMain(QWidget* owner) : QWidget(owner) {
  AppFonts::EnsureInstalled();
  salesFlow_ = std::make_unique<TSalesFlowService>();
  // Binds this screen as the payment host before `payment_` is made, and `salesFlow_` is made
  // first because `payment_` keeps a reference to it.
  ISalesPaymentHost& host = *this;
  payment_ = std::make_unique<TSalesPaymentRoads>(*this, *salesFlow_, host);
  menuCatalog_ = std::make_unique<TMenuCatalogService>();
  setFont(AppFonts::UiFont(10));
  // Widgets are made first, then styled, then given captions. ApplyLanguage ends in layout calls
  // that need all of them to exist.
  BuildControls();
  InitializeStyles();
  ApplyLanguage();
  // The terminal id is set before anything is loaded or an order starts.
  salesFlow_->TerminalId = TStoreContextService::CurrentTerminalId();
  LoadCatalog();
  SelectCategory(QStringLiteral("all"));
  // The screen always opens on a new counter order; a table or review comes later through
  // OpenEntry.
  OpenEntry(SalesFlowTypes::InitSalesEntryContext(SalesFlowTypes::kEntryNewCounterOrder));
}

TfrmSalesMain::~TfrmSalesMain() = default;

void TfrmSalesMain::BuildControls() {
  SetPanelColor(this, QColor(0xF8, 0xFA, 0xFC));
  // Order list column.
  pnlOrderList_ = new TAppRoundPanel(this);
  pnlOrderListHost_ = MakePanel(pnlOrderList_, Qt::white);
  pnlOrderHeader_ = MakePanel(pnlOrderListHost_, Qt::white);
  lblHeaderProduct_ = MakeLabel(pnlOrderHeader_, 12, false, "#677280");
  lblHeaderQuantity_ = MakeLabel(pnlOrderHeader_, 12, false, "#677280", Qt::AlignCenter);
  lblHeaderPrice_ = MakeLabel(pnlOrderHeader_, 12, false, "#677280", Qt::AlignRight | Qt::AlignVCenter);
  MakePanel(pnlOrderHeader_, QColor(0xE5, 0xE7, 0xEB))->setObjectName(QStringLiteral("pnlOrderHeaderLine"));
  sbOrderItems_ = new QScrollArea(pnlOrderListHost_);
  sbOrderItems_->setFrameShape(QFrame::NoFrame);
  sbOrderItems_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  SetPanelColor(sbOrderItems_->viewport(), Qt::white);
  pnlOrderSummary_ = MakePanel(pnlOrderListHost_, Qt::white);
  lblSubtotalLabel_ = MakeLabel(pnlOrderSummary_, 10, false, "#475769");
  lblSubtotalValue_ = MakeLabel(pnlOrderSummary_, 10, false, "#1F2937", Qt::AlignRight | Qt::AlignVCenter);
  lblDiscountLabel_ = MakeLabel(pnlOrderSummary_, 10, false, "#475769");
  lblDiscountValue_ = MakeLabel(pnlOrderSummary_, 10, false, "#1F2937", Qt::AlignRight | Qt::AlignVCenter);
  lblSupplyLabel_ = MakeLabel(pnlOrderSummary_, 10, false, "#475769");
  lblSupplyValue_ = MakeLabel(pnlOrderSummary_, 10, false, "#1F2937", Qt::AlignRight | Qt::AlignVCenter);
  lblTaxLabel_ = MakeLabel(pnlOrderSummary_, 10, false, "#475769");
  lblTaxValue_ = MakeLabel(pnlOrderSummary_, 10, false, "#1F2937", Qt::AlignRight | Qt::AlignVCenter);
  pnlTotalDivider_ = MakePanel(pnlOrderSummary_, QColor(0xE5, 0xE7, 0xEB));
  lblTotalLabel_ = MakeLabel(pnlOrderSummary_, 11, true, "#3B82F6");
  lblTotalValue_ = MakeLabel(pnlOrderSummary_, 16, true, "#3B82F6", Qt::AlignRight | Qt::AlignVCenter);
  MakePanel(pnlOrderSummary_, QColor(0xE5, 0xE7, 0xEB))->setObjectName(QStringLiteral("pnlOrderSummaryLine"));
  pnlPaymentButtons_ = MakePanel(pnlOrderListHost_, Qt::white);
  MakePanel(pnlPaymentButtons_, QColor(0xE5, 0xE7, 0xEB))->setObjectName(QStringLiteral("pnlPaymentButtonsLine"));
  btnPayment_ = new TAppTileButton(pnlPaymentButtons_);
  btnOrderComplete_ = new TAppTileButton(pnlPaymentButtons_);
  btnOrderComplete_->hide();
  btnMore_ = new TAppTileButton(pnlPaymentButtons_);
  btnMore_->hide();
  pnlTableHeader_ = MakePanel(pnlOrderListHost_, Qt::white);
  pnlTableHeader_->hide();
  // Makes a small rounded tile in the table header, used for the table and prepaid chips.
  const auto chip = [this](const Look& look) {
    auto* b = new TAppTileButton(pnlTableHeader_);
    Style(b, look);
    b->SetCornerRadius(8);
    b->setFont(AppFonts::UiFont(8, true));
    return b;
  };
  const QColor tableChip(0xFE, 0xF0, 0xE8);
  btnTableChip_ = chip({tableChip, tableChip, tableChip, QColor(0xD8, 0x4E, 0x1D), QColor(0xFD, 0xC5, 0x93)});
  lblTableName_ = MakeLabel(pnlTableHeader_, 10, true, "#D84E1D");
  const QColor prepaidChip(0xE5, 0xF4, 0xFF);
  btnPrepaidChip_ =
      chip({prepaidChip, prepaidChip, prepaidChip, QColor(0x12, 0x34, 0x9A), QColor(0x74, 0xBA, 0xFD)});
  btnPrepaidChip_->hide();
  lblPrepaidAmount_ = MakeLabel(pnlTableHeader_, 10, true, "#12349A");
  lblPrepaidAmount_->hide();
  btnTableHelp_ = new TAppTileButton(pnlTableHeader_);
  Style(btnTableHelp_, {Qt::white, QColor(0xF3, 0xF4, 0xF6), QColor(0xE6, 0xE9, 0xEE), QColor(0x67, 0x72, 0x80),
                        QColor(0xE5, 0xE7, 0xEB)});
  btnTableHelp_->SetCornerRadius(8);
  btnTableHelp_->setFont(AppFonts::UiFont(10));
  btnTableHelp_->setCursor(Qt::PointingHandCursor);
  lblPrepaidLabel_ = MakeLabel(pnlOrderSummary_, 10, false, "#475769");
  lblPrepaidValue_ = MakeLabel(pnlOrderSummary_, 10, false, "#1F2937", Qt::AlignRight | Qt::AlignVCenter);
  lblPrepaidHint_ = MakeLabel(pnlOrderSummary_, 9, false, "#12349A");
  for (QLabel* l : {lblPrepaidLabel_, lblPrepaidValue_, lblPrepaidHint_}) l->hide();
  const QColor hover(0xF3, 0xF4, 0xF6), pressed(0xE6, 0xE9, 0xEE);
  // The two round buttons that step the cart list. They stay hidden until UpdateCartScrollButtons
  // finds more lines than fit.
  for (TAppTileButton** b : {&btnCartScrollUp_, &btnCartScrollDown_}) {
    *b = new TAppTileButton(pnlOrderListHost_);
    Style(*b, {Qt::white, hover, pressed, QColor(0x1F, 0x29, 0x37), QColor(0xE5, 0xE7, 0xEB)});
    (*b)->SetCornerRadius(17);
    (*b)->SetIconSpacing(0);
    (*b)->SetImages(dmUiAssets::UiAssets()->DarkIcons);
    (*b)->resize(34, 34);
    (*b)->hide();
  }
  btnCartScrollUp_->SetImageIndex(10);
  btnCartScrollDown_->SetImageIndex(9);

  // Product area.
  pnlProductGrid_ = new TAppRoundPanel(this);
  pnlProductGridHost_ = MakePanel(pnlProductGrid_, Qt::white);
  pnlCategoryFilter_ = MakePanel(pnlProductGridHost_, Qt::white);
  btnCategoryAll_ = new TAppCategoryButton(pnlCategoryFilter_);
  btnCategoryPrev_ = new TAppTileButton(pnlCategoryFilter_);
  btnCategoryNext_ = new TAppTileButton(pnlCategoryFilter_);
  sbProductGrid_ = MakePanel(pnlProductGridHost_, Qt::white);
  pnlPager_ = MakePanel(pnlProductGridHost_, Qt::white);
  btnPrevPage_ = new TAppTileButton(pnlPager_);
  lblPageInfo_ = MakeLabel(pnlPager_, 10, true, "#475769", Qt::AlignCenter);
  btnNextPage_ = new TAppTileButton(pnlPager_);
  pnlBottomActions_ = MakePanel(pnlProductGridHost_, Qt::white);
  btnDiscount_ = new TAppTileButton(pnlBottomActions_);
  btnMember_ = new TAppTileButton(pnlBottomActions_);
  btnCoupon_ = new TAppTileButton(pnlBottomActions_);
  btnCancel_ = new TAppTileButton(pnlBottomActions_);
  btnHold_ = new TAppTileButton(pnlBottomActions_);

  cartRenderer_ = new TCartItemListRenderer(sbOrderItems_);
  cartRenderer_->OnLineSelected = [this](QObject*, const QString& id) { HandleLineSelected(id); };
  cartRenderer_->OnQuantityChange = [this](QObject*, const QString& id, std::int32_t q) {
    HandleQuantityChanged(id, q);
  };
  cartRenderer_->OnEditOptions = [this](QObject*, const QString& id) { HandleEditOptions(id); };
  cartRenderer_->OnDiscount = [this](QObject*, const QString& id) { HandleLineDiscount(id); };
  cartRenderer_->OnRemove = [this](QObject*, const QString& id) { HandleRemoveLine(id); };
  // A cart line offers option editing only when its menu has option groups linked.
  cartRenderer_->OnCanEditOptions = [this](const QString& menuId) {
    return !menuCatalog_->ListMenuOptionGroupLinks(menuId).empty();
  };

  connect(btnCategoryAll_, &TAppBaseButton::OnClick, this, [this] {
    if (IsBusy()) return;
    ClearLineSelection();
    SelectCategory(QStringLiteral("all"));
  });
  connect(btnCategoryPrev_, &TAppBaseButton::OnClick, this, [this] {
    if (IsBusy()) return;
    ClearLineSelection();
    if (categoryPage_ > 0) --categoryPage_;
    LayoutCategoryButtons();
  });
  connect(btnCategoryNext_, &TAppBaseButton::OnClick, this, [this] {
    if (IsBusy()) return;
    ClearLineSelection();
    // With n category buttons plus "all" there are n + 1 slots at 4 per page, so there are (n + 4)
    // / 4 pages. For n = 7 that is 2 pages, and the last page index is 1.
    if (categoryPage_ < (static_cast<int>(categoryButtons_.size()) + 4) / 4 - 1) ++categoryPage_;
    LayoutCategoryButtons();
  });
  connect(btnPrevPage_, &TAppBaseButton::OnClick, this, [this] {
    if (IsBusy()) return;
    ClearLineSelection();
    if (productPage_ > 0) --productPage_;
    RebuildProducts();
  });
  connect(btnNextPage_, &TAppBaseButton::OnClick, this, [this] {
    if (IsBusy()) return;
    ClearLineSelection();
    if (productPage_ < ProductPageCount() - 1) ++productPage_;
    RebuildProducts();
  });
  connect(btnPayment_, &TAppBaseButton::OnClick, this, [this] { HandlePayClick(); });
  connect(btnOrderComplete_, &TAppBaseButton::OnClick, this, [this] {
    // Turned off while the split panel is open. In table mode the tile completes the table order;
    // otherwise it takes the pay path.
    if (mode_ == 2) return;
    ClearLineSelection();
    if (isTableMode_)
      payment_->CompleteTableOrder();
    else
      HandlePayClick();
  });
  connect(btnMore_, &TAppBaseButton::OnClick, this, [this] { HandleMoreClick(); });
  connect(btnDiscount_, &TAppBaseButton::OnClick, this, [this] { HandleDiscountClick(); });
  // Handler for the tiles whose feature is not wired up yet: it lets go of the line and only shows
  // a message.
  const auto placeholder = [this](const char* text) {
    ClearLineSelection();
    VclCompat::ShowMessage(QString::fromUtf8(text));
  };
  connect(btnMember_, &TAppBaseButton::OnClick, this,
          [placeholder] { placeholder("회원 조회 기능은 다음 단계에서 연동합니다."); });
  connect(btnCoupon_, &TAppBaseButton::OnClick, this, [placeholder] { placeholder("쿠폰 기능은 다음 단계에서 연동합니다."); });
  connect(btnHold_, &TAppBaseButton::OnClick, this, [placeholder] { placeholder("보류 기능은 다음 단계에서 연동합니다."); });
  connect(btnCancel_, &TAppBaseButton::OnClick, this, [this] { HandleCancelClick(); });
  connect(btnTableHelp_, &TAppBaseButton::OnClick, this, [this] { TfrmTableOrderHelp::Execute(window(), 2); });
  connect(btnCartScrollUp_, &TAppBaseButton::OnClick, this, [this] { ScrollCart(-120); });
  connect(btnCartScrollDown_, &TAppBaseButton::OnClick, this, [this] { ScrollCart(120); });
  // A tap on a panel's rounded frame also lets go of the selected line.
  for (TAppRoundPanel* panel : {pnlOrderList_, pnlProductGrid_})
    connect(panel, &TAppRoundPanel::OnClick, this, [this] { ClearLineSelection(); });
  // A tap on the screen's background lets go of the selected cart line.
  for (QWidget* w : {static_cast<QWidget*>(this), pnlProductGridHost_, pnlCategoryFilter_, sbProductGrid_,
                     pnlOrderSummary_, pnlPaymentButtons_, pnlBottomActions_})
    w->installEventFilter(this);
}

void TfrmSalesMain::InitializeStyles() {
  for (TAppRoundPanel* p : {pnlOrderList_, pnlProductGrid_}) {
    p->SetColor(Qt::white);
    p->SetBorderColor(QColor(0xE5, 0xE7, 0xEB));
    p->SetBorderWidth(1);
    p->SetCornerRadius(18);
    p->SetShadow(false);
  }
  TdmUiAssets* assets = dmUiAssets::UiAssets();
  const auto action = [](TAppTileButton* b, const Look& look) {
    Style(b, look);
    b->setFont(AppFonts::UiFont(11, true));
    b->SetCornerRadius(8);
    b->setCursor(Qt::PointingHandCursor);
  };
  action(btnPayment_, kBlue);
  action(btnOrderComplete_, kRed);
  action(btnMore_, {Qt::white, QColor(0xF3, 0xF4, 0xF6), QColor(0xD6, 0xDA, 0xE0), QColor(0x3B, 0x82, 0xF6),
                    QColor(0x3B, 0x82, 0xF6)});
  btnMore_->SetImages(assets->DarkIcons);
  btnMore_->SetImageIndex(16);
  btnMore_->SetIconSpacing(0);
  action(btnDiscount_, kGrey);
  action(btnMember_, kGrey);
  action(btnCoupon_, kGrey);
  action(btnCancel_, kRed);
  action(btnHold_, kBlue);
  const std::pair<TAppTileButton*, std::pair<TAppImageList*, int>> icons[] = {
      {btnDiscount_, {assets->DarkIcons, 4}}, {btnMember_, {assets->DarkIcons, 3}},
      {btnCoupon_, {assets->DarkIcons, 5}},   {btnCancel_, {assets->WhiteIcons, 1}},
      {btnHold_, {assets->WhiteIcons, 4}}};
  for (const auto& [button, icon] : icons) {
    button->SetImages(icon.first);
    button->SetImageIndex(icon.second);
    button->SetIconSpacing(6);
  }
  const Look arrow{Qt::white, QColor(0xF3, 0xF4, 0xF6), QColor(0xE6, 0xE9, 0xEE), QColor(0x1F, 0x29, 0x37), Qt::white};
  for (TAppTileButton* b : {btnCategoryPrev_, btnCategoryNext_}) {
    Style(b, arrow);
    b->SetBorderColor(Outline::None());
    b->SetCornerRadius(19);
    b->SetIconSpacing(0);
    b->SetImages(assets->DarkIcons);
    b->resize(38, 38);
    b->hide();
  }
  btnCategoryPrev_->SetImageIndex(14);
  btnCategoryNext_->SetImageIndex(15);
  for (TAppTileButton* b : {btnPrevPage_, btnNextPage_}) {
    b->SetCornerRadius(18);
    b->SetIconSpacing(0);
  }
  btnCategoryAll_->SetCornerRadius(8);

  // Parented to the product panel, not its host, so it stays on screen when SetMode(2) hides the
  // host. ArrangeLayout places it at the host's 12, 12 offset.
  dutchPaySection_ = new TfraDutchPaySection(pnlProductGrid_);
  dutchPaySection_->hide();
  dutchPaySection_->OnCloseRequest = [this](QObject*) { CloseDutchPay(); };
  dutchPaySection_->OnPayRequest = [this](QObject*, const TDutchPayRequest& request, const TDutchPayQuote& quote) {
    // Pays one part of the split. The request is copied into the callback, so FollowDutchPayment
    // sees the kind of part that was paid.
    payment_->PayDutchPart(request, quote, [this, request] { FollowDutchPayment(request); });
  };
}

// Sets each caption through LocalText, which picks the Korean or English text for the current
// language.
void TfrmSalesMain::ApplyLanguage() {
  lblHeaderProduct_->setText(LocalText(QStringLiteral("상품명"), QStringLiteral("Item")));
  lblHeaderQuantity_->setText(LocalText(QStringLiteral("수량"), QStringLiteral("Qty")));
  lblHeaderPrice_->setText(LocalText(QStringLiteral("금액"), QStringLiteral("Amount")));
  lblDiscountLabel_->setText(LocalText(QStringLiteral("할인"), QStringLiteral("Discount")));
  lblPrepaidLabel_->setText(LocalText(QStringLiteral("선결제"), QStringLiteral("Prepaid")));
  lblPrepaidHint_->setText(LocalText(QStringLiteral("선결제 완료 · [결제] 버튼으로 마감하세요."),
                                     QStringLiteral("Prepayment completed. Finish with the [Pay] button.")));
  lblSupplyLabel_->setText(LocalText(QStringLiteral("공급가액"), QStringLiteral("Supply Amount")));
  btnMore_->setToolTip(LocalText(QStringLiteral("더보기"), QStringLiteral("More")));
  btnTableChip_->SetCaption(LocalText(QStringLiteral("테이블"), QStringLiteral("Table")));
  btnPrepaidChip_->SetCaption(LocalText(QStringLiteral("선결제"), QStringLiteral("Prepaid")));
  btnTableHelp_->SetCaption(AppLocale::TextHelp());
  btnCategoryAll_->SetCaption(LocalText(QStringLiteral("전체"), QStringLiteral("All")));
  btnCategoryAll_->setProperty(kCategoryKey, QStringLiteral("all"));
  btnPayment_->SetCaption(LocalText(QStringLiteral("결제"), QStringLiteral("Pay")));
  btnOrderComplete_->SetCaption(LocalText(QStringLiteral("주문 완료"), QStringLiteral("Complete Order")));
  btnDiscount_->SetCaption(LocalText(QStringLiteral("할인"), QStringLiteral("Discount")));
  btnMember_->SetCaption(LocalText(QStringLiteral("회원"), QStringLiteral("Member")));
  btnCoupon_->SetCaption(LocalText(QStringLiteral("쿠폰"), QStringLiteral("Coupon")));
  btnCancel_->SetCaption(LocalText(QStringLiteral("취소"), QStringLiteral("Cancel")));
  btnHold_->SetCaption(LocalText(QStringLiteral("보류"), QStringLiteral("Hold")));
  // These calls set the captions that depend on state, such as the pay tile's balance caption and
  // the subtotal count, so they run after the fixed ones.
  UpdateActionButtons();
  RefreshTotals();
  // The new captions may need other widths.
  ArrangeLayout();
}

void TfrmSalesMain::ReloadCatalog() {
  LoadCatalog();
  SelectCategory(QStringLiteral("all"));
}

// Reloads categories and visible menus for the current store profile and goes back to the first
// category and product pages.
void TfrmSalesMain::LoadCatalog() {
  const QString store = TStoreContextService::CurrentStoreProfileId();
  categories_ = menuCatalog_->ListActiveCategories(store);
  menus_ = menuCatalog_->ListVisibleMenus(store);
  categoryPage_ = 0;
  productPage_ = 0;
  RebuildCategoryButtons();
  LayoutCategoryButtons();
  RebuildProducts();
}

void TfrmSalesMain::RebuildCategoryButtons() {
  // Old buttons are deleted later, not at once, since a click handler on one of them may still be
  // on the stack.
  for (TAppCategoryButton* b : categoryButtons_) b->deleteLater();
  categoryButtons_.clear();
  const auto style = [](TAppCategoryButton* b) {
    b->setFont(AppFonts::UiFont(14, true));
    b->SetBaseColor(Qt::white);
    b->SetHoverColor(QColor(0xF3, 0xF4, 0xF6));
    b->SetPressedColor(QColor(0xE6, 0xE9, 0xED));
    b->SetBorderColor(QColor(0xCB, 0xD0, 0xD5));
    b->SetActiveColor(QColor(0x3B, 0x82, 0xF6));
    b->SetActiveTextColor(Qt::white);
    b->SetNormalTextColor(QColor(0x1F, 0x29, 0x37));
    b->setCursor(Qt::PointingHandCursor);
  };
  // The permanent "all" button is restyled and keyed again on every rebuild, alongside the new
  // category buttons.
  style(btnCategoryAll_);
  btnCategoryAll_->setGeometry(0, 8, 130, 48);
  btnCategoryAll_->setProperty(kCategoryKey, QStringLiteral("all"));
  for (const TMenuCategoryInfo& category : categories_) {
    auto* b = new TAppCategoryButton(pnlCategoryFilter_);
    style(b);
    b->SetCornerRadius(8);
    b->setGeometry(0, 8, 130, 48);
    b->SetCaption(category.Name);
    // The key is captured by value, so each button selects its own category even after
    // `categories_` is reloaded.
    const QString key = category.CategoryId;
    b->setProperty(kCategoryKey, key);
    connect(b, &TAppBaseButton::OnClick, this, [this, key] {
      if (IsBusy()) return;
      ClearLineSelection();
      SelectCategory(key);
    });
    categoryButtons_.push_back(b);
  }
}

// Left edge that centres the 544-wide grid in the host. A host 600 wide gives 28, and a host
// narrower than 544 gives 0.
int TfrmSalesMain::GridOrigin() const { return std::max(0, (pnlProductGridHost_->width() - kContentWidth) / 2); }

// Places one page of category slots, where slot 0 is "all" and slot i is categoryButtons_[i - 1].
// With 5 categories there are 6 slots and 2 pages. Page 1 starts at slot 4 and shows 2 buttons,
// categoryButtons_[3] and [4].
void TfrmSalesMain::LayoutCategoryButtons() {
  const int n = static_cast<int>(categoryButtons_.size());
  const int pages = std::max(1, (n + 1 + 3) / 4);
  categoryPage_ = std::clamp(categoryPage_, 0, pages - 1);
  const int first = categoryPage_ * 4;
  const int shown = std::min(4, n + 1 - first);
  const int origin = GridOrigin();
  btnCategoryAll_->setVisible(first == 0);
  for (TAppCategoryButton* b : categoryButtons_) b->hide();
  for (int k = 0; k < shown; ++k) {
    int left = origin + k * kCardStep;
    int width = kCardWidth;
    // On any page after the first, the first button moves 44 px right and shrinks to make room for
    // the previous arrow at the origin.
    if (k == 0 && categoryPage_ > 0) {
      left += 44;
      width -= 44;
    }
    // A full row with pages after it narrows its fourth button. That leaves room for the next
    // arrow at origin + 506, whose 38 px end at 544.
    if (k == 3 && categoryPage_ < pages - 1) width -= 44;
    const int index = first + k;
    QWidget* b = index == 0 ? static_cast<QWidget*>(btnCategoryAll_) : categoryButtons_[index - 1];
    b->setGeometry(left, 8, width, 48);
    b->show();
  }
  btnCategoryPrev_->setVisible(categoryPage_ > 0);
  btnCategoryPrev_->move(origin, 13);
  btnCategoryNext_->setVisible(categoryPage_ < (n + 4) / 4 - 1);
  btnCategoryNext_->move(origin + 506, 13);
  // Raised so that the arrows are drawn over the shortened buttons.
  btnCategoryPrev_->raise();
  btnCategoryNext_->raise();
}

// Selects a category and turns to the page that holds its button. Selecting the sixth category (i
// = 5) gives slot 6 and page 1. "all", or a key with no button, gives slot 0 and page 0.
void TfrmSalesMain::SelectCategory(const QString& key) {
  selectedCategoryKey_ = key;
  productPage_ = 0;
  int slot = 0;
  for (std::size_t i = 0; i < categoryButtons_.size(); ++i)
    if (AppText::SameText(categoryButtons_[i]->property(kCategoryKey).toString(), key))
      slot = static_cast<int>(i) + 1;
  categoryPage_ = slot / 4;
  btnCategoryAll_->SetActive(AppText::SameText(key, QStringLiteral("all")));
  for (TAppCategoryButton* b : categoryButtons_)
    b->SetActive(AppText::SameText(b->property(kCategoryKey).toString(), key));
  LayoutCategoryButtons();
  RebuildProducts();
}

// Indexes into `menus_` of the menus in the selected category, or of all menus for "all", kept in
// catalog order.
std::vector<int> TfrmSalesMain::FilteredMenus() const {
  std::vector<int> indexes;
  const bool all = AppText::SameText(selectedCategoryKey_, QStringLiteral("all"));
  for (std::size_t i = 0; i < menus_.size(); ++i)
    if (all || AppText::SameText(menus_[i].CategoryId, selectedCategoryKey_)) indexes.push_back(static_cast<int>(i));
  return indexes;
}

// Never below 1, so that an empty category still shows page "1/1". 25 menus give (25 + 11) / 12 =
// 3 pages.
int TfrmSalesMain::ProductPageCount() const {
  const int n = static_cast<int>(FilteredMenus().size());
  return n == 0 ? 1 : (n + kCardsPerPage - 1) / kCardsPerPage;
}

// The pager runs first because it clamps `productPage_`, which BuildProductCards then slices with.
void TfrmSalesMain::RebuildProducts() {
  UpdatePager();
  BuildProductCards();
}

void TfrmSalesMain::UpdatePager() {
  const int pages = ProductPageCount();
  productPage_ = std::clamp(productPage_, 0, pages - 1);
  // The pager shows only when there is more than one page. The layout is redone below because the
  // grid takes back the pager's 40 px.
  pnlPager_->setVisible(pages > 1);
  lblPageInfo_->setText(QStringLiteral("%1/%2").arg(productPage_ + 1).arg(pages));
  TdmUiAssets* assets = dmUiAssets::UiAssets();
  const auto paint = [assets](TAppTileButton* b, bool enabled, int icon) {
    b->setEnabled(enabled);
    if (enabled) {
      Style(b, kBlue);
      b->SetImages(assets->WhiteChevronIcons);
    } else {
      Style(b, {Qt::white, QColor(0xF3, 0xF4, 0xF6), QColor(0xF3, 0xF4, 0xF6), QColor(0x9C, 0xA3, 0xAF), Qt::white});
      b->SetImages(assets->MutedIcons);
    }
    b->SetImageIndex(icon);
  };
  paint(btnPrevPage_, productPage_ > 0, 0);
  paint(btnNextPage_, productPage_ < pages - 1, 1);
  ArrangeLayout();
}

void TfrmSalesMain::BuildProductCards() {
  for (TAppProductCard* card : productCards_) card->deleteLater();
  productCards_.clear();
  const std::vector<int> filtered = FilteredMenus();
  const int n = static_cast<int>(filtered.size());
  // Takes only the current page's slice: page 1 of 25 menus covers filtered positions 12 to 23.
  for (int i = productPage_ * kCardsPerPage; i < std::min(n, (productPage_ + 1) * kCardsPerPage); ++i) {
    const TMenuCatalogItem& menu = menus_[filtered[i]];
    auto* card = new TAppProductCard(sbProductGrid_);
    card->SetMenuId(menu.MenuId);
    card->SetMenuName(menu.Name);
    // Card prices are 32-bit, so the base price is clamped.
    card->SetPrice(To32(menu.BasePrice));
    card->SetSoldOut(menu.IsSoldOut);
    connect(card, &TAppProductCard::OnClick, this, [this](QWidget* sender) { HandleProductCardClick(sender); });
    card->show();
    productCards_.push_back(card);
  }
  RepositionProductCards();
}

// Card k goes in column k % 4 and row k / 4. Card 5 is at origin + 138 across and 12 + 172 = 184
// down.
void TfrmSalesMain::RepositionProductCards() {
  const int origin = GridOrigin();
  for (std::size_t k = 0; k < productCards_.size(); ++k)
    productCards_[k]->setGeometry(origin + static_cast<int>(k % 4) * kCardStep, 12 + static_cast<int>(k / 4) * kRowStep,
                                  kCardWidth, kCardHeight);
}

void TfrmSalesMain::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  ArrangeLayout();
}

void TfrmSalesMain::ArrangeLayout() {
  // Qt can deliver a resize before BuildControls has made the panels, and the layout must not run
  // then.
  if (!pnlOrderList_) return;
  const int w = width();
  const int h = height();
  // The order list takes 38% of the width, kept between 352 and 392. A width of 1024 gives 389,
  // 1280 gives 392 and 800 gives 352.
  const int listWidth = std::clamp(static_cast<int>(std::lround(w * 0.38)), 352, 392);
  pnlOrderList_->setGeometry(16, 16, listWidth - 16, std::max(0, h - 32));
  const int lw = pnlOrderList_->width();
  const int lh = pnlOrderList_->height();
  pnlOrderListHost_->setGeometry(2, 2, std::max(0, lw - 4), std::max(0, lh - 4));
  const int hw = pnlOrderListHost_->width();
  const int hh = pnlOrderListHost_->height();
  // In table mode the table header takes the top 44 px and everything below moves down.
  const int tableTop = isTableMode_ ? 44 : 0;
  pnlTableHeader_->setVisible(isTableMode_);
  pnlTableHeader_->setGeometry(0, 0, hw, 44);
  LayoutTableHeader();
  pnlOrderHeader_->setGeometry(0, tableTop, hw, 48);
  lblHeaderProduct_->setGeometry(16, 0, 160, 47);
  lblHeaderQuantity_->setGeometry(hw - 140, 0, 60, 47);
  lblHeaderPrice_->setGeometry(hw - 96, 0, 80, 47);
  if (auto* line = pnlOrderHeader_->findChild<QWidget*>(QStringLiteral("pnlOrderHeaderLine")))
    line->setGeometry(0, 47, hw, 1);
  pnlPaymentButtons_->setGeometry(0, hh - 80, hw, 80);
  if (auto* line = pnlPaymentButtons_->findChild<QWidget*>(QStringLiteral("pnlPaymentButtonsLine")))
    line->setGeometry(0, 0, hw, 1);
  // The summary rows are placed from the panel's width, so it takes the new
  // width first; otherwise they keep the previous size's places.
  pnlOrderSummary_->resize(hw, pnlOrderSummary_->height());
  LayoutSummary();
  // LayoutSummary has just set the panel's height for the rows it shows, and the panel is pinned
  // above the payment tiles with that height.
  const int summaryH = pnlOrderSummary_->height();
  pnlOrderSummary_->setGeometry(0, hh - 80 - summaryH, hw, summaryH);
  // The cart list fills what is left between the header row and the summary.
  sbOrderItems_->setGeometry(0, tableTop + 48, hw, std::max(0, hh - 80 - summaryH - 48 - tableTop));
  // With More shown, the two tiles share hw - 92, so More's 44 px end 16 px from the right: 16 +
  // 2g + 16 + 44 = hw - 16. Two tiles split hw - 44 with a 12 px gap, and a lone pay tile spans hw
  // - 32.
  if (isTableMode_ && !btnMore_->isHidden()) {
    const int g = (hw - 92) / 2;
    btnOrderComplete_->setGeometry(16, 18, g, 44);
    btnPayment_->setGeometry(16 + g + 8, 18, g, 44);
    btnMore_->setGeometry(16 + 2 * g + 16, 18, 44, 44);
  } else if (!btnOrderComplete_->isHidden()) {
    const int g = (hw - 44) / 2;
    btnPayment_->setGeometry(16, 18, g, 44);
    btnOrderComplete_->setGeometry(16 + g + 12, 18, g, 44);
  } else {
    btnPayment_->setGeometry(16, 18, hw - 32, 44);
    btnOrderComplete_->setGeometry(16, 18, 0, 0);
  }

  pnlProductGrid_->setGeometry(listWidth + 16, 16, std::max(0, w - listWidth - 32), std::max(0, h - 32));
  pnlProductGridHost_->setGeometry(12, 12, std::max(0, pnlProductGrid_->width() - 24),
                                   std::max(0, pnlProductGrid_->height() - 24));
  const int pw = pnlProductGridHost_->width();
  const int ph = pnlProductGridHost_->height();
  pnlCategoryFilter_->setGeometry(0, 0, pw, 64);
  pnlBottomActions_->setGeometry(0, ph - 80, pw, 80);
  // The pager's height counts only while it is shown, so the grid grows into its space when there
  // is a single page.
  const int pagerH = pnlPager_->isVisible() ? 40 : 0;
  pnlPager_->setGeometry(0, ph - 80 - pagerH, pw, pagerH);
  sbProductGrid_->setGeometry(0, 64, pw, std::max(0, ph - 64 - 80 - pagerH));
  const int px = std::max(0, (pw - 128) / 2);
  btnPrevPage_->setGeometry(px, 2, 36, 36);
  lblPageInfo_->setGeometry(px + 48, 0, 40, 32);
  btnNextPage_->setGeometry(px + 100, 2, 36, 36);
  // The gap between tiles shrinks on narrow areas, and tiles are never under 72. For pw = 560 the
  // gap is 8 and each tile is (560 - 32 - 32) / 5 = 99.
  const int gap = pw > 523 ? 8 : pw > 479 ? 6 : 4;
  const int bw = std::max(72, (pw - 4 * gap - 32) / 5);
  // Equal tiles while every caption fits one; a language whose captions do not
  // fit shares the row by caption length instead of cutting them.
  const std::vector<TAppBaseButton*> actions = {btnDiscount_, btnMember_, btnCoupon_, btnCancel_, btnHold_};
  std::vector<int> widths(actions.size(), bw);
  for (const TAppBaseButton* b : actions)
    if (AppTileButton::MeasureCaptionWidth(b, 72, 12) > bw) {
      widths = AppTileButton::ShareRowWidths(actions, 5 * bw, 72, 12);
      break;
    }
  int x = 16;
  for (std::size_t i = 0; i < actions.size(); ++i) {
    actions[i]->setGeometry(x, 18, widths[i], 44);
    x += widths[i] + gap;
  }
  // Both overlays are kept the same size as the product area.
  if (optionSelector_) optionSelector_->setGeometry(0, 0, pw, ph);
  if (dutchPaySection_) dutchPaySection_->setGeometry(12, 12, pw, ph);
  LayoutCategoryButtons();
  cartRenderer_->Relayout();
  UpdateCartScrollButtons();
  RepositionProductCards();
}

// Places the summary rows and sets the panel's own height: 196 with prepaid or tax rows, 180
// without. The prepaid rows take the place of the supply and tax rows, which are never shown
// together with them.
void TfrmSalesMain::LayoutSummary() {
  // Falls back to the host's width while the panel has no width yet.
  const int w = pnlOrderSummary_->width() > 0 ? pnlOrderSummary_->width() : pnlOrderListHost_->width();
  const int valueX = w - 136;
  lblSubtotalLabel_->setGeometry(16, 16, 200, 17);
  lblSubtotalValue_->setGeometry(valueX, 16, 120, 17);
  lblDiscountLabel_->setGeometry(16, 44, 160, 17);
  lblDiscountValue_->setGeometry(valueX, 44, 120, 17);
  int dividerY = 100;
  const bool taxRows = showTaxRows_ && !showPrepaidRows_;
  if (showPrepaidRows_) {
    // What is still open is the headline; the paid part sits under it.
    pnlOrderSummary_->resize(pnlOrderSummary_->width(), 196);
    dividerY = 96;
    lblPrepaidLabel_->setGeometry(16, 148, 160, 17);
    lblPrepaidValue_->setGeometry(valueX, 148, 120, 17);
    if (showPrepaidHint_)
      lblPrepaidHint_->setGeometry(16, 170, w - 32, 16);
    else
      lblPrepaidHint_->setGeometry(16, 170, 0, 0);
  } else if (taxRows) {
    pnlOrderSummary_->resize(pnlOrderSummary_->width(), 196);
    lblSupplyLabel_->setGeometry(16, 72, 160, 17);
    lblSupplyValue_->setGeometry(valueX, 72, 120, 17);
    lblTaxLabel_->setGeometry(16, 88 + 4, 160, 17);
    lblTaxValue_->setGeometry(valueX, 88 + 4, 120, 17);
    dividerY = 116;
  } else {
    pnlOrderSummary_->resize(pnlOrderSummary_->width(), 180);
  }
  for (QLabel* l : {lblSupplyLabel_, lblSupplyValue_, lblTaxLabel_, lblTaxValue_}) l->setVisible(taxRows);
  lblPrepaidLabel_->setVisible(showPrepaidRows_);
  lblPrepaidValue_->setVisible(showPrepaidRows_);
  lblPrepaidHint_->setVisible(showPrepaidRows_ && showPrepaidHint_);
  pnlTotalDivider_->setGeometry(16, dividerY, w - 32, 1);
  lblTotalLabel_->setGeometry(16, dividerY + 16, 160, 22);
  lblTotalValue_->setGeometry(w - 216, dividerY + 10, 200, 30);
  if (auto* line = pnlOrderSummary_->findChild<QWidget*>(QStringLiteral("pnlOrderSummaryLine")))
    line->setGeometry(0, 0, w, 1);
}

// Switches what covers the product area and shows only the overlay for the new mode, raised above
// the rest. In mode 2 the whole host is hidden, and the panel beside it is shown.
void TfrmSalesMain::SetMode(std::uint8_t mode) {
  mode_ = mode;
  pnlCategoryFilter_->setVisible(mode == 0);
  sbProductGrid_->setVisible(mode == 0);
  // ProductPageCount is asked again here because a hidden pager does not keep its own visible
  // state.
  pnlPager_->setVisible(mode == 0 && ProductPageCount() > 1);
  if (optionSelector_) {
    optionSelector_->setVisible(mode == 1);
    if (mode == 1) optionSelector_->raise();
  }
  // The split panel takes the whole product area.
  pnlProductGridHost_->setVisible(mode != 2);
  if (dutchPaySection_) {
    dutchPaySection_->setVisible(mode == 2);
    if (mode == 2) dutchPaySection_->raise();
  }
  UpdateActionButtons();
}

// True while an overlay is open or a stored order is under review. Product, category and page taps
// check it and do nothing.
bool TfrmSalesMain::IsBusy() const { return reviewMode_ || mode_ == 1 || mode_ == 2; }

void TfrmSalesMain::OpenEntry(const TSalesEntryContext& context) {
  entryContext_ = context;
  // ResetOrder clears `reviewMode_`, so review mode is set only after it runs. If loading fails, a
  // warning shows and the screen stays in review with an empty cart.
  if (context.Mode == SalesFlowTypes::kModeOrderReview) {
    isTableMode_ = false;
    tableId_.clear();
    tableName_.clear();
    guestCount_ = 0;
    ResetOrder();
    reviewMode_ = true;
    if (!salesFlow_->LoadOrderIntoCart(context.OrderId, context.IsTableOrder))
      VclCompat::MessageDlg(LocalText(QStringLiteral("주문을 불러오지 못했습니다."), QStringLiteral("Failed to load the order.")),
                            MsgDlg::Warning, MsgDlg::ButtonOk);
  } else {
    reviewMode_ = false;
    isTableMode_ = context.Mode == SalesFlowTypes::kModeTable;
    tableId_ = isTableMode_ ? context.TableId : QString();
    tableName_ = isTableMode_ ? context.TableName : QString();
    guestCount_ = isTableMode_ ? context.GuestCount : 0;
    ResetOrder();
    // A table with a stored active order gets it back into the cart. Otherwise the table starts
    // with the new empty order.
    if (isTableMode_ && context.HasActiveOrder) salesFlow_->RestoreActiveTableOrder(tableId_, guestCount_);
  }
  UpdateActionButtons();
  RenderCart();
  RefreshTotals();
}

// The prepaid chip and its amount show only when the table has paid something.
void TfrmSalesMain::UpdateTableHeader(std::int32_t paid) {
  pnlTableHeader_->setVisible(isTableMode_);
  if (!isTableMode_) return;
  btnTableHelp_->show();
  lblTableName_->setText(tableName_);
  btnPrepaidChip_->setVisible(paid > 0);
  lblPrepaidAmount_->setVisible(paid > 0);
  lblPrepaidAmount_->setText(paid > 0 ? AppMoney::FormatMoneyAmountInt(paid) : QString());
}

// Places the table header in three parts. The table chip is on the left, with its width measured
// from its caption. The help button is on the right. The name label fills the space between them,
// or stops short of the prepaid chip and amount when those show.
void TfrmSalesMain::LayoutTableHeader() {
  int a = pnlOrderListHost_->width();
  // Falls back to the panel's width before the host has one.
  if (a < 1) a = pnlOrderList_->width();
  pnlTableHeader_->setGeometry(0, 0, a, 44);
  int helpWidth = 0;
  if (!btnTableHelp_->isHidden()) {
    helpWidth = AppTileButton::MeasureCaptionWidth(btnTableHelp_, 56, 12);
    btnTableHelp_->setGeometry(a - helpWidth - 16, 8, helpWidth, 28);
  }
  const int chipWidth = AppTileButton::MeasureCaptionWidth(btnTableChip_, 28, 10);
  btnTableChip_->setGeometry(16, 11, chipWidth, 22);
  const int nameX = chipWidth + 21;
  if (!btnPrepaidChip_->isHidden()) {
    const int prepaidWidth = AppTileButton::MeasureCaptionWidth(btnPrepaidChip_, 28, 10);
    const int right = helpWidth == 0 ? a - 16 : a - helpWidth - 24;
    const int e = std::max(nameX + 24, right - prepaidWidth - 73);
    lblTableName_->setGeometry(nameX, 11, std::max(24, e - nameX - 14), 22);
    btnPrepaidChip_->setGeometry(e + 14, 11, prepaidWidth, 22);
    lblPrepaidAmount_->setGeometry(e + prepaidWidth + 19, 11, 68, 22);
  } else {
    // A hidden chip is also given zero width so that it takes no room.
    btnPrepaidChip_->setGeometry(16, 11, 0, 22);
    lblPrepaidAmount_->setGeometry(16, 11, 0, 22);
    lblTableName_->setGeometry(nameX, 11, std::max(24, a - nameX - 24 - helpWidth + (helpWidth == 0 ? 8 : 0)), 22);
  }
}

// The pair is 34 + 8 + 34 = 76 px wide, centred near the list's bottom edge, and shown only when
// the lines overflow.
void TfrmSalesMain::UpdateCartScrollButtons() {
  const bool overflow = cartRenderer_->HasVerticalOverflow();
  btnCartScrollUp_->setVisible(overflow);
  btnCartScrollDown_->setVisible(overflow);
  const QRect area = sbOrderItems_->geometry();
  const int left = area.left() + (area.width() - 76) / 2;
  const int top = area.top() + area.height() - 42;
  btnCartScrollUp_->move(left, top);
  btnCartScrollDown_->move(left + 42, top);
  btnCartScrollUp_->raise();
  btnCartScrollDown_->raise();
}

// Moves the list by `delta` pixels (120 per tap), kept within the scroll bar's range.
void TfrmSalesMain::ScrollCart(int delta) {
  QScrollBar* bar = sbOrderItems_->verticalScrollBar();
  bar->setValue(std::clamp(bar->value() + delta, 0, std::max(0, bar->maximum())));
  UpdateCartScrollButtons();
}

bool TfrmSalesMain::eventFilter(QObject* watched, QEvent* event) {
  // Only a press on the panel itself or on its captions counts: presses that a
  // cart row or a button lets through on their way up are theirs.
  if (event->type() == QEvent::MouseButtonPress) {
    auto* panel = qobject_cast<QWidget*>(watched);
    // childAt is null on the widget's own background. Labels count as background too, so a tap on
    // a caption also lets go.
    const QWidget* hit = panel ? panel->childAt(static_cast<QMouseEvent*>(event)->position().toPoint()) : nullptr;
    if (panel && (!hit || qobject_cast<const QLabel*>(hit))) ClearLineSelection();
  }
  // The event is never eaten: the watched widget still gets the press.
  return QWidget::eventFilter(watched, event);
}

// Shows the warning only when the action is refused, and returns `allowed`, so that callers can
// write `if (!Guard(...)) return`.
bool TfrmSalesMain::Guard(bool allowed, const QString& message) {
  if (!allowed) VclCompat::MessageDlg(message, MsgDlg::Warning, MsgDlg::ButtonOk);
  return allowed;
}

// Blocks a move or merge of a table only while this screen is visible with that same table open.
// The message names the most pressing reason: a payment in progress first, then an open split
// panel, then the open screen.
bool TfrmSalesMain::BlocksTableMoveOrMerge(const QString& tableId, QString& message) const {
  message.clear();
  if (!isVisible() || !isTableMode_ || !AppText::SameText(tableId_, tableId)) return false;
  message = payment_->InProgress() ? AppLocale::TextCannotMoveDuringPayment()
            : mode_ == 2     ? AppLocale::TextCloseDutchPayFirst()
                             : AppLocale::TextSalesScreenOpenForTable();
  return true;
}

void TfrmSalesMain::LogAdd(const QString& stage, const TMenuCatalogItem& item, TTaxTreatment treatment,
                           const TCartLine* line) {
  AppLog::WriteLog(QStringLiteral("[SalesAdd] stage=%1 menuId=%2 menuName=\"%3\" basePrice=%4 resolvedTax=%5")
                       .arg(stage, item.MenuId, item.Name)
                       .arg(item.BasePrice)
                       .arg(TaxTypes::TaxTreatmentToStr(treatment)));
  if (line) {
    // New lines are appended, so the last index is the line just added.
    AppCartLog::LogCartLine(QStringLiteral("[SalesAdd]"),
                            std::max(0, static_cast<int>(salesFlow_->Cart().Lines().size()) - 1), line);
  } else {
    AppLog::WriteLog(QStringLiteral("[SalesAdd] stage=") + stage + QStringLiteral(" line=nil"));
  }
}

// Adds the tapped product. Menus with option groups open the chooser (mode 1) and are added on its
// confirm. The others are added at once as one unit with no options.
void TfrmSalesMain::HandleProductCardClick(QWidget* sender) {
  if (IsBusy()) return;
  if (isTableMode_) {
    QString message;
    // In table mode, CanAddItem can refuse the add, and its message shows.
    if (!Guard(salesFlow_->CanAddItem(tableId_, mode_ == 2, message), message)) return;
  }
  ClearLineSelection();
  auto* card = qobject_cast<TAppProductCard*>(sender);
  if (!card) return;
  const std::uint64_t start = static_cast<std::uint64_t>(QDateTime::currentMSecsSinceEpoch());
  AppLog::WriteLog(QStringLiteral("[SalesMain] HandleProductCardClick enter menuId=%1 menuName=%2 soldOut=%3 price=%4")
                       .arg(card->MenuId(), card->MenuName(), card->SoldOut() ? QStringLiteral("True") : QStringLiteral("False"))
                       .arg(card->Price()));
  if (card->SoldOut()) {
    AppLog::WriteLog(QStringLiteral("[SalesMain] HandleProductCardClick sold out"));
    VclCompat::ShowMessage(QStringLiteral("품절된 상품입니다."));
    return;
  }
  const std::vector<TMenuOptionGroupLinkInfo> links = menuCatalog_->ListMenuOptionGroupLinks(card->MenuId());
  AppLog::WriteLog(QStringLiteral("[SalesMain] HandleProductCardClick optionGroupCount=%1").arg(links.size()));
  TMenuCatalogItem item;
  // Tax treatment and automatic discount come from the catalog entry. If the menu is no longer in
  // `menus_`, a bare item is built from the card.
  const auto found = std::find_if(menus_.begin(), menus_.end(),
                                  [&](const TMenuCatalogItem& m) { return AppText::SameText(m.MenuId, card->MenuId()); });
  if (found != menus_.end()) {
    item = *found;
  } else {
    item.MenuId = card->MenuId();
    item.Name = card->MenuName();
    item.BasePrice = card->Price();
  }
  if (!links.empty()) {
    AppLog::WriteLog(QStringLiteral("[SalesMain] HandleProductCardClick before EnsureOptionSelector"));
    EnsureOptionSelector();
    AppLog::WriteLog(QStringLiteral("[SalesMain] HandleProductCardClick after EnsureOptionSelector"));
    AppLog::WriteLog(QStringLiteral("[SalesMain] HandleProductCardClick before OpenForMenu"));
    optionSelector_->OpenForMenu(item, links);
    SetMode(1);
    AppLog::LogElapsed(QStringLiteral("[SalesMain] HandleProductCardClick after OpenForMenu"), start);
    return;
  }
  AppLog::WriteLog(QStringLiteral("[SalesMain] HandleProductCardClick add configured item without selector"));
  const TTaxTreatment treatment = salesFlow_->MenuTaxTreatment(item);
  // Uses the card's price, which was clamped to 32 bits when the card was built.
  TCartLine* line = salesFlow_->Cart().AddLine(card->MenuId(), card->MenuName(), treatment, 1, {}, card->Price());
  if (line) line->AutoDiscount = MenuCatalogTypes::MenuItemAutoDiscountState(item);
  LogAdd(QStringLiteral("productCard.noOptions"), item, treatment, line);
  RenderCart();
  RefreshTotals();
  AppLog::LogElapsed(QStringLiteral("[SalesMain] HandleProductCardClick finished without options"), start);
}

// Makes the chooser on first use and keeps it afterwards. Later uses only raise it over the
// product host, and its handlers route confirm and cancel back here.
void TfrmSalesMain::EnsureOptionSelector() {
  AppLog::WriteLog(QStringLiteral("[SalesMain] EnsureOptionSelector enter assigned=%1")
                       .arg(optionSelector_ ? QStringLiteral("True") : QStringLiteral("False")));
  if (optionSelector_) {
    optionSelector_->raise();
    AppLog::WriteLog(QStringLiteral("[SalesMain] EnsureOptionSelector reuse existing selector"));
    return;
  }
  optionSelector_ = new TfraMenuOptionSelector(pnlProductGridHost_);
  optionSelector_->setGeometry(0, 0, pnlProductGridHost_->width(), pnlProductGridHost_->height());
  optionSelector_->OnConfirm = [this](QWidget*, const TMenuCatalogItem& item, const std::vector<TCartLineOption>& o) {
    HandleOptionSelectorConfirm(item, o);
  };
  optionSelector_->OnCancel = [this](QWidget*) { HandleOptionSelectorCancel(); };
  AppLog::WriteLog(QStringLiteral("[SalesMain] EnsureOptionSelector created selector"));
}

// Handles the chooser's confirm. An option edit replaces the options of the line it was opened
// for, and a new choice adds a line. A refused Guard returns before CloseSelector, so the chooser
// stays open with its choice.
void TfrmSalesMain::HandleOptionSelectorConfirm(const TMenuCatalogItem& item,
                                                const std::vector<TCartLineOption>& options) {
  QString message;
  if (editingLineOptions_) {
    // The line the chooser was opened for: the cart stays tappable meanwhile, so
    // the selection may have moved to another line or been let go.
    const bool found = std::any_of(salesFlow_->Cart().Lines().begin(), salesFlow_->Cart().Lines().end(),
                                   [this](const auto& l) { return AppText::SameText(l->LineId, editingLineId_); });
    // If the line was removed meanwhile, nothing is replaced, but the edit still ends and the
    // chooser closes.
    if (found) {
      if (!Guard(salesFlow_->CanReplaceLineOptions(TableKey(), mode_ == 2, editingLineId_, options, message), message))
        return;
      salesFlow_->ReplaceLineOptions(editingLineId_, options);
    }
    editingLineOptions_ = false;
    editingLineId_.clear();
  } else {
    if (!Guard(salesFlow_->CanAddItem(TableKey(), mode_ == 2, message), message)) return;
    const TTaxTreatment treatment = salesFlow_->MenuTaxTreatment(item);
    TCartLine* line = salesFlow_->Cart().AddLine(item.MenuId, item.Name, treatment, 1, options, item.BasePrice);
    if (line) line->AutoDiscount = MenuCatalogTypes::MenuItemAutoDiscountState(item);
    LogAdd(QStringLiteral("optionSelector.confirm.newLine"), item, treatment, line);
  }
  optionSelector_->CloseSelector();
  if (mode_ == 1) SetMode(0);
  RenderCart();
  RefreshTotals();
}

// The chooser has already closed itself; this only ends any edit and goes back to the grid.
void TfrmSalesMain::HandleOptionSelectorCancel() {
  editingLineOptions_ = false;
  editingLineId_.clear();
  if (mode_ == 1) SetMode(0);
}

void TfrmSalesMain::HandleLineSelected(const QString& lineId) {
  selectedLineId_ = lineId;
  cartRenderer_->SetSelectedLine(lineId);
}

void TfrmSalesMain::HandleQuantityChanged(const QString& lineId, std::int32_t quantity) {
  // A quantity below 1 is handled as a removal and goes through the removal check.
  if (quantity < 1) return HandleRemoveLine(lineId);
  QString message;
  if (!Guard(salesFlow_->CanChangeQuantity(TableKey(), mode_ == 2, lineId, quantity, message), message)) return;
  salesFlow_->SetLineQuantity(lineId, quantity);
  RenderCart();
  RefreshTotals();
}

void TfrmSalesMain::HandleRemoveLine(const QString& lineId) {
  QString message;
  if (!Guard(salesFlow_->CanRemoveLine(TableKey(), mode_ == 2, lineId, message), message)) return;
  salesFlow_->RemoveLine(lineId);
  // A selection that points at the removed line is dropped, so later discounts do not look for it.
  if (AppText::SameText(selectedLineId_, lineId)) selectedLineId_.clear();
  RenderCart();
  RefreshTotals();
}

// Opens the chooser over an existing line with its current options checked. This needs the cart
// not to be blocked and the menu to still have option groups.
void TfrmSalesMain::HandleEditOptions(const QString& lineId) {
  QString message;
  if (salesFlow_->IsCartEditBlocked(mode_ == 2, message)) return void(Guard(false, message));
  const TCartLine* line = nullptr;
  for (const auto& l : salesFlow_->Cart().Lines())
    if (AppText::SameText(l->LineId, lineId)) line = l.get();
  if (!line) return;
  TMenuCatalogItem item;
  const auto found = std::find_if(menus_.begin(), menus_.end(),
                                  [&](const TMenuCatalogItem& m) { return AppText::SameText(m.MenuId, line->MenuId); });
  if (found != menus_.end()) {
    item = *found;
  } else {
    item.MenuId = line->MenuId;
    item.Name = line->MenuName;
    // If the menu is no longer in the catalog, the line's unit price stands in for the base price.
    item.BasePrice = line->UnitPrice;
  }
  const auto links = menuCatalog_->ListMenuOptionGroupLinks(line->MenuId);
  if (links.empty()) return;
  // Set before the chooser opens, so that its confirm replaces this line instead of adding one.
  editingLineOptions_ = true;
  editingLineId_ = line->LineId;
  EnsureOptionSelector();
  optionSelector_->OpenForEdit(item, links, line->Options);
  SetMode(1);
}

// A line's discount action selects that line first, so HandleDiscountClick takes the line path.
void TfrmSalesMain::HandleLineDiscount(const QString& lineId) {
  selectedLineId_ = lineId;
  cartRenderer_->SetSelectedLine(lineId);
  HandleDiscountClick();
}

// Edits the manual discount of the selected line, or of the whole order when no line is selected.
// The dialog's base is the line's gross amount or the sum of line totals. Its value is clamped to
// 32 bits.
void TfrmSalesMain::HandleDiscountClick() {
  if (mode_ == 2) return;
  if (salesFlow_->Cart().Lines().empty()) {
    ClearLineSelection();
    VclCompat::ShowMessage(QStringLiteral("주문 항목이 없습니다."));
    return;
  }
  TCartLine* target = nullptr;
  if (!selectedLineId_.isEmpty())
    for (const auto& l : salesFlow_->Cart().Lines())
      if (AppText::SameText(l->LineId, selectedLineId_)) target = l.get();
  TfrmDiscountEditDialog dialog(this);
  if (target) {
    QString reason = target->ManualDiscount.Reason;
    std::int32_t value = To32(target->ManualDiscount.Value);
    TDiscountKind kind = target->ManualDiscount.Kind;
    if (dialog.Execute(QStringLiteral("라인 할인 설정 - ") + target->MenuName, To32(target->GrossAmount()), reason, value,
                       kind)) {
      TLineDiscountState state{TDiscountSource::dsManual, kind, value, 0, reason};
      QString message;
      // The split flag is false because the open-split case returned at the top.
      if (!Guard(salesFlow_->CanApplyLineDiscount(TableKey(), false, target->LineId, state, message), message)) return;
      salesFlow_->SetLineManualDiscount(target->LineId, state);
    }
  } else {
    std::int64_t base = 0;
    for (const auto& l : salesFlow_->Cart().Lines()) base += l->LineTotal();
    const TOrderDiscountState current = salesFlow_->Cart().GetOrderDiscount();
    QString reason = current.Reason;
    std::int32_t value = To32(current.Value);
    TDiscountKind kind = current.Kind;
    if (dialog.Execute(QStringLiteral("주문 전체 할인 설정"), To32(base), reason, value, kind)) {
      const TOrderDiscountState state{kind, value, reason};
      QString message;
      if (!Guard(salesFlow_->CanApplyOrderDiscount(TableKey(), false, state, message), message)) return;
      salesFlow_->SetOrderDiscount(state);
    }
  }
  // The line is let go whether the dialog was confirmed or cancelled.
  ClearLineSelection();
  RenderCart();
  RefreshTotals();
}

void TfrmSalesMain::HandleCancelClick() {
  // A table that has already paid part cannot be cleared here, because the paid amount would be
  // left with no order.
  if (isTableMode_ && salesFlow_->GetTablePaidAmount(tableId_) > 0) {
    Guard(false, QStringLiteral("기결제 내역이 있어 초기화할 수 없습니다. 결제 내역에서 환불해 주세요."));
    return;
  }
  ClearLineSelection();
  if (VclCompat::MessageDlg(QStringLiteral("현재 주문을 취소하시겠습니까?"), MsgDlg::Confirmation,
                            MsgDlg::ButtonYes | MsgDlg::ButtonNo) != MsgResult::Yes)
    return;
  ResetOrder();
  if (!isTableMode_) return;
  // The table keeps what it has stored: the cart goes back to it. An empty cart
  // under a new order id would replace the stored items at the next save.
  try {
    salesFlow_->RestoreActiveTableOrder(tableId_, guestCount_);
  } catch (const std::exception& e) {
    AppLog::WriteLog(QStringLiteral("[SalesMain] restoring the table order after cancel failed: ") + ExceptionMessage(e));
    VclCompat::ShowMessage(LocalText(QStringLiteral("주문을 불러오지 못했습니다."), QStringLiteral("Failed to load the order.")) +
                           QStringLiteral("\r\n") + ExceptionMessage(e));
  }
  RenderCart();
  RefreshTotals();
  UpdateActionButtons();
}

// Does nothing when nothing is selected, so taps on the background do not re-render the cart.
void TfrmSalesMain::ClearLineSelection() {
  if (selectedLineId_.isEmpty()) return;
  selectedLineId_.clear();
  cartRenderer_->SetSelectedLine(QString());
}

void TfrmSalesMain::RenderCart() {
  cartRenderer_->SetSelectedLine(selectedLineId_);
  cartRenderer_->Render(&salesFlow_->Cart().Lines());
  UpdateCartScrollButtons();
}

// Fills the summary from the service's totals. For a table that has paid, it shows the open
// balance as the headline and the paid amount below it. Otherwise it shows tax or supply rows and
// the amount due. The layout runs after this, because the rows shown decide the panel's height.
void TfrmSalesMain::RefreshTotals() {
  AppLog::WriteLog(QStringLiteral("[SalesMain] RefreshTotals begin"));
  const TCartTotals totals = salesFlow_->GetCartTotals();
  AppCartLog::LogCartTotals(QStringLiteral("[SalesMain] RefreshTotals"), totals);
  showTaxRows_ = totals.TaxAmount > 0;
  int quantity = salesFlow_->Cart().TotalQuantity();
  // This runs at every tap on the cart: the table's balance and settled state are
  // read only when it has paid something, the one case that shows them.
  const std::int32_t paid = isTableMode_ ? To32(salesFlow_->GetTablePaidAmount(tableId_)) : 0;
  // A table that has paid shows the table's order amount, which with the paid
  // and the balance adds up: the units item splits paid are no longer in the
  // cart but are in what was paid.
  std::int64_t orderSubtotal = totals.Subtotal;
  std::int64_t orderDiscount = totals.Discount;
  // Item parts paid in a split have left the cart, so their subtotal, discount and units are added
  // back. A cart subtotal of 20000 with 10000 paid in items shows 30000.
  if (isTableMode_ && paid > 0) {
    std::int32_t paidUnits = 0;
    const TCartTotals paidItems = salesFlow_->GetPaidItemParts(salesFlow_->GetActiveTableOrderId(tableId_), paidUnits);
    orderSubtotal += paidItems.Subtotal;
    orderDiscount += paidItems.Discount;
    quantity += paidUnits;
  }
  // "%d": the translation tables hold the pattern under that key.
  lblSubtotalLabel_->setText(quantity >= 1 ? AppText::Fill(LocalText(QStringLiteral("주문 금액 (총 %d개)"),
                                                                     QStringLiteral("Order Amount (%d items)")),
                                                           {QString::number(quantity)})
                                           : LocalText(QStringLiteral("주문 금액"), QStringLiteral("Order Amount")));
  lblSubtotalValue_->setText(FormatMoneyAmount(orderSubtotal));
  lblDiscountValue_->setText(FormatMoneyAmount(orderDiscount));
  showPrepaidRows_ = isTableMode_ && paid > 0;
  showPrepaidHint_ = showPrepaidRows_ && salesFlow_->IsTableSettledByPrePayment(tableId_);
  if (showPrepaidRows_) {
    const std::int32_t balance = To32(salesFlow_->GetTableBalance(tableId_));
    // A table settled by prepayment owes 0. Otherwise the stored balance is used, and with no
    // balance, the total minus what was paid, never below 0. A total of 30000 with 10000 paid and
    // no balance shows 20000.
    const std::int32_t due = showPrepaidHint_ ? 0
                             : balance >= 1   ? balance
                                              : To32(std::max<std::int64_t>(0, totals.Total - paid));
    lblTotalLabel_->setText(QStringLiteral("미결제 잔액"));
    lblTotalValue_->setText(AppMoney::FormatMoneyAmountInt(due));
    lblPrepaidValue_->setText(AppMoney::FormatMoneyAmountInt(paid));
  } else {
    lblTaxLabel_->setText(salesFlow_->GetTaxLabel(totals));
    lblTaxValue_->setText(FormatMoneyAmount(totals.TaxAmount));
    // With additive tax the first row shows the subtotal before tax, and otherwise the supply
    // amount.
    const bool additive = !totals.TaxLines.empty() && totals.TaxLines.front().CalcMode == TTaxCalcMode::tcmAdditive;
    lblSupplyLabel_->setText(additive ? LocalText(QStringLiteral("소계"), QStringLiteral("Subtotal"))
                                      : LocalText(QStringLiteral("공급가액"), QStringLiteral("Supply Amount")));
    lblSupplyValue_->setText(FormatMoneyAmount(totals.NetAmount));
    lblTotalLabel_->setText(LocalText(QStringLiteral("결제 예정"), QStringLiteral("Amount Due")));
    lblTotalValue_->setText(FormatMoneyAmount(totals.Total));
  }
  UpdateTableHeader(paid);
  // Lays out the summary and the table header with what they now show.
  ArrangeLayout();
}

// Sets which tiles show and their captions for review, counter or table. In review, the sale tiles
// are hidden and only cancel stays usable.
void TfrmSalesMain::UpdateActionButtons() {
  if (reviewMode_) {
    for (TAppTileButton* b : {btnPayment_, btnOrderComplete_, btnHold_, btnMore_}) b->hide();
    for (TAppTileButton* b : {btnDiscount_, btnMember_, btnCoupon_}) b->setEnabled(false);
    btnCancel_->setEnabled(true);
  } else {
    btnPayment_->show();
    btnPayment_->SetCaption(LocalText(QStringLiteral("결제"), QStringLiteral("Pay")));
    btnOrderComplete_->setVisible(isTableMode_);
    btnMore_->setVisible(isTableMode_);
    btnOrderComplete_->SetCaption(LocalText(QStringLiteral("주문 완료"), QStringLiteral("Complete Order")));
    if (isTableMode_) {
      const std::int64_t balance = salesFlow_->GetTableBalance(tableId_);
      // Shows "pay balance" only when part was already paid: a balance of 12000 against a total of
      // 30000 does, and a balance equal to the total does not.
      if (balance > 0 && balance < salesFlow_->GetCartTotals().Total)
        btnPayment_->SetCaption(LocalText(QStringLiteral("잔액 결제"), QStringLiteral("Pay Balance")));
    }
    btnHold_->show();
    UpdateActionEnablement();
  }
  ArrangeLayout();
}

// An open split panel turns off every action tile. More works only in table mode on the plain
// grid, and review keeps the member, coupon and discount tiles off.
void TfrmSalesMain::UpdateActionEnablement() {
  const bool splitOpen = mode_ == 2;
  for (TAppTileButton* b : {btnDiscount_, btnMember_, btnCoupon_, btnHold_, btnCancel_, btnPayment_})
    b->setEnabled(!splitOpen);
  btnOrderComplete_->setEnabled(isTableMode_ && !splitOpen);
  btnMore_->setEnabled(isTableMode_ && mode_ == 0);
  if (reviewMode_)
    for (TAppTileButton* b : {btnDiscount_, btnMember_, btnCoupon_}) b->setEnabled(false);
}

// Clears the screen for a new order. It closes the split panel and the chooser, goes back to mode
// 0, drops the selection and any option edit, and starts a new order in the service.
void TfrmSalesMain::ResetOrder() {
  // Leaving a review brings back the buttons of a sale.
  const bool wasReview = reviewMode_;
  reviewMode_ = false;
  // The split panel is closed by its own call before the mode changes, so it does not stay open
  // behind the grid.
  if (mode_ == 2) {
    dutchPaySection_->ClosePanel();
    SetMode(0);
  }
  if (optionSelector_) optionSelector_->CloseSelector();
  if (mode_ != 0) SetMode(0);
  selectedLineId_.clear();
  editingLineOptions_ = false;
  editingLineId_.clear();
  salesFlow_->StartNewOrder();
  RenderCart();
  RefreshTotals();
  // The tiles are redone only when leaving review. Other callers update them after restoring their
  // order.
  if (wasReview) UpdateActionButtons();
}

void TfrmSalesMain::HandleMoreClick() {
  if (!isTableMode_) return;
  TfrmSalesMoreOptions dialog(this);
  if (ModalRunner::Exec(&dialog) != QDialog::Accepted) return;
  // The dialog returns an option key; pre-payment and split payment are the two that act.
  if (dialog.SelectedOption() == QStringLiteral("pre_payment")) {
    ClearLineSelection();
    payment_->PrePay();
  }
  if (dialog.SelectedOption() == QStringLiteral("dutch_pay")) RunDutchPay();
}

// Called after a table payment. If the table still owes something, or prepayment settled it, its
// order is reloaded. If nothing is owed, the screen clears and leaves the table.
void TfrmSalesMain::AfterTablePayment() {
  if (!isTableMode_) return;
  if (salesFlow_->GetTableBalance(tableId_) != 0 || salesFlow_->IsTableSettledByPrePayment(tableId_)) {
    ReloadTableOrder();
    return;
  }
  ResetOrder();
  LeaveTable();
}

// The owner decides where to go after a table closes. With no handler, the screen falls back to a
// new counter order.
void TfrmSalesMain::LeaveTable() {
  if (OnTableOrderClosed)
    OnTableOrderClosed(this);
  else
    OpenEntry(SalesFlowTypes::InitSalesEntryContext(SalesFlowTypes::kEntryNewCounterOrder));
}

void TfrmSalesMain::ReloadTableOrder() {
  if (!isTableMode_) return;
  // After a part payment the split panel stays open over the reloaded order.
  const bool dutchPayOpen = mode_ == 2;
  ResetOrder();
  salesFlow_->RestoreActiveTableOrder(tableId_, guestCount_);
  if (dutchPayOpen) SetMode(2);
  RenderCart();
  RefreshTotals();
  UpdateActionButtons();
}

void TfrmSalesMain::HandlePayClick() {
  ClearLineSelection();
  payment_->Pay();
}

// Table data the payment code needs: the flag, the id, the name for receipts and the guest count.
TSalesPaymentTable TfrmSalesMain::PaymentTable() const {
  return {isTableMode_, tableId_, DutchTableName(), guestCount_};
}

void TfrmSalesMain::PaymentEnded() {
  if (OnPaymentEnded) OnPaymentEnded();
}

// ---------------------------------------------------------------- dutch pay

void TfrmSalesMain::RunDutchPay() {
  ClearLineSelection();
  // Split payment starts only from the plain grid. `payment_` calls OpenDutchPay when it is ready.
  if (mode_ != 0) return;
  payment_->StartDutchPay([this] { OpenDutchPay(); });
}

QString TfrmSalesMain::DutchTableName() const {
  // The name given at entry wins; the screen's own table name is used only when it is blank.
  return AppText::IsBlank(entryContext_.TableName) ? tableName_ : entryContext_.TableName;
}

TDutchPaySessionInfo TfrmSalesMain::BuildDutchSessionInfo() {
  TDutchPaySessionInfo info;
  info.TableId = tableId_;
  info.TableName = DutchTableName();
  info.TableOrderId = salesFlow_->GetActiveTableOrderId(tableId_);
  info.GuestCount = guestCount_;
  info.Balance = salesFlow_->GetTableBalance(tableId_);
  // Only a table with nothing paid yet falls back to its cart; one that its
  // pre-payments settled owes nothing, and splitting its total would charge it twice.
  if (info.Balance <= 0 && salesFlow_->GetTablePaidAmount(tableId_) <= 0)
    info.Balance = salesFlow_->GetCartTotals().Total;
  // Share counts exist only for a stored order id. The last equal split's guest count falls back
  // to the table's guest count when it is below 1.
  if (!AppText::IsBlank(info.TableOrderId)) {
    info.PaidShareCount = TDutchPayService::GetPaidShareCount(info.TableOrderId);
    info.LastGuestCount = TDutchPayService::GetLastEqualSplitGuestCount(info.TableOrderId);
    if (info.LastGuestCount < 1) info.LastGuestCount = info.GuestCount;
  }
  return info;
}

// Opens the split panel for the table's balance. With nothing owed it only shows a message.
// Amounts above the 32-bit range throw instead of being clamped, because clamping would quote a
// wrong amount.
void TfrmSalesMain::OpenDutchPay() {
  if (mode_ != 0) return;
  const TDutchPaySessionInfo info = BuildDutchSessionInfo();
  if (info.Balance <= 0) {
    VclCompat::ShowMessage(QStringLiteral("테이블 잔액이 없습니다."));
    return;
  }
  // The panel quotes in 32-bit amounts; later parts only make them smaller.
  const std::int64_t cartTotal = salesFlow_->GetCartTotals().Total;
  if (info.Balance > std::numeric_limits<std::int32_t>::max() || cartTotal > std::numeric_limits<std::int32_t>::max())
    throw AppError(QStringLiteral("Amount is out of range."));
  dutchPaySection_->SetItemSource(&salesFlow_->Cart().Lines(), salesFlow_->Cart().EffectiveOrderDiscount(),
                                  To32(cartTotal), To32(info.Balance));
  dutchPaySection_->Open(info);
  SetMode(2);
}

void TfrmSalesMain::CloseDutchPay() {
  dutchPaySection_->ClosePanel();
  if (mode_ == 2) SetMode(0);
}

// Runs after each part payment. The panel is rebuilt from the reloaded table, or closed when
// nothing is owed. An item split reopens item picking, and an equal split of one share reopens the
// equal split. Every other kind only refreshes the session.
void TfrmSalesMain::FollowDutchPayment(const TDutchPayRequest& request) {
  // The last part closed the table (and left the screen): nothing to refresh.
  if (mode_ != 2) {
    dutchPaySection_->ClosePanel();
    return;
  }
  try {
    const TDutchPaySessionInfo info = BuildDutchSessionInfo();
    if (info.Balance <= 0) {
      CloseDutchPay();
      return;
    }
    // The item rows and the balance their quote is held to come from the
    // reloaded table after every part, whatever its kind: after an amount or a
    // share was paid, items quoted against the old balance would be charged
    // beyond what the table still owes.
    dutchPaySection_->SetItemSource(&salesFlow_->Cart().Lines(), salesFlow_->Cart().EffectiveOrderDiscount(),
                                    To32(salesFlow_->GetCartTotals().Total), To32(info.Balance));
    if (request.Mode == DutchPayMode::kItems)
      dutchPaySection_->OpenItemSplit(info);
    else if (request.Mode == DutchPayMode::kEqualShares && request.ShareCount == 1)
      dutchPaySection_->OpenEqualSplit(info);
    else
      dutchPaySection_->RefreshSession(info);
  } catch (const std::exception& e) {
    // The part is stored and printed; only the panel could not follow.
    AppLog::WriteLog(QStringLiteral("[SalesMain] dutch pay refresh failed: ") + ExceptionMessage(e));
    // Closing the panel goes back to the grid; the reloaded cart still shows what is owed.
    CloseDutchPay();
  }
}
