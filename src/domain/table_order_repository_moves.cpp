// Moving, merging and splitting table sessions: the validations that answer
// with a numbered code and the data changes, all inside the caller's transaction.
#include "core/app_clock.h"
#include "core/app_text.h"
#include "core/money_limits.h"
#include "data/database.h"
#include "data/order_upload_mark.h"
#include "domain/sales_flow_types.h"
#include "domain/table_order_repository.h"

#include "domain/discount_types.h"
#include "domain/table_order_rows.h"

#include <QSet>

#include <utility>
#include <vector>

using AppText::IsBlank;
using AppText::SameText;
using AppText::Trim;
using namespace TableOrderRows;

namespace {

// Copies one option row under a new item; names and ids blank in the old row stay NULL.
void CopyOptions(TdmDatabase& db, const QString& fromItemId, const QString& toItemId, bool keepTimes,
                 const QString& now) {
  // The option ids are read in full before any copy is inserted, so the loop works on a fixed list
  // and the rows it adds under the new item are never read back as sources.
  std::vector<QString> optionIds;
  {
    Statement q = db.NewQuery(QStringLiteral(
        "SELECT table_order_item_option_id FROM table_order_item_options WHERE table_order_item_id = :item_id "
        "ORDER BY display_sort_order, table_order_item_option_id"));
    q.Bind("item_id", fromItemId);
    while (q.Step()) optionIds.push_back(q.Text(0));
  }
  // The timestamp columns are filled by text substitution: with keepTimes the copy takes the old
  // row's created_at and updated_at, otherwise both become the :now placeholder, which is bound
  // only in that case.
  Statement copy = db.NewQuery(QStringLiteral(
      "INSERT INTO table_order_item_options (table_order_item_option_id, table_order_item_id, option_group_id, "
      "option_item_id, option_group_name_snapshot, option_item_name_snapshot, price_delta_snapshot, quantity, "
      "display_sort_order, created_at, updated_at) "
      "SELECT :new_id, :new_item_id, NULLIF(TRIM(option_group_id), ''), NULLIF(TRIM(option_item_id), ''), "
      "NULLIF(TRIM(option_group_name_snapshot), ''), option_item_name_snapshot, price_delta_snapshot, quantity, "
      "display_sort_order, %1 FROM table_order_item_options WHERE table_order_item_option_id = :old_id")
                                   .arg(keepTimes ? QStringLiteral("created_at, updated_at")
                                                  : QStringLiteral(":now, :now")));
  // Each copy gets a fresh option id and keeps the old row's group, item, price delta, quantity
  // and sort order, so the options come back in the same display order under the new item.
  for (const QString& optionId : optionIds) {
    copy.Reset();
    copy.Bind("new_id", TAppId::NewId());
    copy.Bind("new_item_id", toItemId);
    copy.Bind("old_id", optionId);
    if (!keepTimes) copy.Bind("now", now);
    copy.Exec();
  }
}

// The same active-session update the split runs for both sessions.
bool UpdateActiveTotal(TdmDatabase& db, const QString& sessionId, std::int64_t total, const QString& now) {
  // Only an active session is updated; a closed or unknown session id changes no row and the
  // function answers false.
  Statement q = db.NewQuery(QStringLiteral(
      "UPDATE table_orders SET   total_amount = :total_amount,   updated_at = :updated_at WHERE table_order_id = "
      ":table_order_id   AND status = 'active'"));
  // The total is passed through RequireTableAmount before it is bound, the same check the merge
  // applies to its total.
  q.Bind("total_amount", static_cast<std::int64_t>(RequireTableAmount(total, "Table order total")));
  q.Bind("updated_at", now);
  q.Bind("table_order_id", sessionId);
  // True only when exactly one row changed, since a session id names a single session.
  return q.Exec() == 1;
}

// The key includes the closing quote, so it matches a whole id only: the key for "a1" is
// "table_order_item_id":"a1" followed by a quote, which does not occur inside the text for "a12".
QString ItemIdKey(const QString& id) { return QStringLiteral("\"table_order_item_id\":\"%1\"").arg(id); }

// A screen may still hold the id of a table deleted in the back office since;
// a move or split onto it is refused as a destination not found, before
// anything is written.
bool TableExists(const QString& tableId) {
  // Any row for the id is enough; the LIMIT stops the lookup at the first match.
  Statement q = Db().NewQuery(QStringLiteral("SELECT 1 FROM restaurant_tables WHERE table_id = :table_id LIMIT 1"));
  q.Bind("table_id", tableId);
  return q.Step();
}

}  // namespace

