#pragma once

#include "ui/popups/payment_popup_model.h"

#include <QDialog>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class QLabel;
class QTableWidget;
class QWidget;
class TAppRoundPanel;
class TAppTileButton;

// Stores the sale of the tenders that cover the amount due ("cash", "card" or
// "mixed"); true when it is stored. On false it has told the cashier and dealt
// with the approvals itself (voided, or left on the recovery list).
using TPaymentStoreFunction = std::function<bool(const std::vector<TOrderPaymentEntry>& tenders, const QString& method)>;

// Commits a card request before it goes to the terminal: the tenders taken so
// far, the method they make with the request, and the request (method "card",
// amount, VAT, time). False when it could not: the host has told the cashier,
// and the request is not sent.
using TCardRequestRecordFunction = std::function<bool(const std::vector<TOrderPaymentEntry>& tenders,
                                                      const QString& method, const TOrderPaymentEntry& request)>;

// What the host does with the money the popup takes.
struct TPaymentSaleHooks {
  TPaymentSaleHooks(TPaymentStoreFunction store = {}) : Store(std::move(store)) {}  // NOLINT: a store alone converts
  TPaymentStoreFunction Store;
  // With RecordApproval: commits each card request before its bytes go to the
  // terminal, so that a crash while the terminal works leaves it on the
  // recovery list.
  TCardRequestRecordFunction RecordRequest;
  // Commits the card approvals taken so far (every tender in the order taken,
  // and the method they make so far) the moment a card is approved, before the
  // popup goes on. False when it could not: the host has told the cashier and
  // taken every approval back, and the popup closes.
  TPaymentStoreFunction RecordApproval;
  // With RecordRequest: the terminal declined the recorded request, or failed.
  std::function<void()> RecordDecline;
  // With RecordApproval: takes back what it committed when the popup closes
  // without completing (in place of the popup's own voids).
  std::function<void()> GiveBack;
};

// The modal window in which the cashier takes the money for an amount due: cash
// and card tenders on a keypad, card tenders approved on the spot. With a host
// that records approvals, each card approval is committed before the popup goes
// on, so a crash at any later point leaves it on the recovery list. Once the
// tenders cover the amount it has the sale stored (through the host's store
// function) before it says the payment is complete; from then on every way of
// closing it completes. Closed before that with tenders taken, it asks first,
// then takes every card approval back at the terminal, since no sale will be
// stored for that money.
class TfrmPaymentPopup : public QDialog {
  Q_OBJECT
 public:
  TfrmPaymentPopup(QWidget* host, std::int32_t amountDue, const TPaymentPopupOptions& options, bool dutchActive,
                   const QString& dutchLabel);
  ~TfrmPaymentPopup() override;

  static void InitPaymentContext(TPaymentPopupOptions& options);
  // True with the tenders (in the order taken) and "cash", "card" or "mixed" when
  // the payment completed and the hooks' Store stored it (or there is none);
  // else false with both empty.
  static bool Execute(QWidget* host, std::int32_t amountDue, const TPaymentPopupOptions& options, bool dutchActive,
                      const QString& dutchLabel, std::vector<TOrderPaymentEntry>& tenders, QString& method,
                      const TPaymentSaleHooks& hooks = {});

  // Takes back the card approvals among the tenders (each stating the VAT its
  // approval stated), logs each under the stage name and tells the cashier
  // which ones must be voided on the terminal by hand.
  static void VoidCardTenders(QWidget* owner, const std::vector<TOrderPaymentEntry>& tenders, const QString& stage);
  // One such void through the popup's card service, logged; the terminal's answer.
  static TVanApprovalResponse VoidCardTender(const TOrderPaymentEntry& card, const QString& stage);

  const TPaymentPopupModel& Model() const { return model_; }

