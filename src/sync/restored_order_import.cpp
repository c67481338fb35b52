// Writing one order of a restore page: the order with its items, options,
// payments, status logs and refunds, and an audit row per payment attempt. An
// order the terminal already has is never touched; numbers that clash with
// local orders are made unique; every row written is already "synced".

#include "core/app_clock.h"
#include "core/app_text.h"
#include "data/database.h"
#include "data/payment_line_mark.h"
#include "data/store_context_service.h"
#include "data/sync_status.h"
#include "sync/sales_restore_sync_service.h"

#include <functional>


using json = SyncJson::json;
using SyncJson::StringField;

namespace {

// An empty string and a missing member both yield the fallback, so a server's "" never overrides
// the default.
QString TextOr(const json& o, const char* name, const QString& fallback) {
  const QString v = StringField(o, name);
  return v.isEmpty() ? fallback : v;
}

// What counts as unreadable is decided by SyncJson::Int64Field, which returns the fallback in that
// case.
std::int64_t IntOr(const json& o, const char* name, std::int64_t fallback) {
  return SyncJson::Int64Field(o, name, fallback);
}

// The first of the members that is present and readable as a number.
std::int64_t FirstInt(const json& o, std::initializer_list<const char*> names, std::int64_t fallback) {
  // Missing and null members are skipped. For example, {"basePrice": null, "priceAmount": 1200}
  // gives 1200.
  for (const char* name : names) {
    const auto it = o.find(name);
    if (it == o.end() || it->is_null()) continue;
    // INT64_MIN marks "not a number", so a member holding exactly that value is also treated as
    // unreadable and the next name is tried.
    constexpr std::int64_t kMissing = INT64_MIN;
    const std::int64_t v = SyncJson::Int64Field(o, name, kMissing);
    if (v != kMissing) return v;
  }
  return fallback;
}

// Applies NormalizeTimestamp, so a compact 14-digit stamp becomes ISO text and anything else
// passes through trimmed.
QString Normalized(const json& o, const char* name) {
  return TSalesRestoreSyncService::NormalizeTimestamp(StringField(o, name));
}

// A number is free when no other order uses it; a clash gets "-R-" and the
// order id, and, should that be taken too, a counter, so the page's insert never
// fails on the unique index.
QString UniqueValue(const QString& value, const QString& orderId, const std::function<bool(const QString&)>& taken) {
  // If "A001" is taken by another order and the order id is "X9", the candidates are "A001-R-X9",
  // then "A001-R-X9-2", "A001-R-X9-3", and so on. The loop stops at the first candidate the
  // predicate reports free.
  if (!taken(value)) return value;
  const QString base = value + QStringLiteral("-R-") + orderId;
  QString candidate = base;
  for (int n = 2; taken(candidate); ++n) candidate = base + QLatin1Char('-') + QString::number(n);
  return candidate;
}

void BindNow(Statement& q, const QString& now) { q.Bind(":now", now); }

}  // namespace

// Only ASCII 0 to 9 count, and an empty string is not all digits.
bool TSalesRestoreSyncService::IsAllDigits(const QString& text) {
  if (text.isEmpty()) return false;
  for (QChar c : text)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  return true;
}

// "20260302143005" becomes "2026-03-02T14:30:05", with no zone added. Text that is not exactly 14
// digits after trimming, such as 13 digits or one containing separators, comes back trimmed and
// otherwise unchanged.
QString TSalesRestoreSyncService::NormalizeTimestamp(const QString& text) {
  const QString t = AppText::Trim(text);
  if (t.size() != 14 || !IsAllDigits(t)) return t;
  return t.left(4) + QLatin1Char('-') + t.mid(4, 2) + QLatin1Char('-') + t.mid(6, 2) + QLatin1Char('T') + t.mid(8, 2) +
         QLatin1Char(':') + t.mid(10, 2) + QLatin1Char(':') + t.mid(12, 2);
}

