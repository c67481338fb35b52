// The pull half of a catalog sweep: the server's snapshot merged into the local
// catalog in one transaction, together with its entity tag.
#include "sync/menu_catalog_sync_service.h"

#include "core/app_clock.h"
#include "core/app_log.h"
#include "core/app_text.h"
#include "data/database.h"
#include "data/sync_status.h"

#include <QHash>
#include <QSet>

#include <memory>
#include <optional>

using SyncJson::json;

namespace {

// Steps the query once and reads only its first row: column 0 is the local id and column 1 the
// sync status. A row counts as pending when its status is pending_sync or sync_error. When there
// is no row, the default state is returned with Found false.
TLocalRowState ReadLocalRowState(Statement& q) {
  TLocalRowState state;
  if (q.Step()) {
    state.Found = true;
    state.LocalId = q.Text(0);
    const QString status = q.Text(1);
    state.Pending = status == SyncStatus::PendingSync || status == SyncStatus::SyncError;
  }
  // Reset runs whether or not a row was found, so the same prepared statement can be bound and
  // stepped again for the next snapshot row.
  q.Reset();
  return state;
}

// Server ids are bound and stored as text. A missing id, which defaults to 0, becomes "0".
QString Digits(std::int64_t id) { return QString::number(id); }

// One kind of row (categories, option groups, menus, items): its lookups by local
// id, by server id and by code, prepared once for the whole snapshot. Lookups by
// server id skip ids of 0 or below and stay inside the store profile being
// applied (items through their group), so a snapshot row never lands on another
// store's row or on every row that shares a missing id.
class RowLookup {
 public:
  // `key` is the local id column. `scope` is an SQL condition that uses :scope. For categories it
  // gives "... WHERE server_id = :key AND store_profile_id = :scope". An empty `codeCondition`
  // leaves the kind without a lookup by code.
  RowLookup(const QString& table, const QString& key, const QString& scope, const QString& codeCondition)
      : byKey_(Db().NewQuery(QStringLiteral("SELECT %1, sync_status FROM %2 WHERE %1 = :key").arg(key, table))),
        byServerId_(Db().NewQuery(
            QStringLiteral("SELECT %1, sync_status FROM %2 WHERE server_id = :key AND %3").arg(key, table, scope))) {
    // byCode_ stays null when the kind has no code condition, and Find then never tries a code
    // match.
    if (!codeCondition.isEmpty())
      byCode_ = std::make_unique<Statement>(Db().NewQuery(
          QStringLiteral("SELECT %1, sync_status FROM %2 WHERE %3").arg(key, table, codeCondition)));
  }

  // posUid, then server id, then (when the kind has one) code.
  TLocalRowState Find(const QString& posUid, std::int64_t serverId, const QString& scopeValue, const QString& code) {
    // posUid is trimmed before the match. A blank posUid skips this step.
    if (!AppText::IsBlank(posUid)) {
      byKey_.Bind(":key", AppText::Trim(posUid));
      const TLocalRowState s = ReadLocalRowState(byKey_);
      if (s.Found) return s;
    }
    // A missing or non-positive server id skips this step, so id 0 never matches every row whose
    // server_id is "0".
    if (serverId > 0) {
      // The id is bound as text, the same form in which BindRowSync stores it.
      byServerId_.Bind(":key", Digits(serverId)).Bind(":scope", scopeValue);
      const TLocalRowState s = ReadLocalRowState(byServerId_);
      if (s.Found) return s;
    }
    // The code match is the last fallback, and its result is returned whether found or not.
    if (byCode_ && !AppText::IsBlank(code)) {
      byCode_->Bind(":scope", scopeValue).Bind(":code", code);
      return ReadLocalRowState(*byCode_);
    }
    // Nothing usable was given to look up by, so the row counts as new.
    return {};
  }

 private:
  Statement byKey_;
  Statement byServerId_;
  // Null when the kind has no code condition.
  std::unique_ptr<Statement> byCode_;
};

// The unique code indexes: a live category or visible menu code is held by one
// row of a store. The server may hand a code to another row (a rename, or two
// codes swapped); a row that is not changed here gives the code up, a row changed
// here keeps it and the snapshot row is skipped until the next sweep. A row that
// gave its code up and that the snapshot does not rewrite itself (it holds no
// twin of that row) now differs from the server: it is marked for the next push.
class CodeGuard {
 public:
  // holder_ finds another live row of the store holding the code; `%1 <> :self` leaves out the row
  // being written. release_ clears the code and bumps the revision but leaves the status alone.
  // markPending_ flips only rows that are still 'synced'.
  CodeGuard(const QString& table, const QString& key, const QString& codeColumn, const QString& liveCondition)
      : holder_(Db().NewQuery(QStringLiteral("SELECT %1, sync_status FROM %2 WHERE store_profile_id = :store AND "
                                             "%3 = :code AND %4 AND %1 <> :self")
                                  .arg(key, table, codeColumn, liveCondition))),
        release_(Db().NewQuery(
            QStringLiteral("UPDATE %1 SET %2 = NULL, sync_revision = sync_revision + 1 WHERE %3 = :id")
                .arg(table, codeColumn, key))),
        markPending_(Db().NewQuery(QStringLiteral("UPDATE %1 SET sync_status = 'pending_sync', updated_at = :now, "
                                                  "sync_revision = sync_revision + 1 WHERE %2 = :id AND sync_status "
                                                  "= 'synced'")
                                       .arg(table, key))),
        table_(table) {}

