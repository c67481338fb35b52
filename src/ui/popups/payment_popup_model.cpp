/*
 * The model behind the payment popup keeps the keypad input as text, the tenders taken so far and
 * the cash handed over, and derives paid, remaining, change and the shown order total from them.
 * Card access goes through a factory that tests can replace. The default builds a fresh VAN
 * payment service on each call. TakeCash and TakeCard each clamp the tender to the remaining
 * amount, refill the input with the new remaining amount and then check completion. Once the model
 * is completed, selecting a method and taking tenders are refused.
 */
#include "ui/popups/payment_popup_model.h"

#include "core/app_clock.h"
#include "core/app_locale.h"
#include "core/app_money.h"
#include "core/app_text.h"
#include "domain/sales_flow_service.h"
#include "payment/van_payment_service.h"

#include <algorithm>
#include <limits>

namespace {

// This is the upper bound for a parsed input amount and for any quick-cash tile.
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

const QString kCash = QStringLiteral("cash");
const QString kCard = QStringLiteral("card");

// The static is built on first use. While it is empty, Create returns the VAN-backed service.
PaymentPopupCard::Factory& FactoryOverride() {
  static PaymentPopupCard::Factory factory;
  return factory;
}

}  // namespace

QString TVanPopupCardService::GetProviderId() {
  TVanPaymentService service;
  return service.GetProviderId();
}

TVanApprovalResponse TVanPopupCardService::ApproveCard(std::int64_t amount, std::int64_t vatAmount) {
  TVanPaymentService service;
  return service.ApproveCard(amount, vatAmount);
}

TVanApprovalResponse TVanPopupCardService::VoidCard(const TVanApprovalRequest& request) {
  TVanPaymentService service;
  return service.Execute(request);
}

namespace PaymentPopupCard {

std::unique_ptr<IPaymentCardService> Create() {
  if (FactoryOverride()) return FactoryOverride()();
  return std::make_unique<TVanPopupCardService>();
}

void SetFactoryForTesting(Factory factory) { FactoryOverride() = std::move(factory); }

}  // namespace PaymentPopupCard

TPaymentPopupModel::TPaymentPopupModel(std::int32_t amountDue, const TPaymentPopupOptions& options, bool dutchActive,
                                       const QString& dutchLabel, int minorUnit)
    : amountDue_(amountDue),
      options_(options),
      dutchActive_(dutchActive),
      dutchLabel_(dutchLabel),
      minorUnit_(minorUnit >= 0 ? minorUnit : AppMoney::CurrencyMinorUnit()) {
  // Outside prepayment the input starts prefilled with the full amount due, so a single action
  // takes everything. Prepayment starts empty.
  if (!options_.PrePayment) SetInputAmount(amountDue_);
  // A due of zero or less leaves Remaining at 0, so the model completes at once, with the method
  // derived from an empty tender list.
  if (amountDue_ <= 0) CheckCompletion();
}

std::int64_t TPaymentPopupModel::Paid() const {
  std::int64_t sum = 0;
  for (const TOrderPaymentEntry& t : tenders_) sum += t.Amount;
  return sum;
}

std::int64_t TPaymentPopupModel::Remaining() const { return std::max<std::int64_t>(0, amountDue_ - Paid()); }

// Cash counts here by what was handed over, not by its clamped tender. Example: due 7000 and cash
// input 10000 give a tender of 7000, a received total of 10000 and change of 3000.
std::int64_t TPaymentPopupModel::ReceivedTotal() const {
  std::int64_t sum = cashTendered_;
  for (const TOrderPaymentEntry& t : tenders_)
    if (!AppText::SameText(t.PaymentMethod, kCash)) sum += t.Amount;
  return sum;
}

std::int64_t TPaymentPopupModel::Change() const {
  // Prepayment has no fixed due, so change is measured against what was paid.
  const std::int64_t basis = options_.PrePayment ? Paid() : amountDue_;
  return std::max<std::int64_t>(0, ReceivedTotal() - basis);
}

std::int64_t TPaymentPopupModel::PriorSum() const {
  std::int64_t sum = 0;
  for (const TTablePriorPaymentEntry& p : options_.PriorPayments) sum += p.Amount;
  return sum;
}

