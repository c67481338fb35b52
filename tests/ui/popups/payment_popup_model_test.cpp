/*
 * Unit tests for TPaymentPopupModel without widgets. Type turns a key string into keypad indices,
 * and Popup builds a model for an amount due, a count of currency decimals and options. The tests
 * cover cash and card tenders against the amount due, the card cap and the VAT share sent to the
 * terminal, keypad input rules, quick-cash suggestions and 32-bit edges. Card tests pass a
 * ScriptedCardService straight to TakeCard, so every terminal request can be read back from
 * CardScript::calls.
 */
#include "card_script.h"
#include "ui/popups/payment_popup_model.h"

#include <gtest/gtest.h>

namespace {

// Decimal digits of the currency, passed as Popup's minor argument. With 2, the keypad cases read
// "5.5" as 550 minor units. With 0, key 9 clears instead of adding a point.
constexpr int kKrw = 0;
constexpr int kUsd = 2;

// Keypad indices 0–8 are the digits 1–9, 9 is the point or clear key, 10 is zero and 11 is back,
// so "C" and "." send the same key.
void Type(TPaymentPopupModel& m, const QString& keys) {
  for (const QChar c : keys) {
    if (c == QLatin1Char('.') || c == QLatin1Char('C')) m.PressKey(9);
    else if (c == QLatin1Char('<')) m.PressKey(11);
    else if (c == QLatin1Char('0')) m.PressKey(10);
    else m.PressKey(c.unicode() - '1');
  }
}

// Builds the model with the flag false and an empty label. Only the amount due, the options and
// the decimal count vary across these tests.
TPaymentPopupModel Popup(std::int32_t due, int minor = kKrw, TPaymentPopupOptions options = {}) {
  return TPaymentPopupModel(due, options, false, QString(), minor);
}

}  // namespace

// Opening with an amount due prefills the input with it, so a single cash press settles exactly,
// with no change.
TEST(PaymentPopupModel, PrefilledCashConfirmCompletesWithOneTender) {
  auto m = Popup(12300);
  EXPECT_EQ(m.InputText(), QStringLiteral("12300"));
  EXPECT_TRUE(m.Prefilled());
  ASSERT_TRUE(m.TakeCash());
  ASSERT_EQ(m.Tenders().size(), 1u);
  EXPECT_EQ(m.Tenders()[0].Amount, 12300);
  EXPECT_EQ(m.Change(), 0);
  EXPECT_TRUE(m.Completed());
  EXPECT_EQ(m.ResultMethod(), QStringLiteral("cash"));
}

// Typing replaces the prefill. The tender records only the 12,300 due, while CashTendered keeps
// the 50,000 handed over: change is 50,000 − 12,300 = 37,700.
TEST(PaymentPopupModel, TypedCashReplacesPrefillAndGivesChange) {
  auto m = Popup(12300);
  Type(m, QStringLiteral("50000"));
  EXPECT_EQ(m.InputAmount(), 50000);
  ASSERT_TRUE(m.TakeCash());
  EXPECT_EQ(m.Tenders()[0].Amount, 12300);
  EXPECT_EQ(m.CashTendered(), 50000);
  EXPECT_EQ(m.ReceivedTotal(), 50000);
  EXPECT_EQ(m.Change(), 37700);
}

// The card takes 10,000 and leaves 2,300. The 5,000 in cash is then recorded as a 2,300 tender, so
// 15,000 is received and 2,700 is change. The script numbers the first approval A0001.
TEST(PaymentPopupModel, CardThenCashIsMixedAndCardIsCappedAtRemaining) {
  CardScript script;
  ScriptedCardService card(script);
  auto m = Popup(12300);
  m.SelectMethod(QStringLiteral("card"));
  Type(m, QStringLiteral("10000"));
  EXPECT_TRUE(m.TakeCard(card).Approved);
  EXPECT_FALSE(m.Completed());
  m.SelectMethod(QStringLiteral("cash"));
  Type(m, QStringLiteral("5000"));
  ASSERT_TRUE(m.TakeCash());
  ASSERT_EQ(m.Tenders().size(), 2u);
  EXPECT_EQ(m.Tenders()[0].PaymentMethod, QStringLiteral("card"));
  EXPECT_EQ(m.Tenders()[0].Amount, 10000);
  EXPECT_EQ(m.Tenders()[0].ApprovalNo, QStringLiteral("A0001"));
  EXPECT_EQ(m.Tenders()[1].Amount, 2300);
  EXPECT_EQ(m.ReceivedTotal(), 15000);
  EXPECT_EQ(m.Change(), 2700);
  EXPECT_EQ(m.ResultMethod(), QStringLiteral("mixed"));

  // A card input above the remaining amount asks the terminal for the remaining amount only.
  CardScript script2;
  ScriptedCardService card2(script2);
  auto m2 = Popup(12300);
  m2.SelectMethod(QStringLiteral("card"));
  Type(m2, QStringLiteral("20000"));
  m2.TakeCard(card2);
  ASSERT_EQ(script2.calls.size(), 1u);
  EXPECT_EQ(script2.calls[0].Amount, 12300);
  EXPECT_EQ(m2.ResultMethod(), QStringLiteral("card"));
}

