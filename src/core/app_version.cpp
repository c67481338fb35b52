/*
 * Parses version texts into TVersionParts and orders them. CompareVersions parses both sides,
 * compares major, minor and patch as 64-bit numbers, then hands the text after the first dash to
 * ComparePreRelease, which walks the dot-separated identifiers pairwise. Texts that fail to parse
 * fall back to a trimmed, ASCII case-insensitive text comparison below all versions.
 */
#include "core/app_version.h"

#include "core/app_text.h"

#include <QStringList>

namespace AppVersion {
namespace {

// Reduces QString::compare's result of any size to -1, 0 or 1, the range the header promises.
int Sign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

// Only ASCII letters are folded; any other character still compares by its UTF-16 code unit.
int CompareIgnoringCase(const QString& a, const QString& b) {
  return Sign(QString::compare(AppText::LowerAscii(a), AppText::LowerAscii(b), Qt::CaseSensitive));
}

// A whole, non-negative 64-bit number written in digits only.
bool ParsePart(const QString& text, std::int64_t& value) {
  if (text.isEmpty()) return false;
  // Checking every character first keeps signs, spaces and other non-digits out before toLongLong
  // runs; ok then stays false only for a value beyond the int64 range.
  for (QChar c : text)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  bool ok = false;
  value = text.toLongLong(&ok);
  return ok;
}

}  // namespace

QString CurrentAppVersion() { return QStringLiteral("v0.6.0-beta"); }

bool TryParseVersion(const QString& text, TVersionParts& parts) {
  // Resetting first means a failed parse leaves zeros and an empty pre-release, never a
  // half-filled result.
  parts = TVersionParts{};
  QString s = AppText::Trim(text);
  if (s.startsWith(QLatin1Char('v')) || s.startsWith(QLatin1Char('V'))) s.remove(0, 1);
  // Only the first dash splits: "1.2.3-rc-1" gives the numbers "1.2.3" and the pre-release "rc-1".
  const qsizetype dash = s.indexOf(QLatin1Char('-'));
  QString pre;
  if (dash >= 0) {
    pre = s.mid(dash + 1);
    s = s.left(dash);
  }
  const QStringList numbers = s.split(QLatin1Char('.'));
  if (numbers.size() != 3) return false;
  TVersionParts parsed;
  if (!ParsePart(numbers[0], parsed.Major) || !ParsePart(numbers[1], parsed.Minor) ||
      !ParsePart(numbers[2], parsed.Patch))
    return false;
  parsed.PreRelease = pre;
  parts = parsed;
  return true;
}

int CompareInt64(std::int64_t a, std::int64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

bool IsNumericIdentifier(const QString& text, std::int64_t& value) { return ParsePart(text, value); }

int ComparePreRelease(const QString& a, const QString& b) {
  if (a == b) return 0;
  if (a.isEmpty()) return 1;
  if (b.isEmpty()) return -1;
  const QStringList left = a.split(QLatin1Char('.'));
  const QStringList right = b.split(QLatin1Char('.'));
  const qsizetype shared = std::min(left.size(), right.size());
  for (qsizetype i = 0; i < shared; ++i) {
    if (left[i] == right[i]) continue;
    std::int64_t x = 0;
    std::int64_t y = 0;
    const bool xNumeric = IsNumericIdentifier(left[i], x);
    const bool yNumeric = IsNumericIdentifier(right[i], y);
    int result = 0;
    // For example, "beta.2" against "beta.10" gives -1 because 2 < 10, and "1" against "rc" gives
    // -1 because numbers come first.
    if (xNumeric && yNumeric)
      result = CompareInt64(x, y);
    else if (xNumeric)
      result = -1;
    else if (yNumeric)
      result = 1;
    else
      result = CompareIgnoringCase(left[i], right[i]);
    if (result != 0) return result;
  }
  // All shared identifiers tied, so the longer list ranks later: "alpha" < "alpha.1".
  return CompareInt64(left.size(), right.size());
}

int CompareVersions(const QString& a, const QString& b) {
  TVersionParts x;
  TVersionParts y;
  const bool xParses = TryParseVersion(a, x);
  const bool yParses = TryParseVersion(b, y);
  // Mixing the numeric and the text comparison would not be an order ("1.10.0"
  // > "1.9.0" > "1.5" > "1.10.0"): a text that is no version ranks below every
  // version, so it is never offered as newer.
  if (xParses != yParses) return xParses ? 1 : -1;
  if (xParses) {
    if (int r = CompareInt64(x.Major, y.Major)) return r;
    if (int r = CompareInt64(x.Minor, y.Minor)) return r;
    if (int r = CompareInt64(x.Patch, y.Patch)) return r;
    return ComparePreRelease(x.PreRelease, y.PreRelease);
  }
  // Neither side parses, so " abc " and "ABC" compare as equal.
  return CompareIgnoringCase(AppText::Trim(a), AppText::Trim(b));
}

}  // namespace AppVersion
