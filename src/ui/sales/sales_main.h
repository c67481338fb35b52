#pragma once

#include "domain/menu_catalog_types.h"
#include "domain/sales_flow_types.h"
#include "ui/kit/app_round_panel.h"
#include "ui/sales/dutch_pay_section.h"
#include "ui/sales/sales_payment_roads.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QScrollArea;
class TAppCategoryButton;
class TAppProductCard;
class TAppRoundPanel;
class TAppTileButton;
class TCartItemListRenderer;
class TfraMenuOptionSelector;
class TMenuCatalogService;
class TSalesFlowService;

// The order-entry screen: the cart with its totals and payment buttons on the
// left, categories and product cards on the right, the split panel over them.
// Its payment buttons start the payment roads, which store the sale before
// anything is printed and report a printing problem only after the receipt
// preview and the start of the next order.
class TfrmSalesMain : public QWidget, private ISalesPaymentHost {
  Q_OBJECT
 public:
  explicit TfrmSalesMain(QWidget* owner = nullptr);
  ~TfrmSalesMain() override;

  void ApplyLanguage();
  void OpenEntry(const TSalesEntryContext& context);
  bool BlocksTableMoveOrMerge(const QString& tableId, QString& message) const;
  // Reads the catalog again after the owner changed it; the cart keeps its lines.
  void ReloadCatalog();

  // Raised after a table order was completed; the window returns to the tables.
  std::function<void(QObject* sender)> OnTableOrderClosed;
  // Raised when a payment has ended, whatever became of it: an approval or a
  // void may be waiting for recovery now, or no longer.
  std::function<void()> OnPaymentEnded;

  // For the tests and the window.
  TSalesFlowService& SalesFlow() { return *salesFlow_; }
  bool PaymentInProgress() const { return payment_->InProgress(); }
  std::uint8_t Mode() const { return mode_; }
  const std::vector<TAppProductCard*>& ProductCards() const { return productCards_; }
  const std::vector<TAppCategoryButton*>& CategoryButtons() const { return categoryButtons_; }
  TAppCategoryButton* AllCategoryButton() const { return btnCategoryAll_; }
  TAppTileButton* PayButton() const { return btnPayment_; }
  TAppTileButton* OrderCompleteButton() const { return btnOrderComplete_; }
  TAppTileButton* MoreButton() const { return btnMore_; }
  QLabel* TotalLabel() const { return lblTotalLabel_; }
  QLabel* TableNameLabel() const { return lblTableName_; }
  TAppTileButton* TableChip() const { return btnTableChip_; }
  TAppTileButton* PrepaidChip() const { return btnPrepaidChip_; }
  QLabel* PrepaidAmount() const { return lblPrepaidAmount_; }
  TAppTileButton* TableHelpButton() const { return btnTableHelp_; }
  QWidget* TableHeader() const { return pnlTableHeader_; }
  QLabel* PrepaidLabel() const { return lblPrepaidLabel_; }
  QLabel* PrepaidValue() const { return lblPrepaidValue_; }
  QLabel* PrepaidHint() const { return lblPrepaidHint_; }
  QLabel* SupplyLabel() const { return lblSupplyLabel_; }
  QLabel* TaxLabel() const { return lblTaxLabel_; }
  TAppTileButton* CartScrollUpButton() const { return btnCartScrollUp_; }
  TAppTileButton* CartScrollDownButton() const { return btnCartScrollDown_; }
  QScrollArea* OrderItems() const { return sbOrderItems_; }
  TAppTileButton* HoldButton() const { return btnHold_; }
  TAppTileButton* CouponButton() const { return btnCoupon_; }
  TAppTileButton* PrevPageButton() const { return btnPrevPage_; }
  TAppTileButton* CategoryPrevButton() const { return btnCategoryPrev_; }
  TAppTileButton* CategoryNextButton() const { return btnCategoryNext_; }
  QWidget* Pager() const { return pnlPager_; }
  QWidget* BottomActions() const { return pnlBottomActions_; }
  TAppTileButton* DiscountButton() const { return btnDiscount_; }
  TAppTileButton* CancelButton() const { return btnCancel_; }
  TAppTileButton* MemberButton() const { return btnMember_; }
  TAppTileButton* NextPageButton() const { return btnNextPage_; }
  QLabel* PageInfo() const { return lblPageInfo_; }
  QLabel* SubtotalLabel() const { return lblSubtotalLabel_; }
  QLabel* SubtotalValue() const { return lblSubtotalValue_; }
  QLabel* TotalValue() const { return lblTotalValue_; }
  QLabel* DiscountValue() const { return lblDiscountValue_; }
  QLabel* HeaderProductLabel() const { return lblHeaderProduct_; }
  QLabel* TaxValue() const { return lblTaxValue_; }
  QWidget* OrderList() const { return pnlOrderList_; }
  QWidget* OrderSummary() const { return pnlOrderSummary_; }
  TCartItemListRenderer* CartRenderer() const { return cartRenderer_; }
  TfraMenuOptionSelector* OptionSelector() const { return optionSelector_; }
  TfraDutchPaySection* DutchPaySection() const { return dutchPaySection_; }