  // False when the code is held by a row changed here.
  bool Claim(const QString& store, const QString& code, const QString& selfId) {
    // A blank code claims nothing, so the row is written as usual.
    if (AppText::IsBlank(code)) return true;
    // The row's own id is excluded, so a row that already holds its code is not its own rival.
    holder_.Bind(":store", store).Bind(":code", code).Bind(":self", selfId);
    const TLocalRowState holder = ReadLocalRowState(holder_);
    if (!holder.Found) return true;
    // A pending or sync_error holder keeps its local change. The caller skips the snapshot row,
    // and the code is tried again on the next sweep.
    if (holder.Pending) {
      AppLog::WriteLog(QStringLiteral("MenuCatalogSyncService: pull skips a row of %1: code %2 is held by local "
                                      "row %3 with unsent changes")
                           .arg(table_, code, holder.LocalId));
      return false;
    }
    // The holder's code becomes NULL, so the snapshot row can take it without breaking the unique
    // index. Whether the holder is marked is decided later, in MarkReleasedForPush.
    release_.Bind(":id", holder.LocalId);
    release_.Exec();
    // Remembered until Written removes it or MarkReleasedForPush marks it. Swap example: A holds X
    // and B holds Y, and the server sends A=Y, B=X. Claiming Y for A releases B, so released={B}.
    // A is written with Y, which frees X. B then claims X and is written, and Written(B) leaves
    // the set empty, so nothing is marked.
    released_.insert(holder.LocalId);
    AppLog::WriteLog(QStringLiteral("MenuCatalogSyncService: pull moves code %1 of %2 away from row %3")
                         .arg(code, table_, holder.LocalId));
    return true;
  }

  // The snapshot wrote this row with the server's own values.
  void Written(const QString& id) { released_.remove(id); }

  // After the last row of the kind.
  void MarkReleasedForPush(const QString& now) {
    // Only released rows that the snapshot did not rewrite are left here. Their NULL code now
    // differs from the server's.
    for (const QString& id : std::as_const(released_)) {
      markPending_.Bind(":now", now).Bind(":id", id);
      // A positive result means the row was still 'synced' and was flipped now. A row that is
      // already pending is left as it is and is not logged.
      if (markPending_.Exec() > 0)
        AppLog::WriteLog(QStringLiteral("MenuCatalogSyncService: pull marks row %1 of %2 for the next push: its code "
                                        "moved to another row")
                             .arg(id, table_));
    }
    // Emptied so a later call starts with no released rows.
    released_.clear();
  }

 private:
  Statement holder_;
  Statement release_;
  Statement markPending_;
  QString table_;
  // Ids whose code release_ cleared during this kind's loop.
  QSet<QString> released_;
};

// The merge's rewrite of a found row: the snapshot's values, "synced", and a new
// revision, but only when something differs. A snapshot holds the whole catalog
// while usually only a few rows changed; an identical row keeps its updated_at
// and revision and costs no write. The columns the row is looked up by (its
// indexes) are written by a second statement, only when one of them changed, so
// a new price or name does not rewrite every index of the table.
class RowRewrite {
 public:
  // `watched` decide whether the row changed, `indexed` of them go in the second
  // statement; `alsoSet` (the link's reply time) are written along with a change.
  RowRewrite(const QString& table, const QString& key, const QStringList& watched, const QStringList& indexed,
             const QStringList& alsoSet = {})
      : values_(Prepare(table, key, watched, indexed, alsoSet)), keys_(PrepareKeys(table, key, indexed)) {
    // The parameter names of the second statement are each indexed column plus the key, as
    // ":column" bytes. For categories these are :category_code, :is_deleted, :server_id and
    // :category_id.
    for (const QString& column : indexed + QStringList{key}) keysParams_.insert(':' + column.toLatin1());
  }

  // Every value goes to the values statement, and only the names listed in keysParams_ also go to
  // the index statement.
  template <typename Value>
  RowRewrite& Bind(const char* name, const Value& value) {
    return Apply(name, [&](Statement& q, const char* n) { q.Bind(n, value); });
  }
  RowRewrite& BindNull(const char* name) { return Apply(name, [](Statement& q, const char* n) { q.BindNull(n); }); }
  RowRewrite& BindTextOrNull(const char* name, const QString& value) {
    return Apply(name, [&](Statement& q, const char* n) { q.BindTextOrNull(n, value); });
  }
  RowRewrite& BindInt64OrNull(const char* name, const std::optional<std::int64_t>& value) {
    return Apply(name, [&](Statement& q, const char* n) { q.BindInt64OrNull(n, value); });
  }
  // The values first: their statement compares every column with the row as it
  // still is.
  void Exec() {
    values_.Exec();
    keys_.Exec();
  }

 private:
  template <typename Fn>
  RowRewrite& Apply(const char* name, Fn bind) {
    // The values statement's WHERE compares every watched column, indexed ones included, so it
    // needs every parameter.
    bind(values_, name);
    // keys_ gets only its own parameters.
    if (keysParams_.contains(QByteArray(name))) bind(keys_, name);
    return *this;
  }

  // Builds "a IS NOT :a OR b IS NOT :b ... OR sync_status IS NOT 'synced'". IS NOT treats NULL as
  // a value, so NULL against NULL counts as equal and NULL against a value counts as different. A
  // row that is not yet 'synced' is rewritten even when all values match.
  static QString Differs(const QStringList& columns) {
    QStringList differs;
    for (const QString& column : columns) differs << QStringLiteral("%1 IS NOT :%1").arg(column);
    differs << QStringLiteral("sync_status IS NOT 'synced'");
    return differs.join(QStringLiteral(" OR "));
  }

