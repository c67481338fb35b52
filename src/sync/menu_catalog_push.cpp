// The push half of a catalog sweep: which rows go up, the request body, and the
// server's reply (id mappings, conflicts, dead letters) written back.
#include "sync/menu_catalog_sync_service.h"

#include "core/app_log.h"
#include "core/app_text.h"
#include "data/database.h"
#include "data/sync_status.h"

#include <QHash>

using SyncJson::json;

namespace {

// Empty or blank text is JSON null.
json TextOrNull(const QString& text) {
  // Whitespace-only text counts as blank and is sent as null.
  if (AppText::IsBlank(text)) return nullptr;
  return SyncJson::Str(text);
}

// A SQL NULL becomes JSON null; any other value is sent as a 64-bit integer.
json IntOrNull(const Statement& q, const char* column) {
  if (q.IsNull(column)) return nullptr;
  return q.Int64(column);
}

// The key is omitted entirely, rather than sent as null, when the stored value is blank.
void PutLastSyncedAt(json& object, const Statement& q) {
  const QString value = q.Text("last_synced_at");
  if (!AppText::IsBlank(value)) object["lastSyncedAt"] = SyncJson::Str(value);
}

// Flag columns become true only when they are exactly 1, so a stored 2 is sent as false. Optional
// codes become null when blank, while name is always a string.
json CategoryObject(const Statement& q) {
  json c;
  c["posUid"] = SyncJson::Str(q.Text("category_id"));
  PutLastSyncedAt(c, q);
  c["categoryCode"] = TextOrNull(q.Text("category_code"));
  c["name"] = SyncJson::Str(q.Text("name"));
  c["sortOrder"] = q.Int("sort_order");
  c["isActive"] = q.Int("is_active") == 1;
  c["isDeleted"] = q.Int("is_deleted") == 1;
  c["defaultTaxTreatment"] = TextOrNull(q.Text("default_tax_treatment"));
  c["kitchenPrinterProfileCode"] = TextOrNull(q.Text("kitchen_printer_profile_code"));
  return c;
}

// Unlike the other row kinds, an item carries no lastSyncedAt and is sent only nested under its
// group.
json OptionItemObject(const Statement& q) {
  json i;
  i["posUid"] = SyncJson::Str(q.Text("option_item_id"));
  i["itemCode"] = TextOrNull(q.Text("item_code"));
  i["name"] = SyncJson::Str(q.Text("name"));
  i["priceDelta"] = q.Int64("price_delta");
  i["isDefault"] = q.Int("is_default") == 1;
  i["isHidden"] = q.Int("is_hidden") == 1;
  i["sortOrder"] = q.Int("sort_order");
  i["isDeleted"] = q.Int("is_deleted") == 1;
  return i;
}

json OptionGroupObject(const Statement& g) {
  json o;
  o["posUid"] = SyncJson::Str(g.Text("option_group_id"));
  PutLastSyncedAt(o, g);
  o["groupCode"] = TextOrNull(g.Text("group_code"));
  o["name"] = SyncJson::Str(g.Text("name"));
  o["selectionType"] = SyncJson::Str(g.Text("selection_type"));
  o["minSelectCount"] = g.Int("min_select_count");
  o["maxSelectCount"] = g.Int("max_select_count");
  o["allowDuplicate"] = g.Int("allow_duplicate") == 1;
  o["sortOrder"] = g.Int("sort_order");
  o["isActive"] = g.Int("is_active") == 1;
  o["isDeleted"] = g.Int("is_deleted") == 1;
  return o;
}

// The override is three-state: NULL is sent as null, 1 as true, and any other value as false.
json LinkObject(const Statement& l) {
  json o;
  o["posUid"] = SyncJson::Str(l.Text("menu_option_group_id"));
  o["optionGroupPosUid"] = SyncJson::Str(l.Text("option_group_id"));
  o["sortOrder"] = l.Int("sort_order");
  if (l.IsNull("is_required_override"))
    o["isRequiredOverride"] = nullptr;
  else
    o["isRequiredOverride"] = l.Int("is_required_override") == 1;
  o["minSelectOverride"] = IntOrNull(l, "min_select_override");
  o["maxSelectOverride"] = IntOrNull(l, "max_select_override");
  return o;
}

json MenuObject(const Statement& m) {
  json o;
  o["posUid"] = SyncJson::Str(m.Text("menu_id"));
  PutLastSyncedAt(o, m);
  // A blank category id is sent as null, so a menu can go up without a category.
  o["categoryPosUid"] = TextOrNull(m.Text("category_id"));
  o["menuCode"] = TextOrNull(m.Text("menu_code"));
  o["name"] = SyncJson::Str(m.Text("name"));
  o["description"] = TextOrNull(m.Text("description"));
  o["basePrice"] = m.Int64("base_price");
  const QString tax = m.Text("tax_treatment");
  // A blank tax treatment sends false with a null taxTreatment; any other value sends true with
  // the text.
  o["hasExplicitTaxTreatment"] = !AppText::IsBlank(tax);
  o["taxTreatment"] = TextOrNull(tax);
  o["autoDiscountKind"] = SyncJson::Str(m.Text("auto_discount_kind"));
  o["autoDiscountValue"] = m.Int64("auto_discount_value");
  o["autoDiscountMinQuantity"] = m.Int("auto_discount_min_quantity");
  o["autoDiscountReason"] = TextOrNull(m.Text("auto_discount_reason"));
  o["isRecommended"] = m.Int("is_recommended") == 1;
  o["isSoldOut"] = m.Int("is_sold_out") == 1;
  o["isHidden"] = m.Int("is_hidden") == 1;
  o["sortOrder"] = m.Int("sort_order");
  o["kitchenPrinterProfileCode"] = TextOrNull(m.Text("kitchen_printer_profile_code"));
  return o;
}

// Links an entity type used in server replies to its table and key column. It also points, through
// member pointers, at the batch's parallel id and revision lists for that kind.
struct TableOfKind {
  const char* EntityType;
  const char* Table;
  const char* Key;
  const QStringList TCatalogPushBatch::*Ids;
  const QList<std::int64_t> TCatalogPushBatch::*Revisions;
};

// ApplyPushMappingsJson pairs kKinds[i] with the reply member at the same index, so both lists
// must keep the same order.
constexpr TableOfKind kKinds[] = {
    {"category", "menu_categories", "category_id", &TCatalogPushBatch::CategoryIds,
     &TCatalogPushBatch::CategoryRevisions},
    {"option_group", "option_groups", "option_group_id", &TCatalogPushBatch::OptionGroupIds,
     &TCatalogPushBatch::OptionGroupRevisions},
    {"option_item", "option_items", "option_item_id", &TCatalogPushBatch::OptionItemIds,
     &TCatalogPushBatch::OptionItemRevisions},
    {"menu", "menus", "menu_id", &TCatalogPushBatch::MenuIds, &TCatalogPushBatch::MenuRevisions},
    {"menu_option_group", "menu_option_groups", "menu_option_group_id", &TCatalogPushBatch::LinkIds,
     &TCatalogPushBatch::LinkRevisions},
};

// The revision each row of one kind had when the batch was built, by id (exact,
// case-sensitive match).
QHash<QString, std::int64_t> SentRevisions(const QStringList& ids, const QList<std::int64_t>& revisions) {
  // Pairs the lists by index up to the shorter one. A duplicate id keeps the revision of its last
  // occurrence, because insert replaces the earlier value.
  QHash<QString, std::int64_t> sent;
  sent.reserve(ids.size());
  for (qsizetype i = 0; i < ids.size() && i < revisions.size(); ++i) sent.insert(ids[i], revisions[i]);
  return sent;
}

// A dead letter only marks the row as it was sent: one edited while the push was
// in flight stays pending and goes out again with the next push.
void MarkSyncError(const TableOfKind& kind, const QString& id, std::int64_t sentRevision) {
  // This is a compare-and-set on sync_revision. If the row was sent at revision 4 and edited to 5
  // meanwhile, nothing matches and the row stays pending.
  Statement q = Db().NewQuery(QStringLiteral("UPDATE %1 SET sync_status = 'sync_error' WHERE %2 = :pos_uid AND "
                                             "sync_status IN ('local_only', 'pending_sync') AND sync_revision = "
                                             ":expected_revision")
                                  .arg(QLatin1String(kind.Table), QLatin1String(kind.Key)));
  q.Bind(":pos_uid", id).Bind(":expected_revision", sentRevision);
  q.Exec();
}

// The rows of a store that are pending themselves or have a pending child row:
// both found through their sync state (few rows), never by testing every row of
// the store. CROSS JOIN keeps SQLite walking from the pending children.
QString PendingRowsSql(const QStringList& columns, const QString& table, const QString& key,
                       const QString& childTable) {
  const QString pending = QStringLiteral("sync_status IN ('local_only', 'pending_sync')");
  QStringList parentColumns;
  for (const QString& column : columns) parentColumns << QStringLiteral("t.") + column;
  // The first branch selects parents that are pending themselves. The second starts from pending
  // child rows and joins to their parent; the store filter applies to the parent there. UNION
  // removes duplicates, so a parent that is both pending and has pending children appears once.
  return QStringLiteral("SELECT %1 FROM %2 WHERE store_profile_id = :store_profile_id AND %3 UNION SELECT %4 FROM %5 c "
                        "CROSS JOIN %2 t ON t.%6 = c.%6 WHERE c.%3 AND t.store_profile_id = :store_profile_id")
      .arg(columns.join(QStringLiteral(", ")), table, pending, parentColumns.join(QStringLiteral(", ")), childTable,
           key);
}

}  // namespace