  void HandlePayClick();
  void HandleDiscountClick();
  void HandleCancelClick();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void InitializeStyles();
  void LoadCatalog();
  void RebuildCategoryButtons();
  void LayoutCategoryButtons();
  void SelectCategory(const QString& key);
  std::vector<int> FilteredMenus() const;
  int ProductPageCount() const;
  void RebuildProducts();
  void UpdatePager();
  void BuildProductCards();
  void RepositionProductCards();
  int GridOrigin() const;
  void ArrangeLayout();
  void LayoutSummary();
  void SetMode(std::uint8_t mode);
  bool IsBusy() const;

  void HandleProductCardClick(QWidget* sender);
  void EnsureOptionSelector();
  void HandleOptionSelectorConfirm(const TMenuCatalogItem& item, const std::vector<TCartLineOption>& options);
  void HandleOptionSelectorCancel();
  void HandleLineSelected(const QString& lineId);
  void HandleQuantityChanged(const QString& lineId, std::int32_t quantity);
  void HandleRemoveLine(const QString& lineId);
  void HandleEditOptions(const QString& lineId);
  void HandleLineDiscount(const QString& lineId);
  void ClearLineSelection();
  void RenderCart() override;
  void RefreshTotals();
  void UpdateActionButtons();
  void UpdateActionEnablement();
  void UpdateCartScrollButtons();
  void ScrollCart(int delta);
  void ResetOrder() override;
  void LogAdd(const QString& stage, const TMenuCatalogItem& item, TTaxTreatment treatment, const TCartLine* line);

  QString TableKey() const { return isTableMode_ ? tableId_ : QString(); }
  bool Guard(bool allowed, const QString& message);
  void HandleMoreClick();
  void RunDutchPay();
  // Throws when the table's amounts are beyond what the panel quotes.
  void OpenDutchPay();
  void CloseDutchPay();
  TDutchPaySessionInfo BuildDutchSessionInfo();
  // The table's name as the split payment shows and prints it.
  QString DutchTableName() const;
  void FollowDutchPayment(const TDutchPayRequest& request);
  void ReloadTableOrder();
  // The header's texts for what the table has paid (RefreshTotals reads it); the
  // caller lays the header out afterwards.
  void UpdateTableHeader(std::int32_t paid);
  void LayoutTableHeader();

  // What the payment roads ask of the screen.
  TSalesPaymentTable PaymentTable() const override;
  void AfterTablePayment() override;
  void LeaveTable() override;
  void PaymentEnded() override;