  // SET takes watched and alsoSet columns that are not indexed, plus updated_at and a revision
  // bump. WHERE requires the key to match and some watched column to differ. For links, alsoSet
  // adds last_synced_at to SET but not to the comparison.
  static Statement Prepare(const QString& table, const QString& key, const QStringList& watched,
                           const QStringList& indexed, const QStringList& alsoSet) {
    QStringList set;
    for (const QString& column : watched + alsoSet)
      if (!indexed.contains(column)) set << QStringLiteral("%1 = :%1").arg(column);
    return Db().NewQuery(QStringLiteral("UPDATE %1 SET %2, updated_at = :updated_at, sync_revision = sync_revision + "
                                        "1 WHERE %3 = :%3 AND (%4)")
                             .arg(table, set.join(QStringLiteral(", ")), key, Differs(watched)));
  }

  // Writes the indexed columns and 'synced', but only when an indexed column or the status
  // differs. A new price or name therefore leaves this statement without effect.
  static Statement PrepareKeys(const QString& table, const QString& key, const QStringList& indexed) {
    QStringList set;
    for (const QString& column : indexed) set << QStringLiteral("%1 = :%1").arg(column);
    set << QStringLiteral("sync_status = 'synced'");
    return Db().NewQuery(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = :%3 AND (%4)")
                             .arg(table, set.join(QStringLiteral(", ")), key, Differs(indexed)));
  }

  Statement values_;
  Statement keys_;
  QSet<QByteArray> keysParams_;  // the parameters of the second statement
};

// Splits on ", " exactly, so the column lists must use a comma and one space. "a, b" gives ["a",
// "b"].
QStringList Columns(const char* list) { return QString::fromLatin1(list).split(QStringLiteral(", ")); }

// A new row takes the snapshot's trimmed posUid as its local id when one is given, so a later
// lookup by posUid finds it. Otherwise it gets a fresh id.
QString NewIdOr(const QString& posUid) {
  return AppText::IsBlank(posUid) ? TAppId::NewId() : AppText::Trim(posUid);
}

// Flags are stored as integers 1 or 0. A missing member takes `fallback`.
template <typename Q>
void BindFlag(Q& q, const char* name, const json& o, const char* member, bool fallback) {
  q.Bind(name, static_cast<std::int64_t>(SyncJson::BoolField(o, member, fallback) ? 1 : 0));
}

// A missing member takes `fallback`.
template <typename Q>
void BindInt(Q& q, const char* name, const json& o, const char* member, std::int64_t fallback) {
  q.Bind(name, SyncJson::Int64Field(o, member, fallback));
}

// Merges one snapshot for one store profile. The calls must run in the order Categories,
// OptionGroups, Menus, Links: Menus resolves category ids through categories_, and Links uses
// menus_, groups_ and pendingMenus_. Each map goes from server id to local id and is filled as
// rows are written or kept.
class SnapshotMerge {
 public:
  // now_ is read once, so every row written by this merge gets the same updated_at.
  SnapshotMerge(QString storeProfileId, QString serverTime)
      : store_(std::move(storeProfileId)), serverTime_(std::move(serverTime)), now_(TAppClock::NowIsoText()) {}

  // Counts the snapshot rows handled, whether or not their UPDATE changed anything, plus deleted
  // links. Pending rows that were kept are not counted.
  int Written() const { return written_; }

  void Categories(const json& array) {
    RowLookup lookup(QStringLiteral("menu_categories"), QStringLiteral("category_id"),
                     QStringLiteral("store_profile_id = :scope"),
                     QStringLiteral("store_profile_id = :scope AND category_code = :code"));
    // The code guard counts only rows with is_deleted = 0 as holders.
    CodeGuard guard(QStringLiteral("menu_categories"), QStringLiteral("category_id"), QStringLiteral("category_code"),
                    QStringLiteral("is_deleted = 0"));
    RowRewrite update(QStringLiteral("menu_categories"), QStringLiteral("category_id"),
                      Columns("category_code, name, sort_order, is_active, is_deleted, default_tax_treatment, "
                              "kitchen_printer_profile_code, server_id, last_synced_at"),
                      Columns("category_code, is_deleted, server_id"));
    // created_at and updated_at both take :updated_at, and new rows start as 'synced'.
    Statement insert = Db().NewQuery(QStringLiteral(
        "INSERT INTO menu_categories (   category_id, server_id, store_profile_id, category_code, name, sort_order,   "
        "is_active, is_deleted, default_tax_treatment, kitchen_printer_profile_code,   sync_status, last_synced_at, "
        "created_at, updated_at ) VALUES (   :category_id, :server_id, :store_profile_id, :category_code, :name, "
        ":sort_order,   :is_active, :is_deleted, :default_tax_treatment, :kitchen_printer_profile_code,   'synced', "
        ":last_synced_at, :updated_at, :updated_at )"));
    for (const json& c : array) {
      // Entries that are not objects are ignored.
      if (!c.is_object()) continue;
      const std::int64_t serverId = SyncJson::Int64Field(c, "id", 0);
      const QString posUid = SyncJson::StringField(c, "posUid");
      const QString code = SyncJson::StringField(c, "categoryCode");
      const TLocalRowState local = lookup.Find(posUid, serverId, store_, code);
      // A local row with unsent changes is kept as it is. It is still mapped, so menus of the
      // snapshot can point to it.
      if (local.Found && local.Pending) {
        Map(categories_, serverId, local.LocalId);
        continue;
      }
      const QString id = local.Found ? local.LocalId : NewIdOr(posUid);
      // Only a live category claims its code. A deleted one is written with its code and is not
      // held to the unique rule.
      const bool live = !SyncJson::BoolField(c, "isDeleted", false);
      if (live && !guard.Claim(store_, AppText::Trim(code), id)) {
        // The skipped row is mapped only if it exists locally. A new row is neither inserted nor
        // mapped, so menus naming it get an empty category id.
        if (local.Found) Map(categories_, serverId, id);
        continue;
      }
      // One generic lambda binds both the RowRewrite update, which forwards each value to its two
      // statements, and the plain insert.
      const auto write = [&](auto& q) {
        q.Bind(":category_id", id).BindTextOrNull(":category_code", code);
        q.Bind(":name", SyncJson::StringField(c, "name"));
        BindInt(q, ":sort_order", c, "sortOrder", 0);
        BindFlag(q, ":is_active", c, "isActive", true);
        BindFlag(q, ":is_deleted", c, "isDeleted", false);
        q.BindTextOrNull(":default_tax_treatment", SyncJson::StringField(c, "defaultTaxTreatment"));
        q.BindTextOrNull(":kitchen_printer_profile_code", SyncJson::StringField(c, "kitchenPrinterProfileCode"));
        BindRowSync(q, c, serverId);
        q.Exec();
      };
      WriteRow(local.Found, update, insert, write);
      // The row now holds the server's values, so it must not be marked for push even if an
      // earlier claim released it.
      guard.Written(id);
      Map(categories_, serverId, id);
    }
    // Runs only after the whole array, because a released row may be rewritten by a later snapshot
    // row.
    guard.MarkReleasedForPush(now_);
  }

