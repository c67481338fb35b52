// The fake store server's menu catalog: the push merges rows by posUid, the
// snapshot hands the whole catalog out with a tag.
#include "support/fake_store_server.h"

#include <QDateTime>

using json = nlohmann::ordered_json;

namespace {

// The top-level arrays of both the stored catalog and the snapshot. Option items are absent
// because they live inside each option group's "items".
const char* const kArrays[] = {"categories", "optionGroups", "menus", "menuOptionGroups"};

// Linear search. A row without a posUid compares as the empty string. The returned pointer points
// into `rows` and is only valid until `rows` changes, e.g. by push_back.
json* FindByPosUid(json& rows, const std::string& posUid) {
  for (json& row : rows)
    if (row.value("posUid", std::string()) == posUid) return &row;
  return nullptr;
}

// The pushed members, without the ones that only steer the push.
void CopyFields(const json& pushed, json& row) {
  // The skipped keys either identify the row or are resolved separately into ids and nested rows.
  // Every other pushed member overwrites the stored one, and stored members the push omits are
  // kept.
  for (auto it = pushed.begin(); it != pushed.end(); ++it) {
    const std::string& key = it.key();
    if (key == "posUid" || key == "lastSyncedAt" || key == "items" || key == "optionGroupLinks" ||
        key == "categoryPosUid")
      continue;
    row[key] = it.value();
  }
}

json Mapping(const std::string& posUid, std::int64_t serverId, const std::string& time) {
  return json{{"posUid", posUid}, {"serverId", serverId}, {"updatedAt", time}};
}

// A missing or non-string posUid gives an empty string.
std::string PosUid(const json& pushed) {
  return pushed.contains("posUid") && pushed["posUid"].is_string() ? pushed["posUid"].get<std::string>() : "";
}

}  // namespace

json FakeStoreServer::Catalog() const {
  std::lock_guard lock(mutex_);
  return catalog_;
}

void FakeStoreServer::SetCatalog(const json& catalog) {
  std::lock_guard lock(mutex_);
  catalog_ = catalog;
  // Missing arrays are filled in so pushes and snapshots can index them. Raising the version
  // changes the tag, so a client holding the old tag gets a full snapshot instead of 304.
  for (const char* name : kArrays)
    if (!catalog_.contains(name)) catalog_[name] = json::array();
  ++catalogVersion_;
}

QString FakeStoreServer::CatalogTag() const {
  std::lock_guard lock(mutex_);
  // The version as a quoted entity tag, e.g. version 3 gives "c3" with the quote marks included.
  return QStringLiteral("\"c%1\"").arg(catalogVersion_);
}

void FakeStoreServer::RejectCatalogRow(const QString& posUid, const QString& entityType) {
  std::lock_guard lock(mutex_);
  rejectedCatalogRows_[posUid] = entityType;
}

// The caller must hold mutex_, as CatalogSnapshot does. The arrays are copied, and missing ones
// are written as empty without touching catalog_.
json FakeStoreServer::CatalogSnapshotLocked() const {
  json snapshot;
  for (const char* name : kArrays) snapshot[name] = catalog_.contains(name) ? catalog_[name] : json::array();
  snapshot["serverTime"] = QDateTime::currentDateTime().toString(Qt::ISODate).toStdString();
  // CatalogVersionOnly takes precedence over CatalogNoTag. With neither set, "etag" equals
  // CatalogTag().
  if (CatalogVersionOnly)
    snapshot["catalogVersion"] = catalogVersion_;
  else if (!CatalogNoTag)
    snapshot["etag"] = QStringLiteral("\"c%1\"").arg(catalogVersion_).toStdString();
  return snapshot;
}

