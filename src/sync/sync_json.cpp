/*
 * Turns a response body into a JSON object and reads its members leniently. Every getter goes
 * through Member, which treats a missing member, a null member or a non-object container alike.
 * Each getter then converts whatever JSON kind it finds into the wanted C++ type, or returns its
 * fallback. Float-to-integer conversion goes through WholePart, so an out-of-range double never
 * reaches a cast.
 */
#include "sync/sync_json.h"

#include "core/app_text.h"

#include <cmath>
#include <limits>

namespace SyncJson {

bool ParseObject(const QByteArray& body, json& out) {
  // With exceptions off, bad or empty input yields a discarded value, which is not an object, so
  // it takes the false branch and `out` is left unchanged.
  json parsed = json::parse(body.constBegin(), body.constEnd(), nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object()) return false;
  out = std::move(parsed);
  return true;
}

namespace {

const json* Member(const json& object, const char* name) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(name);
  // A null member counts as missing, so each getter returns its fallback or empty result for it.
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

// A JSON number need not fit 64 bits (1e300, 2^64): casting such a double is
// undefined, so only values inside [-2^63, 2^63) convert.
std::optional<std::int64_t> WholePart(double d) {
  constexpr double kTwoTo63 = 9223372036854775808.0;
  // 2^63 is exact as a double, so the upper bound is strict; -2^63 itself is accepted because it
  // fits.
  if (!std::isfinite(d) || d < -kTwoTo63 || d >= kTwoTo63) return std::nullopt;
  return static_cast<std::int64_t>(d);
}

}  // namespace

QString StringField(const json& object, const char* name) {
  const json* v = Member(object, name);
  if (!v) return {};
  if (v->is_string()) return QString::fromStdString(v->get<std::string>());
  if (v->is_number_integer() || v->is_number_unsigned() || v->is_boolean()) return QString::fromStdString(v->dump());
  if (v->is_number_float()) {
    const std::optional<std::int64_t> whole = WholePart(v->get<double>());
    // Only a float with no fraction prints as an integer: 12.0 gives "12", while 2.5 fails the
    // comparison and keeps its dumped form "2.5".
    if (whole && static_cast<double>(*whole) == v->get<double>()) return QString::number(*whole);
    return QString::fromStdString(v->dump());
  }
  // Objects and arrays come back as their serialized JSON text.
  return QString::fromStdString(v->dump());
}

std::int64_t Int64Field(const json& object, const char* name, std::int64_t fallback) {
  const json* v = Member(object, name);
  if (!v) return fallback;
  // Unsigned first: nlohmann counts an unsigned number as an integer too.
  if (v->is_number_unsigned()) {
    const std::uint64_t n = v->get<std::uint64_t>();
    // Example: 18446744073709551615 is above INT64_MAX, so it yields the fallback instead of
    // wrapping negative.
    return n <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ? static_cast<std::int64_t>(n)
                                                                                       : fallback;
  }
  if (v->is_number_integer()) return v->get<std::int64_t>();
  if (v->is_number_float()) return WholePart(v->get<double>()).value_or(fallback);
  if (v->is_boolean()) return v->get<bool>() ? 1 : 0;
  if (v->is_string()) {
    bool ok = false;
    // Surrounding spaces are trimmed first: " 42 " gives 42, while "4.5" fails toLongLong and
    // gives the fallback.
    const qlonglong n = AppText::Trim(QString::fromStdString(v->get<std::string>())).toLongLong(&ok);
    return ok ? n : fallback;
  }
  return fallback;
}

bool BoolField(const json& object, const char* name, bool fallback) {
  const json* v = Member(object, name);
  if (!v) return fallback;
  if (v->is_boolean()) return v->get<bool>();
  // Any number, integral or fractional, is true unless it equals zero.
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
