/*
 * Splits what a table still owes into part payments in three modes: a typed amount, equal shares
 * of the guests, or chosen units of its order items. Each mode has a Quote that rebuilds a
 * TDutchPayQuote from nothing (amount paid now, balance left, settlement kind, label and meta
 * text) and a Validate that writes a message, left empty when the input is valid. Item mode clones
 * the chosen units of the cart lines with the discount they carry and prices them through
 * TablePartTaxes::ItemsCarried. BuildItemSplitMeta writes the selections as JSON, and
 * ParseItemSplitMeta reads them back, older non-JSON text included. Table figures come from a
 * fresh TTableOrderRepository on each call.
 */
#include "domain/dutch_pay_service.h"

#include "core/app_clock.h"
#include "core/app_money.h"
#include "core/app_text.h"
#include "core/money_limits.h"
#include "domain/table_order_repository.h"
#include "domain/table_part_taxes.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>
#include <map>

namespace {

// The settlement kind of any quote that pays off the whole balance; it replaces the mode's own
// kind.
const QString kKindFull = QStringLiteral("full");

QString Money(std::int64_t amount) { return AppMoney::FormatMoney(QString(), amount); }

QString Num(std::int64_t value) { return QString::number(value); }

}  // namespace

// ------------------------------------------------------------ amount

void TDutchPayService::QuoteAmountSplit(bool fullRemaining, std::int64_t requestedAmount, std::int64_t balance,
                                        TDutchPayQuote& quote) {
  // The quote is reset first, so fields this mode never sets (tax, service, discount shares) are
  // zero rather than left over from an earlier quote.
  quote = TDutchPayQuote{};
  quote.Mode = DutchPayMode::kAmount;
  quote.Amount = requestedAmount;
  quote.QuotedAmount = requestedAmount;
  // Clamped at zero: asking 12000 on a balance of 10000 leaves 0, not -2000. ValidateAmountSplit
  // refuses that request on its own.
  quote.RemainingAfter = std::max<std::int64_t>(balance - requestedAmount, 0);
  // A request of exactly the balance is a full settlement even when fullRemaining is false.
  if (fullRemaining || requestedAmount == balance) {
    quote.SettlementKind = kKindFull;
    quote.Label = QStringLiteral("잔액 전액");
    // Only numbers go into this format string, so no JSON escaping is needed.
    quote.MetaJson = QStringLiteral("{\"requested_amount\":%1,\"full_remaining\":true}").arg(Num(requestedAmount));
  } else {
    quote.SettlementKind = TableSettlementKinds::kAmountSplit;
    quote.Label = QStringLiteral("금액 %1").arg(Money(requestedAmount));
    quote.MetaJson = QStringLiteral("{\"requested_amount\":%1}").arg(Num(requestedAmount));
  }
}

// Checked in order: nothing entered, then more than the balance. An amount equal to the balance
// passes.
void TDutchPayService::ValidateAmountSplit(std::int64_t requestedAmount, std::int64_t balance, QString& message) {
  message.clear();
  if (requestedAmount <= 0)
    message = QStringLiteral("결제 금액을 입력해 주세요.");
  else if (requestedAmount > balance)
    message = QStringLiteral("입력 금액이 테이블 잔액(%1)을 초과합니다.").arg(Money(balance));
}

// ------------------------------------------------------------ equal shares

int TDutchPayService::RemainingGuests(int guestCount, int paidShares) {
  const int rest = guestCount - paidShares;
  // Never below 1, so EqualShareAmount never divides by zero. Once every share is paid but a
  // balance is left, that whole balance falls on one share.
  return rest > 0 ? rest : 1;
}

// Example: balance 10000, 3 guests, none paid, 2 shares now. remaining 3, base 3333, rest 1, k 2,
// giving 6666 + 1 = 6667. The last share later pays 3333, and the two add up to 10000.
std::int64_t TDutchPayService::EqualShareAmount(int guestCount, int sharesNow, int paidShares, std::int64_t balance) {
  if (guestCount < 1 || sharesNow < 1 || balance <= 0) return 0;
  const int remaining = RemainingGuests(guestCount, paidShares);
  // Asking for more shares than are open is capped at the open ones. The result then stays at or
  // below remaining*base + rest, which is the balance.
  const std::int64_t k = std::min(sharesNow, remaining);
  const std::int64_t base = balance / remaining;
  const std::int64_t rest = balance % remaining;
  // The first `rest` open shares carry one minor unit more, so the shares add up
  // to the balance exactly.
  return k * base + std::min(rest, k);
}

