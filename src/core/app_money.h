#pragma once

#include "core/currency_profile.h"

#include <QString>

#include <cstdint>

// Money texts: stored amounts (signed 64-bit minor units of the store's currency)
// to display texts, and typed money back to amounts. Separators are fixed, ","
// for thousands and "." for decimals, whatever the system locale, in both
// directions, and all arithmetic is on integers, so a text read back gives the
// amount that was written.
namespace AppMoney {

// The store's currency, from the cached profile (see currency_profile.h).
int DisplayDecimals();
int CurrencyMinorUnit();
QString StoreCurrencyCode();

// The text after an amount: "원" for KRW in Korean, " KRW" in the other languages,
// " USD", " AUD", " JPY", " CAD", " EUR", " GBP", or a blank and the code as
// passed. An empty code means the store's currency.
QString CurrencySuffix(const QString& currencyCode);

// "#,##0", or "#,##0." and one "0" per display decimal.
QString MoneyFormatPattern();

// The amount grouped by thousands with the store's display decimals, rounded half
// away from zero to them; no suffix. "1,234,500", "1,234.56", "-5,000".
QString FormatMoneyAmount(std::int64_t amount);
QString FormatMoneyAmountInt(std::int32_t amount);
// The amount text followed by the suffix of the code (empty: the store's currency).
QString FormatMoney(const QString& currencyCode, std::int64_t amount);
QString FormatMoneyInt(std::int32_t amount, const QString& currencyCode = QString());

// The same for an amount stored in another currency, e.g. an order's own snapshot.
QString FormatMoneyAmountIn(std::int64_t amount, int minorUnit, int displayDecimals);
QString FormatMoneyIn(const TStoreCurrencyProfile& currency, std::int64_t amount);

// The text for an edit field: every digit of the minor unit, whatever the display
// decimals, so that saving the field unchanged keeps the stored amount.
QString FormatMoneyEditText(std::int64_t amount);

// Trimmed, without ",", blanks, tabs, the codes KRW USD AUD JPY CAD EUR GBP
// (ASCII case ignored) and "원".
QString NormalizeMoneyText(const QString& text);

// Reads typed money in the store's currency into minor units. Accepts an optional
// leading "-", digits with or without correct thousands grouping, and for a
// currency with a minor unit a "." with at most that many decimals; blanks,
// currency codes and "원" are ignored. Anything else (wrong grouping such as
// "1,2,3", too many decimals, letters, an empty text, a value beyond 64 bits)
// gives false and 0. A negative amount is returned as read: screens check the sign.
// The store's own currency code is ignored as well.
bool TryParseMoney(const QString& text, std::int64_t& amount);
// The same, also false and 0 outside -2,147,483,648..2,147,483,647.
bool TryParseMoneyInt(const QString& text, std::int32_t& amount);
// The parser for an explicit number of minor digits.
bool TryParseMoneyIn(const QString& text, int minorUnit, std::int64_t& amount);

}  // namespace AppMoney

// The routines the rest of the program calls without the module name.
using AppMoney::CurrencySuffix;
using AppMoney::FormatMoney;
using AppMoney::FormatMoneyAmount;
using AppMoney::NormalizeMoneyText;
using AppMoney::TryParseMoney;
using AppMoney::TryParseMoneyInt;