// Collects one store's pending rows into a JSON body and into parallel id and revision lists. The
// mapping and dead-letter handlers later use these lists to touch only rows unchanged since this
// moment. Each selected group or menu is sent with all of its items or links, pending or not, and
// every one of their ids and revisions is recorded.
TCatalogPushBatch TMenuCatalogSyncService::BuildPushBatch(const QString& storeProfileId) {
  TCatalogPushBatch batch;
  TdmDatabase& db = Db();
  json categories = json::array();
  json groups = json::array();
  json menus = json::array();

  // Categories have no child table, so only rows that are pending themselves are selected.
  Statement c = db.NewQuery(QStringLiteral(
      "SELECT category_id, category_code, name, sort_order, is_active, is_deleted,   default_tax_treatment, "
      "kitchen_printer_profile_code, last_synced_at, sync_revision FROM menu_categories WHERE store_profile_id = "
      ":store_profile_id AND sync_status IN ('local_only', 'pending_sync')"));
  c.Bind(":store_profile_id", storeProfileId);
  while (c.Step()) {
    categories.push_back(CategoryObject(c));
    batch.CategoryIds << c.Text("category_id");
    batch.CategoryRevisions << c.Int64("sync_revision");
  }

  Statement g = db.NewQuery(PendingRowsSql(
      QStringLiteral("option_group_id, group_code, name, selection_type, min_select_count, max_select_count, "
                     "allow_duplicate, sort_order, is_active, is_deleted, last_synced_at, sync_revision")
          .split(QStringLiteral(", ")),
      QStringLiteral("option_groups"), QStringLiteral("option_group_id"), QStringLiteral("option_items")));
  g.Bind(":store_profile_id", storeProfileId);
  // Prepared once and reused for every group.
  Statement items = db.NewQuery(QStringLiteral(
      "SELECT option_item_id, item_code, name, price_delta, is_default,   is_hidden, sort_order, is_deleted, "
      "sync_revision FROM option_items WHERE option_group_id = :option_group_id ORDER BY sort_order, option_item_id"));
  while (g.Step()) {
    json group = OptionGroupObject(g);
    json groupItems = json::array();
    // The statement is reset before rebinding so it runs again for the next group.
    items.Reset();
    items.Bind(":option_group_id", g.Text("option_group_id"));
    while (items.Step()) {
      groupItems.push_back(OptionItemObject(items));
      batch.OptionItemIds << items.Text("option_item_id");
      batch.OptionItemRevisions << items.Int64("sync_revision");
    }
    group["items"] = std::move(groupItems);
    groups.push_back(std::move(group));
    batch.OptionGroupIds << g.Text("option_group_id");
    batch.OptionGroupRevisions << g.Int64("sync_revision");
  }

  Statement m = db.NewQuery(PendingRowsSql(
      QStringLiteral("menu_id, category_id, menu_code, name, description, base_price, tax_treatment, "
                     "auto_discount_kind, auto_discount_value, auto_discount_min_quantity, auto_discount_reason, "
                     "is_recommended, is_sold_out, is_hidden, sort_order, kitchen_printer_profile_code, "
                     "last_synced_at, sync_revision")
          .split(QStringLiteral(", ")),
      QStringLiteral("menus"), QStringLiteral("menu_id"), QStringLiteral("menu_option_groups")));
  m.Bind(":store_profile_id", storeProfileId);
  Statement links = db.NewQuery(QStringLiteral(
      "SELECT menu_option_group_id, option_group_id, sort_order,   is_required_override, min_select_override, "
      "max_select_override, sync_revision FROM menu_option_groups WHERE menu_id = :menu_id ORDER BY sort_order"));
  while (m.Step()) {
    json menu = MenuObject(m);
    json menuLinks = json::array();
    links.Reset();
    links.Bind(":menu_id", m.Text("menu_id"));
    while (links.Step()) {
      menuLinks.push_back(LinkObject(links));
      batch.LinkIds << links.Text("menu_option_group_id");
      batch.LinkRevisions << links.Int64("sync_revision");
    }
    menu["optionGroupLinks"] = std::move(menuLinks);
    menus.push_back(std::move(menu));
    batch.MenuIds << m.Text("menu_id");
    batch.MenuRevisions << m.Int64("sync_revision");
  }

  // Counts only top-level categories, groups and menus; nested items and links are not included.
  // When the count is zero, Json stays empty.
  batch.PendingRows = static_cast<int>(categories.size() + groups.size() + menus.size());
  if (batch.PendingRows > 0) {
    json body;
    body["categories"] = std::move(categories);
    body["optionGroups"] = std::move(groups);
    body["menus"] = std::move(menus);
    batch.Json = QString::fromStdString(body.dump());
  }
  return batch;
}