  void OptionGroups(const json& array) {
    RowLookup lookup(QStringLiteral("option_groups"), QStringLiteral("option_group_id"),
                     QStringLiteral("store_profile_id = :scope"),
                     QStringLiteral("store_profile_id = :scope AND group_code = :code"));
    // Items reach their store through their group. Their code lookup is scoped to one group id,
    // not to the store.
    RowLookup itemLookup(QStringLiteral("option_items"), QStringLiteral("option_item_id"),
                         QStringLiteral("EXISTS (SELECT 1 FROM option_groups g WHERE g.option_group_id = "
                                        "option_items.option_group_id AND g.store_profile_id = :scope)"),
                         QStringLiteral("option_group_id = :scope AND item_code = :code"));
    // Option groups have no code guard. Only group_code and server_id go in the index statement.
    RowRewrite update(QStringLiteral("option_groups"), QStringLiteral("option_group_id"),
                      Columns("group_code, name, selection_type, min_select_count, max_select_count, "
                              "allow_duplicate, sort_order, is_active, is_deleted, server_id, last_synced_at"),
                      Columns("group_code, server_id"));
    Statement insert = Db().NewQuery(QStringLiteral(
        "INSERT INTO option_groups (   option_group_id, server_id, store_profile_id, group_code, name, "
        "selection_type,   min_select_count, max_select_count, allow_duplicate, sort_order,   is_active, is_deleted, "
        "sync_status, last_synced_at, created_at, updated_at ) VALUES (   :option_group_id, :server_id, "
        ":store_profile_id, :group_code, :name, :selection_type,   :min_select_count, :max_select_count, "
        ":allow_duplicate, :sort_order,   :is_active, :is_deleted, 'synced', :last_synced_at, :updated_at, "
        ":updated_at )"));
    RowRewrite updateItem(QStringLiteral("option_items"), QStringLiteral("option_item_id"),
                          Columns("item_code, name, price_delta, is_default, is_hidden, sort_order, is_deleted, "
                                  "server_id, last_synced_at"),
                          Columns("server_id"));
    Statement insertItem = Db().NewQuery(QStringLiteral(
        "INSERT INTO option_items (   option_item_id, server_id, option_group_id, item_code, name, price_delta,   "
        "is_default, is_hidden, sort_order, is_deleted,   sync_status, last_synced_at, created_at, updated_at ) "
        "VALUES (   :option_item_id, :server_id, :option_group_id, :item_code, :name, :price_delta,   :is_default, "
        ":is_hidden, :sort_order, :is_deleted,   'synced', :last_synced_at, :updated_at, :updated_at )"));
    for (const json& g : array) {
      if (!g.is_object()) continue;
      const std::int64_t serverId = SyncJson::Int64Field(g, "id", 0);
      const QString posUid = SyncJson::StringField(g, "posUid");
      // The code is passed untrimmed, unlike the code given to Claim in the other kinds.
      const TLocalRowState local = lookup.Find(posUid, serverId, store_, SyncJson::StringField(g, "groupCode"));
      // A pending group is kept along with all its items: `continue` also skips the items loop
      // below.
      if (local.Found && local.Pending) {
        Map(groups_, serverId, local.LocalId);
        continue;
      }
      const QString id = local.Found ? local.LocalId : NewIdOr(posUid);
      const auto write = [&](auto& q) {
        q.Bind(":option_group_id", id).BindTextOrNull(":group_code", SyncJson::StringField(g, "groupCode"));
        q.Bind(":name", SyncJson::StringField(g, "name"));
        q.Bind(":selection_type", SyncJson::StringField(g, "selectionType"));
        BindInt(q, ":min_select_count", g, "minSelectCount", 0);
        BindInt(q, ":max_select_count", g, "maxSelectCount", 1);
        BindFlag(q, ":allow_duplicate", g, "allowDuplicate", false);
        BindInt(q, ":sort_order", g, "sortOrder", 0);
        BindFlag(q, ":is_active", g, "isActive", true);
        BindFlag(q, ":is_deleted", g, "isDeleted", false);
        BindRowSync(q, g, serverId);
        q.Exec();
      };
      WriteRow(local.Found, update, insert, write);
      Map(groups_, serverId, id);

      // A group without an items array leaves its local items as they are. No step here removes
      // items the snapshot omits.
      const json* items = SyncJson::Array(g, "items");
      if (!items) continue;
      for (const json& item : *items) {
        if (!item.is_object()) continue;
        const std::int64_t itemServerId = SyncJson::Int64Field(item, "id", 0);
        const QString itemPosUid = SyncJson::StringField(item, "posUid");
        const QString itemCode = SyncJson::StringField(item, "itemCode");
        // The first match is by posUid or server id anywhere in the store, with no code match.
        TLocalRowState row = itemLookup.Find(itemPosUid, itemServerId, store_, QString());
        // Then the match is by code inside this group only. An item with no posUid and id 0 but
        // code "L" matches group `id`'s item "L".
        if (!row.Found) row = itemLookup.Find(QString(), 0, id, itemCode);
        // A pending item is kept and not counted.
        if (row.Found && row.Pending) continue;
        const auto writeItem = [&](auto& qi) {
          qi.Bind(":option_item_id", row.Found ? row.LocalId : NewIdOr(itemPosUid));
          qi.BindTextOrNull(":item_code", itemCode).Bind(":name", SyncJson::StringField(item, "name"));
          BindInt(qi, ":price_delta", item, "priceDelta", 0);
          BindFlag(qi, ":is_default", item, "isDefault", false);
          BindFlag(qi, ":is_hidden", item, "isHidden", false);
          BindInt(qi, ":sort_order", item, "sortOrder", 0);
          BindFlag(qi, ":is_deleted", item, "isDeleted", false);
          BindRowSync(qi, item, itemServerId);
          qi.Exec();
        };
        // The update does not write option_group_id, so an item found under another group stays
        // there. Only an insert takes the current group.
        if (row.Found) {
          writeItem(updateItem);
        } else {
          insertItem.Bind(":option_group_id", id);
          writeItem(insertItem);
        }
        ++written_;
      }
    }
  }

