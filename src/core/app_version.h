#pragma once

#include <QString>

#include <cstdint>

struct TVersionParts {
  std::int64_t Major = 0;
  std::int64_t Minor = 0;
  std::int64_t Patch = 0;
  QString PreRelease;  // empty for a release
};

// Version texts of the program and of the releases the update check offers:
// "[v]MAJOR.MINOR.PATCH[-PRE.RELEASE.IDS]".
namespace AppVersion {

QString CurrentAppVersion();  // "v0.6.0-beta"
bool TryParseVersion(const QString& text, TVersionParts& parts);
// -1, 0 or 1; a total order. A text that does not parse ranks below every version;
// such texts compare among themselves as text ignoring ASCII case.
int CompareVersions(const QString& a, const QString& b);
// -1, 0 or 1; a release (empty) is after any pre-release. Identifiers compare
// numerically when both are numbers, numbers before words, words ignoring
// ASCII case; identifiers equal under these rules move on to the next one, so
// the comparison is a consistent order (a < b exactly when b > a).
int ComparePreRelease(const QString& a, const QString& b);
bool IsNumericIdentifier(const QString& text, std::int64_t& value);
int CompareInt64(std::int64_t a, std::int64_t b);

}  // namespace AppVersion