// The share is vat × card ÷ due, truncated. For example 9,090 × 33,333 = 302,996,970, and ÷
// 100,000 gives 3,029.97, so 3,029. Likewise 181,818,181 × 1,999,999,999 ÷ 2,000,000,000 is
// 181,818,180.9, so 181,818,180.
TEST(PaymentPopupModel, CardVatShareIsTakenIn64BitsAndTruncated) {
  struct Case {
    std::int32_t due, vat, card;
    std::int64_t share;
  };
  // 1,000,000 × 90,909 does not fit 32 bits: the share must still be 90,909.
  const Case cases[] = {{100000, 9090, 100000, 9090},
                        {100000, 9090, 33333, 3029},
                        {1000000, 90909, 1000000, 90909},
                        {2000000000, 181818181, 1999999999, 181818180},
                        {10000, 0, 10000, 0}};
  for (const Case& c : cases) {
    CardScript script;
    ScriptedCardService card(script);
    TPaymentPopupOptions options;
    options.VatAmount = c.vat;
    auto m = Popup(c.due, kKrw, options);
    m.SelectMethod(QStringLiteral("card"));
    m.SetInputAmount(c.card);
    m.TakeCard(card);
    ASSERT_EQ(script.calls.size(), 1u);
    EXPECT_EQ(script.calls[0].Vat, c.share) << c.due << " " << c.card;
  }
}

// The script still answers with A0001, yet the tender keeps no approval number for this provider.
TEST(PaymentPopupModel, ManualProviderLeavesTheApprovalNumberEmpty) {
  CardScript script;
  script.ProviderId = QStringLiteral("MANUAL");
  ScriptedCardService card(script);
  auto m = Popup(5000);
  m.SelectMethod(QStringLiteral("card"));
  ASSERT_TRUE(m.TakeCard(card).Approved);
  EXPECT_EQ(m.Tenders()[0].ApprovalNo, QString());
}

// The prefilled 8,000 stays in the input and the mode stays card, so the cashier can retry at
// once.
TEST(PaymentPopupModel, DeclinedCardAddsNothingAndKeepsTheInput) {
  CardScript script;
  script.declines.push_back(QStringLiteral("한도 초과"));
  ScriptedCardService card(script);
  auto m = Popup(8000);
  m.SelectMethod(QStringLiteral("card"));
  const auto outcome = m.TakeCard(card);
  EXPECT_TRUE(outcome.Attempted);
  EXPECT_FALSE(outcome.Approved);
  EXPECT_EQ(outcome.Message, QStringLiteral("한도 초과"));
  EXPECT_TRUE(m.Tenders().empty());
  EXPECT_EQ(m.InputAmount(), 8000);
  EXPECT_EQ(m.Method(), QStringLiteral("card"));
}

// A prepayment opens with an empty input. One tender of any size completes it: 20,000 in cash on
// 15,000 records 15,000 with 5,000 change, and a card of only 8,000 also completes.
TEST(PaymentPopupModel, PrePaymentCompletesAfterOneTender) {
  TPaymentPopupOptions options;
  options.PrePayment = true;
  auto cash = Popup(15000, kKrw, options);
  EXPECT_EQ(cash.InputText(), QString());
  Type(cash, QStringLiteral("20000"));
  ASSERT_TRUE(cash.TakeCash());
  EXPECT_EQ(cash.Tenders()[0].Amount, 15000);
  EXPECT_EQ(cash.Change(), 5000);
  EXPECT_TRUE(cash.Completed());

  CardScript script;
  ScriptedCardService card(script);
  auto byCard = Popup(15000, kKrw, options);
  byCard.SelectMethod(QStringLiteral("card"));
  byCard.SetInputAmount(8000);
  ASSERT_TRUE(byCard.TakeCard(card).Approved);
  EXPECT_EQ(byCard.Tenders()[0].Amount, 8000);
  EXPECT_TRUE(byCard.Completed());
  EXPECT_EQ(byCard.ResultMethod(), QStringLiteral("card"));
}