void TDutchPayService::QuoteEqualSplit(int guestCount, int sharesNow, bool fullRemaining, int paidShares,
                                       std::int64_t balance, TDutchPayQuote& quote) {
  quote = TDutchPayQuote{};
  const std::int64_t amount = EqualShareAmount(guestCount, sharesNow, paidShares, balance);
  quote.Mode = DutchPayMode::kEqualShares;
  quote.Amount = amount;
  quote.QuotedAmount = amount;
  quote.RemainingAfter = std::max<std::int64_t>(balance - amount, 0);
  // Paying the last open shares gives exactly the balance, so it is marked full without the flag.
  if (fullRemaining || amount == balance) {
    quote.SettlementKind = kKindFull;
    quote.Label = QStringLiteral("%1/%2인분 (잔액)").arg(sharesNow).arg(guestCount);
    quote.MetaJson = QStringLiteral("{\"guest_count\":%1,\"share_count\":%2,\"full_remaining\":true}")
                         .arg(guestCount)
                         .arg(sharesNow);
  } else {
    quote.SettlementKind = TableSettlementKinds::kEqualSplit;
    quote.Label = QStringLiteral("%1/%2인분").arg(sharesNow).arg(guestCount);
    quote.MetaJson = QStringLiteral("{\"guest_count\":%1,\"share_count\":%2}").arg(guestCount).arg(sharesNow);
  }
}

void TDutchPayService::ValidateEqualSplit(int guestCount, int sharesNow, int paidShares, std::int64_t balance,
                                          QString& message) {
  message.clear();
  // Checks stop at the first failure, and this order decides which message the user sees.
  if (guestCount <= 1) {
    message = QStringLiteral("인원은 2명 이상이어야 합니다.");
    return;
  }
  // All shares paid while money is still owed is refused. With a zero balance the checks go on,
  // and the amount check below reports that nothing is left to pay.
  if (paidShares >= guestCount && balance > 0) {
    message = QStringLiteral("남은 인분이 없습니다.");
    return;
  }
  if (sharesNow <= 0) {
    message = QStringLiteral("이번 인분을 선택해 주세요.");
    return;
  }
  const int remaining = RemainingGuests(guestCount, paidShares);
  if (sharesNow > remaining) {
    message = QStringLiteral("이번 인분은 남은 %1인분 이하여야 합니다.").arg(remaining);
    return;
  }
  // The amount is computed exactly as QuoteEqualSplit does, so validation and quote agree.
  const std::int64_t amount = EqualShareAmount(guestCount, sharesNow, paidShares, balance);
  if (amount <= 0)
    message = QStringLiteral("결제할 금액이 없습니다.");
  else if (amount > balance)
    message = QStringLiteral("결제 금액이 테이블 잔액(%1)을 초과합니다.").arg(Money(balance));
}

// ------------------------------------------------------------ items

void TDutchPayService::QuoteItemSplit(TTaxService& tax, const QString& storeProfileId, const TCartLineList& lines,
                                      const TOrderDiscountState& orderDiscount, std::int64_t balance,
                                      const std::vector<TDutchPayLineSelection>& selections, TDutchPayQuote& quote) {
  quote = TDutchPayQuote{};
  // The chosen units pay what they carry in the table, so the parts of a table
  // paid item by item add up to its total, discounts and added taxes included.
  const TCartTotals carried = TablePartTaxes::ItemsCarried(tax, lines, orderDiscount, selections, storeProfileId);
  // Line discounts are summed from clones built the same way ItemsCarried builds them; the rest of
  // the carried discount is the order discount's share.
  std::int64_t lineDiscount = 0;
  for (const auto& clone : BuildItemSplitLines(lines, selections))
    lineDiscount = MoneyLimits::CheckedAdd(lineDiscount, clone->TotalDiscount());

  quote.Mode = DutchPayMode::kItems;
  quote.Amount = carried.Subtotal;
  quote.LineDiscountAmount = lineDiscount;
  quote.OrderDiscountShare = carried.Discount - lineDiscount;
  // A negative carried total is quoted as 0.
  quote.QuotedAmount = std::max<std::int64_t>(carried.Total, 0);
  // Earlier amount or share payments may have paid part of these items already:
  // the table never pays more than its balance.
  if (balance > 0 && quote.QuotedAmount > balance) quote.QuotedAmount = balance;
  quote.RemainingAfter = std::max<std::int64_t>(balance - quote.QuotedAmount, 0);
  // Full only against a positive balance. With a balance of zero or less, the cap above is skipped
  // and the quote stays an item split.
  const bool full = quote.QuotedAmount == balance && balance > 0;
  quote.SettlementKind = full ? kKindFull : TableSettlementKinds::kItemSplit;
  quote.Label = full ? QStringLiteral("품목 선택 (잔액)") : QStringLiteral("품목 선택");
  quote.MetaJson = BuildItemSplitMeta(selections, full);
}

