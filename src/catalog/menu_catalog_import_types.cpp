/*
 * Shared helpers for the menu catalog CSV package: column lists in file order, money text
 * formatting and parsing in minor units, code checks, and the case-folded code key. They also
 * build, localize and count issues, and parse bool and integer cells strictly. The parsers report
 * failure by returning false instead of throwing, so callers choose their own fallback.
 */
#include "catalog/menu_catalog_import_types.h"

#include "core/app_locale.h"
#include "core/app_money.h"
#include "core/app_text.h"

#include <algorithm>

namespace MenuCatalogImportTypes {

// Column order here is the order the writer puts the columns in.
QStringList ManifestColumns() {
  return {"format_version",    "exported_at",  "store_profile_id",          "store_name",
          "currency_code",     "currency_minor_unit", "currency_display_decimals", "import_mode_hint"};
}
QStringList CategoryColumns() {
  return {"category_code", "name", "sort_order", "is_active", "default_tax_treatment", "kitchen_printer_profile_code"};
}
QStringList MenuColumns() {
  return {"menu_code",      "name",          "category_code",     "base_price",         "description",
          "sort_order",     "is_sold_out",   "is_hidden",         "is_recommended",     "tax_treatment",
          "auto_discount_kind", "auto_discount_value", "auto_discount_min_quantity", "auto_discount_reason",
          "kitchen_printer_profile_code"};
}
QStringList OptionGroupColumns() {
  return {"group_code",       "name",            "selection_type", "min_select_count",
          "max_select_count", "allow_duplicate", "sort_order",     "is_active"};
}
QStringList OptionItemColumns() {
  return {"group_code", "item_code", "name", "price_delta", "is_default", "is_hidden", "sort_order"};
}
QStringList MenuOptionLinkColumns() {
  return {"menu_code",         "group_code",          "link_sort_order",
          "required_override", "min_select_override", "max_select_override"};
}
QStringList KitchenPrinterColumns() { return {"profile_code", "display_name", "station_code", "is_enabled"}; }

TMenuCatalogCsvRowRef MakeRowRef(const QString& fileName, int rowNumber) { return {fileName, rowNumber}; }

// Example: digits 2 and amount -1205 give the magnitude 1205 and m 100, then "12" + "." + "05", so
// the result is "-12.05". Zero or negative digits give the plain integer.
QString FormatMoneyText(int digits, std::int64_t amount) {
  if (digits <= 0) return QString::number(amount);
  std::uint64_t m = 1;
  for (int i = 0; i < digits; ++i) m *= 10;
  // The magnitude in unsigned arithmetic, so the most negative amount has one too.
  const std::uint64_t a = amount < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(amount)
                                     : static_cast<std::uint64_t>(amount);
  QString text = QString::number(a / m) + QLatin1Char('.') +
                 QStringLiteral("%1").arg(a % m, digits, 10, QLatin1Char('0'));
  return amount < 0 ? QLatin1Char('-') + text : text;
}

bool TryParseMoneyText(const QString& text, int digits, std::int64_t& amount) {
  // `amount` is reset first, so every failure leaves 0 behind.
  amount = 0;
  if (digits < 0 || digits > kMaxMinorUnit) return false;
  const QString trimmed = AppText::Trim(text);
  if (trimmed.isEmpty()) return false;
  // Only digits, grouping, blanks, "." and a leading "-": the shared parser would
  // also drop currency names, which a price cell does not carry.
  for (QChar c : trimmed)
    if (!c.isDigit() && c != QLatin1Char(',') && c != QLatin1Char('.') && c != QLatin1Char('-') &&
        c != QLatin1Char(' '))
      return false;
  bool anyDigit = false;
  // isDigit also accepts digits of other scripts; they fail here, so only ASCII 0-9 reach the
  // money parser.
  for (QChar c : trimmed) {
    if (c.isDigit() && (c.unicode() < '0' || c.unicode() > '9')) return false;
    anyDigit = anyDigit || c.isDigit();
  }
  if (!anyDigit) return false;
  // ".5" is half a unit and "1." one whole unit, as a spreadsheet may write them;
  // a currency without minor digits takes no "." at all.
  QString cell = trimmed;
  const qsizetype start = cell.startsWith(QLatin1Char('-')) ? 1 : 0;
  // "-.5" becomes "-0.5" and ".5" becomes "0.5".
  if (cell.mid(start).startsWith(QLatin1Char('.'))) cell.insert(start, QLatin1Char('0'));
  // "12." becomes "12" when the currency has minor digits. With digits 0 the "." stays and goes on
  // to the money parser.
  if (digits > 0 && cell.endsWith(QLatin1Char('.')) && cell.size() >= 2 && cell.at(cell.size() - 2).isDigit())
    cell.chop(1);
  return AppMoney::TryParseMoneyIn(cell, digits, amount);
}

bool IsValidCode(const QString& text) {
  const QString s = AppText::Trim(text);
  // The length limit applies to the trimmed text, so surrounding blanks never count against it.
  if (s.isEmpty() || s.size() > kMaxCodeLength) return false;
  return std::all_of(s.begin(), s.end(), [](QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == '_';
  });
}

// Example: " ab-1 " gives "AB-1", so "ab-1" and "AB-1" are one code.
QString CodeKey(const QString& code) { return AppText::UpperAscii(AppText::Trim(code)); }

TMenuCatalogImportIssue MakeIssue(std::uint8_t severity, const TMenuCatalogCsvRowRef& ref, const QString& column,
                                  const TMenuCatalogImportText& text, const QStringList& args) {
  // Message is always filled from the English pattern; the Korean pattern is kept only for
  // LocalIssueMessage.
  TMenuCatalogImportIssue issue{severity, ref.FileName, ref.RowNumber, column, {}, QString::fromUtf8(text.Korean),
                                QString::fromUtf8(text.English), args};
  issue.Message = AppText::Fill(issue.EnglishPattern, args);
  return issue;
}

QString LocalIssueMessage(const TMenuCatalogImportIssue& issue) {
  // Issues built without patterns fall back to their stored Message.
  if (issue.EnglishPattern.isEmpty()) return issue.Message;
  return AppText::Fill(AppLocale::LocalText(issue.KoreanPattern, issue.EnglishPattern), issue.Args);
}

int CountErrors(const std::vector<TMenuCatalogImportIssue>& issues) {
  // Severity 0 counts as an error and 1 as a warning; any other value is counted by neither.
  return static_cast<int>(std::count_if(issues.begin(), issues.end(), [](const auto& i) { return i.Severity == 0; }));
}

int CountWarnings(const std::vector<TMenuCatalogImportIssue>& issues) {
  return static_cast<int>(std::count_if(issues.begin(), issues.end(), [](const auto& i) { return i.Severity == 1; }));
}

bool HasErrors(const std::vector<TMenuCatalogImportIssue>& issues) { return CountErrors(issues) > 0; }

bool TryParseBool(const QString& text, bool& value) {
  const QString s = AppText::LowerAscii(AppText::Trim(text));
  if (s == QLatin1String("true") || s == QLatin1String("1") || s == QLatin1String("yes")) {
    value = true;
    return true;
  }
  if (s == QLatin1String("false") || s == QLatin1String("0") || s == QLatin1String("no")) {
    value = false;
    return true;
  }
  // Any other text, blank included, fails and leaves `value` unchanged.
  return false;
}

bool IsTrueWord(const QString& text) {
  bool value = false;
  return TryParseBool(text, value) && value;
}

bool TryParseInt(const QString& text, int& value) {
  const QString s = AppText::Trim(text);
  if (s.isEmpty()) return false;
  for (qsizetype i = 0; i < s.size(); ++i) {
    const char16_t u = s[i].unicode();
    // A sign is allowed only as the first character and never alone, so "+", "-" and "1 2" fail
    // here. toInt then rejects values beyond 32 bits such as "3000000000", and `value` is left
    // unchanged on every failure.
    const bool sign = i == 0 && (u == '-' || u == '+') && s.size() > 1;
    if (!sign && (u < '0' || u > '9')) return false;
  }
  bool ok = false;
  const int v = s.toInt(&ok);
  if (!ok) return false;
  value = v;
  return true;
}

}  // namespace MenuCatalogImportTypes