// Nothing is due, so the model is complete from the start, reports cash and refuses a cash press.
TEST(PaymentPopupModel, NothingDueOpensCompletedAsCash) {
  auto m = Popup(0);
  EXPECT_TRUE(m.Completed());
  EXPECT_TRUE(m.Tenders().empty());
  EXPECT_EQ(m.ResultMethod(), QStringLiteral("cash"));
  EXPECT_FALSE(m.TakeCash());
}

// Each case opens with an empty input, types its keys and checks the shown text and the parsed
// amount in minor units.
TEST(PaymentPopupModel, KeypadRules) {
  struct Case {
    int minor;
    QString keys;
    QString text;
    std::int32_t amount;
  };
  const Case cases[] = {
      {kKrw, QStringLiteral("0"), QString(), 0},                          // no leading zero
      {kKrw, QStringLiteral("1234567890123"), QStringLiteral("123456789012"), 0},  // 13th digit refused, >int32 reads 0
      {kKrw, QStringLiteral("12C"), QString(), 0},                        // "C" empties
      {kKrw, QStringLiteral("123<"), QStringLiteral("12"), 12},
      {kUsd, QStringLiteral("5.5"), QStringLiteral("5.5"), 550},
      {kUsd, QStringLiteral("1234"), QStringLiteral("1234"), 1234},       // without a point: minor units
      {kUsd, QStringLiteral("1.234"), QStringLiteral("1.23"), 123},       // third decimal refused
      {kUsd, QStringLiteral(".5"), QStringLiteral("0.5"), 50},
      {kUsd, QStringLiteral("1..2"), QStringLiteral("1.2"), 120},
  };
  for (const Case& c : cases) {
    TPaymentPopupOptions options;
    options.PrePayment = true;  // empty input at opening
    auto m = Popup(100000, c.minor, options);
    Type(m, c.keys);
    EXPECT_EQ(m.InputText(), c.text) << c.keys.toStdString();
    EXPECT_EQ(m.InputAmount(), c.amount) << c.keys.toStdString();
  }
  // A prefilled USD popup: key 9 shows a point, and back on the prefilled text empties it rather
  // than deleting one digit.
  auto m = Popup(100, kUsd);
  EXPECT_EQ(m.ClearKeyCaption(), QStringLiteral("."));
  Type(m, QStringLiteral("<"));  // back on a prefilled input clears it
  EXPECT_EQ(m.InputText(), QString());
}

// The list starts with the amount itself and rounds it up to higher steps, without repeats. 12,300
// gives 13,000, 15,000, 20,000 and 50,000. For 7,300 two roundings meet at 10,000, which appears
// once. 50,000 offers only itself, and 0 offers nothing.
TEST(PaymentPopupModel, QuickCashSuggestions) {
  using V = std::vector<std::int64_t>;
  EXPECT_EQ(TPaymentPopupModel::QuickCashValues(12300), (V{12300, 13000, 15000, 20000, 50000}));
  EXPECT_EQ(TPaymentPopupModel::QuickCashValues(7300), (V{7300, 8000, 10000, 50000}));
  EXPECT_EQ(TPaymentPopupModel::QuickCashValues(50000), (V{50000}));
  EXPECT_EQ(TPaymentPopupModel::QuickCashValues(1000), (V{1000, 5000, 10000, 50000}));
  EXPECT_EQ(TPaymentPopupModel::QuickCashValues(0), V{});
  // Near the 32-bit edge no rounding beyond it is offered.
  EXPECT_EQ(TPaymentPopupModel::QuickCashValues(2147483000), (V{2147483000}));
}

// Sums near INT32_MAX: 2,147,483,000 settles exactly, and a prepayment receiving 2,147,483,647 on
// 2,000,000,000 reports change of 147,483,647 with no wrap.
TEST(PaymentPopupModel, LargeCashOnALargeBillDoesNotWrap) {
  auto m = Popup(2147483000);
  m.SetInputAmount(2147483000);
  ASSERT_TRUE(m.TakeCash());
  EXPECT_TRUE(m.Completed());
  TPaymentPopupOptions options;
  options.PrePayment = true;
  auto pre = Popup(2000000000, kKrw, options);
  pre.SetInputAmount(2147483647);
  ASSERT_TRUE(pre.TakeCash());
  EXPECT_EQ(pre.ReceivedTotal(), 2147483647);
  EXPECT_EQ(pre.Change(), 147483647);
}