  std::unique_ptr<TSalesFlowService> salesFlow_;
  std::unique_ptr<TSalesPaymentRoads> payment_;
  std::unique_ptr<TMenuCatalogService> menuCatalog_;
  TSalesEntryContext entryContext_;
  bool isTableMode_ = false;
  QString tableId_;
  QString tableName_;
  int guestCount_ = 0;
  bool reviewMode_ = false;
  std::uint8_t mode_ = 0;
  QString selectedLineId_;
  bool editingLineOptions_ = false;
  QString editingLineId_;
  bool showTaxRows_ = false;
  // The totals show what the table has paid already, and the closing hint when
  // pre-payments cover the whole order; set with the amounts, read by the layout.
  bool showPrepaidRows_ = false;
  bool showPrepaidHint_ = false;
  std::vector<TMenuCategoryInfo> categories_;
  std::vector<TMenuCatalogItem> menus_;
  std::vector<TAppCategoryButton*> categoryButtons_;
  std::vector<TAppProductCard*> productCards_;
  QString selectedCategoryKey_ = QStringLiteral("all");
  int categoryPage_ = 0;
  int productPage_ = 0;

  TAppRoundPanel* pnlOrderList_ = nullptr;
  QWidget* pnlOrderListHost_ = nullptr;
  QWidget* pnlOrderHeader_ = nullptr;
  QLabel* lblHeaderProduct_ = nullptr;
  QLabel* lblHeaderQuantity_ = nullptr;
  QLabel* lblHeaderPrice_ = nullptr;
  QScrollArea* sbOrderItems_ = nullptr;
  QWidget* pnlOrderSummary_ = nullptr;
  QLabel* lblSubtotalLabel_ = nullptr;
  QLabel* lblSubtotalValue_ = nullptr;
  QLabel* lblDiscountLabel_ = nullptr;
  QLabel* lblDiscountValue_ = nullptr;
  QLabel* lblSupplyLabel_ = nullptr;
  QLabel* lblSupplyValue_ = nullptr;
  QLabel* lblTaxLabel_ = nullptr;
  QLabel* lblTaxValue_ = nullptr;
  QWidget* pnlTotalDivider_ = nullptr;
  QLabel* lblTotalLabel_ = nullptr;
  QLabel* lblTotalValue_ = nullptr;
  QWidget* pnlPaymentButtons_ = nullptr;
  TAppTileButton* btnPayment_ = nullptr;
  TAppTileButton* btnOrderComplete_ = nullptr;
  TAppTileButton* btnMore_ = nullptr;
  QWidget* pnlTableHeader_ = nullptr;
  TAppTileButton* btnTableChip_ = nullptr;
  QLabel* lblTableName_ = nullptr;
  TAppTileButton* btnPrepaidChip_ = nullptr;
  QLabel* lblPrepaidAmount_ = nullptr;
  TAppTileButton* btnTableHelp_ = nullptr;
  QLabel* lblPrepaidLabel_ = nullptr;
  QLabel* lblPrepaidValue_ = nullptr;
  QLabel* lblPrepaidHint_ = nullptr;
  TAppTileButton* btnCartScrollUp_ = nullptr;
  TAppTileButton* btnCartScrollDown_ = nullptr;
  TAppRoundPanel* pnlProductGrid_ = nullptr;
  QWidget* pnlProductGridHost_ = nullptr;
  QWidget* pnlCategoryFilter_ = nullptr;
  TAppCategoryButton* btnCategoryAll_ = nullptr;
  TAppTileButton* btnCategoryPrev_ = nullptr;
  TAppTileButton* btnCategoryNext_ = nullptr;
  QWidget* sbProductGrid_ = nullptr;
  QWidget* pnlPager_ = nullptr;
  TAppTileButton* btnPrevPage_ = nullptr;
  QLabel* lblPageInfo_ = nullptr;
  TAppTileButton* btnNextPage_ = nullptr;
  QWidget* pnlBottomActions_ = nullptr;
  TAppTileButton* btnDiscount_ = nullptr;
  TAppTileButton* btnMember_ = nullptr;
  TAppTileButton* btnCoupon_ = nullptr;
  TAppTileButton* btnCancel_ = nullptr;
  TAppTileButton* btnHold_ = nullptr;
  TCartItemListRenderer* cartRenderer_ = nullptr;
  TfraMenuOptionSelector* optionSelector_ = nullptr;
  TfraDutchPaySection* dutchPaySection_ = nullptr;
};