// An explicit paymentMethod wins and is lower-cased. Otherwise paymentType is matched against the
// Korean labels the code pairs with cash and card, or the English words compared without case.
// Anything else, including no type at all, becomes "other".
QString TSalesRestoreSyncService::RestoredPaymentMethod(const json& payment) {
  const QString method = StringField(payment, "paymentMethod");
  if (!method.isEmpty()) return AppText::LowerAscii(method);
  const QString type = StringField(payment, "paymentType");
  if (type == QStringLiteral("현금") || AppText::SameText(type, QStringLiteral("cash"))) return QStringLiteral("cash");
  if (type == QStringLiteral("신용카드") || AppText::SameText(type, QStringLiteral("card"))) return QStringLiteral("card");
  return QStringLiteral("other");
}

// ImportRestoredOrder returns as soon as this finds the id, so restore never writes over a local
// order.
bool TSalesRestoreSyncService::OrderExists(const QString& orderId) {
  Statement q = Db().NewQuery(QStringLiteral("SELECT 1 FROM orders WHERE order_id = :order_id LIMIT 1"));
  q.Bind(":order_id", orderId);
  return q.Step();
}

// A blank number falls back to the order id. A match held by this same order id does not count as
// a clash.
QString TSalesRestoreSyncService::UniqueOrderNo(const QString& orderId, const QString& orderNo) {
  QString n = AppText::Trim(orderNo);
  if (n.isEmpty()) n = orderId;
  Statement q = Db().NewQuery(QStringLiteral("SELECT order_id FROM orders WHERE order_no = :order_no LIMIT 1"));
  // One prepared statement is reset and rebound for each candidate UniqueValue tries.
  return UniqueValue(n, orderId, [&](const QString& candidate) {
    q.Reset();
    q.Bind(":order_no", candidate);
    return q.Step() && q.Text(0) != orderId;
  });
}

// Uniqueness is checked only within the store profile. Unlike UniqueOrderNo, an empty displayNo is
// not replaced and is checked like any other value.
QString TSalesRestoreSyncService::UniqueDisplayOrderNo(const QString& storeProfileId, const QString& orderId,
                                                       const QString& displayNo) {
  Statement q = Db().NewQuery(QStringLiteral(
      "SELECT order_id FROM orders WHERE store_profile_id = :store_profile_id AND display_order_no = "
      ":display_order_no LIMIT 1"));
  return UniqueValue(displayNo, orderId, [&](const QString& candidate) {
    q.Reset();
    q.Bind(":store_profile_id", storeProfileId).Bind(":display_order_no", candidate);
    return q.Step() && q.Text(0) != orderId;
  });
}