  void Menus(const json& array) {
    RowLookup lookup(QStringLiteral("menus"), QStringLiteral("menu_id"), QStringLiteral("store_profile_id = :scope"),
                     QStringLiteral("store_profile_id = :scope AND menu_code = :code"));
    // The code guard counts only visible menus (is_hidden = 0) as holders.
    CodeGuard guard(QStringLiteral("menus"), QStringLiteral("menu_id"), QStringLiteral("menu_code"),
                    QStringLiteral("is_hidden = 0"));
    RowRewrite update(
        QStringLiteral("menus"), QStringLiteral("menu_id"),
        Columns("category_id, menu_code, name, description, base_price, tax_treatment, auto_discount_kind, "
                "auto_discount_value, auto_discount_min_quantity, auto_discount_reason, is_recommended, is_sold_out, "
                "is_hidden, sort_order, kitchen_printer_profile_code, server_id, last_synced_at"),
        Columns("category_id, menu_code, is_hidden, server_id"));
    Statement insert = Db().NewQuery(QStringLiteral(
        "INSERT INTO menus (   menu_id, server_id, store_profile_id, category_id, menu_code, name, description,   "
        "base_price, tax_treatment, auto_discount_kind, auto_discount_value,   auto_discount_min_quantity, "
        "auto_discount_reason, is_recommended, is_sold_out,   is_hidden, sort_order, kitchen_printer_profile_code,   "
        "sync_status, last_synced_at, created_at, updated_at ) VALUES (   :menu_id, :server_id, :store_profile_id, "
        ":category_id, :menu_code, :name, :description,   :base_price, :tax_treatment, :auto_discount_kind, "
        ":auto_discount_value,   :auto_discount_min_quantity, :auto_discount_reason, :is_recommended, :is_sold_out,   "
        ":is_hidden, :sort_order, :kitchen_printer_profile_code,   'synced', :last_synced_at, :updated_at, "
        ":updated_at )"));
    for (const json& m : array) {
      if (!m.is_object()) continue;
      const std::int64_t serverId = SyncJson::Int64Field(m, "id", 0);
      const QString posUid = SyncJson::StringField(m, "posUid");
      const QString code = SyncJson::StringField(m, "menuCode");
      const TLocalRowState local = lookup.Find(posUid, serverId, store_, code);
      if (local.Found && local.Pending) {
        Map(menus_, serverId, local.LocalId);
        // Links of this menu are left untouched by Links, neither rewritten nor dropped.
        pendingMenus_.insert(local.LocalId);
        continue;
      }
      const QString id = local.Found ? local.LocalId : NewIdOr(posUid);
      // Only a visible menu claims its code.
      const bool visible = !SyncJson::BoolField(m, "isHidden", false);
      if (visible && !guard.Claim(store_, AppText::Trim(code), id)) {
        if (local.Found) Map(menus_, serverId, id);
        continue;
      }
      const auto write = [&](auto& q) {
        q.Bind(":menu_id", id);
        // A missing categoryId gives -1, which is never a key because Map stores only positive
        // ids. The category id is then empty.
        const std::int64_t categoryServerId = SyncJson::Int64Field(m, "categoryId", -1);
        q.BindTextOrNull(":category_id", categories_.value(categoryServerId));
        q.BindTextOrNull(":menu_code", code).Bind(":name", SyncJson::StringField(m, "name"));
        q.BindTextOrNull(":description", SyncJson::StringField(m, "description"));
        BindInt(q, ":base_price", m, "basePrice", 0);
        // Without hasExplicitTaxTreatment, tax_treatment is set to NULL even if the snapshot holds
        // a value.
        if (SyncJson::BoolField(m, "hasExplicitTaxTreatment", false))
          q.BindTextOrNull(":tax_treatment", SyncJson::StringField(m, "taxTreatment"));
        else
          q.BindNull(":tax_treatment");
        const QString kind = SyncJson::StringField(m, "autoDiscountKind");
        // An empty kind is stored as "none".
        q.Bind(":auto_discount_kind", kind.isEmpty() ? QStringLiteral("none") : kind);
        BindInt(q, ":auto_discount_value", m, "autoDiscountValue", 0);
        BindInt(q, ":auto_discount_min_quantity", m, "autoDiscountMinQuantity", 0);
        q.BindTextOrNull(":auto_discount_reason", SyncJson::StringField(m, "autoDiscountReason"));
        BindFlag(q, ":is_recommended", m, "isRecommended", false);
        BindFlag(q, ":is_sold_out", m, "isSoldOut", false);
        BindFlag(q, ":is_hidden", m, "isHidden", false);
        BindInt(q, ":sort_order", m, "sortOrder", 0);
        q.BindTextOrNull(":kitchen_printer_profile_code", SyncJson::StringField(m, "kitchenPrinterProfileCode"));
        BindRowSync(q, m, serverId);
        q.Exec();
      };
      WriteRow(local.Found, update, insert, write);
      guard.Written(id);
      Map(menus_, serverId, id);
    }
    // Runs after all menus, as with categories.
    guard.MarkReleasedForPush(now_);
  }

