/*
 * Tests the cart service: when a new line merges into an existing one, how quantities and removals
 * behave, how stored lines keep their saved fields, how totals and per-line net and tax come from
 * the tax service, and how what-if totals leave the cart untouched. The fixture gives the cart a
 * tax service it can make throw. State() takes a text snapshot that each what-if test compares
 * before and after its calls.
 */
#include "domain/cart_service.h"

#include "core/app_error.h"
#include "domain/catalog_fixture.h"
#include "domain/tax_service.h"

#include <gtest/gtest.h>

namespace {

// Short aliases keep the rows of the merging table on one line.
constexpr TTaxTreatment T = TTaxTreatment::ttTaxable;
constexpr TTaxTreatment E = TTaxTreatment::ttExempt;

// The group label is always "Group" and the name defaults to "name", so two options built here
// differ only in the fields a case passes in.
TCartLineOption Opt(const char* group, const char* item, std::int64_t delta, int quantity = 1,
                    const char* name = "name") {
  return {group, item, "Group", name, delta, quantity};
}

// A tax service whose pricing fails, to show that what-ifs restore the cart.
class FailingTaxService : public TTaxService {
 public:
  // Delegates to the real pricing unless the flag is set; then it throws the same AppError type a
  // storage failure would, before any result is written.
  void CalculateBreakdown(const TCartLineView& lines, const TOrderDiscountState& discount, TCartTaxBreakdown& b,
                          const QString& store) override {
    if (fail) throw AppError("database is locked");
    TTaxService::CalculateBreakdown(lines, discount, b, store);
  }
  // Set part way through a test, so the cart can be built and priced before the failures start.
  bool fail = false;
};

class CartServiceTest : public CatalogDbTest {
 protected:
  void SetUp() override {
    CatalogDbTest::SetUp();
    // The tax settings that EmptyCartTotals saves are stored under this same store id.
    cart_.SetStoreProfileId("store-1");
  }

  // Besides filling the totals, CartTotals writes each line's NetAmount and TaxAmount, which
  // several tests read after calling this.
  TCartTotals Totals() {
    TCartTotals t;
    cart_.CartTotals(t);
    return t;
  }

  // Everything a what-if must leave as it was.
  std::string State() const {
    // Each line's object address is part of the snapshot, so a what-if that rebuilds a line
    // instead of putting the same object back fails the comparison, as does a change in line
    // order.
    QStringList parts;
    for (const auto& l : cart_.Lines())
      parts << QStringLiteral("%1 q%2 p%3 o%4 m%5/%6 n%7 t%8 @%9")
                   .arg(l->LineId)
                   .arg(l->Quantity)
                   .arg(l->UnitPrice)
                   .arg(l->Options.size())
                   .arg(static_cast<int>(l->ManualDiscount.Kind))
                   .arg(l->ManualDiscount.Value)
                   .arg(l->NetAmount)
                   .arg(l->TaxAmount)
                   .arg(reinterpret_cast<quintptr>(l.get()));
    const TOrderDiscountState d = cart_.GetOrderDiscount();
    parts << QStringLiteral("order %1/%2").arg(static_cast<int>(d.Kind)).arg(d.Value);
    return parts.join('\n').toStdString();
  }