// ---------------------------------------------------------------- move

TTableTransferCode TTableOrderRepository::ValidateTransfer(const QString& sourceTableId,
                                                           const QString& destinationTableId, QString& tableOrderId) {
  // Cleared first, so on every refusal the caller is left with an empty session id.
  tableOrderId.clear();
  const QString source = Trim(sourceTableId);
  const QString destination = Trim(destinationTableId);
  if (source.isEmpty()) return ttcSourceBlank;
  if (destination.isEmpty()) return ttcDestinationBlank;
  if (SameText(source, destination)) return ttcSameTable;
  // Zero active sessions and more than one both count as not active: a move needs exactly one
  // session to carry.
  if (CountActiveSessions(source) != 1) return ttcSourceNotActive;
  // A busy destination is reported before its existence is checked, so an unknown table with no
  // session falls through to the existence check and comes back as ttcDestinationBlank.
  if (HasActiveSession(destination)) return ttcDestinationBusy;
  if (!TableExists(destination)) return ttcDestinationBlank;
  TActiveTableOrderSnapshot snapshot;
  // The snapshot is loaded only to learn the session id; the session's lines are not inspected for
  // a move.
  LoadActiveSnapshot(source, snapshot);
  if (!snapshot.Found) return ttcLoadFailed;
  tableOrderId = snapshot.TableOrderId;
  return ttcOk;
}

// Only the table of the session changes; items, settlements and totals stay with the session row.
// It does not check that the destination is free, which ValidateTransfer does.
bool TTableOrderRepository::MoveSession(const QString& tableOrderId, const QString& destinationTableId) {
  if (IsBlank(tableOrderId) || IsBlank(destinationTableId)) return false;
  Statement q = Db().NewQuery(QStringLiteral(
      "UPDATE table_orders SET   table_id = :to_table_id,   updated_at = :updated_at WHERE table_order_id = "
      ":table_order_id   AND status = 'active'"));
  q.Bind("to_table_id", Trim(destinationTableId));
  q.Bind("updated_at", TAppClock::NowIsoText());
  q.Bind("table_order_id", Trim(tableOrderId));
  // Any changed row counts as success; a closed or unknown session changes none and gives false.
  return q.Exec() >= 1;
}

// ---------------------------------------------------------------- merge

TTableMergeCode TTableOrderRepository::ValidateMerge(const QString& primaryTableId, const QString& secondaryTableId,
                                                     TActiveTableOrderSnapshot& primary,
                                                     TActiveTableOrderSnapshot& secondary, QString& primarySessionId,
                                                     QString& secondarySessionId) {
  // All four outputs are reset first, so a refusal never leaves values from an earlier call.
  primary = TActiveTableOrderSnapshot{};
  secondary = TActiveTableOrderSnapshot{};
  primarySessionId.clear();
  secondarySessionId.clear();
  const QString first = Trim(primaryTableId);
  const QString second = Trim(secondaryTableId);
  if (first.isEmpty()) return tmcPrimaryBlank;
  if (second.isEmpty()) return tmcSecondaryBlank;
  if (SameText(first, second)) return tmcSameTable;
  // Each table needs exactly one active session; the primary table is checked before the secondary
  // one, so when both fail the primary code is returned.
  if (CountActiveSessions(first) != 1) return tmcPrimaryNotActive;
  if (CountActiveSessions(second) != 1) return tmcSecondaryNotActive;
  LoadActiveSnapshot(first, primary);
  if (!primary.Found) return tmcLoadFailed;
  LoadActiveSnapshot(second, secondary);
  if (!secondary.Found) return tmcLoadFailed;
  // A merge is refused when either session carries an order discount, whatever its value.
  if (primary.OrderDiscount.Kind != TDiscountKind::dkNone || secondary.OrderDiscount.Kind != TDiscountKind::dkNone)
    return tmcOrderDiscount;
  primarySessionId = primary.TableOrderId;
  secondarySessionId = secondary.TableOrderId;
  return tmcOk;
}