FakeHttpReply FakeStoreServer::CatalogSnapshot(const FakeHttpRequest& request) {
  std::lock_guard lock(mutex_);
  if (request.Header("Authorization") != Token.toUtf8())
    return FakeHttpReply::Json(401, R"({"message":"unauthorized"})");
  const QByteArray tag = QStringLiteral("\"c%1\"").arg(catalogVersion_).toUtf8();
  // 304 is only possible when replies carry an etag. In the other two modes every request gets the
  // full snapshot.
  if (!CatalogVersionOnly && !CatalogNoTag && request.Header("If-None-Match") == tag) {
    FakeHttpReply reply;
    reply.Status = 304;
    return reply;
  }
  return FakeHttpReply::Json(200, QByteArray::fromStdString(CatalogSnapshotLocked().dump()));
}

FakeHttpReply FakeStoreServer::CatalogSync(const FakeHttpRequest& request) {
  {
    std::lock_guard lock(mutex_);
    // The lock is dropped before parsing and before OnCatalogPush, so the hook can call Catalog()
    // or other locking members without blocking on this non-recursive mutex.
    if (request.Header("Authorization") != Token.toUtf8())
      return FakeHttpReply::Json(401, R"({"message":"unauthorized"})");
  }
  const json body = json::parse(request.Body.constBegin(), request.Body.constEnd(), nullptr, false);
  if (!body.is_object()) return FakeHttpReply::Json(400, R"({"err":"invalid body"})");
  if (OnCatalogPush) OnCatalogPush();

  std::lock_guard lock(mutex_);
  for (const char* name : kArrays)
    if (!catalog_.contains(name)) catalog_[name] = json::array();
  const std::string now = QDateTime::currentDateTime().toString(Qt::ISODate).toStdString();
  // optionItems gets its own mapping list even though the items are stored inside their groups.
  json mappings = {{"categories", json::array()},
                   {"optionGroups", json::array()},
                   {"optionItems", json::array()},
                   {"menus", json::array()},
                   {"menuOptionGroups", json::array()}};
  json deadRows = json::array();
  // A row is refused only when both its posUid and its entity type match a rejection. The row is
  // noted for the 409 reply and skipped, while the rest of the push is still applied.
  auto rejected = [&](const std::string& posUid, const char* type) {
    const auto it = rejectedCatalogRows_.find(QString::fromStdString(posUid));
    if (it == rejectedCatalogRows_.end() || it.value() != QLatin1String(type)) return false;
    deadRows.push_back({{"posUid", posUid}, {"entityType", type}});
    return true;
  };
  // Finds or creates the server row of a pushed one and copies its fields.
  auto upsert = [&](json& rows, const json& pushed) -> json& {
    const std::string posUid = PosUid(pushed);
    json* row = FindByPosUid(rows, posUid);
    if (!row) {
      // New rows take ids from one counter shared by all catalog tables and option items, starting
      // at 5000, so ids never repeat across tables within this server.
      rows.push_back({{"id", nextCatalogId_++}, {"posUid", posUid}});
      row = &rows.back();
    }
    CopyFields(pushed, *row);
    (*row)["updated_at"] = now;
    return *row;
  };

  if (const auto it = body.find("categories"); it != body.end() && it->is_array())
    for (const json& c : *it) {
      if (rejected(PosUid(c), "category")) continue;
      const json& row = upsert(catalog_["categories"], c);
      mappings["categories"].push_back(Mapping(PosUid(c), row["id"].get<std::int64_t>(), now));
    }
  if (const auto it = body.find("optionGroups"); it != body.end() && it->is_array())
    for (const json& g : *it) {
      if (rejected(PosUid(g), "option_group")) continue;
      // A copy of the group as it was before this push, so that items pushed again keep their
      // server ids after upsert replaces the row's members.
      json old = FindByPosUid(catalog_["optionGroups"], PosUid(g)) ? *FindByPosUid(catalog_["optionGroups"], PosUid(g))
                                                                   : json::object();
      json& row = upsert(catalog_["optionGroups"], g);
      mappings["optionGroups"].push_back(Mapping(PosUid(g), row["id"].get<std::int64_t>(), now));
      json oldItems = old.contains("items") ? old["items"] : json::array();
      json items = json::array();
      // The group's items become exactly the pushed ones, in pushed order. E.g. stored items
      // A(5001) and B(5002) with a push of B and C keep B at 5002, drop A, and give C the next id.
      for (const json& item : g.value("items", json::array())) {
        json* existing = FindByPosUid(oldItems, PosUid(item));
        json serverItem = existing ? *existing : json{{"id", nextCatalogId_++}, {"posUid", PosUid(item)}};
        CopyFields(item, serverItem);
        serverItem["updated_at"] = now;
        mappings["optionItems"].push_back(Mapping(PosUid(item), serverItem["id"].get<std::int64_t>(), now));
        items.push_back(std::move(serverItem));
      }
      row["items"] = std::move(items);
    }
  if (const auto it = body.find("menus"); it != body.end() && it->is_array())
    for (const json& m : *it) {
      if (rejected(PosUid(m), "menu")) continue;
      json& row = upsert(catalog_["menus"], m);
      const std::int64_t menuId = row["id"].get<std::int64_t>();
      const json* category = nullptr;
      if (m.contains("categoryPosUid") && m["categoryPosUid"].is_string())
        category = FindByPosUid(catalog_["categories"], m["categoryPosUid"].get<std::string>());
      // An absent, non-string or unknown categoryPosUid gives -1. Categories are merged before
      // menus, so a menu can name a category pushed in the same body.
      row["categoryId"] = category ? (*category)["id"] : json(-1);
      mappings["menus"].push_back(Mapping(PosUid(m), menuId, now));
      // The menu's links are exactly the ones pushed with it.
      json& links = catalog_["menuOptionGroups"];
      json kept = json::array();
      json old = json::array();
      // Splits all links into other menus' links (kept) and this menu's old ones. Old links that
      // are not pushed again are dropped.
      for (json& link : links) (link["menuId"] == menuId ? old : kept).push_back(link);
      for (const json& pushedLink : m.value("optionGroupLinks", json::array())) {
        const json* group = nullptr;
        if (pushedLink.contains("optionGroupPosUid") && pushedLink["optionGroupPosUid"].is_string())
          group = FindByPosUid(catalog_["optionGroups"], pushedLink["optionGroupPosUid"].get<std::string>());
        // A link whose option group is unknown is skipped and gets no mapping.
        if (!group) continue;
        json* existing = FindByPosUid(old, PosUid(pushedLink));
        json link = existing ? *existing : json{{"id", nextCatalogId_++}, {"posUid", PosUid(pushedLink)}};
        link["menuId"] = menuId;
        link["optionGroupId"] = (*group)["id"];
        // Missing members become null, so an override is cleared unless it is pushed again.
        for (const char* member : {"sortOrder", "isRequiredOverride", "minSelectOverride", "maxSelectOverride"})
          link[member] = pushedLink.value(member, json());
        mappings["menuOptionGroups"].push_back(Mapping(PosUid(pushedLink), link["id"].get<std::int64_t>(), now));
        kept.push_back(std::move(link));
      }
      links = std::move(kept);
    }
  // The version is raised for every well-formed push, including one that ends in 409.
  ++catalogVersion_;

  // Any refused row turns the reply into a 409 without mappings, although the other rows have
  // already been merged into the catalog.
  if (!deadRows.empty()) {
    json reply{{"rows", deadRows}, {"err", "rows refused"}};
    return FakeHttpReply::Json(409, QByteArray::fromStdString(reply.dump()));
  }
  json conflicts = json::array();
  // Each conflict carries only an index, running from 0 to CatalogConflicts-1.
  for (int i = 0; i < CatalogConflicts; ++i) conflicts.push_back({{"index", i}});
  json reply{{"serverTime", now}, {"mappings", mappings}, {"conflicts", conflicts}};
  return FakeHttpReply::Json(200, QByteArray::fromStdString(reply.dump()));
}
