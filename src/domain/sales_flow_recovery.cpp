// The card road's record of an approval and the road back from it: what the
// first transaction stores beside the approved attempt, and the completion of a
// sale from that record after the program stopped before its second one.
#include "core/app_clock.h"
#include "core/app_error.h"
#include "core/app_log.h"
#include "core/app_text.h"
#include "data/database.h"
#include "domain/payment_attempt_repository.h"
#include "domain/sales_flow_service.h"

#include <nlohmann/json.hpp>

#include <string>

namespace {

using Json = nlohmann::ordered_json;

const char* const kRoadCounter = "counter";
const char* const kRoadTable = "table";
const char* const kRoadPartial = "partial";

std::string Utf8(const QString& text) { return text.toStdString(); }

QString Text(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

std::int64_t Number(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_number_integer() ? it->get<std::int64_t>() : 0;
}

Json TendersJson(const std::vector<TOrderPaymentEntry>& tenders) {
  Json list = Json::array();
  for (const TOrderPaymentEntry& t : tenders)
    list.push_back({{"method", Utf8(t.PaymentMethod)},
                    {"amount", t.Amount},
                    {"approvalNo", Utf8(t.ApprovalNo)},
                    {"paidAt", Utf8(TAppClock::ToIsoText(t.PaidAt))}});
  return list;
}

std::vector<TOrderPaymentEntry> TendersFrom(const Json& list) {
  std::vector<TOrderPaymentEntry> tenders;
  if (!list.is_array()) return tenders;
  for (const Json& item : list) {
    if (!item.is_object()) continue;
    TOrderPaymentEntry t;
    t.PaymentMethod = Text(item, "method");
    t.Amount = Number(item, "amount");
    t.ApprovalNo = Text(item, "approvalNo");
    if (!TAppClock::TryParseIsoText(Text(item, "paidAt"), t.PaidAt)) t.PaidAt = TAppClock::Now();
    tenders.push_back(t);
  }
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

void TSalesFlowService::RecordApproval(const TPaymentAttemptDraft& attempt, const QString& paymentMethod,
                                       const std::vector<TOrderPaymentEntry>& tenders, const QString& tableId,
                                       const TPartialSettlementCore* core) {
  Json meta;
  meta["road"] = core ? kRoadPartial : AppText::IsBlank(tableId) ? kRoadCounter : kRoadTable;
  meta["paymentMethod"] = Utf8(paymentMethod);
  if (!AppText::IsBlank(tableId)) meta["tableId"] = Utf8(tableId);
  meta["tenders"] = TendersJson(tenders);
  if (core) meta["settlement"] = SettlementJson(*core);
  payment_attempt_repository_->RecordApproval(attempt.PaymentAttemptId, FirstApprovalNo(tenders),
                                              QString::fromStdString(meta.dump()));
}

void TSalesFlowService::RecoverApprovedAttempt(const QString& paymentAttemptId) {
  TStoredPaymentAttempt attempt;
  if (!payment_attempt_repository_->Load(paymentAttemptId, attempt))
    throw AppError(QStringLiteral("Payment attempt %1 was not found.").arg(paymentAttemptId));
  if (attempt.FinalizationStatus == AttemptState::Finalized) {
    AppLog::WriteLog(QStringLiteral("Payment.Recover: attempt=%1 is already finalized").arg(paymentAttemptId));
    return;
  }
  if (attempt.ApprovalStatus != AttemptState::Approved)
    throw AppError(QStringLiteral("Payment attempt %1 was never approved; there is no sale to complete.")
                       .arg(paymentAttemptId));

  Json meta;
  try {
    if (!attempt.PaymentMetaJson.isEmpty()) meta = Json::parse(Utf8(attempt.PaymentMetaJson));
  } catch (const Json::exception&) {
    meta = Json();
  }
  const QString road = meta.is_object() ? Text(meta, "road") : QString();
  // An attempt without the record (written by the second transaction's failure
  // mark of an older version) is only completed when it is a counter sale: a
  // table's part cannot be settled without knowing what it paid for.
  const bool counter = road == QLatin1String(kRoadCounter) || road.isEmpty();
  if (road.isEmpty()) {
    Statement q = Db().NewQuery(QStringLiteral(
        "SELECT IFNULL(order_type, ''), IFNULL(parent_table_order_id, '') FROM orders WHERE order_id = :order_id"));
    q.Bind("order_id", attempt.OrderId);
    if (!q.Step() || q.Text(0) != QLatin1String("store") || !q.Text(1).isEmpty())
      throw AppError(QStringLiteral("Payment attempt %1 does not record how to complete its sale; "
                                    "settle it on the card terminal and in the sales history by hand.")
                         .arg(paymentAttemptId));
  }
  const QString method = road.isEmpty() ? attempt.PaymentMethod : Text(meta, "paymentMethod");
  std::vector<TOrderPaymentEntry> tenders = road.isEmpty() ? std::vector<TOrderPaymentEntry>{}
                                                           : TendersFrom(meta.value("tenders", Json::array()));
  if (tenders.empty())
    tenders.push_back({attempt.PaymentMethod, attempt.Amount, attempt.ApprovalNo, TAppClock::Now()});
  const QString tableId = road.isEmpty() ? QString() : Text(meta, "tableId");

  AppLog::WriteLog(QStringLiteral("Payment.Recover: attempt=%1 order=%2 road=%3 completing the sale")
                       .arg(paymentAttemptId, attempt.OrderId, road.isEmpty() ? QStringLiteral("legacy") : road));
  // The finalisation works on the flow's current order; the one being entered
  // on this screen is kept.
  const QString currentOrderId = OrderId;
  OrderId = attempt.OrderId;
  TPartialSettlementCore core;
  if (road == QLatin1String(kRoadPartial)) {
    core = SettlementFrom(meta.value("settlement", Json::object()));
    // A part that settles the table closes the session that carries the table's
    // running order, as on the card road itself.
    Statement q = Db().NewQuery(
        QStringLiteral("SELECT IFNULL(order_id, '') FROM table_orders WHERE table_order_id = :table_order_id"));
    q.Bind("table_order_id", core.TableOrderId);
    OrderId = q.Step() ? q.Text(0) : QString();
  }
  try {
    if (counter)
      FinalizeExternal(paymentAttemptId, method, tenders);
    else if (road == QLatin1String(kRoadTable))
      FinalizeTableExternal(paymentAttemptId, tableId, method, tenders);
    else if (road == QLatin1String(kRoadPartial))
      FinalizePartialExternal(core, attempt.OrderId, paymentAttemptId, method, tenders, tableId);
    else
      throw AppError(QStringLiteral("Payment attempt %1 has an unknown record (%2).").arg(paymentAttemptId, road));
  } catch (...) {
    OrderId = currentOrderId;
    throw;
  }
  OrderId = currentOrderId;
  AppLog::WriteLog(QStringLiteral("Payment.Recover: attempt=%1 finalized").arg(paymentAttemptId));
}