// Moves every item, settlement and paid part of the secondary session to the primary, stores the
// merged total and guest count on the primary, and closes the secondary. The caller supplies both
// session ids and the merged total.
bool TTableOrderRepository::MergeSessions(const QString& primarySessionId, const QString& secondarySessionId,
                                          std::int64_t totalAmount, int guestCount) {
  const QString primary = Trim(primarySessionId);
  const QString secondary = Trim(secondarySessionId);
  // Blank or identical session ids refuse the merge before anything is written.
  if (primary.isEmpty() || secondary.isEmpty() || SameText(primary, secondary)) return false;
  // The merged total is range-checked before any row is changed; the narrowed 32-bit value is what
  // gets stored.
  const std::int32_t total = RequireTableAmount(totalAmount, "Merged table order total");

  TdmDatabase& db = Db();
  const QString now = TAppClock::NowIsoText();
  // Rekeying runs while the items and settlements still carry the secondary session id, because
  // RekeySessionItems finds the settlements to rewrite by that id; after the moves below it would
  // find none.
  RekeySessionItems(secondary);

  // Each move statement binds both session ids, so every SQL text passed in is written with the
  // two named placeholders.
  auto moveRows = [&](const QString& sql) {
    Statement q = db.NewQuery(sql);
    q.Bind("primary_session_id", primary);
    q.Bind("secondary_session_id", secondary);
    q.Exec();
  };
  moveRows(QStringLiteral(
      "UPDATE table_order_items SET table_order_id = :primary_session_id WHERE table_order_id = "
      ":secondary_session_id"));
  moveRows(QStringLiteral(
      "UPDATE table_order_settlements SET table_order_id = :primary_session_id WHERE table_order_id = "
      ":secondary_session_id"));
  // The parts paid at the secondary table now belong to the primary session;
  // the server keeps each part under its session, so they are sent again.
  moveRows(QStringLiteral("UPDATE orders SET parent_table_order_id = :primary_session_id, ") +
           QLatin1String(OrderUploadMark::kSetTerms) +
           QStringLiteral(" WHERE parent_table_order_id = :secondary_session_id"));

  {
    // The primary must still be active; when this update does not change exactly one row the
    // function returns false, and the rows already moved stay moved unless the caller's
    // transaction is rolled back.
    Statement q = db.NewQuery(QStringLiteral(
        "UPDATE table_orders SET guest_count = :guest_count, total_amount = :total_amount, updated_at = :updated_at "
        "WHERE table_order_id = :table_order_id AND status = 'active'"));
    q.Bind("guest_count", guestCount);
    q.Bind("total_amount", static_cast<std::int64_t>(total));
    q.Bind("updated_at", now);
    q.Bind("table_order_id", primary);
    if (q.Exec() != 1) return false;
  }
  // The secondary session is closed with the note "merged"; the function succeeds only when
  // exactly that one active session closes.
  Statement close = db.NewQuery(QStringLiteral(
      "UPDATE table_orders SET status = 'closed', closed_at = :now, updated_at = :now, note = 'merged' "
      "WHERE table_order_id = :table_order_id AND status = 'active'"));
  close.Bind("now", now);
  close.Bind("table_order_id", secondary);
  return close.Exec() == 1;
}