int TDutchPayService::RemainingItemQuantity(const QString& tableOrderId, const TCartLineList& lines,
                                            const QString& itemId) {
  const TCartLine* line = FindLine(lines, itemId);
  // An unknown item id has no remaining units.
  if (line == nullptr) return 0;
  int quantity = line->Quantity;
  // The repository is asked only for a table order. A negative answer is ignored, and an answer
  // above the cart quantity never raises it, so the cart line's quantity is the upper bound.
  if (!AppText::IsBlank(tableOrderId)) {
    TTableOrderRepository repository;
    const int unpaid = repository.GetUnpaidQuantity(itemId);
    if (unpaid >= 0 && unpaid < quantity) quantity = unpaid;
  }
  return quantity < 0 ? 0 : quantity;
}

void TDutchPayService::ValidateItemSelection(const TCartLineList& lines, const QString& tableOrderId,
                                             const std::vector<TDutchPayLineSelection>& selections,
                                             QString& message) {
  message.clear();
  bool any = false;
  for (const TDutchPayLineSelection& selection : selections) {
    // Zero or negative quantities are skipped rather than refused.
    if (selection.Quantity <= 0) continue;
    const TCartLine* line = FindLine(lines, selection.TableOrderItemId);
    if (line == nullptr) {
      message = QStringLiteral("선택한 품목을 찾을 수 없습니다.");
      return;
    }
    // The line's own id is passed on. This finds the same line, because FindLine matches with
    // AppText::SameText.
    const int remaining = RemainingItemQuantity(tableOrderId, lines, line->LineId);
    if (remaining < 1) {
      message = QStringLiteral("%1는 이미 결제된 품목입니다.").arg(line->MenuName);
      return;
    }
    // Every selection of this line counts against its remaining units.
    std::int64_t requested = 0;
    for (const TDutchPayLineSelection& other : selections)
      if (other.Quantity > 0 && FindLine(lines, other.TableOrderItemId) == line) requested += other.Quantity;
    if (remaining < requested) {
      message = QStringLiteral("%1 수량이 남은 주문 수량을 초과합니다.").arg(line->MenuName);
      return;
    }
    any = true;
  }
  // Reached with no message only when no selection had a positive quantity.
  if (!any) message = QStringLiteral("결제할 품목을 선택해 주세요.");
}

// ------------------------------------------------------------ table figures

std::int64_t TDutchPayService::GetTableBalance(const QString& tableId) {
  // A new repository is made on each call; no connection or cache is kept here.
  TTableOrderRepository repository;
  return repository.GetTableRemainingAmount(tableId);
}

int TDutchPayService::GetPaidShareCount(const QString& tableOrderId) {
  TTableOrderRepository repository;
  return repository.GetPaidShareCount(tableOrderId);
}

int TDutchPayService::GetLastEqualSplitGuestCount(const QString& tableOrderId) {
  TTableOrderRepository repository;
  return repository.GetLastEqualSplitGuestCount(tableOrderId);
}

// ------------------------------------------------------------ lines, meta, context

const TCartLine* TDutchPayService::FindLine(const TCartLineList& lines, const QString& id) {
  // Returns the first line whose id matches under AppText::SameText.
  for (const auto& line : lines)
    if (AppText::SameText(line->LineId, id)) return line.get();
  return nullptr;
}

namespace {

// A discount rule of units leaving a line, as the units carry `carried` of it on
// their own: a rule that works out alone on them to that amount is kept as it
// is, otherwise they carry the amount as a fixed discount (with the rule's
// reason), so the part's stored lines price to what it paid.
TLineDiscountState CarriedRule(const TLineDiscountState& rule, std::int64_t carried, std::int64_t onUnitsAlone) {
  // Example: a 10 % rule that comes out, on the units alone, to exactly the amount they carry
  // stays a percent rule. Otherwise the carried amount becomes a fixed discount.
  if (rule.Kind == TDiscountKind::dkNone || onUnitsAlone == carried) return rule;
  TLineDiscountState fixed = rule;
  // Carrying nothing drops the rule to dkNone; its reason is kept.
  fixed.Kind = carried > 0 ? TDiscountKind::dkAmount : TDiscountKind::dkNone;
  fixed.Value = carried > 0 ? carried : 0;
  // The fixed amount is already what these units carry, so it must not depend on a minimum
  // quantity the smaller clone may not reach.
  fixed.MinQuantity = 0;
  return fixed;
}

}  // namespace

