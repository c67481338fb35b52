/*
 * Declares the orders screen widget, which holds the loaded list rows, their rendered row views,
 * the selected index and the completed-section flag, plus raw pointers to its child lists, labels,
 * panels and tile buttons. Public accessors expose that state and those controls, next to
 * ReloadData, SelectOrderById, ApplyLanguage, SetCompletedExpanded and the three button actions.
 * Popups go through the replaceable THooks callbacks, and opening an entry is reported through the
 * OnOpenOrder signal.
 */
#pragma once

#include "printing/kitchen_ticket_service.h"
#include "ui/kit/order_list_row_renderer.h"
#include "ui/orders/orders_screen_data.h"

#include <QByteArray>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

// Only pointers to these types appear in the class, so forward declarations are enough and their
// headers stay out of every file that includes this one.
class QLabel;
class QListWidget;
class TAppRoundPanel;
class TAppTileButton;
class TOrderItemViewRenderer;

// The orders screen: the business day's orders and running table sessions in a
// working list and a collapsible completed list, the selected entry's detail, and
// its actions (next kitchen or delivery step, cancel, reprint, open for review).
// The selection is kept by entry, not by row position: after any reload the same
// order stays selected, so an action never lands on another order.
class TfrmOrdersMain : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmOrdersMain(QWidget* owner = nullptr);
  // Declared here and defined out of line, so that renderer_, a unique_ptr to the forward-declared
  // TOrderItemViewRenderer, is destroyed where that type is complete; an inline defaulted
  // destructor would not compile here.
  ~TfrmOrdersMain() override;

  void ReloadData();
  bool SelectOrderById(const QString& id);
  void ApplyLanguage();

  // The popups the actions open; the program's own unless a test replaces them.
  struct THooks {
    // Receives the owner widget and whether the entry is a table session, and returns an int
    // choice.
    std::function<int(QWidget* owner, bool isTableSession)> ChoosePrint;
    std::function<void(QWidget* owner, const QString& previewText, const QByteArray& bytes,
                       const QString& targetType, const QString& orderId, const QString& tableOrderId,
                       const QString& reprintType, const QString& printerScope,
                       const std::vector<TKitchenTicket>& kitchenTickets)>
        ExecuteReprint;
    std::function<void(QWidget* owner, int page)> ShowHelp;
  };
  // Returns a mutable reference, so a caller assigns any of the three callbacks directly into
  // hooks_.
  THooks& Hooks() { return hooks_; }

  // State and controls the tests read.
  const std::vector<TOrderListItem>& Rows() const { return rows_; }
  const std::vector<TOrderListRowView>& RowViews() const { return views_; }
  // Starts at -1 from the initializer of selected_.
  int SelectedIndex() const { return selected_; }
  const TOrderListItem* SelectedRow() const;
  QListWidget* WorkingList() const { return working_; }
  QListWidget* CompletedList() const { return completed_; }
  bool CompletedExpanded() const { return completedExpanded_; }
  void SetCompletedExpanded(bool expanded);
  TAppTileButton* StatusButton() const { return btnStatus_; }
  TAppTileButton* CancelButton() const { return btnCancel_; }
  TAppTileButton* OrderSheetButton() const { return btnOrderSheet_; }
  TAppTileButton* ViewOrderButton() const { return btnViewOrder_; }
  TAppTileButton* HelpButton() const { return btnHelp_; }
  QLabel* TitleLabel() const { return lblDetailTitle_; }
  QLabel* NumberLabel() const { return lblDetailNumber_; }
  QLabel* TotalLabel() const { return lblTotal_; }
  QLabel* EmptyStateLabel() const { return lblEmptyState_; }
  QLabel* WorkingTitleLabel() const { return lblWorkingTitle_; }
  QLabel* CompletedTitleLabel() const { return lblCompletedTitle_; }
  QLabel* StatusChipLabel() const { return lblChip_; }
  // Non-owning: the object belongs to renderer_, so callers must not delete it, and it is null
  // whenever renderer_ is empty.
  TOrderItemViewRenderer* ItemRenderer() const { return renderer_.get(); }
  int CompletedSectionHeight() const;
  // Static, so the height rule can be computed from an item count and a column height without
  // building a screen.
  static int CompletedListHeightFor(int itemCount, int leftColumnHeight);

  // The button actions.
  void StatusAction();
  void CancelSelectedOrder();
  void PrintSelectedOrder();

 Q_SIGNALS:
  // The row is passed by const reference; a receiver that keeps it after the emission needs its
  // own copy.
  void OnOpenOrder(QWidget* sender, const TOrderListItem& row);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void BuildControls();
  void LoadOrderRows();
  void BuildRowViews();
  void FillLists();
  void SelectRow(int index);
  void ShowDetail();
  void UpdateActionButtons();
  void LayoutActionButtons();
  void LayoutScreen();
  void LayoutDetailHeader();
  void UpdateCompletedSection();
  void HandleListClick(QListWidget* list);
  void Guarded(const char* where, const std::function<void()>& action);

  THooks hooks_;
  std::vector<TOrderListItem> rows_;
  std::vector<TOrderListRowView> views_;
  int selected_ = -1;
  // The completed section starts with this flag false.
  bool completedExpanded_ = false;

  // Child widget pointers start null and are not held by unique_ptr; renderer_ below is the only
  // owning member.
  QWidget* pnlLeftColumn_ = nullptr;
  QWidget* pnlRightColumn_ = nullptr;
  QLabel* lblWorkingTitle_ = nullptr;
  QListWidget* working_ = nullptr;
  QWidget* pnlCompleted_ = nullptr;
  QWidget* pnlCompletedHeader_ = nullptr;
  QLabel* lblCompletedTitle_ = nullptr;
  QLabel* lblCompletedHint_ = nullptr;
  QListWidget* completed_ = nullptr;
  TAppTileButton* btnToggle_ = nullptr;

  TAppRoundPanel* pnlHeaderCard_ = nullptr;
  QLabel* lblDetailTitle_ = nullptr;
  QLabel* lblDetailTime_ = nullptr;
  QLabel* lblDetailNumber_ = nullptr;
  QLabel* lblTotal_ = nullptr;
  QWidget* pnlStrike_ = nullptr;
  QLabel* lblDiscount_ = nullptr;
  TAppRoundPanel* pnlChip_ = nullptr;
  QLabel* lblChip_ = nullptr;
  TAppTileButton* btnHelp_ = nullptr;

  TAppRoundPanel* pnlItemsCard_ = nullptr;
  QLabel* lblItemCount_ = nullptr;
  QWidget* pnlItemArea_ = nullptr;
  QLabel* lblEmptyState_ = nullptr;
  QWidget* pnlButtonBar_ = nullptr;
  TAppTileButton* btnOrderSheet_ = nullptr;
  TAppTileButton* btnViewOrder_ = nullptr;
  TAppTileButton* btnCancel_ = nullptr;
  TAppTileButton* btnStatus_ = nullptr;
  std::unique_ptr<TOrderItemViewRenderer> renderer_;
};