// Each item is replaced by a copy under a fresh id in the same session: quantity, paid quantity,
// discounts, tax treatment and both timestamps are carried over unchanged.
void TTableOrderRepository::RekeySessionItems(const QString& tableOrderId) {
  const QString sessionId = Trim(tableOrderId);
  if (sessionId.isEmpty()) return;
  TdmDatabase& db = Db();

  // The ids are collected first in creation order, so the items are rekeyed from a fixed list
  // while rows are being inserted and deleted in the same table.
  std::vector<QString> itemIds;
  {
    Statement q = db.NewQuery(QStringLiteral(
        "SELECT table_order_item_id FROM table_order_items WHERE table_order_id = :session_id ORDER BY created_at, "
        "rowid"));
    q.Bind("session_id", sessionId);
    while (q.Step()) itemIds.push_back(q.Text(0));
  }

  Statement copy = db.NewQuery(QStringLiteral(
      "INSERT INTO table_order_items (table_order_item_id, table_order_id, menu_id, menu_name_snapshot, quantity, "
      "paid_quantity, price_snapshot, auto_discount_kind, auto_discount_value, auto_discount_min_quantity, "
      "auto_discount_reason, manual_discount_kind, manual_discount_value, manual_discount_reason, "
      "tax_treatment_snapshot, note, created_at, updated_at) "
      "SELECT :new_item_id, table_order_id, menu_id, menu_name_snapshot, quantity, paid_quantity, price_snapshot, "
      "auto_discount_kind, auto_discount_value, auto_discount_min_quantity, auto_discount_reason, "
      "manual_discount_kind, manual_discount_value, manual_discount_reason, tax_treatment_snapshot, note, "
      "created_at, updated_at FROM table_order_items WHERE table_order_item_id = :old_item_id"));
  // The old row is deleted only after its copy and its options exist, so at no step is an item's
  // data held by neither id.
  Statement drop =
      db.NewQuery(QStringLiteral("DELETE FROM table_order_items WHERE table_order_item_id = :old_item_id"));
  std::vector<std::pair<QString, QString>> renamed;
  for (const QString& oldId : itemIds) {
    const QString newId = TAppId::NewId();
    copy.Reset();
    copy.Bind("new_item_id", newId);
    copy.Bind("old_item_id", oldId);
    copy.Exec();
    CopyOptions(db, oldId, newId, true, QString());
    drop.Reset();
    drop.Bind("old_item_id", oldId);
    drop.Exec();
    // The old-to-new pairs are kept for rewriting the settlement meta below.
    renamed.emplace_back(oldId, newId);
  }
  // With no items there is no id to rewrite, so the settlements are left untouched.
  if (renamed.empty()) return;

  // The item payments of the session name their items by id; they follow the new
  // ids, so refunding one of them later gives its units back to the right item.
  Statement settlements = db.NewQuery(QStringLiteral(
      "SELECT settlement_id, meta_json FROM table_order_settlements WHERE table_order_id = :session_id "
      "AND meta_json LIKE '%table_order_item_id%'"));
  settlements.Bind("session_id", sessionId);
  std::vector<std::pair<QString, QString>> rewritten;
  while (settlements.Step()) {
    QString meta = settlements.Text("meta_json");
    const QString before = meta;
    // Every renamed pair is applied to the meta text; for example a meta holding the key for id A,
    // with A renamed to B, ends up holding the key for B.
    for (const auto& [oldId, newId] : renamed) meta.replace(ItemIdKey(oldId), ItemIdKey(newId));
    // Only settlements whose text actually changed are kept, so those without a matching item are
    // not written.
    if (meta != before) rewritten.emplace_back(settlements.Text("settlement_id"), meta);
  }
  // The updates run after the SELECT has been read to its end, so the settlement rows are not
  // changed while they are being read.
  Statement update = db.NewQuery(
      QStringLiteral("UPDATE table_order_settlements SET meta_json = :meta_json WHERE settlement_id = :settlement_id"));
  for (const auto& [settlementId, meta] : rewritten) {
    update.Reset();
    update.Bind("meta_json", meta);
    update.Bind("settlement_id", settlementId);
    update.Exec();
  }
}

// ---------------------------------------------------------------- split