  // Links are read a menu at a time: one query gives every link of the menu,
  // which serves the match by option group, the comparison that leaves an
  // unchanged link unwritten, and the removal of stale links afterwards.
  void Links(const json& array) {
    // Finds a link by id in any menu. It is used when a posUid is missing from the menu's own
    // links.
    Statement byKey = Db().NewQuery(QStringLiteral(
        "SELECT menu_option_group_id, sync_status FROM menu_option_groups WHERE menu_option_group_id = :key"));
    Statement ofMenu = Db().NewQuery(QStringLiteral(
        "SELECT menu_option_group_id, option_group_id, sync_status, sort_order, is_required_override, "
        "min_select_override, max_select_override, server_id FROM menu_option_groups WHERE menu_id = :menu_id"));
    // Each menu's links are read at most once. Entries are then edited in place as links are
    // written, so a second snapshot link for the same pair sees the first one's result.
    QHash<QString, QList<StoredLink>> linksOfMenu;
    const auto linksOf = [&](const QString& menuId) -> QList<StoredLink>& {
      const auto cached = linksOfMenu.find(menuId);
      return cached != linksOfMenu.end() ? *cached : *linksOfMenu.insert(menuId, ReadLinks(ofMenu, menuId));
    };
    // A link's last_synced_at is the time of the reply, new with every snapshot:
    // it is written with a change, it is not one.
    RowRewrite update(QStringLiteral("menu_option_groups"), QStringLiteral("menu_option_group_id"),
                      Columns("sort_order, is_required_override, min_select_override, max_select_override, server_id"),
                      Columns("server_id"), {QStringLiteral("last_synced_at")});
    Statement insert = Db().NewQuery(QStringLiteral(
        "INSERT INTO menu_option_groups (   menu_option_group_id, server_id, menu_id, option_group_id, sort_order,   "
        "is_required_override, min_select_override, max_select_override,   sync_status, last_synced_at, created_at, "
        "updated_at ) VALUES (   :menu_option_group_id, :server_id, :menu_id, :option_group_id, :sort_order,   "
        ":is_required_override, :min_select_override, :max_select_override,   'synced', :last_synced_at, "
        ":updated_at, :updated_at )"));
    // Ids of links the snapshot holds, pending ones included, so the removal step spares them.
    QSet<QString> seen;
    for (const json& l : array) {
      if (!l.is_object()) continue;
      const QString menuId = menus_.value(SyncJson::Int64Field(l, "menuId", 0));
      // A menu that is unmapped (an unknown id, or a new menu skipped by its code) or pending
      // takes none of its links.
      if (menuId.isEmpty() || pendingMenus_.contains(menuId)) continue;
      const QString groupId = groups_.value(SyncJson::Int64Field(l, "optionGroupId", 0));
      // A link whose group is unmapped is skipped. A pending group is mapped, so links to it still
      // apply.
      if (groupId.isEmpty()) continue;
      const QString posUid = AppText::Trim(SyncJson::StringField(l, "posUid"));
      const LinkValues values = ReadLinkValues(l);
      QList<StoredLink>& stored = linksOf(menuId);

      StoredLink* found = nullptr;
      TLocalRowState local;
      // The posUid match comes first, within the menu's own links and then in the whole table.
      if (!posUid.isEmpty()) {
        found = FindLink(stored, [&](const StoredLink& s) { return s.Id == posUid; });
        if (!found) {
          byKey.Bind(":key", posUid);
          local = ReadLocalRowState(byKey);  // a link of another menu
        }
      }
      // The match by option group is tried only when posUid found nothing anywhere. With a blank
      // posUid, the menu's link to the same group is the one rewritten.
      if (!found && !local.Found) found = FindLink(stored, [&](const StoredLink& s) { return s.GroupId == groupId; });
      // The pending state is derived from the cached status, which this merge may already have set
      // to synced.
      if (found)
        local = {true, found->Id, found->Status == SyncStatus::PendingSync || found->Status == SyncStatus::SyncError};

      // A pending link is kept and recorded as seen so the removal step does not delete it.
      if (local.Found && local.Pending) {
        seen.insert(local.LocalId);
        continue;
      }
      // Counted before the unchanged check, so an identical link still counts.
      ++written_;
      const QString id = local.Found ? local.LocalId : NewIdOr(posUid);
      seen.insert(id);
      // A synced link whose values, including its server id text, all match is not written.
      if (found && found->Status == SyncStatus::Synced && found->Values == values) continue;
      const auto write = [&](auto& q) {
        q.Bind(":menu_option_group_id", id).Bind(":sort_order", values.SortOrder);
        q.BindInt64OrNull(":is_required_override", values.Required);
        q.BindInt64OrNull(":min_select_override", values.MinSelect);
        q.BindInt64OrNull(":max_select_override", values.MaxSelect);
        // last_synced_at is the reply's serverTime, not the row's own updated_at.
        q.Bind(":server_id", values.ServerId).Bind(":last_synced_at", serverTime_).Bind(":updated_at", now_);
        q.Exec();
      };
      // The update does not set menu_id, so a link found through byKey in another menu stays on
      // that menu.
      if (local.Found) {
        write(update);
      } else {
        insert.Bind(":menu_id", menuId).Bind(":option_group_id", groupId);
        write(insert);
      }
      // What the menu holds now, for a later link of the snapshot naming the same pair.
      if (found) {
        found->Status = SyncStatus::Synced;
        found->Values = values;
      } else if (!local.Found) {
        // Added with an empty Loaded, so the removal step never deletes a link this merge
        // inserted. A link found only through byKey is not added to this menu's list.
        stored.append({id, groupId, SyncStatus::Synced, values, QString()});
      }
    }

    // Synced links of the snapshot's menus that the snapshot no longer holds.
    Statement drop = Db().NewQuery(QStringLiteral("DELETE FROM menu_option_groups WHERE menu_option_group_id = :link_id"));
    // Several server ids can map to one local menu, so each menu is handled only once.
    QSet<QString> menusDone;
    // Every mapped, non-pending menu is swept, including menus with no links in the snapshot and
    // found menus skipped by their code. All their synced links not seen are dropped.
    for (const QString& menuId : std::as_const(menus_)) {
      if (pendingMenus_.contains(menuId) || menusDone.contains(menuId)) continue;
      menusDone.insert(menuId);
      QStringList stale;
      for (const StoredLink& link : std::as_const(linksOf(menuId)))
        if (link.Loaded == SyncStatus::Synced && !seen.contains(link.Id)) stale << link.Id;
      // Adds the number of deleted rows to the count.
      for (const QString& linkId : stale) written_ += drop.Bind(":link_id", linkId).Exec();
    }
  }

