#pragma once

#include "printing/kitchen_ticket_service.h"
#include "domain/menu_catalog_types.h"
#include "domain/order_types.h"
#include "domain/sales_flow_types.h"
#include "printing/printer_types.h"
#include "ui/popups/payment_popup.h"
#include "ui/kit/app_round_panel.h"
#include "ui/sales/dutch_pay_section.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QScrollArea;
class QTimer;
class TAppCategoryButton;
class TAppProductCard;
class TAppRoundPanel;
class TAppTileButton;
class TCartItemListRenderer;
class TfraMenuOptionSelector;
class TMenuCatalogService;
class TSalesFlowService;

// The order-entry screen: the cart with its totals and payment buttons on the
// left, categories and product cards on the right. A counter sale runs here from
// the first tap to the printed receipt: the sale is stored through the sales
// flow before anything is printed, and a printing problem is reported only after
// the receipt preview and the start of the next order.
class TfrmSalesMain : public QWidget {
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
  bool PaymentInProgress() const { return paymentInProgress_; }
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
  // False, after telling the cashier, when this table (its running order or a
  // part) took a card payment whose sale was never stored: that is recovered
  // before more is charged.
  bool TablePaymentsSettledOrWarn();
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
  void RenderCart();
  void RefreshTotals();
  void UpdateActionButtons();
  void UpdateActionEnablement();
  void UpdateCartScrollButtons();
  void ScrollCart(int delta);
  void ResetOrder();
  void LogAdd(const QString& stage, const TMenuCatalogItem& item, TTaxTreatment treatment, const TCartLine* line);

  std::int32_t AmountDue();
  void StartPrinting(const TOrderDraft& draft, const TCartLineList& lines, const QString& previewText,
                     const QByteArray& receipt, bool tablePayment);
  void PrintKitchenTicket(const TKitchenTicket& ticket);
  void PrintKitchenTickets(const std::vector<TKitchenTicket>& tickets);
  void FinishCompletion();
  QString TableKey() const { return isTableMode_ ? tableId_ : QString(); }
  bool Guard(bool allowed, const QString& message);
  bool SaveTableOrderForAction();
  void CompleteTableOrder();
  void HandleMoreClick();
  void RunPrePayment();
  void RunDutchPay();
  void OpenDutchPay();
  void CloseDutchPay();
  TDutchPaySessionInfo BuildDutchSessionInfo();
  // The table's name as the split payment shows and prints it.
  QString DutchTableName() const;
  void HandleDutchPayRequest(const TDutchPayRequest& request, const TDutchPayQuote& quote);
  // True when the part payment was stored, with `finish` set to its receipt.
  bool StoreDutchPayment(const TDutchPayRequest& request, const TDutchPayQuote& quote, const QString& method,
                         const std::vector<TOrderPaymentEntry>& tenders, std::function<void()>& finish);
  void FollowDutchPayment(const TDutchPayRequest& request);
  bool StorePartialPayment(bool prePayment, const QString& method, const std::vector<TOrderPaymentEntry>& tenders,
                           std::function<void()>& finish);
  void FinishTablePayment(const QString& orderId, const QString& method, const std::vector<TOrderPaymentEntry>& tenders,
                          std::int32_t remainingAfter);
  void AfterTablePayment();
  void ReloadTableOrder();
  // The header's texts for what the table has paid (RefreshTotals reads it); the
  // caller lays the header out afterwards.
  void UpdateTableHeader(std::int32_t paid);
  void LayoutTableHeader();
  // What Pay does once the popup's tenders cover the amount: stores the sale;
  // true with `finish` set to what follows the popup's closing (the receipt).
  bool StorePayment(const QString& method, const std::vector<TOrderPaymentEntry>& tenders,
                    std::function<void()>& finish);
  // The road's first card transaction, run before the popup's first card
  // request goes to the terminal.
  using TApprovalBegin = std::function<TPaymentAttemptDraft(const std::vector<TOrderPaymentEntry>& tenders,
                                                            const QString& method, const TOrderPaymentEntry& request)>;
  // The popup's hooks for one payment: each card request is recorded before it
  // is sent (`begin` the first, on the same attempt each further one) and its
  // answer as it arrives, `store` stores the sale, and closing without
  // completing voids what was approved.
  TPaymentSaleHooks SaleHooks(TApprovalBegin begin, TPaymentStoreFunction store);
  bool RecordCardRequest(const TApprovalBegin& begin, const std::vector<TOrderPaymentEntry>& tenders,
                         const QString& method, const TOrderPaymentEntry& request);
  bool RecordApprovals(const std::vector<TOrderPaymentEntry>& tenders, const QString& method);
  // The terminal declined the request recorded for the popup now open.
  void CloseCardRequest();
  // Voids the approvals recorded for the popup now open (each void recorded as
  // it goes); when one cannot be voided the cashier is told and the attempt
  // stays on the recovery list.
  void VoidRecordedApprovals(const QString& stage);
  // The end of a payment command: the record is done with, the window told.
  void EndPayment();

  std::unique_ptr<TSalesFlowService> salesFlow_;
  std::unique_ptr<TMenuCatalogService> menuCatalog_;
  TSalesEntryContext entryContext_;
  bool isTableMode_ = false;
  QString tableId_;
  QString tableName_;
  int guestCount_ = 0;
  bool reviewMode_ = false;
  std::uint8_t mode_ = 0;
  bool paymentInProgress_ = false;
  // The attempt recording the card requests and approvals of the popup now
  // open; empty until its first card is requested, and again once a request
  // without an approval before it was declined.
  QString recordedAttemptId_;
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

  // A completion in flight: printed receipt, pending kitchen ticket, preview.
  struct Completion {
    TOrderDraft Draft;
    TCartLineList Lines;
    QString PreviewText;
    QByteArray Receipt;
    bool Failed = false;
    QString Error;
    bool TablePayment = false;  // a table payment: reload or close the table afterwards
    std::function<void()> Then;  // what the screen does once the table is reloaded or closed
  };
  std::unique_ptr<Completion> completion_;
  QTimer* kitchenTimer_ = nullptr;
  std::vector<TKitchenTicket> pendingKitchen_;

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