// Does nothing when the body does not parse or has no "mappings" object. All five tables are
// updated inside one transaction that is committed after the last one.
void TMenuCatalogSyncService::ApplyPushMappingsJson(const QString& body, const TCatalogPushBatch& batch) {
  json reply;
  if (!SyncJson::ParseObject(body.toUtf8(), reply)) return;
  const json* mappings = SyncJson::Object(reply, "mappings");
  if (!mappings) return;
  // Used as last_synced_at for any mapping that has no updatedAt of its own.
  const QString serverTime = SyncJson::StringField(reply, "serverTime");
  const char* const members[] = {"categories", "optionGroups", "optionItems", "menus", "menuOptionGroups"};
  DbTransaction tx(Db());
  for (size_t i = 0; i < std::size(kKinds); ++i) {
    const TableOfKind& kind = kKinds[i];
    // A kind whose member is missing arrives as a null pointer, and ApplyTableMappings skips it.
    ApplyTableMappings(QLatin1String(kind.Table), QLatin1String(kind.Key), SyncJson::Array(*mappings, members[i]),
                       batch.*kind.Ids, batch.*kind.Revisions, serverTime);
  }
  tx.Commit();
  // Conflicts are only counted into the log; no rows are changed for them here.
  if (const json* conflicts = SyncJson::Array(reply, "conflicts"); conflicts && !conflicts->empty())
    AppLog::WriteLog(QStringLiteral("MenuCatalogSyncService: server resolved ") + QString::number(conflicts->size()) +
                     QStringLiteral(" conflict(s), see server conflict log"));
}