 private:
  // Rows without a server id cannot be named by a later row of the snapshot.
  // The snapshot's row over its local one, or as a new row of this store.
  template <typename Write>
  void WriteRow(bool found, RowRewrite& update, Statement& insert, const Write& write) {
    // A found row is rewritten through the update, and a new row is inserted under this store
    // profile.
    if (found) {
      write(update);
    } else {
      insert.Bind(":store_profile_id", store_);
      write(insert);
    }
    // Counted whether or not the update changed anything.
    ++written_;
  }

  static void Map(QHash<std::int64_t, QString>& map, std::int64_t serverId, const QString& localId) {
    // Ids of 0 or below are not mapped, so a child naming a missing parent id finds no parent.
    if (serverId > 0) map.insert(serverId, localId);
  }

  template <typename Q>
  void BindRowSync(Q& q, const json& row, std::int64_t serverId) {
    // last_synced_at comes from the row's own "updated_at" member. On an update, :updated_at is
    // written only when something differs.
    q.Bind(":server_id", Digits(serverId)).Bind(":last_synced_at", SyncJson::StringField(row, "updated_at"));
    q.Bind(":updated_at", now_);
  }

  QString store_;
  // The reply's serverTime, used only as the links' last_synced_at.
  QString serverTime_;
  QString now_;
  int written_ = 0;
  // Server id to local id, one map per kind, filled in merge order.
  QHash<std::int64_t, QString> categories_, groups_, menus_;
  // Local ids of menus kept because of unsent changes. Their links are neither merged nor dropped.
  QSet<QString> pendingMenus_;

  // A link's values as the snapshot gives them and as the table holds them.
  struct LinkValues {
    // Defaults to 0 when the snapshot omits sortOrder.
    std::int64_t SortOrder = 0;
    std::optional<std::int64_t> Required, MinSelect, MaxSelect;  // no override: none
    // The link's server id as text, "0" when missing.
    QString ServerId;
    // Compares every member. Two nullopt overrides count as equal.
    bool operator==(const LinkValues&) const = default;
  };
  struct StoredLink {
    QString Id;
    QString GroupId;
    QString Status;  // as it is now in this merge
    LinkValues Values;
    QString Loaded = {};  // the status it was read with ("" for a link this merge added)
  };