  // Declared before cart_, so it is constructed first; cart_ keeps a pointer to it.
  FailingTaxService tax_;
  TCartService cart_{&tax_};
};

TEST_F(CartServiceTest, MergingRules) {
  struct Add {
    const char* menu;
    std::int64_t price;
    TTaxTreatment treatment;
    std::vector<TCartLineOption> options;
  };
  struct Case {
    const char* name;
    Add first;
    Add second;
    bool merged;
  };
  // Same two options in reversed order; the free option still counts when lines are matched.
  const std::vector<TCartLineOption> ab = {Opt("g1", "a", 500), Opt("g2", "b", 0)};
  const std::vector<TCartLineOption> ba = {Opt("g2", "b", 0), Opt("g1", "a", 500)};
  // From these rows, a merge needs the same tax treatment, unit price, and option list in the same
  // order with equal deltas and quantities, while menu and option ids may differ in case and
  // option names may differ entirely.
  const std::vector<Case> cases = {
      {"same menu, no options", {"m", 4000, T, {}}, {"m", 4000, T, {}}, true},
      {"menu id differs in case only", {"menu-A", 4000, T, {}}, {"MENU-a", 4000, T, {}}, true},
      {"same options, names differ", {"m", 4000, T, {Opt("g", "i", 500, 1, "Shot")}},
       {"m", 4000, T, {Opt("G", "I", 500, 1, "샷 추가")}}, true},
      {"same options incl. a free one", {"m", 4000, T, ab}, {"m", 4000, T, ab}, true},
      {"options in another order", {"m", 4000, T, ab}, {"m", 4000, T, ba}, false},
      {"another option", {"m", 4000, T, {Opt("g", "i", 500)}}, {"m", 4000, T, {Opt("g", "j", 500)}}, false},
      {"option at another price", {"m", 4000, T, {Opt("g", "i", 500)}}, {"m", 4000, T, {Opt("g", "i", 600)}}, false},
      {"option quantity differs", {"m", 4000, T, {Opt("g", "i", 500, 1)}}, {"m", 4000, T, {Opt("g", "i", 500, 2)}},
       false},
      {"another tax treatment", {"m", 4000, T, {}}, {"m", 4000, E, {}}, false},
      {"another unit price", {"m", 4000, T, {}}, {"m", 4500, T, {}}, false},
      {"another menu", {"m", 4000, T, {}}, {"n", 4000, T, {}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cart_.Clear();
    // Quantities 1 and 2 with names "A" and "B": on a merge the line holds 3 and keeps the first
    // add's name and price.
    TCartLine* a = cart_.AddLine(c.first.menu, "A", c.first.treatment, 1, c.first.options, c.first.price);
    TCartLine* b = cart_.AddLine(c.second.menu, "B", c.second.treatment, 2, c.second.options, c.second.price);
    EXPECT_EQ(cart_.LineCount(), c.merged ? 1 : 2);
    EXPECT_EQ(a == b, c.merged);
    if (c.merged) {
      EXPECT_EQ(a->Quantity, 3);
      EXPECT_EQ(a->UnitPrice, c.first.price);
      EXPECT_EQ(a->MenuName, "A");
    }
    // The total is 3 whether or not the two adds merged.
    EXPECT_EQ(cart_.TotalQuantity(), 3);
  }
}

// The line with a manual discount is passed over, so a second line is created, and the third add
// merges into that second line, giving quantity 2.
TEST_F(CartServiceTest, ALineWithAManualDiscountIsNeverMergedInto) {
  TCartLine* first = cart_.AddLine("m", "Latte", T, 1, {}, 4000);
  first->ManualDiscount = {TDiscountSource::dsManual, TDiscountKind::dkAmount, 500, 0, {}};
  TCartLine* second = cart_.AddLine("m", "Latte", T, 1, {}, 4000);
  EXPECT_NE(first, second);
  EXPECT_EQ(cart_.AddLine("m", "Latte", T, 1, {}, 4000), second);
  EXPECT_EQ(second->Quantity, 2);
  // A generated line id is 36 characters long.
  EXPECT_EQ(second->LineId.size(), 36);
}

// A quantity of 0 or below throws, and the existing line keeps its quantity of 1.
TEST_F(CartServiceTest, AddingLessThanOnePieceIsRefused) {
  cart_.AddLine("m", "Latte", T, 1, {}, 4000);
  EXPECT_THROW(cart_.AddLine("m", "Latte", T, 0, {}, 4000), AppError);
  EXPECT_THROW(cart_.AddLine("m", "Latte", T, -3, {}, 4000), AppError);
  EXPECT_EQ(cart_.Lines()[0]->Quantity, 1);
}

TEST_F(CartServiceTest, StoredLinesAreAddedAsTheyWere) {
  const TLineDiscountState manual{TDiscountSource::dsManual, TDiscountKind::dkPercent, 10, 0, "단골"};
  const TLineDiscountState autoRule{TDiscountSource::dsAutoMenuRule, TDiscountKind::dkAmount, 300, 2, {}};
  // The given id and both discounts are kept, and an identical stored line is not merged; a blank
  // id " " is replaced by a generated one.
  TCartLine* a = cart_.AddStoredLine("m", "Latte", E, "line-1", manual, autoRule, 2, {Opt("g", "i", 500)}, 4000);
  TCartLine* b = cart_.AddStoredLine("m", "Latte", E, " ", manual, autoRule, 2, {Opt("g", "i", 500)}, 4000);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->LineId, "line-1");
  EXPECT_EQ(b->LineId.size(), 36);
  EXPECT_EQ(a->ManualDiscount.Reason, "단골");
  EXPECT_EQ(a->AutoDiscount.MinQuantity, 2);
  EXPECT_EQ(a->TaxTreatment, E);
  TCartLine* found = nullptr;
  // Lookup ignores case, and a miss sets the out-parameter to null.
  EXPECT_TRUE(cart_.FindLine("LINE-1", found));
  EXPECT_EQ(found, a);
  EXPECT_FALSE(cart_.FindLine("nope", found));
  EXPECT_EQ(found, nullptr);
}

TEST_F(CartServiceTest, QuantityBelowOneRemovesTheLineAndUnknownIdsDoNothing) {
  for (int quantity : {0, -5}) {
    SCOPED_TRACE(quantity);
    cart_.Clear();
    TCartLine* a = cart_.AddLine("a", "A", T, 1, {}, 1000);
    cart_.AddLine("b", "B", T, 1, {}, 1000);
    const QString id = a->LineId;
    // An unknown id leaves both lines in place; on a known id, any quantity of 0 or below removes
    // the line.
    cart_.SetQuantity("unknown", quantity);
    EXPECT_EQ(cart_.LineCount(), 2);
    cart_.SetQuantity(id, quantity);
    EXPECT_EQ(cart_.LineCount(), 1);
    EXPECT_EQ(cart_.Lines()[0]->MenuId, "b");
  }
  cart_.SetQuantity(cart_.Lines()[0]->LineId, 4);
  EXPECT_EQ(cart_.TotalQuantity(), 4);
  // Removing an unknown id is a no-op as well.
  cart_.RemoveLine("unknown");
  cart_.RemoveLine(cart_.Lines()[0]->LineId);
  EXPECT_EQ(cart_.LineCount(), 0);
}

TEST_F(CartServiceTest, TotalsOfAKoreanCartAndTheLinesNetAndTax) {
  // Latte 2 × (5,000 + 500 + 0) = 11,000 taxable, and the cake is 3,000 exempt. The 11,000 carries
  // 1,000 of tax inside it, so net is 10,000 and the total stays 14,000.
  TCartLine* latte = cart_.AddLine("latte", "Latte", T, 2, {Opt("g", "shot", 500), Opt("g", "free", 0)}, 5000);
  TCartLine* cake = cart_.AddLine("cake", "Rice cake", E, 1, {}, 3000);
  const TCartTotals t = Totals();
  EXPECT_EQ(t.Subtotal, 14000);
  EXPECT_EQ(t.Discount, 0);
  EXPECT_EQ(t.TaxAmount, 1000);
  EXPECT_EQ(t.NetAmount, 13000);
  EXPECT_EQ(t.Total, 14000);
  EXPECT_EQ(t.ServiceAmount + t.DeliveryFee, 0);
  ASSERT_EQ(t.TaxLines.size(), 1u);
  EXPECT_EQ(t.TaxLines[0].BaseAmount, 13000);
  EXPECT_EQ(latte->NetAmount, 10000);
  EXPECT_EQ(latte->TaxAmount, 1000);
  EXPECT_EQ(cake->NetAmount, 3000);
  EXPECT_EQ(cake->TaxAmount, 0);
}

TEST_F(CartServiceTest, QuantityEditsAfterDiscountsRepriceTheLine) {
  TCartLine* line = cart_.AddLine("m", "Latte", T, 2, {}, 5000);
  line->AutoDiscount = {TDiscountSource::dsAutoMenuRule, TDiscountKind::dkPercent, 10, 3, {}};
  line->ManualDiscount = {TDiscountSource::dsManual, TDiscountKind::dkAmount, 1500, 0, {}};
  cart_.SetOrderDiscount({TDiscountKind::dkPercent, 10, {}});
  struct Step {
    int quantity;
    std::int64_t discount;
    std::int64_t total;
  };
  // 2 pieces: manual 1,500 only; order 10 % of 8,500 = 850.
  // 3 pieces: automatic 1,500 joins from the third piece; order 10 % of 12,000 = 1,200.
  // 1 piece: the amount rule stays 1,500 whatever the quantity.
  const Step steps[] = {{2, 2350, 7650}, {3, 4200, 10800}, {1, 1850, 3150}};
  // With one line in the cart, that line's net plus tax must equal the cart total after every
  // quantity change.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.quantity);
    cart_.SetQuantity(line->LineId, s.quantity);
    const TCartTotals t = Totals();
    EXPECT_EQ(t.Discount, s.discount);
    EXPECT_EQ(t.Total, s.total);
    EXPECT_EQ(line->NetAmount + line->TaxAmount, s.total);
  }
}

TEST_F(CartServiceTest, OrderDiscountLargerThanTheTaxableLines) {
  cart_.AddLine("rice", "Rice", E, 1, {}, 10000);
  TCartLine* coffee = cart_.AddLine("coffee", "Coffee", T, 1, {}, 1000);
  // The 5,000 is larger than the 1,000 taxable coffee line: the coffee drops to 0, not below, and
  // the rice line carries the other 6,000 of the 6,000 total.
  cart_.SetOrderDiscount({TDiscountKind::dkAmount, 5000, {}});
  const TCartTotals t = Totals();
  EXPECT_EQ(t.Discount, 5000);
  EXPECT_EQ(t.Total, 6000);
  EXPECT_EQ(t.NetAmount + t.TaxAmount, t.Total);
  EXPECT_EQ(coffee->NetAmount + coffee->TaxAmount, 0);
}

TEST_F(CartServiceTest, EmptyCartTotals) {
  TCartTotals t = Totals();
  EXPECT_EQ(t.Subtotal + t.Discount + t.NetAmount + t.TaxAmount + t.Total, 0);
  EXPECT_TRUE(t.TaxLines.empty());

  TStoreTaxSettings intl = TaxTypes::DefaultStoreTaxSettings();
  intl.TaxMode = TTaxMode::tmTaxExcluded;
  // Once tax-excluded settings with two tax entries are saved, an empty cart still lists both tax
  // lines, each with zero tax.
  tax_.SaveInternationalSettings("store-1", intl, {{"A", "A", 500}, {"B", "B", 300}});
  t = Totals();
  ASSERT_EQ(t.TaxLines.size(), 2u);
  EXPECT_EQ(t.TaxLines[0].TaxAmount + t.TaxLines[1].TaxAmount, 0);
  EXPECT_EQ(t.Total, 0);
}

TEST_F(CartServiceTest, WithoutATaxServiceEverythingIsZero) {
  // With no tax service, CartTotals clears the struct, so even the preset Total of 7 comes back as
  // 0.
  TCartService cart(nullptr);
  cart.AddLine("m", "Latte", T, 1, {}, 4000);
  TCartTotals t;
  t.Total = 7;
  cart.CartTotals(t);
  EXPECT_EQ(t.Subtotal + t.Total, 0);
}

TEST_F(CartServiceTest, WhatIfTotals) {
  // A is 2 × 3,000 = 6,000 and B is 4,000 + 500 = 4,500, giving 10,500. Without A: 4,500. A at 5:
  // 15,000 + 4,500 = 19,500. B at 50 %: 6,000 + 2,250 = 8,250. B with no options: 10,000. B with
  // its option at quantity 3: 6,000 + 5,500 = 11,500.
  TCartLine* a = cart_.AddLine("a", "A", T, 2, {}, 3000);
  TCartLine* b = cart_.AddLine("b", "B", T, 1, {Opt("g", "i", 500)}, 4000);
  const std::int64_t current = Totals().Total;
  ASSERT_EQ(current, 10500);
  const std::string before = State();

  EXPECT_EQ(cart_.TotalWithoutLine(a->LineId), 4500);
  EXPECT_EQ(cart_.TotalWithoutLine("unknown"), current);
  EXPECT_EQ(cart_.TotalWithQuantity(a->LineId, 2), current);
  EXPECT_EQ(cart_.TotalWithQuantity(a->LineId, 5), 19500);
  EXPECT_EQ(cart_.TotalWithQuantity(a->LineId, 0), 4500);
  EXPECT_EQ(cart_.TotalWithQuantity("unknown", 9), current);
  EXPECT_EQ(cart_.TotalWithOrderDiscount({TDiscountKind::dkAmount, 500, {}}), 10000);
  EXPECT_EQ(cart_.TotalWithLineDiscount(b->LineId, {TDiscountSource::dsManual, TDiscountKind::dkPercent, 50, 0, {}}),
            8250);
  EXPECT_EQ(cart_.TotalWithLineOptions(b->LineId, {}), 10000);
  EXPECT_EQ(cart_.TotalWithLineOptions(b->LineId, {Opt("g", "i", 500, 3)}), 11500);
  EXPECT_EQ(State(), before);  // lines, their order, options, discounts and per-line results untouched
}

TEST_F(CartServiceTest, WhatIfOnTheOnlyLineGivesAnEmptyCartAndPutsTheLineBack) {
  TCartLine* only = cart_.AddLine("a", "A", T, 1, {}, 3000);
  // Removing the only line prices an empty cart at 0, and the same line object is put back at
  // index 0.
  EXPECT_EQ(cart_.TotalWithoutLine(only->LineId), 0);
  ASSERT_EQ(cart_.LineCount(), 1);
  EXPECT_EQ(cart_.Lines()[0].get(), only);
}

TEST_F(CartServiceTest, WhatIfsRestoreTheCartWhenPricingFails) {
  TCartLine* a = cart_.AddLine("a", "A", T, 2, {}, 3000);
  cart_.AddLine("b", "B", T, 1, {Opt("g", "i", 500)}, 4000);
  TCartLine* c = cart_.AddLine("c", "C", E, 1, {}, 1000);
  // Pricing once first means the snapshot includes per-line net and tax, so a what-if that throws
  // must not clear or change them either.
  Totals();
  const std::string before = State();
  tax_.fail = true;
  EXPECT_THROW(cart_.TotalWithoutLine(a->LineId), AppError);
  EXPECT_THROW(cart_.TotalWithQuantity(c->LineId, 4), AppError);
  EXPECT_THROW(cart_.TotalWithOrderDiscount({TDiscountKind::dkPercent, 10, {}}), AppError);
  EXPECT_THROW(cart_.TotalWithLineDiscount(a->LineId, {TDiscountSource::dsManual, TDiscountKind::dkAmount, 1, 0, {}}),
               AppError);
  EXPECT_THROW(cart_.TotalWithLineOptions(c->LineId, {Opt("x", "y", 9)}), AppError);
  EXPECT_EQ(State(), before);
}

}  // namespace