TTableSplitCode TTableOrderRepository::ValidateSplit(const QString& sourceTableId, const QString& destinationTableId,
                                                     const std::vector<TSplitItemInput>& selection,
                                                     TActiveTableOrderSnapshot& source, QString& sourceSessionId,
                                                     QString& storeProfileId) {
  // All outputs are reset first, so a refused split leaves no source snapshot, session id or store
  // profile behind.
  source = TActiveTableOrderSnapshot{};
  sourceSessionId.clear();
  storeProfileId.clear();
  const QString from = Trim(sourceTableId);
  const QString to = Trim(destinationTableId);
  if (from.isEmpty()) return tscSourceBlank;
  if (to.isEmpty()) return tscDestinationBlank;
  if (SameText(from, to)) return tscSameTable;
  // These three checks match the move: exactly one source session, a free destination, and a
  // destination table that exists.
  if (CountActiveSessions(from) != 1) return tscSourceNotActive;
  if (HasActiveSession(to)) return tscDestinationBusy;
  if (!TableExists(to)) return tscDestinationBlank;
  LoadActiveSnapshot(from, source);
  if (!source.Found) return tscLoadFailed;
  sourceSessionId = source.TableOrderId;
  // The store profile is needed for the new session row SplitSession inserts; a session without
  // one is refused as a load failure.
  GetSessionStoreProfileId(sourceSessionId, storeProfileId);
  if (IsBlank(storeProfileId)) return tscLoadFailed;
  // The split is refused by the first history that applies: an order discount, a split settlement,
  // a pre-payment, then paid item units or any paid amount on the table, the last two both
  // reported as partial payment.
  if (source.OrderDiscount.Kind != TDiscountKind::dkNone) return tscOrderDiscount;
  if (HasSplitSettlement(sourceSessionId)) return tscDutchPayHistory;
  if (HasPrePayment(sourceSessionId)) return tscPrePayment;
  if (HasPaidItems(sourceSessionId)) return tscPartialPayment;
  if (GetTablePaidAmount(from) > 0) return tscPartialPayment;
  if (selection.empty()) return tscNothingSelected;

  // Ids are compared in ASCII lowercase, so two entries naming the same item in different letter
  // case count as a duplicate.
  QSet<QString> seen;
  std::int64_t sum = 0;
  for (const TSplitItemInput& entry : selection) {
    const QString itemId = Trim(entry.TableOrderItemId);
    if (itemId.isEmpty() || entry.Quantity < 1) return tscInvalidSelection;
    const QString key = AppText::LowerAscii(itemId);
    if (seen.contains(key)) return tscInvalidSelection;
    seen.insert(key);
    const TTableOrderLineSnapshot* line = nullptr;
    // The snapshot holds unpaid lines only, so an item that is not found there, or is fully paid,
    // cannot be selected.
    for (const TTableOrderLineSnapshot& candidate : source.Lines)
      if (SameText(candidate.TableOrderItemId, itemId)) {
        line = &candidate;
        break;
      }
    // The requested units may not exceed the line's unpaid units: with Quantity 3, an entry of 3
    // passes and 4 is refused.
    if (line == nullptr || entry.Quantity > line->Quantity) return tscInvalidSelection;
    sum += entry.Quantity;
  }
  if (sum < 1) return tscNothingSelected;
  return tscOk;
}

// The store profile is read whatever the session's status; an unknown or blank id leaves the
// output empty.
void TTableOrderRepository::GetSessionStoreProfileId(const QString& tableOrderId, QString& storeProfileId) {
  storeProfileId.clear();
  const QString id = Trim(tableOrderId);
  if (id.isEmpty()) return;
  Statement q = Db().NewQuery(
      QStringLiteral("SELECT store_profile_id FROM table_orders WHERE table_order_id = :table_order_id"));
  q.Bind("table_order_id", id);
  if (q.Step()) storeProfileId = q.Text(0);
}

// True when any item of the session has at least one paid unit.
bool TTableOrderRepository::HasPaidItems(const QString& tableOrderId) {
  const QString id = Trim(tableOrderId);
  if (id.isEmpty()) return false;
  Statement q = Db().NewQuery(QStringLiteral(
      "SELECT 1 FROM table_order_items WHERE table_order_id = :table_order_id   AND paid_quantity > 0 LIMIT 1"));
  q.Bind("table_order_id", id);
  return q.Step();
}