void TMenuCatalogSyncService::ApplyTableMappings(const QString& table, const QString& key, const json* mappings,
                                                 const QStringList& ids, const QList<std::int64_t>& revisions,
                                                 const QString& serverTime) {
  if (!mappings) return;
  const QHash<QString, std::int64_t> sent = SentRevisions(ids, revisions);
  // A mapping without a usable server id keeps the row's own: a shared "0" would
  // let one snapshot row later match every row holding it.
  Statement q = Db().NewQuery(QStringLiteral("UPDATE ") + table +
                              QStringLiteral(" SET   sync_status = 'synced',   server_id = COALESCE(:server_id, "
                                             "server_id),   last_synced_at = :last_synced_at WHERE ") +
                              key +
                              QStringLiteral(" = :pos_uid   AND sync_status IN ('local_only', 'pending_sync')   AND "
                                             "sync_revision = :expected_revision"));
  // An entry is skipped when it is not an object, has a blank posUid, or names a row that was not
  // in this batch.
  for (const json& element : *mappings) {
    if (!element.is_object()) continue;
    const QString posUid = SyncJson::StringField(element, "posUid");
    if (AppText::IsBlank(posUid)) continue;
    const auto expected = sent.constFind(posUid);
    if (expected == sent.constEnd()) continue;
    QString lastSyncedAt = SyncJson::StringField(element, "updatedAt");
    if (AppText::IsBlank(lastSyncedAt)) lastSyncedAt = serverTime;
    const std::int64_t serverId = SyncJson::Int64Field(element, "serverId", 0);
    // A serverId of 0 or less binds NULL, so COALESCE keeps the row's existing server_id.
    if (serverId > 0)
      q.Bind(":server_id", QString::number(serverId));
    else
      q.BindNull(":server_id");
    // The expected revision is the one sent. A row edited while the push was in flight no longer
    // matches and stays pending for the next push.
    q.Bind(":last_synced_at", lastSyncedAt).Bind(":pos_uid", posUid).Bind(":expected_revision", *expected);
    q.Exec();
  }
}