// Needs item.snapshot.order with a non-empty orderId. Without them, or when the order is already
// stored, nothing at all is written. Child arrays are read from the snapshot, not from the order
// object.
void TSalesRestoreSyncService::ImportRestoredOrder(const json& item, const QString& storeProfileId) {
  const json* snapshot = SyncJson::Object(item, "snapshot");
  const json* orderPtr = snapshot ? SyncJson::Object(*snapshot, "order") : nullptr;
  if (!orderPtr) return;
  const json& order = *orderPtr;
  const QString orderId = StringField(order, "orderId");
  if (orderId.isEmpty() || OrderExists(orderId)) return;

  // Defaults to 1 and is saved as restore_source_version.
  const std::int64_t sourceVersion = IntOr(item, "schemaVersion", 1);
  // The number as received is kept apart from the possibly suffixed one and saved as
  // restore_original_display_order_no.
  const QString receivedDisplayNo = StringField(order, "displayOrderNo");
  const QString displayNo = UniqueDisplayOrderNo(storeProfileId, orderId, receivedDisplayNo);
  const QString now = TAppClock::NowIsoText();
  // placed_at falls back to completedAt and then to the current time, so it is never empty. It
  // also serves as created_at for the order and its child rows.
  QString placedAt = Normalized(order, "placedAt");
  if (placedAt.isEmpty()) placedAt = Normalized(order, "completedAt");
  if (placedAt.isEmpty()) placedAt = now;
  // completed_at stays empty when absent, and payments without paidAt reuse it.
  const QString completedAt = Normalized(order, "completedAt");
  QString businessDate = StringField(order, "businessDate");
  if (businessDate.isEmpty()) {
    // "2026-03-02T..." gives "20260302"; anything that is not eight digits then
    // is no business date at all.
    const QString candidate = QString(placedAt).remove(QLatin1Char('-')).left(8);
    if (candidate.size() == 8 && IsAllDigits(candidate)) businessDate = candidate;
  }

  // A plain INSERT, unlike the child tables. terminal_id is written as NULL and is_restored as 1.
  // created_at takes placed_at, while updated_at and last_synced_at take now.
  Statement o = Db().NewQuery(QStringLiteral(
      "INSERT INTO orders (order_id, server_id, order_no, display_order_no, business_date, terminal_daily_sequence, "
      "terminal_code_snapshot, store_profile_id, terminal_id, order_type, sales_channel, order_status, payment_status, "
      "payment_method, customer_name, customer_phone, delivery_address, request_note, internal_note, subtotal_amount, "
      "discount_amount, order_discount_kind, order_discount_value, order_discount_reason, service_amount, net_amount, "
      "tax_amount, delivery_fee, total_amount, placed_at, completed_at, confirmed_at, cancelled_at, local_revision, "
      "currency_code_snapshot, currency_minor_unit_snapshot, currency_display_decimals_snapshot, "
      "parent_table_order_id, settlement_kind, is_restored, restore_source_version, restore_original_display_order_no, "
      "sync_status, last_synced_at, updated_at, created_at) VALUES (:order_id, :server_id, :order_no, :display_order_no, "
      ":business_date, :seq, :terminal_code, :store_profile_id, NULL, :order_type, :sales_channel, :order_status, "
      ":payment_status, :payment_method, :customer_name, :customer_phone, :delivery_address, :request_note, "
      ":internal_note, :subtotal, :discount, :discount_kind, :discount_value, :discount_reason, :service, :net, :tax, "
      ":delivery_fee, :total, :placed_at, :completed_at, :confirmed_at, :cancelled_at, :revision, :currency, "
      ":minor_unit, :decimals, :parent, :settlement, 1, :source_version, :original_display, :synced, :now, :now, "
      ":placed_at)"));
  o.Bind(":order_id", orderId).Bind(":server_id", StringField(item, "serverId"));
  // UniqueOrderNo queries the orders table before this insert runs, so it sees only rows already
  // stored.
  o.Bind(":order_no", UniqueOrderNo(orderId, StringField(order, "orderNo")));
  o.Bind(":display_order_no", displayNo).Bind(":business_date", businessDate);
  o.Bind(":seq", IntOr(order, "terminalDailySequence", 0));
  o.Bind(":terminal_code", StringField(order, "terminalCodeSnapshot")).Bind(":store_profile_id", storeProfileId);
  o.Bind(":order_type", TextOr(order, "orderType", QStringLiteral("STORE")));
  o.Bind(":sales_channel", TextOr(order, "salesChannel", QStringLiteral("pos")));
  o.Bind(":order_status", StringField(order, "orderStatus"));
  o.Bind(":payment_status", StringField(order, "paymentStatus"));
  o.Bind(":payment_method", StringField(order, "paymentMethod"));
  o.Bind(":customer_name", StringField(order, "customerName"));
  o.Bind(":customer_phone", StringField(order, "customerPhone"));
  o.Bind(":delivery_address", StringField(order, "deliveryAddress"));
  o.Bind(":request_note", StringField(order, "requestNote"));
  o.Bind(":internal_note", StringField(order, "internalNote"));
  o.Bind(":subtotal", IntOr(order, "subtotalAmount", 0)).Bind(":discount", IntOr(order, "discountAmount", 0));
  o.Bind(":discount_kind", TextOr(order, "orderDiscountKind", QStringLiteral("none")));
  o.Bind(":discount_value", IntOr(order, "orderDiscountValue", 0));
  o.Bind(":discount_reason", StringField(order, "orderDiscountReason"));
  o.Bind(":service", IntOr(order, "serviceAmount", 0)).Bind(":net", IntOr(order, "netAmount", 0));
  o.Bind(":tax", IntOr(order, "taxAmount", 0)).Bind(":delivery_fee", IntOr(order, "deliveryFee", 0));
  o.Bind(":total", IntOr(order, "totalAmount", 0));
  o.Bind(":placed_at", placedAt).Bind(":completed_at", completedAt);
  o.Bind(":confirmed_at", Normalized(order, "confirmedAt")).Bind(":cancelled_at", Normalized(order, "cancelledAt"));
  // localRevision defaults to 1 when absent.
  o.Bind(":revision", IntOr(order, "localRevision", 1));
  o.Bind(":currency", TextOr(order, "currencyCode", QStringLiteral("KRW")));
  o.Bind(":minor_unit", IntOr(order, "currencyMinorUnit", 0)).Bind(":decimals", IntOr(order, "currencyDisplayDecimals", 0));
  o.BindTextOrNull(":parent", StringField(order, "parentTableOrderId"));
  o.Bind(":settlement", TextOr(order, "settlementKind", QStringLiteral("full")));
  o.Bind(":source_version", sourceVersion).Bind(":original_display", receivedDisplayNo);
  o.Bind(":synced", SyncStatus::Synced).Bind(":now", now);
  o.Exec();

  // Each child table uses INSERT OR IGNORE, so a row whose id already exists stays as it is and
  // the import carries on with the next entry.
  if (const json* items = SyncJson::Array(*snapshot, "items")) {
    Statement qi = Db().NewQuery(QStringLiteral(
        "INSERT OR IGNORE INTO order_items (order_item_id, order_id, menu_id, menu_server_id, menu_name_snapshot, "
        "base_price_snapshot, quantity, line_discount_amount, auto_discount_kind, auto_discount_value, "
        "auto_discount_min_quantity, auto_discount_reason, manual_discount_kind, manual_discount_value, "
        "manual_discount_reason, line_total_amount, tax_treatment_snapshot, net_amount, tax_amount, display_sort_order, "
        "sync_status, last_synced_at, updated_at, created_at) VALUES (:id, :order_id, :menu_id, :menu_server_id, :name, "
        ":base, :qty, :line_discount, :auto_kind, :auto_value, :auto_min, :auto_reason, :manual_kind, :manual_value, "
        ":manual_reason, :line_total, :tax_treatment, :net, :tax, :sort, :synced, :now, :now, :created)"));
    Statement qo = Db().NewQuery(QStringLiteral(
        "INSERT OR IGNORE INTO order_item_options (order_item_option_id, order_item_id, option_group_id, option_item_id, "
        "option_group_server_id, option_item_server_id, option_group_name_snapshot, option_item_name_snapshot, "
        "price_delta_snapshot, quantity, display_sort_order, sync_status, last_synced_at, updated_at, created_at) "
        "VALUES (:id, :item_id, NULL, NULL, :group_server, :item_server, :group_name, :item_name, :delta, :qty, :sort, "
        ":synced, :now, :now, :created)"));
    // Counts only object entries, so it gives each written line a default sort position of 0, 1,
    // 2, and so on.
    int i = 0;
    for (const json& it : *items) {
      if (!it.is_object()) continue;
      // An item without orderItemId gets a fresh id, and its options are linked to that id.
      const QString itemId = TextOr(it, "orderItemId", TAppId::NewId());
      qi.Reset();
      qi.Bind(":id", itemId).Bind(":order_id", orderId).Bind(":menu_server_id", StringField(it, "menuServerId"));
      // Restored lines link to no local menu, but the line with which a part of
      // a split table records its payment keeps that mark: it is no menu sold.
      qi.BindTextOrNull(":menu_id", StringField(it, "menuId") == QLatin1String(kPaymentLineMenuId)
                                        ? QLatin1String(kPaymentLineMenuId)
                                        : QString());
      // Uses menuName, else itemName, else an empty name.
      qi.Bind(":name", TextOr(it, "menuName", StringField(it, "itemName")));
      // Uses basePrice, else priceAmount, else 0. Quantity likewise falls back from quantity to
      // itemCount, then to 1.
      qi.Bind(":base", FirstInt(it, {"basePrice", "priceAmount"}, 0));
      qi.Bind(":qty", FirstInt(it, {"quantity", "itemCount"}, 1));
      qi.Bind(":line_discount", IntOr(it, "lineDiscountAmount", 0));
      qi.Bind(":auto_kind", TextOr(it, "autoDiscountKind", QStringLiteral("none")));
      qi.Bind(":auto_value", IntOr(it, "autoDiscountValue", 0)).Bind(":auto_min", IntOr(it, "autoDiscountMinQuantity", 0));
      qi.Bind(":auto_reason", StringField(it, "autoDiscountReason"));
      qi.Bind(":manual_kind", TextOr(it, "manualDiscountKind", QStringLiteral("none")));
      qi.Bind(":manual_value", IntOr(it, "manualDiscountValue", 0));
      qi.Bind(":manual_reason", StringField(it, "manualDiscountReason"));
      // priceAmount also stands in for the line total when lineTotalAmount is absent or
      // unreadable.
      qi.Bind(":line_total", FirstInt(it, {"lineTotalAmount", "priceAmount"}, 0));
      qi.Bind(":tax_treatment", TextOr(it, "taxTreatment", QStringLiteral("taxable")));
      qi.Bind(":net", IntOr(it, "netAmount", 0)).Bind(":tax", IntOr(it, "taxAmount", 0));
      qi.Bind(":sort", IntOr(it, "displaySortOrder", i));
      qi.Bind(":synced", SyncStatus::Synced);
      BindNow(qi, now);
      // A present createdAt is normalized; otherwise the order's placed_at is used.
      qi.Bind(":created", TextOr(it, "createdAt", QString()).isEmpty() ? placedAt : Normalized(it, "createdAt"));
      qi.Exec();
      if (const json* options = SyncJson::Array(it, "options")) {
        int j = 0;
        for (const json& opt : *options) {
          if (!opt.is_object()) continue;
          qo.Reset();
          // Options keep only server ids and names; the local option group and item ids are
          // written as NULL.
          qo.Bind(":id", TextOr(opt, "orderItemOptionId", TAppId::NewId())).Bind(":item_id", itemId);
          qo.Bind(":group_server", StringField(opt, "optionGroupServerId"));
          qo.Bind(":item_server", StringField(opt, "optionItemServerId"));
          qo.Bind(":group_name", StringField(opt, "optionGroupName"));
          qo.Bind(":item_name", StringField(opt, "optionItemName"));
          qo.Bind(":delta", IntOr(opt, "priceDelta", 0)).Bind(":qty", IntOr(opt, "quantity", 1));
          qo.Bind(":sort", IntOr(opt, "displaySortOrder", j)).Bind(":synced", SyncStatus::Synced);
          BindNow(qo, now);
          qo.Bind(":created", placedAt);
          qo.Exec();
          ++j;
        }
      }
      ++i;
    }
  }

  if (const json* payments = SyncJson::Array(*snapshot, "payments")) {
    Statement q = Db().NewQuery(QStringLiteral(
        "INSERT OR IGNORE INTO order_payments (order_payment_id, order_id, payment_method, amount, paid_at, "
        "is_delivery_payment, approval_no, card_bin, card_last4, payment_meta_json, sync_status, last_synced_at, "
        "updated_at, created_at) VALUES (:id, :order_id, :method, :amount, :paid_at, :delivery, :approval, :bin, :last4, "
        ":meta, :synced, :now, :now, :created)"));
    for (const json& p : *payments) {
      if (!p.is_object()) continue;
      // Falls back to the order's completed_at, which may itself be empty.
      QString paidAt = Normalized(p, "paidAt");
      if (paidAt.isEmpty()) paidAt = completedAt;
      q.Reset();
      q.Bind(":id", TextOr(p, "orderPaymentId", TAppId::NewId())).Bind(":order_id", orderId);
      // The amount comes from paymentAmount, then amount, then 0.
      q.Bind(":method", RestoredPaymentMethod(p)).Bind(":amount", FirstInt(p, {"paymentAmount", "amount"}, 0));
      q.Bind(":paid_at", paidAt).Bind(":delivery", SyncJson::BoolField(p, "isDeliveryPayment", false) ? 1 : 0);
      q.Bind(":approval", StringField(p, "approvalNo")).Bind(":bin", StringField(p, "cardBin"));
      q.Bind(":last4", StringField(p, "cardLast4")).Bind(":meta", StringField(p, "paymentMetaJson"));
      q.Bind(":synced", SyncStatus::Synced);
      BindNow(q, now);
      q.Bind(":created", placedAt);
      q.Exec();
    }
  }

  // Uses INSERT OR REPLACE, so a conflicting audit row is replaced rather than kept. Entries
  // without paymentAttemptId are skipped, and each entry is stored verbatim in source_json.
  if (const json* attempts = SyncJson::Array(*snapshot, "paymentAttempts")) {
    Statement q = Db().NewQuery(QStringLiteral(
        "INSERT OR REPLACE INTO restored_payment_attempt_audits (source_attempt_id, order_id, payment_method, amount, "
        "approval_status, finalization_status, recovery_status, approval_no, van_transaction_no, response_code, "
        "response_message, approved_at, finalized_at, source_json, restored_at) VALUES (:id, :order_id, :method, "
        ":amount, :approval_status, :finalization_status, :recovery_status, :approval_no, :van_no, :code, :message, "
        ":approved_at, :finalized_at, :json, :now)"));
    for (const json& a : *attempts) {
      if (!a.is_object() || StringField(a, "paymentAttemptId").isEmpty()) continue;
      q.Reset();
      q.Bind(":id", StringField(a, "paymentAttemptId")).Bind(":order_id", orderId);
      q.Bind(":method", RestoredPaymentMethod(a)).Bind(":amount", IntOr(a, "amount", 0));
      q.Bind(":approval_status", StringField(a, "approvalStatus"));
      q.Bind(":finalization_status", StringField(a, "finalizationStatus"));
      q.Bind(":recovery_status", StringField(a, "recoveryStatus"));
      q.Bind(":approval_no", StringField(a, "approvalNo")).Bind(":van_no", StringField(a, "vanTransactionNo"));
      q.Bind(":code", StringField(a, "responseCode")).Bind(":message", StringField(a, "responseMessage"));
      q.Bind(":approved_at", Normalized(a, "approvedAt")).Bind(":finalized_at", Normalized(a, "finalizedAt"));
      q.Bind(":json", QString::fromStdString(a.dump()));
      BindNow(q, now);
      q.Exec();
    }
  }

  if (const json* logs = SyncJson::Array(*snapshot, "statusLogs")) {
    Statement q = Db().NewQuery(QStringLiteral(
        "INSERT OR IGNORE INTO order_status_logs (order_status_log_id, order_id, from_status, to_status, "
        "changed_by_terminal_id, changed_by_user_code, remark, changed_at, sync_status, last_synced_at, updated_at, "
        "created_at) VALUES (:id, :order_id, :from, :to, NULL, :user, :remark, :changed_at, :synced, :now, :now, "
        ":created)"));
    for (const json& l : *logs) {
      // Status logs without an id are skipped rather than given a new one.
      if (!l.is_object() || StringField(l, "orderStatusLogId").isEmpty()) continue;
      q.Reset();
      q.Bind(":id", StringField(l, "orderStatusLogId")).Bind(":order_id", orderId);
      q.Bind(":from", StringField(l, "fromStatus")).Bind(":to", StringField(l, "toStatus"));
      q.Bind(":user", StringField(l, "changedByUserCode")).Bind(":remark", StringField(l, "remark"));
      q.Bind(":changed_at", Normalized(l, "changedAt")).Bind(":synced", SyncStatus::Synced);
      BindNow(q, now);
      q.Bind(":created", placedAt);
      q.Exec();
    }
  }

  if (const json* refunds = SyncJson::Array(*snapshot, "refundTransactions")) {
    Statement q = Db().NewQuery(QStringLiteral(
        "INSERT OR IGNORE INTO refund_transactions (refund_transaction_id, order_id, order_payment_id, "
        "payment_attempt_id, restored_source_payment_attempt_id, refund_status, refund_method, refund_amount, "
        "refund_reason, approval_no, response_code, response_message, refunded_at, printed_at, sync_status, "
        "last_synced_at, updated_at, created_at) VALUES (:id, :order_id, :payment_id, NULL, :attempt_id, :status, "
        ":method, :amount, :reason, :approval, :code, :message, :refunded_at, :printed_at, :synced, :now, :now, "
        ":created)"));
    for (const json& r : *refunds) {
      // Refunds without an id are skipped. The source attempt id goes to
      // restored_source_payment_attempt_id, while payment_attempt_id is written as NULL.
      if (!r.is_object() || StringField(r, "refundTransactionId").isEmpty()) continue;
      q.Reset();
      q.Bind(":id", StringField(r, "refundTransactionId")).Bind(":order_id", orderId);
      q.BindTextOrNull(":payment_id", StringField(r, "orderPaymentId"));
      q.Bind(":attempt_id", StringField(r, "paymentAttemptId")).Bind(":status", StringField(r, "refundStatus"));
      q.Bind(":method", TextOr(r, "refundMethod", QStringLiteral("other"))).Bind(":amount", IntOr(r, "refundAmount", 0));
      q.Bind(":reason", StringField(r, "refundReason")).Bind(":approval", StringField(r, "approvalNo"));
      q.Bind(":code", StringField(r, "responseCode")).Bind(":message", StringField(r, "responseMessage"));
      q.Bind(":refunded_at", Normalized(r, "refundedAt")).Bind(":printed_at", Normalized(r, "printedAt"));
      q.Bind(":synced", SyncStatus::Synced);
      BindNow(q, now);
      q.Bind(":created", placedAt);
      q.Exec();
    }
  }

  // Only orders with a positive sequence whose terminal code matches this terminal, compared
  // without case, touch the daily counter. The business date used may be empty.
  const std::int64_t sequence = IntOr(order, "terminalDailySequence", 0);
  if (sequence > 0 &&
      AppText::SameText(StringField(order, "terminalCodeSnapshot"), TStoreContextService::CurrentTerminalCode())) {
    // MAX keeps the counter from going down. A stored 12 with a restored 9 stays at 12, while a
    // restored 15 raises it to 15.
    Statement q = Db().NewQuery(QStringLiteral(
        "INSERT INTO order_daily_counters (store_profile_id, business_date, terminal_id, terminal_code, last_sequence, "
        "updated_at) VALUES (:store_profile_id, :business_date, :terminal_id, :terminal_code, :sequence, :updated_at) "
        "ON CONFLICT(store_profile_id, business_date, terminal_id) DO UPDATE SET last_sequence = MAX(last_sequence, "
        "excluded.last_sequence), updated_at = excluded.updated_at"));
    q.Bind(":store_profile_id", storeProfileId).Bind(":business_date", businessDate);
    q.Bind(":terminal_id", TStoreContextService::CurrentTerminalId());
    q.Bind(":terminal_code", TStoreContextService::CurrentTerminalCode()).Bind(":sequence", sequence);
    q.Bind(":updated_at", now);
    q.Exec();
  }
}