// Inserts a new active session at the destination, moves the selected units into it, then
// recomputes both totals from their item rows; the source is closed when no item remains. It
// expects a selection already passed by ValidateSplit.
bool TTableOrderRepository::SplitSession(const QString& sourceSessionId, const QString& sourceTableId,
                                         const QString& destinationTableId, const QString& storeProfileId,
                                         const std::vector<TSplitItemInput>& selection, QString& newSessionId) {
  newSessionId.clear();
  const QString sourceSession = Trim(sourceSessionId);
  // Blank ids or an empty selection refuse the split before anything is written.
  if (sourceSession.isEmpty() || IsBlank(sourceTableId) || IsBlank(destinationTableId) || selection.empty())
    return false;

  TdmDatabase& db = Db();
  const QString now = TAppClock::NowIsoText();
  // The new id is set before the insert, so on a later failure the output still holds it.
  newSessionId = TAppId::NewId();
  {
    // The new session starts with no order, zero guests, no order discount and a total of 0; its
    // real total is written after the items move.
    Statement q = db.NewQuery(QStringLiteral(
        "INSERT INTO table_orders (table_order_id, table_id, store_profile_id, order_id, guest_count, status, note, "
        "total_amount, order_discount_kind, order_discount_value, order_discount_reason, synced_at, created_at, "
        "closed_at, updated_at) VALUES (:table_order_id, :table_id, :store_profile_id, NULL, 0, 'active', NULL, 0, "
        "'none', 0, NULL, NULL, :now, NULL, :now)"));
    q.Bind("table_order_id", newSessionId);
    q.Bind("table_id", Trim(destinationTableId));
    q.Bind("store_profile_id", storeProfileId);
    q.Bind("now", now);
    q.Exec();
  }

  // The read requires the item to belong to the source session, so an item id from another session
  // fails the split.
  Statement read = db.NewQuery(QStringLiteral(
      "SELECT quantity, paid_quantity, manual_discount_kind, manual_discount_value FROM table_order_items "
      "WHERE table_order_item_id = :item_id   AND table_order_id = :session_id"));
  Statement drop = db.NewQuery(QStringLiteral("DELETE FROM table_order_items WHERE table_order_item_id = :item_id"));
  Statement setDiscount = db.NewQuery(QStringLiteral(
      "UPDATE table_order_items SET manual_discount_value = :value WHERE table_order_item_id = :item_id"));
  // The guard keeps quantity from dropping below the paid units; when it stops the update no row
  // changes and the split fails.
  Statement reduce = db.NewQuery(QStringLiteral(
      "UPDATE table_order_items SET   quantity = quantity - :delta,   updated_at = :updated_at WHERE "
      "table_order_item_id = :item_id   AND quantity - :delta >= paid_quantity"));
  for (const TSplitItemInput& entry : selection) {
    const QString itemId = Trim(entry.TableOrderItemId);
    read.Reset();
    read.Bind("item_id", itemId);
    read.Bind("session_id", sourceSession);
    if (!read.Step()) return false;
    const std::int64_t quantity = read.Int64("quantity");
    const std::int64_t paid = read.Int64("paid_quantity");
    // The selection is rechecked against the stored row: any paid unit, a quantity below 1, or
    // more units than remain unpaid fails the split; with 5 units and none paid, asking for 6
    // fails.
    if (paid > 0 || entry.Quantity < 1 || quantity - paid < entry.Quantity) return false;
    const TDiscountKind manualKind = StrToDiscountKind(read.Text("manual_discount_kind"));
    const std::int64_t manualValue = read.Int64("manual_discount_value");
    QString movedItemId;
    // The copy carries the line's discounts as they are; only a fixed amount off is divided below,
    // other kinds keep the same value on both lines.
    if (!CopyItemToSession(itemId, newSessionId, entry.Quantity, &movedItemId)) return false;
    if (entry.Quantity < quantity && manualKind == TDiscountKind::dkAmount && manualValue > 0) {
      // A fixed amount off is given once for the whole line: the moved units take
      // their share of it and the units that stay keep the rest, so the split
      // does not give the same discount twice.
      const std::int64_t movedShare = MovedAmountShare(manualValue, entry.Quantity, quantity);
      setDiscount.Reset();
      setDiscount.Bind("value", movedShare);
      setDiscount.Bind("item_id", movedItemId);
      setDiscount.Exec();
      setDiscount.Reset();
      setDiscount.Bind("value", manualValue - movedShare);
      setDiscount.Bind("item_id", itemId);
      setDiscount.Exec();
    }
    // When every unit moves the source item is deleted; otherwise only its quantity drops by the
    // moved units.
    if (entry.Quantity >= quantity) {
      drop.Reset();
      drop.Bind("item_id", itemId);
      drop.Exec();
    } else {
      reduce.Reset();
      reduce.Bind("delta", entry.Quantity);
      reduce.Bind("updated_at", now);
      reduce.Bind("item_id", itemId);
      if (reduce.Exec() != 1) return false;
    }
  }

  // Both totals are computed from the item rows after all moves, so they reflect the discounts as
  // rewritten above.
  const std::int64_t sourceTotal = ComputeSessionTotal(sourceSession);
  const std::int64_t newTotal = ComputeSessionTotal(newSessionId);
  if (!UpdateActiveTotal(db, newSessionId, newTotal, now)) return false;

  Statement left =
      db.NewQuery(QStringLiteral("SELECT COUNT(*) AS cnt FROM table_order_items WHERE table_order_id = :session_id"));
  left.Bind("session_id", sourceSession);
  const bool itemsLeft = left.Step() && left.Int64("cnt") > 0;
  // A source that still has items keeps its session with the recomputed total.
  if (itemsLeft) return UpdateActiveTotal(db, sourceSession, sourceTotal, now);

  // A source left with no items is closed with total 0 and the note "split".
  Statement close = db.NewQuery(QStringLiteral(
      "UPDATE table_orders SET   status = 'closed',   total_amount = 0,   closed_at = :closed_at,   updated_at = "
      ":updated_at,   note = :note WHERE table_order_id = :table_order_id   AND status = 'active'"));
  close.Bind("closed_at", now);
  close.Bind("updated_at", now);
  close.Bind("note", QStringLiteral("split"));
  close.Bind("table_order_id", sourceSession);
  return close.Exec() == 1;
}

