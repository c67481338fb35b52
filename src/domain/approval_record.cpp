/*
 * Converts an approval record to and from JSON text using nlohmann's ordered_json, so keys are
 * written in insertion order. The helpers in the anonymous namespace map one tender and one
 * partial settlement in each direction. ToJson nests them under "tenders", "request" and
 * "settlement". FromJson reads them back and leaves defaults wherever a key is missing or holds
 * the wrong type. The card queries filter Tenders by the method text "card" and work on whatever
 * the caller or FromJson filled in.
 */
#include "domain/approval_record.h"

#include "core/app_clock.h"
#include "core/app_text.h"

#include <nlohmann/json.hpp>

#include <string>

namespace {

using Json = nlohmann::ordered_json;

std::string Utf8(const QString& text) { return text.toStdString(); }

// Returns an empty string when the key is absent or holds a non-string, so a number stored under a
// text key reads as empty instead of throwing.
QString Text(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// Only JSON integers count: a float such as 12.5 or a string such as "1200" yields 0.
std::int64_t Number(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_number_integer() ? it->get<std::int64_t>() : 0;
}

Json TenderJson(const TOrderPaymentEntry& t) {
  return {{"method", Utf8(t.PaymentMethod)},
          {"amount", t.Amount},
          {"approvalNo", Utf8(t.ApprovalNo)},
          {"paidAt", Utf8(TAppClock::ToIsoText(t.PaidAt))},
          {"vat", t.VatAmount}};
}

TOrderPaymentEntry TenderFrom(const Json& item) {
  TOrderPaymentEntry t;
  t.PaymentMethod = Text(item, "method");
  t.Amount = Number(item, "amount");
  t.ApprovalNo = Text(item, "approvalNo");
  // A paidAt that is missing or does not parse falls back to the current time. A restored tender
  // therefore always carries a time, but not necessarily the one it was paid at.
  if (!TAppClock::TryParseIsoText(Text(item, "paidAt"), t.PaidAt)) t.PaidAt = TAppClock::Now();
  t.VatAmount = Number(item, "vat");
  return t;
}

Json TendersJson(const std::vector<TOrderPaymentEntry>& tenders) {
  Json list = Json::array();
  for (const TOrderPaymentEntry& t : tenders) list.push_back(TenderJson(t));
  return list;
}

// Input that is not an array gives an empty list. Elements that are not objects are skipped, so
// one bad entry does not discard the rest.
std::vector<TOrderPaymentEntry> TendersFrom(const Json& list) {
  std::vector<TOrderPaymentEntry> tenders;
  if (!list.is_array()) return tenders;
  for (const Json& item : list)
    if (item.is_object()) tenders.push_back(TenderFrom(item));
  return tenders;
}

Json SettlementJson(const TPartialSettlementCore& core) {
  Json items = Json::array();
  for (const TDutchPayLineSelection& item : core.Items)
    items.push_back({{"tableOrderItemId", Utf8(item.TableOrderItemId)}, {"quantity", item.Quantity}});
  return {{"tableOrderId", Utf8(core.TableOrderId)},
          {"settlementKind", Utf8(core.SettlementKind)},
          {"quotedAmount", core.QuotedAmount},
          {"subtotalAmount", core.SubtotalAmount},
          {"discountAmount", core.DiscountAmount},
          {"serviceAmount", core.ServiceAmount},
          {"taxAmount", core.TaxAmount},
          {"metaJson", Utf8(core.MetaJson)},
          {"guestCount", core.GuestCount},
          {"shareCount", core.ShareCount},
          {"items", items}};
}

TPartialSettlementCore SettlementFrom(const Json& object) {
  TPartialSettlementCore core;
  core.TableOrderId = Text(object, "tableOrderId");
  core.SettlementKind = Text(object, "settlementKind");
  core.QuotedAmount = Number(object, "quotedAmount");
  core.SubtotalAmount = Number(object, "subtotalAmount");
  core.DiscountAmount = Number(object, "discountAmount");
  core.ServiceAmount = Number(object, "serviceAmount");
  core.TaxAmount = Number(object, "taxAmount");
  core.MetaJson = Text(object, "metaJson");
  // The counts are read as 64-bit integers and narrowed to 32 bits by a cast.
  core.GuestCount = static_cast<std::int32_t>(Number(object, "guestCount"));
  core.ShareCount = static_cast<std::int32_t>(Number(object, "shareCount"));
  const auto items = object.find("items");
  if (items != object.end() && items->is_array())
    for (const Json& item : *items)
      if (item.is_object())
        core.Items.push_back({Text(item, "tableOrderItemId"), static_cast<std::int32_t>(Number(item, "quantity"))});
  return core;
}

}  // namespace

QString TApprovalRecord::ToJson() const {
  Json meta;
  meta["road"] = Utf8(Road);
  meta["paymentMethod"] = Utf8(PaymentMethod);
  // tableId is written only when non-blank; FromJson reads an absent key as an empty string, so a
  // blank id comes back empty.
  if (!AppText::IsBlank(TableId)) meta["tableId"] = Utf8(TableId);
  meta["tenders"] = TendersJson(Tenders);
  // The request and settlement keys are present only when their flags are set; FromJson rebuilds
  // each flag from whether its key holds an object.
  if (HasRequest) meta["request"] = TenderJson(Request);
  if (HasSettlement) meta["settlement"] = SettlementJson(Settlement);
  return QString::fromStdString(meta.dump());
}

TApprovalRecord TApprovalRecord::FromJson(const QString& json) {
  TApprovalRecord record;
  if (AppText::IsBlank(json)) return record;
  Json meta;
  // A parse error gives an empty record, and so does valid JSON whose top level is not an object,
  // such as an array.
  try {
    meta = Json::parse(Utf8(json));
  } catch (const Json::exception&) {
    return record;
  }
  if (!meta.is_object()) return record;
  record.Road = Text(meta, "road");
  record.PaymentMethod = Text(meta, "paymentMethod");
  record.TableId = Text(meta, "tableId");
  // The array default covers a missing key; a "tenders" value that is present but not an array
  // still reaches TendersFrom, which returns an empty list.
  record.Tenders = TendersFrom(meta.value("tenders", Json::array()));
  const auto request = meta.find("request");
  record.HasRequest = request != meta.end() && request->is_object();
  if (record.HasRequest) record.Request = TenderFrom(*request);
  const auto settlement = meta.find("settlement");
  record.HasSettlement = settlement != meta.end() && settlement->is_object();
  if (record.HasSettlement) record.Settlement = SettlementFrom(*settlement);
  return record;
}

std::vector<TOrderPaymentEntry> TApprovalRecord::CardTenders() const {
  std::vector<TOrderPaymentEntry> cards;
  for (const TOrderPaymentEntry& t : Tenders)
    if (AppText::SameText(t.PaymentMethod, QStringLiteral("card"))) cards.push_back(t);
  return cards;
}

// Both numbers are trimmed before an exact comparison. A blank wanted number never matches, so
// FindCard("") returns an empty entry even if some card has a blank approval number.
TOrderPaymentEntry TApprovalRecord::FindCard(const QString& approvalNo) const {
  const QString wanted = AppText::Trim(approvalNo);
  for (const TOrderPaymentEntry& t : CardTenders())
    if (!wanted.isEmpty() && AppText::Trim(t.ApprovalNo) == wanted) return t;
  return {};
}

// Sums card tenders only: a card tender of 3000 and a cash tender of 2000 give 3000.
std::int64_t TApprovalRecord::CardAmount() const {
  std::int64_t sum = 0;
  for (const TOrderPaymentEntry& t : CardTenders()) sum += t.Amount;
  return sum;
}