std::unique_ptr<TCartLine> TDutchPayService::CloneLineWithQuantity(const TCartLine& line, int quantity) {
  auto clone = std::make_unique<TCartLine>();
  // Each clone gets a new line id, so it never collides with the line it came from.
  clone->LineId = TAppId::NewId();
  clone->MenuId = line.MenuId;
  clone->MenuName = line.MenuName;
  clone->UnitPrice = line.UnitPrice;
  clone->TaxTreatment = line.TaxTreatment;
  clone->AutoDiscount = line.AutoDiscount;
  clone->ManualDiscount = line.ManualDiscount;
  clone->Options = line.Options;
  clone->Quantity = quantity;
  const TCartLine ordered = line.AsOrdered();
  // Taking none of the units, or all the units as ordered, copies the rules unchanged.
  if (quantity > 0 && quantity < ordered.Quantity) {
    // The line as ordered earns its discounts; the units leaving it carry their
    // share, counted on from the units paid apart before them, and the units
    // left behind keep the rest.
    const std::int64_t from = line.PaidApartQuantity;
    // Example: 2 units paid apart before, 3 taken now. The clone carries the share of units 2 to 5
    // of the ordered quantity.
    const std::int64_t to = from + quantity;
    const std::int64_t units = ordered.Quantity;
    const std::int64_t total = TCartLine::UnitsShare(ordered.TotalDiscount(), from, to, units);
    // Capped at the total so the manual part, total - automatic, is never negative.
    const std::int64_t automatic =
        std::min(TCartLine::UnitsShare(ordered.AutoDiscountAmount(), from, to, units), total);
    clone->AutoDiscount = CarriedRule(line.AutoDiscount, automatic, clone->AutoDiscountAmount());
    clone->ManualDiscount = CarriedRule(line.ManualDiscount, total - automatic, clone->ManualDiscountAmount());
  }
  return clone;
}

TCartLineList TDutchPayService::BuildItemSplitLines(const TCartLineList& lines,
                                                    const std::vector<TDutchPayLineSelection>& selections) {
  TCartLineList result;
  // Units of a line chosen in two selections: the second takes its units out of
  // what the first left of the line.
  std::map<const TCartLine*, int> taken;
  for (const TDutchPayLineSelection& selection : selections) {
    if (selection.Quantity <= 0) continue;
    const TCartLine* line = FindLine(lines, selection.TableOrderItemId);
    if (line == nullptr) continue;
    // Keyed by line pointer: `before` counts the units of this line already given to earlier
    // selections.
    int& before = taken[line];
    // Example: a line of 5 units chosen as 2 and then 1. The second clone sees 3 units left and 2
    // more paid apart, so its discount share counts on after the first clone's units.
    TCartLine left = *line;
    left.Quantity = line->Quantity - before;
    left.PaidApartQuantity = line->PaidApartQuantity + before;
    result.push_back(CloneLineWithQuantity(left, selection.Quantity));
    before += selection.Quantity;
  }
  return result;
}

// One line of quantity 1 priced at the amount, marked with kPaymentLineMenuId.
TCartLineList TDutchPayService::BuildAmountLine(const QString& label, std::int64_t amount) {
  auto line = std::make_unique<TCartLine>();
  line->LineId = TAppId::NewId();
  line->MenuId = QLatin1String(kPaymentLineMenuId);
  line->MenuName = label;
  line->UnitPrice = amount;
  line->Quantity = 1;
  TCartLineList result;
  result.push_back(std::move(line));
  return result;
}

QString TDutchPayService::BuildItemSplitMeta(const std::vector<TDutchPayLineSelection>& selections,
                                             bool fullRemaining) {
  // Item ids restored from the server are not ours: the JSON writer escapes
  // whatever they hold.
  nlohmann::ordered_json lines = nlohmann::ordered_json::array();
  // Selections with no positive quantity are left out, matching what validation counts.
  for (const TDutchPayLineSelection& selection : selections)
    if (selection.Quantity > 0)
      lines.push_back({{"table_order_item_id", selection.TableOrderItemId.toUtf8().toStdString()},
                       {"qty", selection.Quantity}});
  nlohmann::ordered_json meta;
  meta["mode"] = "item";
  meta["lines"] = std::move(lines);
  // full_remaining is written only when true; ParseItemSplitMeta does not read it.
  if (fullRemaining) meta["full_remaining"] = true;
  return QString::fromStdString(meta.dump());
}