// Copies one item row under a new id into another session with the given quantity, none of it paid
// and fresh timestamps, plus its options; the source item is left unchanged.
bool TTableOrderRepository::CopyItemToSession(const QString& tableOrderItemId, const QString& destinationSessionId,
                                              int quantity, QString* newItemIdOut) {
  const QString itemId = Trim(tableOrderItemId);
  const QString destination = Trim(destinationSessionId);
  if (itemId.isEmpty() || destination.isEmpty() || quantity < 1) return false;
  TdmDatabase& db = Db();
  const QString now = TAppClock::NowIsoText();
  const QString newItemId = TAppId::NewId();
  Statement q = db.NewQuery(QStringLiteral(
      "INSERT INTO table_order_items (table_order_item_id, table_order_id, menu_id, menu_name_snapshot, quantity, "
      "paid_quantity, price_snapshot, auto_discount_kind, auto_discount_value, auto_discount_min_quantity, "
      "auto_discount_reason, manual_discount_kind, manual_discount_value, manual_discount_reason, "
      "tax_treatment_snapshot, note, created_at, updated_at) "
      "SELECT :new_item_id, :dest_session_id, menu_id, menu_name_snapshot, :quantity, 0, price_snapshot, "
      "auto_discount_kind, auto_discount_value, auto_discount_min_quantity, auto_discount_reason, "
      "manual_discount_kind, manual_discount_value, manual_discount_reason, tax_treatment_snapshot, note, "
      ":created_at, :updated_at FROM table_order_items WHERE table_order_item_id = :item_id"));
  q.Bind("new_item_id", newItemId);
  q.Bind("dest_session_id", destination);
  q.Bind("quantity", quantity);
  q.Bind("created_at", now);
  q.Bind("updated_at", now);
  q.Bind("item_id", itemId);
  // The insert reads from the source item, so an unknown item id inserts no row and the copy fails
  // before options are copied.
  if (q.Exec() != 1) return false;
  CopyOptions(db, itemId, newItemId, false, now);
  // The new id is reported only when the caller passes a place for it.
  if (newItemIdOut) *newItemIdOut = newItemId;
  return true;
}