  // An override that is absent or null becomes nullopt. isRequiredOverride is read as a flag, so
  // true gives 1, while min and max are read as integers. {"minSelectOverride": null} gives
  // nullopt, and {"isRequiredOverride": true} gives 1.
  static LinkValues ReadLinkValues(const json& l) {
    const auto override = [&](const char* member, bool isBool) -> std::optional<std::int64_t> {
      const auto it = l.find(member);
      if (it == l.end() || it->is_null()) return std::nullopt;
      return isBool ? std::int64_t{SyncJson::BoolField(l, member, false) ? 1 : 0} : SyncJson::Int64Field(l, member, 0);
    };
    return {SyncJson::Int64Field(l, "sortOrder", 0), override("isRequiredOverride", true),
            override("minSelectOverride", false), override("maxSelectOverride", false),
            Digits(SyncJson::Int64Field(l, "id", 0))};
  }

  // Returns a pointer to the first matching element so the caller can update that link in place.
  template <typename Match>
  static StoredLink* FindLink(QList<StoredLink>& links, Match match) {
    for (StoredLink& link : links)
      if (match(link)) return &link;
    return nullptr;
  }

  // Status and Loaded both start as the status column. Status then follows this merge, while
  // Loaded keeps the status the link was read with.
  static QList<StoredLink> ReadLinks(Statement& q, const QString& menuId) {
    q.Bind(":menu_id", menuId);
    QList<StoredLink> links;
    const auto optional = [&](int column) {
      // A NULL column becomes nullopt, the same form ReadLinkValues gives for an absent override,
      // so the two compare equal.
      return q.IsNull(column) ? std::nullopt : std::optional<std::int64_t>(q.Int64(column));
    };
    while (q.Step())
      links.append({q.Text(0), q.Text(1), q.Text(2),
                    {q.Int64(3), optional(4), optional(5), optional(6), q.Text(7)}, q.Text(2)});
    q.Reset();
    return links;
  }
};

}  // namespace

// The base URL is trimmed and lowercased, and its trailing slashes are removed. The parts are then
// joined with '|'. For the base URL "  Host// ", server store id " 7 " and profile "p1", the key
// is "menu_catalog_etag:host|7|p1".
QString TMenuCatalogSyncService::EtagSettingKey(const QString& baseUrl, const QString& serverStoreId,
                                                const QString& storeProfileId) {
  QString base = AppText::LowerAscii(AppText::Trim(baseUrl));
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  return QStringLiteral("menu_catalog_etag:") + base + QLatin1Char('|') + AppText::Trim(serverStoreId) +
         QLatin1Char('|') + AppText::Trim(storeProfileId);
}

// Only the first row is read. A missing key gives an empty string, and the value is trimmed.
QString TMenuCatalogSyncService::ReadSetting(const QString& key) {
  Statement q = Db().NewQuery(QStringLiteral("SELECT setting_value FROM app_settings WHERE setting_key = :setting_key"));
  q.Bind(":setting_key", key);
  return q.Step() ? AppText::Trim(q.Text(0)) : QString();
}

// Parsing runs without exceptions. Text that is not JSON raises an error, while valid JSON that is
// not an object returns quietly with no transaction, so the stored tag is left unchanged.
void TMenuCatalogSyncService::ApplyPullSnapshot(const QString& body, const QString& storeProfileId,
                                                const QString& etagKey) {
  const QByteArray bytes = body.toUtf8();
  const json parsed = json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) throw std::runtime_error("snapshot reply is not valid JSON");
  if (!parsed.is_object()) return;

  TdmDatabase& db = Db();
  // The flag BeginTransaction returns is handed back to both CommitTransaction and
  // RollbackTransaction.
  const bool started = db.BeginTransaction();
  QString tag;
  int written = 0;
  try {
    // A kind whose array is missing is skipped, but the order must stay, because later kinds read
    // the maps filled by earlier ones.
    SnapshotMerge merge(storeProfileId, SyncJson::StringField(parsed, "serverTime"));
    if (const json* a = SyncJson::Array(parsed, "categories")) merge.Categories(*a);
    if (const json* a = SyncJson::Array(parsed, "optionGroups")) merge.OptionGroups(*a);
    if (const json* a = SyncJson::Array(parsed, "menus")) merge.Menus(*a);
    if (const json* a = SyncJson::Array(parsed, "menuOptionGroups")) merge.Links(*a);
    written = merge.Written();

    // The tag is "etag" when present. Otherwise catalogVersion is wrapped, so "12" gives
    // "\"v12\"". If both are blank, the tag is "legacy".
    tag = SyncJson::StringField(parsed, "etag");
    if (AppText::IsBlank(tag)) {
      const QString version = SyncJson::StringField(parsed, "catalogVersion");
      if (!AppText::IsBlank(version)) tag = QStringLiteral("\"v") + version + QLatin1Char('"');
    }
    if (AppText::IsBlank(tag)) tag = QStringLiteral("legacy");
    // The tag is written in the same transaction as the rows, so both commit together or neither
    // does.
    Statement q = db.NewQuery(QStringLiteral(
        "INSERT OR REPLACE INTO app_settings (setting_key, setting_value, value_type, updated_at) VALUES "
        "(:setting_key, :setting_value, 'string', :updated_at)"));
    q.Bind(":setting_key", etagKey).Bind(":setting_value", tag).Bind(":updated_at", TAppClock::NowIsoText());
    q.Exec();
    db.CommitTransaction(started);
  } catch (...) {
    // Any failure rolls back every row and the tag, then rethrows to the caller.
    db.RollbackTransaction(started);
    throw;
  }
  // Logged only after a successful commit.
  AppLog::WriteLog(QStringLiteral("MenuCatalogSyncService: pull merge applied ") + QString::number(written) +
                   QStringLiteral(" row(s), etag=") + tag);
}