// When the reply lists rows, each is marked on its own inside one transaction. A blank or
// unparsable body, or a list with no object entries, falls back to marking every row of the batch.
void TMenuCatalogSyncService::MarkDeadLetterJson(const QString& body, const TCatalogPushBatch& batch) {
  int count = 0;
  json reply;
  if (!AppText::IsBlank(body) && SyncJson::ParseObject(body.toUtf8(), reply)) {
    const json* rows = SyncJson::Array(reply, "rows");
    if (rows && !rows->empty()) {
      DbTransaction tx(Db());
      for (const json& row : *rows) {
        if (!row.is_object()) continue;
        MarkDeadLetterRow(SyncJson::StringField(row, "entityType"), SyncJson::StringField(row, "posUid"), batch);
        ++count;
      }
      tx.Commit();
    }
  }
  if (count > 0) {
    AppLog::WriteLog(QStringLiteral("MenuCatalogSyncService: dead-letter marked ") + QString::number(count) +
                     QStringLiteral(" row(s)"));
    return;
  }
  AppLog::WriteLog(QStringLiteral("MenuCatalogSyncService: dead-letter has no row list; marking whole push batch"));
  MarkBatchSyncError(batch);
}

// Does nothing for a blank id, an unknown entity type, or an id that is not in the batch. The
// revision comes from the id's first position in the batch list.
void TMenuCatalogSyncService::MarkDeadLetterRow(const QString& entityType, const QString& localId,
                                                const TCatalogPushBatch& batch) {
  if (AppText::IsBlank(localId)) return;
  for (const TableOfKind& kind : kKinds) {
    if (entityType != QLatin1String(kind.EntityType)) continue;
    const qsizetype i = (batch.*kind.Ids).indexOf(localId);
    // The bound check covers id and revision lists of different lengths.
    if (i >= 0 && i < (batch.*kind.Revisions).size()) MarkSyncError(kind, localId, (batch.*kind.Revisions)[i]);
    return;
  }
}

// Marks every sent row with the revision it was sent at, all inside one transaction, so rows
// edited since then stay pending.
void TMenuCatalogSyncService::MarkBatchSyncError(const TCatalogPushBatch& batch) {
  DbTransaction tx(Db());
  for (const TableOfKind& kind : kKinds) {
    const QStringList& ids = batch.*kind.Ids;
    const QList<std::int64_t>& revisions = batch.*kind.Revisions;
    for (qsizetype i = 0; i < ids.size() && i < revisions.size(); ++i) MarkSyncError(kind, ids[i], revisions[i]);
  }
  tx.Commit();
}