// Only items with at least one unit are loaded, in creation order; quantity is the full stored
// quantity, paid units included.
TCartLineList TTableOrderRepository::LoadSessionLines(const QString& tableOrderId) {
  TCartLineList lines;
  const QString id = Trim(tableOrderId);
  if (id.isEmpty()) return lines;
  TdmDatabase& db = Db();
  Statement items = db.NewQuery(QStringLiteral("SELECT %1 FROM table_order_items WHERE table_order_id = "
                                               ":table_order_id AND quantity > 0 ORDER BY created_at, rowid")
                                    .arg(ItemColumns()));
  items.Bind("table_order_id", id);
  // The option query is prepared once and reset for each item, and reads the options in their
  // display order.
  Statement options = db.NewQuery(QStringLiteral(
      "SELECT option_group_id, option_item_id, option_group_name_snapshot, option_item_name_snapshot, "
      "price_delta_snapshot, quantity FROM table_order_item_options WHERE table_order_item_id = :item_id "
      "ORDER BY display_sort_order, table_order_item_option_id"));
  while (items.Step()) {
    auto line = std::make_unique<TCartLine>();
    line->LineId = items.Text("table_order_item_id");
    line->MenuId = items.Text("menu_id");
    line->MenuName = items.Text("menu_name_snapshot");
    line->UnitPrice = items.Int64("price_snapshot");
    line->Quantity = items.Int("quantity");
    ReadItemRules(items, line->AutoDiscount, line->ManualDiscount, line->TaxTreatment);
    options.Reset();
    options.Bind("item_id", line->LineId);
    while (options.Step())
      line->AddOption(TCartLineOption{options.Text("option_group_id"), options.Text("option_item_id"),
                                      options.Text("option_group_name_snapshot"),
                                      options.Text("option_item_name_snapshot"), options.Int64("price_delta_snapshot"),
                                      options.Int("quantity")});
    lines.push_back(std::move(line));
  }
  return lines;
}

std::int64_t TTableOrderRepository::ComputeSessionTotal(const QString& tableOrderId) {
  std::int64_t total = 0;
  // The sum goes through CheckedAdd; since every unit is loaded, paid ones included, this is the
  // session total the header describes, and a blank or unknown id gives 0.
  for (const auto& line : LoadSessionLines(tableOrderId)) total = MoneyLimits::CheckedAdd(total, line->LineTotal());
  return total;
}

// Only an active session gets the order id; true when exactly one row changed.
bool TTableOrderRepository::SetSessionOrderId(const QString& tableOrderId, const QString& orderId) {
  if (IsBlank(tableOrderId) || IsBlank(orderId)) return false;
  Statement q = Db().NewQuery(QStringLiteral(
      "UPDATE table_orders SET   order_id = :order_id,   updated_at = :updated_at WHERE table_order_id = "
      ":table_order_id   AND status = 'active'"));
  q.Bind("order_id", Trim(orderId));
  q.Bind("updated_at", TAppClock::NowIsoText());
  q.Bind("table_order_id", Trim(tableOrderId));
  return q.Exec() == 1;
}

// Blank ids are refused; the rest goes through the same range-checked update that the split uses
// for both sessions.
bool TTableOrderRepository::SetSessionTotal(const QString& tableOrderId, std::int64_t totalAmount) {
  if (IsBlank(tableOrderId)) return false;
  return UpdateActiveTotal(Db(), Trim(tableOrderId), totalAmount, TAppClock::NowIsoText());
}
