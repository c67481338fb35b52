#include "core/app_money.h"

#include "core/app_locale.h"
#include "core/app_text.h"
#include "core/money_limits.h"

#include <limits>

namespace AppMoney {
namespace {

constexpr int kMaxDigits = 3;

int ClampDigits(int digits) { return digits < 0 ? 0 : (digits > kMaxDigits ? kMaxDigits : digits); }

std::uint64_t Pow10(int digits) {
  std::uint64_t factor = 1;
  for (int i = 0; i < digits; ++i) factor *= 10;
  return factor;
}

QString GroupThousands(std::uint64_t value) {
  QString digits = QString::number(value);
  for (qsizetype pos = digits.size() - 3; pos > 0; pos -= 3) digits.insert(pos, QLatin1Char(','));
  return digits;
}

const char* const kCurrencyCodes[] = {"KRW", "USD", "AUD", "JPY", "CAD", "EUR", "GBP"};

bool IsDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

bool AllDigits(QStringView s) {
  if (s.isEmpty()) return false;
  for (QChar c : s)
    if (!IsDigit(c)) return false;
  return true;
}

// Trim, drop blanks and tabs, the currency codes and "원"; commas stay so that the
// grouping can be checked.
QString StripMarks(const QString& text) {
  QString s = AppText::Trim(text);
  s.remove(QLatin1Char(' '));
  s.remove(QLatin1Char('\t'));
  for (const char* code : kCurrencyCodes) s.remove(QLatin1String(code), Qt::CaseInsensitive);
  s.remove(QStringLiteral("원"));
  return s;
}

// Digits of the whole part: plain, or grouped by "," as 1-3 digits then groups of 3.
bool ReadWholeDigits(QStringView text, QString& digits) {
  if (!text.contains(QLatin1Char(','))) {
    if (!AllDigits(text)) return false;
    digits = text.toString();
    return true;
  }
  const QList<QStringView> groups = text.split(QLatin1Char(','));
  for (qsizetype i = 0; i < groups.size(); ++i) {
    const qsizetype size = groups[i].size();
    const bool fits = i == 0 ? (size >= 1 && size <= 3) : size == 3;
    if (!fits || !AllDigits(groups[i])) return false;
  }
  digits = text.toString().remove(QLatin1Char(','));
  return true;
}

}  // namespace

int DisplayDecimals() { return CurrentCurrencyProfile().DisplayDecimals; }

int CurrencyMinorUnit() { return CurrentCurrencyProfile().MinorUnit; }

QString StoreCurrencyCode() { return CurrentCurrencyProfile().CurrencyCode; }

QString CurrencySuffix(const QString& currencyCode) {
  QString code = AppText::Trim(currencyCode);
  if (code.isEmpty()) code = StoreCurrencyCode();
  if (code.isEmpty()) return QString();
  // None of the suffixes is a translation key, so every language but Korean
  // shows the English form; deciding that here keeps the translation table (a
  // main-thread structure) out of money texts that the assistant's worker formats.
  if (AppText::SameText(code, QStringLiteral("KRW")))
    return AppLocale::CurrentLanguage() == TAppLanguage::Korean ? QStringLiteral("원") : QStringLiteral(" KRW");
  for (const char* known : kCurrencyCodes)
    if (AppText::SameText(code, QLatin1String(known))) return QLatin1Char(' ') + QLatin1String(known);
  return QLatin1Char(' ') + code;
}

QString MoneyFormatPattern() {
  const int decimals = DisplayDecimals();
  if (decimals <= 0) return QStringLiteral("#,##0");
  return QStringLiteral("#,##0.") + QString(decimals, QLatin1Char('0'));
}

QString FormatMoneyAmountIn(std::int64_t amount, int minorUnit, int displayDecimals) {
  const int minor = ClampDigits(minorUnit);
  const int decimals = ClampDigits(displayDecimals) > minor ? minor : ClampDigits(displayDecimals);
  // The magnitude as unsigned, so the most negative amount has one too.
  const bool negative = amount < 0;
  std::uint64_t magnitude =
      negative ? std::uint64_t{0} - static_cast<std::uint64_t>(amount) : static_cast<std::uint64_t>(amount);
  // Drop the digits that are not shown, rounding half away from zero.
  const std::uint64_t dropped = Pow10(minor - decimals);
  if (dropped > 1) {
    const std::uint64_t rest = magnitude % dropped;
    magnitude /= dropped;
    if (rest * 2 >= dropped) ++magnitude;
  }
  const std::uint64_t unit = Pow10(decimals);
  QString text = GroupThousands(magnitude / unit);
  if (decimals > 0)
    text += QLatin1Char('.') + QStringLiteral("%1").arg(magnitude % unit, decimals, 10, QLatin1Char('0'));
  if (negative && magnitude != 0) text.prepend(QLatin1Char('-'));
  return text;
}

QString FormatMoneyAmount(std::int64_t amount) {
  const TStoreCurrencyProfile profile = CurrentCurrencyProfile();
  return FormatMoneyAmountIn(amount, profile.MinorUnit, profile.DisplayDecimals);
}

QString FormatMoneyAmountInt(std::int32_t amount) { return FormatMoneyAmount(amount); }

QString FormatMoney(const QString& currencyCode, std::int64_t amount) {
  return FormatMoneyAmount(amount) + CurrencySuffix(currencyCode);
}

QString FormatMoneyInt(std::int32_t amount, const QString& currencyCode) { return FormatMoney(currencyCode, amount); }

QString FormatMoneyIn(const TStoreCurrencyProfile& currency, std::int64_t amount) {
  return FormatMoneyAmountIn(amount, currency.MinorUnit, currency.DisplayDecimals) +
         CurrencySuffix(currency.CurrencyCode);
}

QString FormatMoneyEditText(std::int64_t amount) {
  const int minor = CurrencyMinorUnit();
  return FormatMoneyAmountIn(amount, minor, minor);
}

QString NormalizeMoneyText(const QString& text) { return StripMarks(text).remove(QLatin1Char(',')); }

bool TryParseMoneyIn(const QString& text, int minorUnit, std::int64_t& amount) {
  amount = 0;
  const int minor = ClampDigits(minorUnit);
  const QString stripped = StripMarks(text);
  QStringView s = stripped;
  if (s.isEmpty()) return false;

  const bool negative = s.startsWith(QLatin1Char('-'));
  if (negative) s = s.mid(1);

  QStringView whole = s;
  QStringView fraction;
  const qsizetype point = s.indexOf(QLatin1Char('.'));
  if (point >= 0) {
    if (minor == 0) return false;  // whole numbers only
    whole = s.left(point);
    fraction = s.mid(point + 1);
    // More decimals than the currency stores would have to be cut or rounded
    // away silently: the entry is refused instead.
    if (!AllDigits(fraction) || fraction.size() > minor) return false;
  }
  QString wholeDigits;
  if (!ReadWholeDigits(whole, wholeDigits)) return false;

  // Accumulate the magnitude in unsigned 64 bits; anything beyond the signed
  // range (one more for a negative amount) is refused, never wrapped.
  const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
  std::uint64_t magnitude = 0;
  const auto push = [&](QChar digit) {
    const std::uint64_t d = static_cast<std::uint64_t>(digit.unicode() - '0');
    if (magnitude > (limit - d) / 10) return false;
    magnitude = magnitude * 10 + d;
    return true;
  };
  for (QChar c : wholeDigits)
    if (!push(c)) return false;
  for (int i = 0; i < minor; ++i)
    if (!push(i < fraction.size() ? fraction[i] : QLatin1Char('0'))) return false;

  amount = negative ? static_cast<std::int64_t>(std::uint64_t{0} - magnitude) : static_cast<std::int64_t>(magnitude);
  return true;
}

bool TryParseMoney(const QString& text, std::int64_t& amount) {
  const TStoreCurrencyProfile profile = CurrentCurrencyProfile();
  // The store's own code is dropped too, so that every text FormatMoney writes
  // reads back, whichever currency the store keeps.
  QString own = text;
  if (!profile.CurrencyCode.isEmpty()) own.remove(profile.CurrencyCode, Qt::CaseInsensitive);
  return TryParseMoneyIn(own, profile.MinorUnit, amount);
}

bool TryParseMoneyInt(const QString& text, std::int32_t& amount) {
  amount = 0;
  std::int64_t value = 0;
  if (!TryParseMoney(text, value) || !MoneyLimits::FitsInt32(value)) return false;
  amount = static_cast<std::int32_t>(value);
  return true;
}

}  // namespace AppMoney
