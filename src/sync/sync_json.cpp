#include "sync/sync_json.h"

#include "core/app_text.h"

namespace SyncJson {

bool ParseObject(const QByteArray& body, json& out) {
  json parsed = json::parse(body.constBegin(), body.constEnd(), nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object()) return false;
  out = std::move(parsed);
  return true;
}

namespace {

const json* Member(const json& object, const char* name) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(name);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

}  // namespace

QString StringField(const json& object, const char* name) {
  const json* v = Member(object, name);
  if (!v) return {};
  if (v->is_string()) return QString::fromStdString(v->get<std::string>());
  if (v->is_number_integer() || v->is_number_unsigned() || v->is_boolean()) return QString::fromStdString(v->dump());
  if (v->is_number_float()) {
    const double d = v->get<double>();
    if (d == static_cast<double>(static_cast<std::int64_t>(d))) return QString::number(static_cast<std::int64_t>(d));
    return QString::fromStdString(v->dump());
  }
  return QString::fromStdString(v->dump());
}

std::int64_t Int64Field(const json& object, const char* name, std::int64_t fallback) {
  const json* v = Member(object, name);
  if (!v) return fallback;
  if (v->is_number_integer()) return v->get<std::int64_t>();
  if (v->is_number_unsigned()) return static_cast<std::int64_t>(v->get<std::uint64_t>());
  if (v->is_number_float()) return static_cast<std::int64_t>(v->get<double>());
  if (v->is_boolean()) return v->get<bool>() ? 1 : 0;
  if (v->is_string()) {
    bool ok = false;
    const qlonglong n = AppText::Trim(QString::fromStdString(v->get<std::string>())).toLongLong(&ok);
    return ok ? n : fallback;
  }
  return fallback;
}

bool BoolField(const json& object, const char* name, bool fallback) {
  const json* v = Member(object, name);
  if (!v) return fallback;
  if (v->is_boolean()) return v->get<bool>();
  if (v->is_number()) return v->get<double>() != 0;
  if (v->is_string()) {
    const QString s = AppText::LowerAscii(AppText::Trim(QString::fromStdString(v->get<std::string>())));
    if (s == QLatin1String("true") || s == QLatin1String("1")) return true;
    if (s == QLatin1String("false") || s == QLatin1String("0")) return false;
  }
  return fallback;
}

const json* Object(const json& object, const char* name) {
  const json* v = Member(object, name);
  return v && v->is_object() ? v : nullptr;
}

const json* Array(const json& object, const char* name) {
  const json* v = Member(object, name);
  return v && v->is_array() ? v : nullptr;
}

}  // namespace SyncJson
