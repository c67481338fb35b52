#include "table_fixture.h"

#include "core/app_locale.h"
#include "domain/cart_service.h"
#include "domain/dutch_pay_service.h"
#include "domain/tax_service.h"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>
#include <gtest/gtest.h>

namespace {

using S = TDutchPayService;

TCartLineList Cart(std::initializer_list<std::tuple<const char*, const char*, std::int64_t, int>> lines) {
  TCartLineList cart;
  for (const auto& [id, name, price, quantity] : lines) cart.push_back(TableDbTest::Line(id, name, price, quantity));
  return cart;
}

TEST(DutchPayEqualShares, ShareAmountsAddUpToTheBalance) {
  struct Case {
    int guests, now, paid;
    std::int64_t balance, expected;
  };
  const Case cases[] = {
      {3, 1, 0, 10000, 3334}, {3, 1, 1, 6666, 3333}, {3, 2, 0, 10000, 6667}, {3, 5, 0, 10000, 10000},
      {3, 1, 5, 1000, 1000},  // over-paid shares: one share of what is left
      {0, 1, 0, 10000, 0},    {3, 0, 0, 10000, 0},  {3, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.guests << "/" << c.now << "/" << c.paid << "/" << c.balance);
    EXPECT_EQ(S::EqualShareAmount(c.guests, c.now, c.paid, c.balance), c.expected);
  }
  EXPECT_EQ(S::RemainingGuests(3, 5), 1);
  EXPECT_EQ(S::RemainingGuests(4, 1), 3);

  // Paying share by share never loses or adds a minor unit.
  std::int64_t balance = 10001;
  std::int64_t paid = 0;
  for (int share = 0; share < 7; ++share) {
    const std::int64_t amount = S::EqualShareAmount(7, 1, share, balance);
    paid += amount;
    balance -= amount;
  }
  EXPECT_EQ(paid, 10001);
  EXPECT_EQ(balance, 0);
}

TEST(DutchPayEqualShares, Quotes) {
  TDutchPayQuote quote;
  S::QuoteEqualSplit(4, 1, false, 0, 10000, quote);
  EXPECT_EQ(quote.QuotedAmount, 2500);
  EXPECT_EQ(quote.RemainingAfter, 7500);
  EXPECT_EQ(quote.SettlementKind, "equal_split");
  EXPECT_EQ(quote.Label, "1/4인분");
  EXPECT_EQ(quote.MetaJson, R"({"guest_count":4,"share_count":1})");

  // The label and meta keep the k that was asked for, even when it is clipped.
  S::QuoteEqualSplit(3, 5, false, 0, 10000, quote);
  EXPECT_EQ(quote.QuotedAmount, 10000);
  EXPECT_EQ(quote.SettlementKind, "full");
  EXPECT_EQ(quote.Label, "5/3인분 (잔액)");
  EXPECT_EQ(quote.MetaJson, R"({"guest_count":3,"share_count":5,"full_remaining":true})");
}

TEST(DutchPayEqualShares, ValidationMessagesInRuleOrder) {
  struct Case {
    int guests, now, paid;
    std::int64_t balance;
    const char* message;
  };
  const Case cases[] = {
      {1, 1, 0, 10000, "인원은 2명 이상이어야 합니다."},
      {3, 0, 3, 10000, "남은 인분이 없습니다."},
      {3, 0, 0, 10000, "이번 인분을 선택해 주세요."},
      {4, 3, 2, 10000, "이번 인분은 남은 2인분 이하여야 합니다."},
      {3, 1, 0, 0, "결제할 금액이 없습니다."},
      {3, 1, 0, 10000, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    QString message = "stale";
    S::ValidateEqualSplit(c.guests, c.now, c.paid, c.balance, message);
    EXPECT_EQ(message, QString::fromUtf8(c.message));
  }
}

TEST(DutchPayAmount, QuotesAndValidation) {
  AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
  TDutchPayQuote quote;
  S::QuoteAmountSplit(false, 12000, 30000, quote);
  EXPECT_EQ(quote.Mode, DutchPayMode::kAmount);
  EXPECT_EQ(quote.QuotedAmount, 12000);
  EXPECT_EQ(quote.RemainingAfter, 18000);
  EXPECT_EQ(quote.SettlementKind, "amount_split");
  EXPECT_EQ(quote.Label, "금액 12,000원");
  EXPECT_EQ(quote.MetaJson, R"({"requested_amount":12000})");

  // The whole balance is "full" even with the flag off.
  S::QuoteAmountSplit(false, 30000, 30000, quote);
  EXPECT_EQ(quote.SettlementKind, "full");
  EXPECT_EQ(quote.Label, "잔액 전액");
  EXPECT_EQ(quote.MetaJson, R"({"requested_amount":30000,"full_remaining":true})");
  EXPECT_EQ(quote.RemainingAfter, 0);

  struct Case {
    std::int64_t requested, balance;
    const char* message;
  };
  const Case cases[] = {
      {0, 30000, "결제 금액을 입력해 주세요."},
      {-5, 30000, "결제 금액을 입력해 주세요."},
      {30001, 30000, "입력 금액이 테이블 잔액(30,000원)을 초과합니다."},
      {30000, 30000, ""},
  };
  for (const Case& c : cases) {
    QString message;
    S::ValidateAmountSplit(c.requested, c.balance, message);
    EXPECT_EQ(message, QString::fromUtf8(c.message));
  }
}

// Items are quoted at what they carry in the table, priced by the store's
// taxes (here 10 % VAT included in the prices).
class DutchPayItemQuoteTest : public TableDbTest {
 protected:
  void Quote(const TCartLineList& cart, const TOrderDiscountState& discount, std::int64_t balance,
             const std::vector<TDutchPayLineSelection>& selections, TDutchPayQuote& quote) {
    S::QuoteItemSplit(tax_, "store-1", cart, discount, balance, selections, quote);
  }
  TTaxService tax_;
};

// Chosen units take their proportional share of the order discount; the units
// left at the table keep the rest of it, whatever order the guests pay in.
TEST_F(DutchPayItemQuoteTest, ChosenUnitsTakeTheirShareOfTheOrderDiscount) {
  const TOrderDiscountState thousandOff{TDiscountKind::dkAmount, 1000, {}};
  TDutchPayQuote quote;
  Quote(Cart({{"coffee", "Coffee", 4000, 3}}), thousandOff, 11000, {{"coffee", 2}}, quote);
  EXPECT_EQ(quote.Amount, 8000);
  EXPECT_EQ(quote.LineDiscountAmount, 0);
  EXPECT_EQ(quote.OrderDiscountShare, 666);
  EXPECT_EQ(quote.QuotedAmount, 7334);
  EXPECT_EQ(quote.RemainingAfter, 3666);
  EXPECT_EQ(quote.SettlementKind, "item_split");
  EXPECT_EQ(quote.Label, "품목 선택");
  EXPECT_EQ(quote.MetaJson, R"({"mode":"item","lines":[{"table_order_item_id":"coffee","qty":2}]})");

  // The last coffee, its two companions paid apart with 666 of the discount:
  // the cart prices it with the 334 left, and it pays the rest of the table.
  TCartService cart(&tax_);
  cart.SetStoreProfileId("store-1");
  TCartLine* last = cart.AddStoredLine("menu-coffee", "Coffee", TTaxTreatment::ttTaxable, "coffee", {}, {}, 1, {}, 4000);
  last->PaidApartQuantity = 2;
  cart.SetOrderDiscount(thousandOff);
  cart.SetPaidApart({8000, 666});
  EXPECT_EQ(cart.EffectiveOrderDiscount().Kind, TDiscountKind::dkAmount);
  EXPECT_EQ(cart.EffectiveOrderDiscount().Value, 334);
  TCartTotals totals;
  cart.CartTotals(totals);
  EXPECT_EQ(totals.Total, 3666);
  Quote(cart.Lines(), cart.EffectiveOrderDiscount(), 3666, {{"COFFEE", 1}}, quote);
  EXPECT_EQ(quote.QuotedAmount, 3666);
  EXPECT_EQ(quote.OrderDiscountShare, 334);
  EXPECT_EQ(quote.SettlementKind, "full");
  EXPECT_EQ(quote.Label, "품목 선택 (잔액)");
  EXPECT_EQ(quote.MetaJson, R"({"mode":"item","lines":[{"table_order_item_id":"COFFEE","qty":1}],"full_remaining":true})");

  // A percentage: 10 % of 12,000 shared over the units.
  Quote(Cart({{"coffee", "Coffee", 4000, 3}}), {TDiscountKind::dkPercent, 10, {}}, 10800, {{"coffee", 2}}, quote);
  EXPECT_EQ(quote.OrderDiscountShare, 800);
  EXPECT_EQ(quote.QuotedAmount, 7200);
  EXPECT_EQ(quote.RemainingAfter, 3600);
}

TEST_F(DutchPayItemQuoteTest, ItemsAfterAnAmountSplitNeverAskMoreThanTheBalance) {
  // Three dishes of 10,000; a guest already paid 10,000 as an amount, so the
  // table owes 20,000 while all three dishes are still unpaid items.
  const TCartLineList cart = Cart({{"a", "A", 10000, 1}, {"b", "B", 10000, 1}, {"c", "C", 10000, 1}});
  TDutchPayQuote quote;
  Quote(cart, {}, 20000, {{"a", 1}}, quote);
  EXPECT_EQ(quote.QuotedAmount, 10000);
  EXPECT_EQ(quote.RemainingAfter, 10000);
  EXPECT_EQ(quote.SettlementKind, "item_split");

  Quote(cart, {}, 10000, {{"b", 1}, {"c", 1}}, quote);
  EXPECT_EQ(quote.Amount, 20000);
  EXPECT_EQ(quote.QuotedAmount, 10000);
  EXPECT_EQ(quote.RemainingAfter, 0);
  EXPECT_EQ(quote.SettlementKind, "full");
}

class DutchPayItemValidationTest : public TableDbTest {
 protected:
  void SetUp() override {
    TableDbTest::SetUp();
    AddSession("s1", "t1", 17000);
    AddItem("coffee", "s1", "커피", 4000, 3, 1);
    AddItem("cake", "s1", "케이크", 5000, 1, 1);
  }
};

TEST_F(DutchPayItemValidationTest, MessagesInRuleOrder) {
  // The cart as the sales screen holds it; the cake's line is stale (already paid).
  const TCartLineList cart = Cart({{"coffee", "커피", 4000, 2}, {"cake", "케이크", 5000, 1}});
  struct Case {
    const char* name;
    std::vector<TDutchPayLineSelection> selections;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"unknown line", {{"tea", 1}}, "선택한 품목을 찾을 수 없습니다."},
      {"already paid", {{"cake", 1}}, "케이크는 이미 결제된 품목입니다."},
      {"too many", {{"coffee", 3}}, "커피 수량이 남은 주문 수량을 초과합니다."},
      // Two entries for one item count together: 1 + 2 units of 2 unpaid.
      {"same item twice", {{"coffee", 1}, {"COFFEE", 2}}, "커피 수량이 남은 주문 수량을 초과합니다."},
      {"nothing chosen", {{"coffee", 0}, {"cake", -1}}, "결제할 품목을 선택해 주세요."},
      {"empty", {}, "결제할 품목을 선택해 주세요."},
      {"valid", {{"coffee", 1}, {"coffee", 1}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QString message = "stale";
    S::ValidateItemSelection(cart, "s1", c.selections, message);
    EXPECT_EQ(message, QString::fromUtf8(c.message));
  }
}

TEST_F(DutchPayItemValidationTest, RemainingUnitsComeFromTheSession) {
  const TCartLineList cart = Cart({{"coffee", "커피", 4000, 5}});
  EXPECT_EQ(S::RemainingItemQuantity("s1", cart, "coffee"), 2);
  EXPECT_EQ(S::RemainingItemQuantity("", cart, "coffee"), 5);  // no session: the cart's quantity
  EXPECT_EQ(S::RemainingItemQuantity("s1", cart, "tea"), 0);
  EXPECT_EQ(S::GetTableBalance("t1"), 17000);
  EXPECT_EQ(S::GetTableBalance("t2"), 0);
}

TEST(DutchPayMeta, RoundTripAndTolerantReading) {
  const std::vector<TDutchPayLineSelection> selections = {{"id-1", 2}, {"id-0", 0}, {"id-2", 1}};
  const QString meta = S::BuildItemSplitMeta(selections, false);
  EXPECT_EQ(meta, R"({"mode":"item","lines":[{"table_order_item_id":"id-1","qty":2},{"table_order_item_id":"id-2","qty":1}]})");
  std::vector<TDutchPayLineSelection> parsed;
  ASSERT_TRUE(S::ParseItemSplitMeta(meta, parsed));
  ASSERT_EQ(parsed.size(), 2u);
  EXPECT_EQ(parsed[0].TableOrderItemId, "id-1");
  EXPECT_EQ(parsed[0].Quantity, 2);
  EXPECT_EQ(parsed[1].TableOrderItemId, "id-2");

  struct Case {
    const char* meta;
    int count;
  };
  const Case cases[] = {
      {"", 0},
      {"   ", 0},
      {R"({"mode":"item","lines":[{"table_order_item_id":"x","qty":0}]})", 0},
      {R"({"mode":"item","lines":[{"table_order_item_id":"x","qty":-2}]})", 0},
      {R"({"lines":[{"table_order_item_id":"x","qty": 	3}],"full_remaining":true})", 1},
      {R"({"lines":[{"table_order_item_id":"x"}]})", 0},
      {R"({"requested_amount":1000})", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.meta);
    EXPECT_EQ(S::ParseItemSplitMeta(c.meta, parsed), c.count > 0);
    EXPECT_EQ(static_cast<int>(parsed.size()), c.count);
  }
}

// Item ids restored from the server are not ours: whatever they hold, the meta
// reads back the same ids and stays valid JSON.
TEST(DutchPayMeta, IdsHoldingQuotesPlaceholdersOrEscapesReadBackAsThemselves) {
  const std::vector<TDutchPayLineSelection> selections = {
      {R"(say "hi")", 1}, {"%1", 2}, {"50%2 off %1", 3}, {R"(back\slash)", 4}, {"}],{", 5}, {"아메리카노", 6}};
  for (const bool full : {false, true}) {
    SCOPED_TRACE(full);
    const QString meta = S::BuildItemSplitMeta(selections, full);
    const auto json = nlohmann::json::parse(meta.toStdString(), nullptr, false);
    ASSERT_FALSE(json.is_discarded()) << meta.toStdString();
    EXPECT_EQ(json.value("full_remaining", false), full);
    std::vector<TDutchPayLineSelection> parsed;
    ASSERT_TRUE(S::ParseItemSplitMeta(meta, parsed));
    ASSERT_EQ(parsed.size(), selections.size());
    for (std::size_t i = 0; i < parsed.size(); ++i) {
      EXPECT_EQ(parsed[i].TableOrderItemId, selections[i].TableOrderItemId);
      EXPECT_EQ(parsed[i].Quantity, selections[i].Quantity);
    }
  }
  // A meta stored before, with an id that is not valid JSON unescaped, is still
  // read as it was written.
  std::vector<TDutchPayLineSelection> parsed;
  ASSERT_TRUE(S::ParseItemSplitMeta(R"({"mode":"item","lines":[{"table_order_item_id":"a\q","qty":2}]})", parsed));
  ASSERT_EQ(parsed.size(), 1u);
  EXPECT_EQ(parsed[0].TableOrderItemId, R"(a\q)");
  EXPECT_EQ(parsed[0].Quantity, 2);
}

// A line's discounts are earned by the line as it was ordered: units paid apart
// carry their share of them, one unit's worth each, and the units left behind
// keep the rest, so the units paid and the units left add up to the line.
TEST(DutchPayLines, ClonedUnitsCarryTheirShareOfTheLineDiscount) {
  struct Case {
    const char* name;
    std::int64_t price;
    int quantity;
    int paidApart;  // units of the line paid apart before
    TLineDiscountState autoRule, manualRule;
    std::vector<int> taken;  // units of each selection, in order
    std::vector<std::int64_t> clonedTotals;
  };
  const TLineDiscountState none{};
  const TLineDiscountState fixed1500{TDiscountSource::dsManual, TDiscountKind::dkAmount, 1500, 0, "regular"};
  const TLineDiscountState tenPercent{TDiscountSource::dsManual, TDiscountKind::dkPercent, 10, 0, "staff"};
  const TLineDiscountState fromThree{TDiscountSource::dsAutoMenuRule, TDiscountKind::dkAmount, 1000, 3, "3 for less"};
  const TLineDiscountState fifteenPercent{TDiscountSource::dsManual, TDiscountKind::dkPercent, 15, 0, "staff"};
  const TLineDiscountState sixtyPercent{TDiscountSource::dsAutoMenuRule, TDiscountKind::dkPercent, 60, 0, "sale"};
  const TLineDiscountState halfOff{TDiscountSource::dsManual, TDiscountKind::dkPercent, 50, 0, "staff"};
  const Case cases[] = {
      {"fixed amount, one unit", 4000, 3, 0, none, fixed1500, {1}, {3500}},
      {"fixed amount, every unit", 4000, 3, 0, none, fixed1500, {3}, {10500}},
      {"fixed amount, one by one", 4000, 3, 0, none, fixed1500, {1, 1, 1}, {3500, 3500, 3500}},
      {"fixed amount, a unit paid apart before", 4000, 2, 1, none, fixed1500, {1}, {3500}},
      {"fixed amount not shared evenly", 4000, 3, 0, none, {TDiscountSource::dsManual, TDiscountKind::dkAmount, 1000, 0,
                                                            "regular"}, {1, 1}, {3667, 3667}},
      {"percent", 4000, 3, 0, none, tenPercent, {1}, {3600}},
      // The line of the minimum quantity earned the discount, all its units together.
      {"minimum quantity, one unit", 4000, 3, 0, fromThree, none, {1}, {3667}},
      {"minimum quantity, one by one", 4000, 3, 0, fromThree, none, {1, 1}, {3667, 3667}},
      {"minimum quantity, line of four", 4000, 4, 0, fromThree, none, {1}, {3750}},
      {"minimum quantity, left below it", 4000, 1, 2, fromThree, none, {1}, {3666}},
      // 15 % of 999 is 149 for the line: 49 for its first unit.
      {"truncated percent", 333, 3, 0, none, fifteenPercent, {1}, {284}},
      // Both rules together are cut to the price.
      {"discounts above the price", 1000, 3, 0, sixtyPercent, halfOff, {1}, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TCartLineList cart = Cart({{"a", "A", c.price, c.quantity}});
    cart[0]->AutoDiscount = c.autoRule;
    cart[0]->ManualDiscount = c.manualRule;
    cart[0]->PaidApartQuantity = c.paidApart;
    std::vector<TDutchPayLineSelection> selections;
    for (int units : c.taken) selections.push_back({"a", units});
    const TCartLineList clones = S::BuildItemSplitLines(cart, selections);
    ASSERT_EQ(clones.size(), c.clonedTotals.size());
    std::int64_t units = 0;
    for (std::size_t i = 0; i < clones.size(); ++i) {
      EXPECT_EQ(clones[i]->LineTotal(), c.clonedTotals[i]) << i;
      EXPECT_EQ(clones[i]->Quantity, c.taken[i]);
      EXPECT_EQ(clones[i]->PaidApartQuantity, 0);
      units += c.taken[i];
    }
    // The rules keep their reasons.
    EXPECT_EQ(clones[0]->ManualDiscount.Reason, c.manualRule.Reason);
    EXPECT_EQ(clones[0]->AutoDiscount.Reason, c.autoRule.Reason);
    // What the clones and the units left behind pay adds up to the line.
    TCartLine rest = *cart[0];
    rest.Quantity = c.quantity - static_cast<int>(units);
    rest.PaidApartQuantity = c.paidApart + static_cast<int>(units);
    std::int64_t sum = rest.Quantity > 0 ? rest.LineTotal() : 0;
    for (const auto& clone : clones) sum += clone->LineTotal();
    EXPECT_EQ(sum, cart[0]->LineTotal());
  }
}

TEST(DutchPayLines, ClonesAndAmountLine) {
  TCartLineList cart = Cart({{"a", "A", 3000, 4}});
  cart[0]->AddOption(TableDbTest::Option("Shot", 500));
  cart[0]->ManualDiscount = {TDiscountSource::dsManual, TDiscountKind::dkPercent, 10, 0, "staff"};
  cart[0]->TaxTreatment = TTaxTreatment::ttExempt;
  const TCartLineList lines = S::BuildItemSplitLines(cart, {{"a", 2}, {"missing", 1}, {"a", 0}});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0]->LineId, "a");
  EXPECT_EQ(lines[0]->Quantity, 2);
  EXPECT_EQ(lines[0]->Options, cart[0]->Options);
  EXPECT_EQ(lines[0]->ManualDiscount.Value, 10);
  EXPECT_EQ(lines[0]->TaxTreatment, TTaxTreatment::ttExempt);
  EXPECT_EQ(lines[0]->LineTotal(), 6300);

  const TCartLineList amount = S::BuildAmountLine("더치페이 (금액)", 12000);
  ASSERT_EQ(amount.size(), 1u);
  EXPECT_EQ(amount[0]->MenuId, "dutch_pay");
  EXPECT_EQ(amount[0]->MenuName, "더치페이 (금액)");
  EXPECT_EQ(amount[0]->LineTotal(), 12000);

  TDutchPayRequest request;
  request.Mode = DutchPayMode::kEqualShares;
  TDutchPayQuote quote;
  quote.Label = "1/4인분";
  quote.RemainingAfter = 7500;
  TDutchPayContext context;
  S::BuildContext(request, quote, "t1", context);
  EXPECT_TRUE(context.Active);
  EXPECT_EQ(context.Mode, DutchPayMode::kEqualShares);
  EXPECT_EQ(context.TableId, "t1");
  EXPECT_EQ(context.Label, "1/4인분");
  EXPECT_EQ(context.RemainingAfter, 7500);
}

}  // namespace