std::int64_t TPaymentPopupModel::OrderTotalShown() const {
  return options_.OrderTotal > 0 ? options_.OrderTotal : PriorSum() + amountDue_;
}

// Input with no point is parsed as a plain integer, and input with a point is parsed by the money
// parser with the minor unit. A failed parse, a negative value or a value above the int32 range
// gives 0, which both take methods refuse.
std::int32_t TPaymentPopupModel::InputAmount() const {
  if (input_.isEmpty()) return 0;
  std::int64_t value = 0;
  bool ok = false;
  if (!input_.contains(QLatin1Char('.'))) {
    value = input_.toLongLong(&ok);
  } else {
    ok = AppMoney::TryParseMoneyIn(input_, minorUnit_, value);
  }
  if (!ok || value < 0 || value > kInt32Max) return 0;
  return static_cast<std::int32_t>(value);
}

// Only prefilled text is cleared, so the first key press replaces the prefilled amount instead of
// appending to it.
void TPaymentPopupModel::ClearPrefilled() {
  if (!prefilled_) return;
  input_.clear();
  prefilled_ = false;
}

// Positions 0–8 are digits 1–9, 9 is the decimal point, 10 is zero and 11 is backspace.
void TPaymentPopupModel::PressKey(int position) {
  if (position < 0 || position > 11) return;
  if (position == 9) {
    // A currency with no minor unit has no decimals, so the point key clears the input instead.
    if (minorUnit_ <= 0) {
      input_.clear();
      prefilled_ = false;
      return;
    }
    if (input_.contains(QLatin1Char('.'))) return;
    ClearPrefilled();
    if (input_.isEmpty()) input_ = QStringLiteral("0");
    input_ += QLatin1Char('.');
    return;
  }
  if (position == 11) {
    // Backspace on a prefilled amount clears all of it rather than one character.
    if (prefilled_) {
      ClearPrefilled();
    } else if (!input_.isEmpty()) {
      input_.chop(1);
    }
    return;
  }
  // Position 4 gives '1' + 4, which is '5'.
  const QChar digit = position == 10 ? QLatin1Char('0') : QChar(QLatin1Char('1').unicode() + position);
  ClearPrefilled();
  const int point = input_.indexOf(QLatin1Char('.'));
  if (point < 0) {
    if (input_.size() >= 12) return;
    // With no minor unit, a leading zero is refused.
    if (minorUnit_ <= 0 && digit == QLatin1Char('0') && input_.isEmpty()) return;
  } else {
    const int decimals = input_.size() - point - 1;
    // The decimals are capped at the minor unit. With a minor unit of 2, "3.45" takes no further
    // digit.
    if (decimals >= minorUnit_ || input_.size() >= 14) return;
  }
  input_ += digit;
}

void TPaymentPopupModel::SetInputAmount(std::int64_t amount) {
  if (amount > 0) {
    input_ = QString::number(amount);
    prefilled_ = true;
  } else {
    input_.clear();
    prefilled_ = false;
  }
}

bool TPaymentPopupModel::SelectMethod(const QString& method) {
  // The comparison is case-insensitive. Any method other than card becomes cash.
  if (completed_ || AppText::SameText(method_, method)) return false;
  method_ = AppText::SameText(method, kCard) ? kCard : kCash;
  SetInputAmount(Remaining());
  return true;
}

bool TPaymentPopupModel::TakeCash() {
  const std::int64_t remaining = Remaining();
  const std::int32_t input = InputAmount();
  if (completed_ || remaining <= 0 || input <= 0) return false;
  cashTendered_ += input;
  // The tender is clamped to the remaining amount, while cashTendered_ keeps the full input for
  // the change calculation.
  tenders_.push_back({kCash, std::min<std::int64_t>(input, remaining), QString(), TAppClock::Now()});
  SetInputAmount(Remaining());
  CheckCompletion();
  return true;
}

std::int64_t TPaymentPopupModel::VatShare(std::int64_t amount) const {
  return VatShare(options_.VatAmount, amountDue_, amount);
}

std::int64_t TPaymentPopupModel::VatShare(std::int64_t vatAmount, std::int64_t amountDue, std::int64_t amount) {
  if (vatAmount <= 0 || amountDue <= 0) return 0;
  // The VAT is shared in proportion, with truncating division. A VAT of 1000 on a due of 11000
  // gives 500 for an amount of 5500.
  return vatAmount * amount / amountDue;
}

