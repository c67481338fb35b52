#pragma once

#include "domain/order_repository.h"
#include "domain/sales_history_service.h"
#include "ui/history/sales_history_format.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QComboBox;
class QTableView;
class QToolButton;
class TAppCategoryButton;
class TAppRoundPanel;
class TAppTileButton;
class TOrderItemViewRenderer;
class TSalesHistoryModel;

// The owner's sales history: past sales by business-day range, status and a
// search text, newest first and read a page at a time; the selected sale's
// receipt detail with its items and payments; reprinting its receipt and
// refunding it. Every amount is shown in the currency its order was sold in.
class TfrmSalesHistory : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmSalesHistory(QWidget* owner = nullptr, std::unique_ptr<TSalesHistoryService> service = nullptr);
  ~TfrmSalesHistory() override;

  // Runs the search again and shows the first sale (or the empty detail).
  void ReloadData();
  void ApplyLanguage();

  // The filter row's actions.
  void SelectToday();
  void SelectYesterday();
  void SelectWeek();
  void SelectCustom();
  // Validates a custom range and searches; false when a field was refused.
  bool Apply();
  // Shows the sale at this list index (-1: the empty detail).
  void SelectSale(int index);
  void ReprintSelected();
  void RefundSelected();

  // State and controls the tests read.
  QString RangeStart() const { return rangeStart_; }
  QString RangeEnd() const { return rangeEnd_; }
  bool CustomRange() const { return customRange_; }
  int SelectedIndex() const { return selected_; }
  const TSalesHistoryModel& Model() const { return *model_; }
  TSalesHistoryModel& Model() { return *model_; }
  QTableView* Grid() const { return grid_; }
  QLineEdit* StartField() const { return edtStart_; }
  QLineEdit* EndField() const { return edtEnd_; }
  QLineEdit* SearchField() const { return edtSearch_; }
  QComboBox* StatusBox() const { return cboStatus_; }
  QLabel* ResultsLabel() const { return lblResults_; }
  QLabel* CaptionLabel() const { return lblCaption_; }
  QLabel* DetailTitle() const { return lblDetailTitle_; }
  QLabel* DetailBusinessDay() const { return lblDetailDay_; }
  QLabel* DetailTime() const { return lblDetailTime_; }
  QLabel* DetailType() const { return lblDetailType_; }
  QLabel* BadgeLabel() const { return lblBadge_; }
  // Shown on a sale the store server refused (its upload will not take it).
  QLabel* RefusedLabel() const { return lblRefused_; }
  QLabel* ItemCountLabel() const { return lblItemCount_; }
  QLabel* EmptyItemsLabel() const { return lblEmptyItems_; }
  QLabel* TotalValue() const { return lblTotalValue_; }
  QLabel* PaymentValue() const { return lblPaymentValue_; }
  TAppTileButton* ReprintButton() const { return btnReprint_; }
  TAppTileButton* RefundButton() const { return btnRefund_; }
  TOrderItemViewRenderer* ItemRenderer() const { return renderer_.get(); }
  SalesHistoryFormat::TSaleBadge Badge() const { return badge_; }
  int HoverRow() const { return hoverRow_; }

 Q_SIGNALS:
  void OnBack(QWidget* sender);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildHeader();
  void BuildFilter();
  void BuildGrid();
  void BuildDetail();
  void StyleChip(TAppCategoryButton* chip);
  void SetActiveChip(TAppCategoryButton* chip);
  void SetRange(const QString& start, const QString& end);
  void SetCustomRange(bool on);
  void RefreshSalesList();
  // Runs the search again and shows the sale `keepOrderId` where it is still
  // listed (reading the pages up to where it stood), else the empty detail; with
  // no id, the first sale.
  void Reload(const QString& keepOrderId, int keptIndex);
  void UpdateResults();
  void UpdateCaption();
  void ShowEmptyDetail();
  void ShowDetail(const TSaleHistorySummary& sale);
  void ApplyBadge(SalesHistoryFormat::TSaleBadge badge);
  void StyleRefund(bool enabled);
  void OpenCalendar(QLineEdit* field, QToolButton* button);
  void LayoutScreen();
  void LayoutFilter();
  void LayoutDetail();
  void Guarded(const char* where, const std::function<void()>& action);

  std::unique_ptr<TSalesHistoryService> service_;
  TSalesHistoryModel* model_ = nullptr;
  QString rangeStart_;
  QString rangeEnd_;
  bool customRange_ = false;
  int selected_ = -1;
  int hoverRow_ = -1;
  int listExtraWidth_ = 0;
  SalesHistoryFormat::TSaleBadge badge_ = SalesHistoryFormat::TSaleBadge::None;

  QWidget* pnlRoot_ = nullptr;
  QWidget* bar_ = nullptr;
  TAppTileButton* btnBack_ = nullptr;
  QLabel* lblTitle_ = nullptr;
  QLabel* lblResults_ = nullptr;
  QWidget* pnlContent_ = nullptr;
  QWidget* pnlLeft_ = nullptr;
  QWidget* pnlRight_ = nullptr;
  QWidget* pnlFilter_ = nullptr;
  TAppCategoryButton* btnToday_ = nullptr;
  TAppCategoryButton* btnYesterday_ = nullptr;
  TAppCategoryButton* btnWeek_ = nullptr;
  TAppCategoryButton* btnCustom_ = nullptr;
  QWidget* pnlDates_ = nullptr;
  TAppRoundPanel* boxStart_ = nullptr;
  TAppRoundPanel* boxEnd_ = nullptr;
  QLineEdit* edtStart_ = nullptr;
  QLineEdit* edtEnd_ = nullptr;
  QToolButton* btnStartCalendar_ = nullptr;
  QToolButton* btnEndCalendar_ = nullptr;
  QLabel* lblTilde_ = nullptr;
  TAppRoundPanel* boxStatus_ = nullptr;
  QComboBox* cboStatus_ = nullptr;
  TAppRoundPanel* boxSearch_ = nullptr;
  QLineEdit* edtSearch_ = nullptr;
  TAppTileButton* btnApply_ = nullptr;
  QLabel* lblCaption_ = nullptr;
  QTableView* grid_ = nullptr;

  TAppRoundPanel* pnlHeaderCard_ = nullptr;
  QLabel* lblDetailTitle_ = nullptr;
  QLabel* lblDetailDay_ = nullptr;
  QLabel* lblDetailTime_ = nullptr;
  QLabel* lblDetailType_ = nullptr;
  TAppRoundPanel* pnlBadge_ = nullptr;
  QLabel* lblBadge_ = nullptr;
  TAppRoundPanel* pnlRefused_ = nullptr;
  QLabel* lblRefused_ = nullptr;
  TAppRoundPanel* pnlItemsCard_ = nullptr;
  QWidget* pnlItemsHeader_ = nullptr;
  QLabel* lblItemCount_ = nullptr;
  QWidget* pnlItemArea_ = nullptr;
  QLabel* lblEmptyItems_ = nullptr;
  QWidget* pnlSummary_ = nullptr;
  QWidget* pnlDivider_ = nullptr;
  QLabel* lblTotalLabel_ = nullptr;
  QLabel* lblTotalValue_ = nullptr;
  QLabel* lblPaymentLabel_ = nullptr;
  QLabel* lblPaymentValue_ = nullptr;
  QWidget* pnlActions_ = nullptr;
  TAppTileButton* btnReprint_ = nullptr;
  TAppTileButton* btnRefund_ = nullptr;
  std::unique_ptr<TOrderItemViewRenderer> renderer_;
};