  // The controls, for the tests that drive the window.
  TAppTileButton* CashButton() const { return cashButton_; }
  TAppTileButton* CardButton() const { return cardButton_; }
  TAppTileButton* ActionButton() const { return actionButton_; }
  TAppTileButton* CloseButton() const { return closeButton_; }
  TAppTileButton* CompleteConfirmButton() const { return completeConfirmButton_; }
  TAppTileButton* KeypadButton(int position) const { return keypad_[position]; }
  TAppTileButton* QuickCashButton(int index) const { return quickCash_[index]; }
  QLabel* SummaryTitle(int index) const { return summaryTitles_[index]; }
  QLabel* SummaryValue(int index) const { return summaryValues_[index]; }
  QLabel* CardHint() const { return cardHint_; }
  QTableWidget* HistoryGrid() const { return historyGrid_; }
  QLabel* HistoryEmptyLabel() const { return historyEmpty_; }
  QLabel* InputAmountLabel() const { return inputAmount_; }
  QLabel* CompleteValue(int row) const { return completeValues_[row]; }

  // How long after a card approval presses are ignored: taps the cashier made
  // while the terminal held the window arrive only afterwards and must not start
  // another payment. Tests may shorten it.
  static void SetInputSettleMsForTesting(int ms);

  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void BuildControls();
  void ApplyTexts();
  void HandleKey(QWidget* sender);
  void HandleQuickCash(QWidget* sender);
  void HandleMethod(const QString& method);
  void HandleAction();
  void TakeCard();
  bool InputSettling() const;
  void VoidApprovedCards();
  // Runs before each card request goes to the terminal; false when the host
  // could not record it and it is not sent.
  bool RecordRequest(const TOrderPaymentEntry& request);
  // Runs after each card approval; false when the host could not record it and
  // the window closes.
  bool RecordApproval();
  // Runs when the terminal declined or failed a request the host recorded.
  void RecordDecline();
  // Runs once the tenders cover the amount: the sale is stored before the
  // completion panel shows; a failed store closes the window.
  void StoreCompletedSale();
  // The cashier's Yes to closing with tenders that do not cover the amount.
  bool ConfirmCloseWithTenders();
  void ApplyPopupSize();

  void RefreshAll();
  void RefreshInput();
  void RefreshQuickCash();
  void RefreshSummary();
  void RefreshHistory();
  void RefreshEnabled();
  void RefreshMethodView();
  void RefreshCompletion();
  void Layout();

  TPaymentPopupModel model_;
  QWidget* host_;
  bool approving_ = false;
  qint64 approvalEndMs_ = -1;
  bool voided_ = false;
  bool requestRecorded_ = false;  // the request being sent is on the host's record
  TPaymentSaleHooks hooks_;
  bool stored_ = false;
  bool storeFailed_ = false;  // recording or storing failed; the host dealt with the approvals
  bool asking_ = false;

  QWidget* header_ = nullptr;
  QLabel* title_ = nullptr;
  TAppTileButton* closeButton_ = nullptr;
  QWidget* leftPanel_ = nullptr;
  QWidget* divider_ = nullptr;
  QWidget* rightPanel_ = nullptr;
  QWidget* summaryPanel_ = nullptr;
  std::array<QLabel*, 4> summaryTitles_{};
  std::array<QLabel*, 4> summaryValues_{};
  QLabel* historyTitle_ = nullptr;
  QTableWidget* historyGrid_ = nullptr;
  QLabel* historyEmpty_ = nullptr;
  QWidget* bottomPanel_ = nullptr;
  TAppTileButton* cashButton_ = nullptr;
  TAppTileButton* cardButton_ = nullptr;
  QWidget* workHeader_ = nullptr;
  TAppRoundPanel* chip_ = nullptr;
  QLabel* chipLabel_ = nullptr;
  QWidget* cashWork_ = nullptr;
  QWidget* cardWork_ = nullptr;
  QWidget* completeWork_ = nullptr;
  TAppRoundPanel* inputPanel_ = nullptr;
  QLabel* inputAmount_ = nullptr;
  QLabel* inputUnit_ = nullptr;
  std::array<TAppTileButton*, 12> keypad_{};
  std::array<TAppTileButton*, 6> quickCash_{};
  QLabel* cardHint_ = nullptr;
  QLabel* completeTitle_ = nullptr;
  QLabel* completeMessage_ = nullptr;
  std::array<QLabel*, 4> completeTitles_{};
  std::array<QLabel*, 4> completeValues_{};
  TAppTileButton* completeConfirmButton_ = nullptr;
  TAppTileButton* actionButton_ = nullptr;
};
