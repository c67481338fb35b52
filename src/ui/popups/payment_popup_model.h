#pragma once

#include "domain/order_types.h"
#include "payment/van_types.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// What the sales screen hands the payment popup besides the amount due.
struct TPaymentPopupOptions {
  bool PrePayment = false;                             // completes after one tender of any positive amount
  std::vector<TTablePriorPaymentEntry> PriorPayments;  // shown, never changed
  std::int32_t OrderTotal = 0;                         // 0: not given
  std::int32_t VatAmount = 0;                          // VAT contained in the amount due
};

// The card terminal as the popup sees it. The program talks to the card payment
// service; tests put a scripted terminal in its place.
class IPaymentCardService {
 public:
  virtual ~IPaymentCardService() = default;
  virtual QString GetProviderId() = 0;
  virtual TVanApprovalResponse ApproveCard(std::int64_t amount, std::int64_t vatAmount) = 0;
  // Takes back an approval this popup obtained: the void request as the refund
  // service builds every void, from the approval as recorded.
  virtual TVanApprovalResponse VoidCard(const TVanApprovalRequest& request) = 0;
};

// Over TVanPaymentService, one service object per operation.
class TVanPopupCardService : public IPaymentCardService {
 public:
  QString GetProviderId() override;
  TVanApprovalResponse ApproveCard(std::int64_t amount, std::int64_t vatAmount) override;
  TVanApprovalResponse VoidCard(const TVanApprovalRequest& request) override;
};

namespace PaymentPopupCard {
using Factory = std::function<std::unique_ptr<IPaymentCardService>()>;
// The card service of the next card operation (the card payment service unless a
// test has installed its own factory; an empty factory restores it).
std::unique_ptr<IPaymentCardService> Create();
void SetFactoryForTesting(Factory factory);
}  // namespace PaymentPopupCard

// The money logic of the payment popup, free of widgets: the keypad input, the
// tenders, the derived amounts and the completion rule. Amounts enter and leave
// as the popup's 32-bit minor units; every sum is kept in 64 bits so that cash
// handed over on top of a large bill cannot wrap around.
class TPaymentPopupModel {
 public:
  // `minorUnit` < 0: the store currency's.
  TPaymentPopupModel(std::int32_t amountDue, const TPaymentPopupOptions& options, bool dutchActive,
                     const QString& dutchLabel, int minorUnit = -1);

  // Inputs.
  std::int32_t AmountDue() const { return amountDue_; }
  const TPaymentPopupOptions& Options() const { return options_; }
  bool DutchActive() const { return dutchActive_; }
  const QString& DutchLabel() const { return dutchLabel_; }
  int MinorUnit() const { return minorUnit_; }

  // State.
  const QString& Method() const { return method_; }
  const QString& InputText() const { return input_; }
  bool Prefilled() const { return prefilled_; }
  const std::vector<TOrderPaymentEntry>& Tenders() const { return tenders_; }
  std::int64_t CashTendered() const { return cashTendered_; }
  bool Completed() const { return completed_; }
  const QString& ResultMethod() const { return resultMethod_; }

  // Derived amounts.
  std::int64_t Paid() const;
  std::int64_t Remaining() const;
  std::int64_t ReceivedTotal() const;
  std::int64_t Change() const;
  std::int64_t PriorSum() const;
  std::int64_t OrderTotalShown() const;
  std::int32_t InputAmount() const;  // 0 when the input cannot be read
  // True while the cashier can still tender something.
  bool Open() const { return !completed_ && Remaining() > 0; }
  bool ActionEnabled() const { return Open() && InputAmount() > 0; }

  // Keypad by tile position 0..11 (9 is "C" or ".", 10 "0", 11 back).
  void PressKey(int position);
  QString ClearKeyCaption() const { return minorUnit_ <= 0 ? QStringLiteral("C") : QStringLiteral("."); }
  // A positive amount as its digits with the prefilled flag, else an empty input.
  void SetInputAmount(std::int64_t amount);
  // "cash" or "card"; false when ignored (completed, or already selected).
  bool SelectMethod(const QString& method);

  // Cash tender of the input; false when nothing was taken.
  bool TakeCash();

  struct CardOutcome {
    bool Attempted = false;  // the card service was called
    bool Approved = false;
    bool AnswerLost = false;  // sent whole, no answer read: the terminal may have approved
    QString Message;  // the response's display message on failure
  };
  // Runs with the card request (method "card", amount, VAT, time) just before it
  // goes to the terminal; false stops it unsent.
  using CardRequestGate = std::function<bool(const TOrderPaymentEntry& request)>;
  // Card tender of the input: min(input, remaining) with its VAT share, which the
  // tender keeps (its void states the same).
  CardOutcome TakeCard(IPaymentCardService& service, const CardRequestGate& beforeSend = {});
  // VatAmount × amount ÷ amount due, the product in 64 bits, truncated; 0 when
  // either VatAmount or the amount due is not positive.
  std::int64_t VatShare(std::int64_t amount) const;
  // The same share for any VAT and amount due.
  static std::int64_t VatShare(std::int64_t vatAmount, std::int64_t amountDue, std::int64_t amount);

  // Card tenders taken so far (approved at the terminal).
  std::vector<TOrderPaymentEntry> CardTenders() const;

  // Runs after every tender and at opening.
  void CheckCompletion();

  // The quick-cash amounts for a remaining amount: at most five, ascending, r first.
  static std::vector<std::int64_t> QuickCashValues(std::int64_t remaining);
  std::vector<std::int64_t> QuickCashValues() const { return QuickCashValues(Remaining()); }

 private:
  void ClearPrefilled();

  std::int32_t amountDue_;
  TPaymentPopupOptions options_;
  bool dutchActive_;
  QString dutchLabel_;
  int minorUnit_;

  QString method_ = QStringLiteral("cash");
  QString input_;
  bool prefilled_ = false;
  std::vector<TOrderPaymentEntry> tenders_;
  std::int64_t cashTendered_ = 0;
  bool completed_ = false;
  QString resultMethod_;
};

// "현금 결제"/"Cash Payment", "카드 결제", "복합 결제"; any other text as it is.
QString PaymentMethodText(const QString& method);