namespace {

// The lines of a meta that is JSON; false when it is not, or has no lines.
bool ParseItemLinesJson(const QString& text, bool& isJson, std::vector<TDutchPayLineSelection>& selections) {
  // Parsed without exceptions: invalid text yields a discarded value rather than a throw.
  const nlohmann::json meta = nlohmann::json::parse(text.toUtf8().toStdString(), nullptr, false);
  isJson = !meta.is_discarded();
  // isJson stays true for valid JSON that is no object, so the caller does not fall back to text
  // parsing.
  if (!isJson || !meta.is_object()) return false;
  const auto lines = meta.find("lines");
  if (lines == meta.end() || !lines->is_array()) return false;
  for (const nlohmann::json& line : *lines) {
    if (!line.is_object()) continue;
    const auto id = line.find("table_order_item_id");
    const auto qty = line.find("qty");
    // An entry with a missing or wrongly typed field is skipped alone; the others are still read.
    if (id == line.end() || !id->is_string() || qty == line.end() || !qty->is_number_integer()) continue;
    const std::int64_t quantity = qty->get<std::int64_t>();
    const QString itemId = QString::fromStdString(id->get<std::string>());
    // Keeping the quantity within int32 means the cast below cannot change its value.
    if (itemId.isEmpty() || quantity <= 0 || quantity > std::numeric_limits<std::int32_t>::max()) continue;
    selections.push_back(TDutchPayLineSelection{itemId, static_cast<std::int32_t>(quantity)});
  }
  return !selections.empty();
}

// Metas stored before they were written as JSON held item ids unescaped; those
// that are no valid JSON are read by position, as they were written.
bool ParseItemLinesText(const QString& text, std::vector<TDutchPayLineSelection>& selections) {
  // Example: "table_order_item_id":"a1","qty": 2 gives item a1 with quantity 2. Keys are matched
  // literally, with no unescaping.
  const QString idKey = QStringLiteral("\"table_order_item_id\":\"");
  const QString qtyKey = QStringLiteral("\"qty\":");
  qsizetype pos = 0;
  while (true) {
    const qsizetype idAt = text.indexOf(idKey, pos);
    if (idAt < 0) break;
    const qsizetype idStart = idAt + idKey.size();
    const qsizetype idEnd = text.indexOf(QLatin1Char('"'), idStart);
    // An id with no closing quote ends the whole scan.
    if (idEnd < 0) break;
    const QString id = text.mid(idStart, idEnd - idStart);
    const qsizetype qtyAt = text.indexOf(qtyKey, idEnd + 1);
    if (qtyAt < 0) break;
    qsizetype digits = qtyAt + qtyKey.size();
    while (digits < text.size() && (text[digits] == QLatin1Char(' ') || text[digits] == QLatin1Char('\t'))) ++digits;
    qsizetype digitsEnd = digits;
    while (digitsEnd < text.size() && text[digitsEnd] >= QLatin1Char('0') && text[digitsEnd] <= QLatin1Char('9'))
      ++digitsEnd;
    // An empty id or a quantity with no digits ends the scan; entries after it are not read.
    if (id.isEmpty() || digitsEnd == digits) break;
    bool ok = false;
    // Too many digits for an int makes toInt fail. That entry is dropped, but the scan goes on.
    const int quantity = text.mid(digits, digitsEnd - digits).toInt(&ok);
    if (ok && quantity > 0) selections.push_back(TDutchPayLineSelection{id, quantity});
    // The next search starts after these digits, so each id is read once.
    pos = digitsEnd;
  }
  return !selections.empty();
}

}  // namespace

bool TDutchPayService::ParseItemSplitMeta(const QString& meta, std::vector<TDutchPayLineSelection>& selections) {
  selections.clear();
  // Whitespace around the meta is ignored; blank text has no selections.
  const QString text = AppText::Trim(meta);
  if (text.isEmpty()) return false;
  bool isJson = false;
  if (ParseItemLinesJson(text, isJson, selections)) return true;
  // Partial JSON results are discarded. Text parsing runs only when the meta is not JSON at all,
  // so valid JSON without usable lines returns false.
  selections.clear();
  return !isJson && ParseItemLinesText(text, selections);
}

void TDutchPayService::BuildContext(const TDutchPayRequest& request, const TDutchPayQuote& quote,
                                    const QString& tableId, TDutchPayContext& context) {
  // Mode comes from the request, while label and remaining balance come from the quote; the table
  // id is passed separately.
  context.Active = true;
  context.Mode = request.Mode;
  context.TableId = tableId;
  context.Label = quote.Label;
  context.RemainingAfter = quote.RemainingAfter;
}
