#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

// Reading the store server's JSON. Request bodies are nlohmann::ordered_json so
// their members keep the order they were written in.
namespace SyncJson {

using json = nlohmann::ordered_json;

// True with `out` set when `body` is one JSON object; false for an empty body,
// invalid JSON or any other kind of value. Never throws.
bool ParseObject(const QByteArray& body, json& out);

// Member as text: empty when missing or null, a string as it is, a number as
// its digits (integers without ".0"), true/false as words.
QString StringField(const json& object, const char* name);
// Member as a 64-bit integer: `fallback` when missing, null or not convertible
// (a string of digits converts; a number outside the 64-bit range, 2^63 or 1e300,
// does not). A fraction is cut towards zero.
std::int64_t Int64Field(const json& object, const char* name, std::int64_t fallback);
bool BoolField(const json& object, const char* name, bool fallback);
// The member when it is an object / array, else nullptr.
const json* Object(const json& object, const char* name);
const json* Array(const json& object, const char* name);

// Text to a JSON string value (UTF-8).
inline std::string Str(const QString& s) { return s.toStdString(); }

}  // namespace SyncJson