TPaymentPopupModel::CardOutcome TPaymentPopupModel::TakeCard(IPaymentCardService& service,
                                                             const CardRequestGate& beforeSend) {
  CardOutcome outcome;
  const std::int64_t remaining = Remaining();
  const std::int32_t input = InputAmount();
  if (completed_ || remaining <= 0 || input <= 0) return outcome;
  const std::int64_t amount = std::min<std::int64_t>(input, remaining);
  const std::int64_t vat = VatShare(amount);
  const QString providerId = service.GetProviderId();
  TOrderPaymentEntry request{kCard, amount, QString(), TAppClock::Now(), vat};
  // When the gate refuses, Attempted stays false and nothing goes to the terminal.
  if (beforeSend && !beforeSend(request)) return outcome;
  outcome.Attempted = true;
  const TVanApprovalResponse response = service.ApproveCard(amount, vat);
  if (!SalesFlowTypes::VanResponseSucceeded(response)) {
    // The display message is preferred, and the result message is used when it is empty.
    outcome.AnswerLost = response.Result.Code == VanResultCode::AnswerLost;
    outcome.Message = response.DisplayMessage.isEmpty() ? response.Result.Message : response.DisplayMessage;
    return outcome;
  }
  outcome.Approved = true;
  // A manual provider leaves the approval number empty.
  const QString approvalNo = AppText::SameText(providerId, QStringLiteral("manual")) ? QString() : response.ApprovalNo;
  request.ApprovalNo = approvalNo;
  // PaidAt moves from the request time to the approval time.
  request.PaidAt = TAppClock::Now();
  tenders_.push_back(request);
  SetInputAmount(Remaining());
  CheckCompletion();
  return outcome;
}

std::vector<TOrderPaymentEntry> TPaymentPopupModel::CardTenders() const {
  std::vector<TOrderPaymentEntry> cards;
  for (const TOrderPaymentEntry& t : tenders_)
    if (AppText::SameText(t.PaymentMethod, kCard)) cards.push_back(t);
  return cards;
}

void TPaymentPopupModel::CheckCompletion() {
  if (completed_) return;
  // A prepayment completes on any paid amount of at least 1. Otherwise the remaining amount must
  // be exactly zero.
  if (options_.PrePayment) {
    if (Paid() < 1) return;
  } else if (Remaining() != 0) {
    return;
  }
  resultMethod_ = TSalesFlowService::PaymentMethodOf(tenders_);
  completed_ = true;
}

// The remaining amount is offered first, followed by its round-ups to multiples of 1000, 5000,
// 10000 and 50000, with duplicates dropped and the list sorted. Example: 12300 gives 12300, 13000,
// 15000, 20000 and 50000.
std::vector<std::int64_t> TPaymentPopupModel::QuickCashValues(std::int64_t remaining) {
  std::vector<std::int64_t> values;
  if (remaining <= 0) return values;
  values.push_back(remaining);
  for (const std::int64_t unit : {1000, 5000, 10000, 50000}) {
    const std::int64_t v = ((remaining + unit - 1) / unit) * unit;
    // A tile carries a 32-bit amount; a rounding above that edge is not offered.
    if (v > kInt32Max) continue;
    if (std::find(values.begin(), values.end(), v) == values.end()) values.push_back(v);
  }
  std::sort(values.begin(), values.end());
  if (values.size() > 1 && values.front() != remaining) {
    values.erase(std::find(values.begin(), values.end(), remaining));
    values.insert(values.begin(), remaining);
  }
  return values;
}

// The method is turned into a localized label. An unknown method is returned unchanged.
QString PaymentMethodText(const QString& method) {
  if (AppText::SameText(method, kCash)) return LocalText(QStringLiteral("현금 결제"), QStringLiteral("Cash Payment"));
  if (AppText::SameText(method, kCard)) return LocalText(QStringLiteral("카드 결제"), QStringLiteral("Card Payment"));
  if (AppText::SameText(method, QStringLiteral("mixed")))
    return LocalText(QStringLiteral("복합 결제"), QStringLiteral("Mixed Payment"));
  return method;
}
