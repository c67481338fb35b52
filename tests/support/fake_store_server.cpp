/*
 * Routes each request of the fake store server. The request is recorded, a reply scripted for its
 * path is used if one is queued, and otherwise the path picks the handler: login, sale upload,
 * restore paging, update check, catalog, or chat proxy. One mutex guards all state. The upload,
 * catalog push and chat handlers release it before calling OnUpload, OnCatalogPush or ChatProxy,
 * so those hooks can call back into the server. Uploads keep each cart's highest revision and
 * count acceptances, and restore pages through a sorted fixture one business date at a time.
 */
#include "support/fake_store_server.h"

#include <algorithm>

using json = nlohmann::ordered_json;

namespace {

QByteArray Dump(const json& value) { return QByteArray::fromStdString(value.dump()); }

// A missing or non-string member gives an empty string, which sorts before any other key.
std::string OrderKey(const json& item, const char* member) {
  const json& order = item["snapshot"]["order"];
  const auto it = order.find(member);
  return it != order.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

FakeStoreServer::FakeStoreServer() : http_([this](const FakeHttpRequest& r) { return Handle(r); }) {}

bool FakeStoreServer::Start(quint16 port) { return http_.Start(port); }
void FakeStoreServer::Stop() { http_.Stop(); }

void FakeStoreServer::Script(const QString& path, const FakeHttpReply& reply) {
  std::lock_guard lock(mutex_);
  // Replies queue per path and each is used once, ahead of the built-in handler.
  scripted_[path].push_back(reply);
}

void FakeStoreServer::ClearScripts() {
  std::lock_guard lock(mutex_);
  scripted_.clear();
}

void FakeStoreServer::RejectCartCode(const QString& cartCode, int status) {
  std::lock_guard lock(mutex_);
  // Status 0 lifts the rejection. Any other status is the reply to every later upload of that cart
  // code.
  if (status == 0)
    rejected_.remove(cartCode);
  else
    rejected_[cartCode] = status;
}

QMap<QString, std::int64_t> FakeStoreServer::StoredRevisions() const {
  std::lock_guard lock(mutex_);
  return revisions_;
}

int FakeStoreServer::AcceptCount(const QString& cartCode) const {
  std::lock_guard lock(mutex_);
  return accepts_.value(cartCode);
}

json FakeStoreServer::StoredBody(const QString& cartCode) const {
  std::lock_guard lock(mutex_);
  return bodies_.value(cartCode);
}

void FakeStoreServer::AddRestoreItem(const json& item) {
  std::lock_guard lock(mutex_);
  restoreItems_.push_back(item);
  // The list is re-sorted on each add. Keys compare as strings, and stable_sort keeps insertion
  // order for equal date and order id pairs.
  std::stable_sort(restoreItems_.begin(), restoreItems_.end(), [](const json& a, const json& b) {
    return std::make_pair(OrderKey(a, "businessDate"), OrderKey(a, "orderId")) <
           std::make_pair(OrderKey(b, "businessDate"), OrderKey(b, "orderId"));
  });
}

std::vector<FakeHttpRequest> FakeStoreServer::Requests(const QString& path) const {
  std::lock_guard lock(mutex_);
  std::vector<FakeHttpRequest> found;
  for (const FakeHttpRequest& r : requests_)
    if (r.Path == path) found.push_back(r);
  return found;
}

std::vector<FakeHttpRequest> FakeStoreServer::AllRequests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

FakeHttpReply FakeStoreServer::Handle(const FakeHttpRequest& request) {
  {
    std::lock_guard lock(mutex_);
    // Every request is recorded, including scripted, refused and unknown ones.
    requests_.push_back(request);
    auto it = scripted_.find(request.Path);
    if (it != scripted_.end() && !it->empty()) {
      FakeHttpReply reply = it->front();
      it->pop_front();
      return reply;
    }
  }
  if (request.Path == QLatin1String("/stores/login")) return Login(request);
  if (request.Path == QLatin1String("/posSales")) return Upload(request);
  if (request.Path == QLatin1String("/posSales/restore")) return Restore(request);
  if (request.Path == QLatin1String("/api/pos-updates/check")) {
    std::lock_guard lock(mutex_);
    // A null manifest means no release: 204 with no body and no ETag.
    if (UpdateManifest.is_null()) return FakeHttpReply{204, {}, {}};
    FakeHttpReply reply = FakeHttpReply::Json(200, QByteArray::fromStdString(UpdateManifest.dump()));
    reply.AddHeader("ETag", "\"release-etag\"");
    return reply;
  }
  if (request.Path == QLatin1String("/menuCatalog/sync")) return CatalogSync(request);
  if (request.Path == QLatin1String("/menuCatalog/snapshot")) return CatalogSnapshot(request);
  if (request.Path == QLatin1String("/api/ai/chat/completions")) return Chat(request);
  return FakeHttpReply::Json(404, R"({"message":"not found"})");
}

FakeHttpReply FakeStoreServer::Login(const FakeHttpRequest& request) {
  const json body = json::parse(request.Body.constBegin(), request.Body.constEnd(), nullptr, false);
  std::lock_guard lock(mutex_);
  // A non-object body and a wrong id or password all give the same 401.
  if (!body.is_object() || body.value("storeId", "") != StoreId.toStdString() ||
      body.value("storeLoginPw", "") != Password.toStdString())
    return FakeHttpReply::Json(401, R"({"message":"매장 ID 또는 비밀번호가 올바르지 않습니다."})");
  json reply;
  reply["token"] = Token.toStdString();
  reply["store"] = {{"storeId", StoreId.toStdString()}, {"storeName", StoreName.toStdString()}};
  return FakeHttpReply::Json(200, Dump(reply));
}

FakeHttpReply FakeStoreServer::Upload(const FakeHttpRequest& request) {
  {
    std::lock_guard lock(mutex_);
    if (request.Header("Authorization") != Token.toUtf8())
      return FakeHttpReply::Json(401, R"({"message":"unauthorized"})");
  }
  const json body = json::parse(request.Body.constBegin(), request.Body.constEnd(), nullptr, false);
  if (!body.is_object() || !body.contains("cartCode"))
    return FakeHttpReply::Json(400, R"({"errorMessage":"invalid body"})");
  const QString cartCode = QString::fromStdString(body["cartCode"].get<std::string>());
  // The hook runs without the lock, so it may query this server while the upload waits.
  if (OnUpload) OnUpload(cartCode);
  std::lock_guard lock(mutex_);
  if (rejected_.contains(cartCode))
    return FakeHttpReply::Json(rejected_.value(cartCode), R"({"errorMessage":"sale refused","message":"refused"})");
  // A missing localRevision counts as 0.
  const std::int64_t revision = body.value("localRevision", std::int64_t{0});
  // Only a strictly higher revision replaces the kept body. Equal or lower ones are still accepted
  // and counted: revisions 2, 1, 2 keep the first body at 2 and make AcceptCount 3.
  if (!revisions_.contains(cartCode) || revisions_.value(cartCode) < revision) {
    revisions_[cartCode] = revision;
    bodies_[cartCode] = body;
  }
  accepts_[cartCode] += 1;
  json reply;
  // Server ids count up from srv-1000, one per accepted upload across all carts.
  reply["data"] = {{"id", "srv-" + std::to_string(nextServerId_++)}, {"syncSchemaVersion", SchemaVersion}};
  return FakeHttpReply::Json(201, Dump(reply));
}

FakeHttpReply FakeStoreServer::Restore(const FakeHttpRequest& request) {
  std::lock_guard lock(mutex_);
  if (request.Header("Authorization") != Token.toUtf8())
    return FakeHttpReply::Json(401, R"({"message":"unauthorized"})");
  // Every page is the whole fixture with complete false and no cursor, so a client following the
  // cursor never finishes.
  if (RestoreNeverAdvances)
    return FakeHttpReply::Json(
        200, QByteArray::fromStdString(json{{"complete", false}, {"dayComplete", true}, {"items", restoreItems_}}.dump()));
  const std::string from = request.QueryValue(QStringLiteral("fromBusinessDate")).toStdString();
  const std::string afterDate = request.QueryValue(QStringLiteral("afterBusinessDate")).toStdString();
  const std::string afterId = request.QueryValue(QStringLiteral("afterId")).toStdString();
  // A missing, zero or negative pageSize becomes 1.
  const int pageSize = std::max(1, request.QueryValue(QStringLiteral("pageSize")).toInt());

  std::vector<const json*> remaining;
  for (const json& item : restoreItems_) {
    const std::string date = OrderKey(item, "businessDate");
    const std::string id = OrderKey(item, "orderId");
    // fromBusinessDate is inclusive. The cursor skips earlier dates and, on its own date, ids up
    // to and including afterId. An afterBusinessDate with an empty afterId skips that whole date.
    if (date < from) continue;
    if (!afterDate.empty()) {
      if (date < afterDate) continue;
      if (date == afterDate && (afterId.empty() || id <= afterId)) continue;
    }
    remaining.push_back(&item);
  }
  json reply;
  json items = json::array();
  // With nothing left, the reply echoes the cursor's date and an empty nextAfterId.
  std::string pageDate = afterDate;
  std::string lastId;
  bool dayComplete = true;
  if (!remaining.empty()) {
    pageDate = OrderKey(*remaining.front(), "businessDate");
    size_t i = 0;
    // A page never crosses a date. With D1(a,b,c), D2(d) and pageSize 2: first [a,b] with
    // dayComplete false; then [c] with dayComplete true and complete false; then [d] with complete
    // true.
    for (; i < remaining.size() && static_cast<int>(items.size()) < pageSize; ++i) {
      if (OrderKey(*remaining[i], "businessDate") != pageDate) break;
      items.push_back(*remaining[i]);
      lastId = OrderKey(*remaining[i], "orderId");
    }
    dayComplete = i >= remaining.size() || OrderKey(*remaining[i], "businessDate") != pageDate;
    reply["complete"] = i >= remaining.size();
  } else {
    reply["complete"] = true;
  }
  reply["dayComplete"] = dayComplete;
  reply["businessDate"] = pageDate;
  reply["nextAfterId"] = lastId;
  reply["items"] = std::move(items);
  return FakeHttpReply::Json(200, Dump(reply));
}

FakeHttpReply FakeStoreServer::Chat(const FakeHttpRequest& request) {
  {
    std::lock_guard lock(mutex_);
    if (request.Header("Authorization") != Token.toUtf8())
      return FakeHttpReply::Json(401, R"({"message":"unauthorized"})");
  }
  // The token is checked first, so without a proxy a bad token still gets 401 rather than 404.
  if (!ChatProxy) return FakeHttpReply::Json(404, R"({"message":"not found"})");
  return ChatProxy(request);
}
