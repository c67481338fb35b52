// A table paid in parts: every paid part carries its share of the table's VAT
// and supply value, and the parts add up to the whole table's figures to the
// won, whatever road paid them.
#include "domain/table_part_taxes.h"

#include "core/app_money.h"
#include "data/database.h"
#include "data/store_context_service.h"
#include "domain/cart_service.h"
#include "domain/dutch_pay_service.h"
#include "domain/order_repository.h"
#include "domain/order_tax_line_repository.h"
#include "domain/sales_flow_service.h"
#include "domain/table_order_repository.h"
#include "domain/table_refund_service.h"
#include "domain/tax_service.h"
#include "printing/receipt_templates.h"

#include "catalog_fixture.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

const QString kTable = QStringLiteral("local-hall-table-1");
constexpr int kGuests = 3;

QString Store() { return TStoreContextService::CurrentStoreProfileId(); }

std::int64_t Scalar(const QString& sql) {
  Statement q = Db().NewQuery(sql);
  return q.Step() ? q.Int64(0) : 0;
}

std::vector<TOrderPaymentEntry> Tender(std::int64_t amount, bool card) {
  if (amount <= 0) return {};
  return {{card ? "card" : "cash", amount, card ? QStringLiteral("30012345") : QString(), TAppClock::Now()}};
}

// One payment of the table, as the sales screen makes it.
struct Step {
  enum Kind { kAmount, kShare, kItems, kPrePayment, kBalance, kWholeTable } Kind;
  bool Card = false;
  std::int64_t Amount = 0;  // kAmount (0: the rest of the table), kPrePayment
  std::vector<std::pair<QString, int>> Items = {};  // menu name, units
};

struct Road {
  const char* Name;
  std::vector<Step> Steps;
};

void PrintTo(const Road& road, std::ostream* os) { *os << road.Name; }

class TablePartTaxTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    TStoreContextService::EnsureLocalDefaults();
    Db().ExecSql(QStringLiteral("UPDATE store_profiles SET vat_rate_bp = 1050"));
    flow_ = std::make_unique<TSalesFlowService>();
    flow_->TerminalId = TStoreContextService::CurrentTerminalId();
  }
  void TearDown() override {
    Db().SetFaultHook({});
    flow_.reset();
    DbTest::TearDown();
  }

  // Two pastas and three coffees (taxable) and a rice cake (exempt), 50,500 in
  // all, at 10.5 % VAT. Returns the table priced as a whole.
  TCartTotals OpenTable() {
    flow_->StartNewOrder();
    TCartService& cart = flow_->Cart();
    cart.AddLine("menu-pasta", "Pasta", TTaxTreatment::ttTaxable, 2, {}, 15000);
    cart.AddLine("menu-coffee", "Coffee", TTaxTreatment::ttTaxable, 3, {}, 4500);
    cart.AddLine("menu-rice-cake", "Rice cake", TTaxTreatment::ttExempt, 1, {}, 7000);
    flow_->SaveCurrentTableOrder(Store(), kTable, "pos_table", "table", kGuests);
    session_ = flow_->GetActiveTableOrderId(kTable);
    runningOrder_ = flow_->OrderId;
    return flow_->GetCartTotals();
  }

  QString ItemId(const QString& menuName) {
    for (const auto& line : flow_->Cart().Lines())
      if (line->MenuName == menuName) return line->LineId;
    ADD_FAILURE() << "no line " << menuName.toStdString();
    return {};
  }

  // Saves the table, pays the step and reloads the table, as the screen does.
  QString Pay(const Step& step) {
    flow_->SaveCurrentTableOrder(Store(), kTable, "pos_table", "table", kGuests);
    const std::int64_t balance = flow_->GetTableBalance(kTable);
    const QString method = step.Card ? "card" : "cash";
    QString orderId;
    switch (step.Kind) {
      case Step::kWholeTable:
        flow_->FinalizeTableLocal(Store(), kTable, method, Tender(balance, step.Card));
        orderId = runningOrder_;
        break;
      case Step::kPrePayment:
        orderId = flow_->CommitPrePayment(Store(), kTable, Tender(step.Amount, step.Card), method, kGuests).OrderId;
        break;
      case Step::kBalance:
        orderId = flow_->CommitBalancePayment(Store(), kTable, Tender(balance, step.Card), method, kGuests).OrderId;
        break;
      default: {
        TDutchPayRequest request;
        TDutchPayQuote quote;
        if (step.Kind == Step::kAmount) {
          request.Mode = DutchPayMode::kAmount;
          request.RequestedAmount = step.Amount > 0 ? step.Amount : balance;
          TDutchPayService::QuoteAmountSplit(step.Amount == 0, request.RequestedAmount, balance, quote);
        } else if (step.Kind == Step::kShare) {
          request.Mode = DutchPayMode::kEqualShares;
          request.GuestCount = kGuests;
          request.ShareCount = 1;
          TDutchPayService::QuoteEqualSplit(kGuests, 1, false, TDutchPayService::GetPaidShareCount(session_), balance,
                                            quote);
        } else {
          request.Mode = DutchPayMode::kItems;
          for (const auto& [name, units] : step.Items) request.Selections.push_back({ItemId(name), units});
          TDutchPayService::QuoteItemSplit(flow_->TaxService(), Store(), flow_->Cart().Lines(),
                                           flow_->Cart().EffectiveOrderDiscount(), balance, request.Selections, quote);
        }
        if (step.Card) {
          const TPaymentAttemptDraft attempt = flow_->BeginDutchPayExternal(
              Store(), kTable, method, kGuests, request, quote, session_, Tender(quote.QuotedAmount, true));
          flow_->FinalizeDutchPayExternal(request, quote, attempt.OrderId, attempt.PaymentAttemptId, method,
                                          Tender(quote.QuotedAmount, true), kTable, session_, kGuests);
          orderId = attempt.OrderId;
        } else {
          orderId = flow_
                        ->CommitDutchPayLocal(Store(), kTable, method, Tender(quote.QuotedAmount, false), kGuests,
                                              request, quote, session_)
                        .OrderId;
        }
      }
    }
    int guests = 0;
    flow_->StartNewOrder();
    flow_->RestoreActiveTableOrder(kTable, guests);
    return orderId;
  }

  // The session's paid orders: its parts, or the running order paid whole.
  QString PaidOrdersOfTable() const {
    return QStringLiteral("(SELECT order_id FROM orders WHERE payment_status = 'paid' AND "
                          "(parent_table_order_id = '%1' OR order_id = '%2'))")
        .arg(session_, runningOrder_);
  }

  TPartTaxFigures PaidSum() const {
    TPartTaxFigures sum;
    sum.Total = Scalar("SELECT SUM(total_amount) FROM orders WHERE order_id IN " + PaidOrdersOfTable());
    sum.NetAmount = Scalar("SELECT SUM(net_amount) FROM orders WHERE order_id IN " + PaidOrdersOfTable());
    sum.TaxAmount = Scalar("SELECT SUM(tax_amount) FROM orders WHERE order_id IN " + PaidOrdersOfTable());
    return sum;
  }

  // Every paid order of the table is consistent in itself: its supply value and
  // tax make up what it paid, none of its figures is negative, its tax lines add
  // up to its tax, its lines to its figures, and its receipt prints them (at the
  // fixture's 10.5 % VAT).
  void ExpectEachPaidOrderConsistent(bool receipts = true) {
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM order_tax_lines WHERE (tax_amount < 0 OR base_amount < 0) AND order_id IN " +
                     PaidOrdersOfTable()),
              0);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM order_items WHERE (tax_amount < 0 OR net_amount < 0) AND order_id IN " +
                     PaidOrdersOfTable()),
              0);
    Statement q = Db().NewQuery("SELECT order_id, total_amount, net_amount, tax_amount FROM orders WHERE order_id IN " +
                                PaidOrdersOfTable());
    while (q.Step()) {
      const QString id = q.Text(0);
      const std::int64_t total = q.Int64(1), net = q.Int64(2), tax = q.Int64(3);
      SCOPED_TRACE(id.toStdString());
      EXPECT_EQ(net + tax, total);
      EXPECT_GE(tax, 0);
      EXPECT_GE(net, 0);
      EXPECT_EQ(Scalar(QString("SELECT IFNULL(SUM(tax_amount), 0) FROM order_tax_lines WHERE order_id = '%1'").arg(id)),
                tax);
      EXPECT_EQ(Scalar(QString("SELECT IFNULL(SUM(net_amount), 0) FROM order_items WHERE order_id = '%1'").arg(id)),
                net);
      EXPECT_EQ(Scalar(QString("SELECT IFNULL(SUM(tax_amount), 0) FROM order_items WHERE order_id = '%1'").arg(id)),
                tax);
      if (tax <= 0 || !receipts) continue;
      TOrderRepository orders;
      TOrderDraft draft;
      ASSERT_TRUE(orders.LoadOrderDraft(id, false, draft));
      QString preview;
      QByteArray bytes;
      TReceiptTemplates::BuildReceipt(draft, ViewOfLines(orders.LoadCartLines(id, false)), {}, false, preview, 0, {},
                                      bytes);
      if (net > 0) {
        EXPECT_TRUE(preview.simplified().contains("공급가액 " + AppMoney::FormatMoneyAmount(net)))
            << preview.toStdString();
      }
      EXPECT_TRUE(preview.simplified().contains("부가세(10.5%) " + AppMoney::FormatMoneyAmount(tax)))
          << preview.toStdString();
    }
  }

  static QString Snapshot() {
    QStringList rows;
    Statement q = Db().NewQuery(
        "SELECT order_id || ' ' || net_amount || ' ' || tax_amount || ' ' || local_revision || ' ' || "
        "(SELECT COUNT(*) FROM order_tax_lines l WHERE l.order_id = o.order_id) FROM orders o ORDER BY order_id");
    while (q.Step()) rows << q.Text(0);
    return rows.join('\n');
  }

  static void Fill() {
    DbTransaction tx(Db());
    TablePartTaxes::FillStoredParts();
    tx.Commit();
  }

  // The start-up's fill of stored parts and its mend, run as on a database
  // that never had them, find nothing to change (nor to send again) in tables
  // paid by today's roads.
  static void ExpectTheStartUpFillLeavesItAlone() {
    const QString before = Snapshot();
    Db().ExecSql("DELETE FROM schema_meta WHERE key LIKE 'table_part_tax%'");
    Fill();
    EXPECT_EQ(Snapshot(), before);
  }

  ScopedClock clock_{QDateTime(QDate(2026, 3, 14), QTime(19, 0, 0))};
  std::unique_ptr<TSalesFlowService> flow_;
  TTableOrderRepository repo_;
  QString session_;
  QString runningOrder_;
};

class EveryRoad : public TablePartTaxTest, public ::testing::WithParamInterface<Road> {};

TEST_P(EveryRoad, ThePaidPartsAddUpToTheWholeTable) {
  const TCartTotals whole = OpenTable();
  // 30,000 and 13,500 taxable at 10.5 %, 7,000 exempt.
  ASSERT_EQ(whole.Total, 50500);
  ASSERT_EQ(whole.TaxAmount, 2851 + 1283);
  ASSERT_EQ(whole.NetAmount, 50500 - 2851 - 1283);

  for (const Step& step : GetParam().Steps) Pay(step);
  ASSERT_FALSE(repo_.HasActiveSession(kTable));

  const TPartTaxFigures paid = PaidSum();
  EXPECT_EQ(paid.Total, whole.Total);
  EXPECT_EQ(paid.TaxAmount, whole.TaxAmount);
  EXPECT_EQ(paid.NetAmount, whole.NetAmount);
  EXPECT_EQ(Scalar("SELECT SUM(tax_amount) FROM order_tax_lines WHERE order_id IN " + PaidOrdersOfTable()),
            whole.TaxAmount);
  EXPECT_EQ(Scalar("SELECT SUM(base_amount) FROM order_tax_lines WHERE order_id IN " + PaidOrdersOfTable()),
            whole.TaxLines.at(0).BaseAmount);
  // What a report of the day's paid orders adds up: the table's VAT, once.
  EXPECT_EQ(Scalar("SELECT SUM(tax_amount) FROM orders WHERE payment_status = 'paid'"), whole.TaxAmount);
  ExpectEachPaidOrderConsistent();

  // The running order of the table holds what its parts add up to.
  EXPECT_EQ(Scalar(QString("SELECT tax_amount FROM orders WHERE order_id = '%1'").arg(runningOrder_)),
            whole.TaxAmount);
  EXPECT_EQ(Scalar(QString("SELECT net_amount FROM orders WHERE order_id = '%1'").arg(runningOrder_)),
            whole.NetAmount);
  EXPECT_EQ(Scalar(QString("SELECT total_amount FROM orders WHERE order_id = '%1'").arg(runningOrder_)), whole.Total);
  EXPECT_EQ(Scalar(QString("SELECT SUM(tax_amount) FROM order_tax_lines WHERE order_id = '%1'").arg(runningOrder_)),
            whole.TaxAmount);
  ExpectTheStartUpFillLeavesItAlone();
}

INSTANTIATE_TEST_SUITE_P(
    TablePartTaxes, EveryRoad,
    ::testing::Values(
        Road{"Amounts", {{Step::kAmount, false, 8600}, {Step::kAmount, true, 9900}, {Step::kAmount, false, 0}}},
        Road{"EqualShares", {{Step::kShare, false}, {Step::kShare, true}, {Step::kShare, false}}},
        Road{"Items",
             {{Step::kItems, false, 0, {{"Coffee", 1}}},
              {Step::kItems, true, 0, {{"Pasta", 1}, {"Rice cake", 1}}},
              {Step::kItems, false, 0, {{"Pasta", 1}, {"Coffee", 2}}}}},
        Road{"PrePaymentAndBalance", {{Step::kPrePayment, true, 20000}, {Step::kBalance, false}}},
        Road{"ItemsThenAnAmountThenTheBalance",
             {{Step::kItems, false, 0, {{"Pasta", 1}, {"Coffee", 2}}},
              {Step::kAmount, true, 10000},
              {Step::kBalance, true}}},
        Road{"AShareThenEveryItemLeft",
             {{Step::kShare, true}, {Step::kItems, false, 0, {{"Pasta", 2}, {"Coffee", 3}, {"Rice cake", 1}}}}},
        Road{"PrePaidInFullThenClosed", {{Step::kPrePayment, false, 50500}, {Step::kBalance, false}}},
        Road{"WholeTable", {{Step::kWholeTable, true}}},
        // Amounts paid first take a proportion of every tax; items chosen next
        // carry their own tax only as far as the table has any left.
        Road{"AnAmountThenTaxableItemsThenTheRest",
             {{Step::kAmount, false, 20000}, {Step::kItems, true, 0, {{"Pasta", 2}}}, {Step::kAmount, false, 0}}},
        Road{"AnAmountThenExemptAndTaxableItems",
             {{Step::kAmount, true, 15000},
              {Step::kItems, false, 0, {{"Rice cake", 1}, {"Coffee", 1}}},
              {Step::kItems, true, 0, {{"Pasta", 2}, {"Coffee", 2}}}}},
        Road{"ASharePrePaidThenItemsThenTheBalance",
             {{Step::kShare, false},
              {Step::kPrePayment, true, 5000},
              {Step::kItems, false, 0, {{"Pasta", 1}, {"Rice cake", 1}}},
              {Step::kBalance, true}}},
        // Nearly all paid by an amount, then the exempt dish: the 500 left to pay
        // after it cannot hold the 614 of VAT left, so the dish takes 114.
        Road{"MostPaidByAmountThenTheExemptDish",
             {{Step::kAmount, false, 43000}, {Step::kItems, true, 0, {{"Rice cake", 1}}}, {Step::kBalance, false}}}),
    [](const ::testing::TestParamInfo<Road>& info) { return std::string(info.param.Name); });

// A part that pays an amount carries that fraction of the table; paid by
// items, what its units carry: the VAT of two coffees, 9,000 at 10.5 %.
TEST_F(TablePartTaxTest, APartCarriesWhatItPaysFor) {
  OpenTable();
  const QString amount = Pay({Step::kAmount, false, 10100});
  // A fifth of the table: a fifth of its 4,134 VAT.
  EXPECT_EQ(Scalar(QString("SELECT tax_amount FROM orders WHERE order_id = '%1'").arg(amount)), 827);
  const QString coffees = Pay({Step::kItems, false, 0, {{"Coffee", 2}}});
  EXPECT_EQ(Scalar(QString("SELECT tax_amount FROM orders WHERE order_id = '%1'").arg(coffees)), 855);
  EXPECT_EQ(Scalar(QString("SELECT net_amount FROM orders WHERE order_id = '%1'").arg(coffees)), 9000 - 855);
}

// An amount paid first carries a proportion of the table's VAT; the pastas
// chosen next would carry 2,851 of VAT, more than the 2,497 the table has left:
// they carry what is left, and the guest who pays the last 500 gets no VAT at
// all rather than a negative one.
TEST_F(TablePartTaxTest, AnItemPartCarriesNoMoreVatThanTheTableHasLeft) {
  const TCartTotals whole = OpenTable();
  const QString amount = Pay({Step::kAmount, false, 20000});
  const QString pastas = Pay({Step::kItems, false, 0, {{"Pasta", 2}}});
  const QString last = Pay({Step::kAmount, false, 0});
  ASSERT_FALSE(repo_.HasActiveSession(kTable));
  const auto figures = [](const QString& id) {
    return std::make_tuple(
        Scalar(QString("SELECT total_amount FROM orders WHERE order_id = '%1'").arg(id)),
        Scalar(QString("SELECT net_amount FROM orders WHERE order_id = '%1'").arg(id)),
        Scalar(QString("SELECT tax_amount FROM orders WHERE order_id = '%1'").arg(id)));
  };
  EXPECT_EQ(figures(amount), std::make_tuple(20000, 20000 - 1637, 1637));
  EXPECT_EQ(figures(pastas), std::make_tuple(30000, 30000 - 2497, 2497));
  EXPECT_EQ(figures(last), std::make_tuple(500, 500, 0));
  EXPECT_EQ(PaidSum().TaxAmount, whole.TaxAmount);
  EXPECT_EQ(PaidSum().NetAmount, whole.NetAmount);
  ExpectEachPaidOrderConsistent();
}

// The card request of a part states the VAT the part will carry: none for an
// exempt dish, whatever share of the table's VAT its price would be.
TEST_F(TablePartTaxTest, TheCardRequestStatesTheVatThePartWillCarry) {
  OpenTable();
  const std::vector<TDutchPayLineSelection> riceCake = {{ItemId("Rice cake"), 1}};
  EXPECT_EQ(flow_->PartTaxAmount(kTable, 7000, riceCake), 0);
  EXPECT_EQ(flow_->PartTaxAmount(kTable, 10100), 827);
  const QString part = Pay({Step::kItems, true, 0, {{"Rice cake", 1}}});
  EXPECT_EQ(Scalar(QString("SELECT tax_amount FROM orders WHERE order_id = '%1'").arg(part)), 0);
  EXPECT_EQ(Scalar(QString("SELECT net_amount FROM orders WHERE order_id = '%1'").arg(part)), 7000);
  // The rest of the table carries all of its VAT.
  EXPECT_EQ(flow_->PartTaxAmount(kTable, flow_->GetTableBalance(kTable)), 2851 + 1283);
}

// The program stops between the card approval of the last part and its
// completion; the recovery road completes it with the share stored at approval.
TEST_F(TablePartTaxTest, ALastCardPartCompletedByRecoveryCarriesTheRest) {
  const TCartTotals whole = OpenTable();
  Pay({Step::kAmount, false, 8600});
  flow_->SaveCurrentTableOrder(Store(), kTable, "pos_table", "table", kGuests);
  const std::int64_t balance = flow_->GetTableBalance(kTable);
  TDutchPayRequest request;
  request.Mode = DutchPayMode::kAmount;
  request.RequestedAmount = balance;
  TDutchPayQuote quote;
  TDutchPayService::QuoteAmountSplit(true, balance, balance, quote);
  const TPaymentAttemptDraft attempt = flow_->BeginDutchPayExternal(Store(), kTable, "card", kGuests, request, quote,
                                                                    session_, Tender(balance, true));

  TSalesFlowService restarted;
  restarted.RecoverApprovedAttempt(attempt.PaymentAttemptId);
  EXPECT_FALSE(repo_.HasActiveSession(kTable));
  EXPECT_EQ(PaidSum().TaxAmount, whole.TaxAmount);
  EXPECT_EQ(PaidSum().NetAmount, whole.NetAmount);
  EXPECT_EQ(Scalar(QString("SELECT tax_amount FROM orders WHERE order_id = '%1'").arg(runningOrder_)),
            whole.TaxAmount);
  ExpectEachPaidOrderConsistent();
}

// The closing part is refunded and the table paid again: the refunded part
// keeps its figures (its refund receipt shows them), and the paid parts still
// add up to the table.
TEST_F(TablePartTaxTest, ARefundedPartLeavesItsShareToThePaymentThatReplacesIt) {
  const TCartTotals whole = OpenTable();
  Pay({Step::kAmount, false, 8600});
  Pay({Step::kAmount, true, 9900});
  const QString last = Pay({Step::kAmount, false, 0});
  const std::int64_t lastTax = Scalar(QString("SELECT tax_amount FROM orders WHERE order_id = '%1'").arg(last));
  ASSERT_GT(lastTax, 0);

  ASSERT_TRUE(TTableRefundService().RefundSettlement(last, "r"));
  ASSERT_TRUE(repo_.HasActiveSession(kTable));
  EXPECT_EQ(Scalar(QString("SELECT tax_amount FROM orders WHERE order_id = '%1' AND payment_status = 'refunded'")
                       .arg(last)),
            lastTax);

  int guests = 0;
  flow_->StartNewOrder();
  ASSERT_TRUE(flow_->RestoreActiveTableOrder(kTable, guests));
  const QString again = Pay({Step::kBalance, true});
  EXPECT_FALSE(repo_.HasActiveSession(kTable));
  EXPECT_EQ(Scalar(QString("SELECT tax_amount FROM orders WHERE order_id = '%1'").arg(again)), lastTax);
  EXPECT_EQ(PaidSum().TaxAmount, whole.TaxAmount);
  EXPECT_EQ(PaidSum().NetAmount, whole.NetAmount);
  ExpectEachPaidOrderConsistent();
}

// With taxes added on top, each tax line is shared out on its own and the
// parts' lines add up, code by code, to the table's.
TEST_F(TablePartTaxTest, AddedTaxesAreSharedLineByLine) {
  TStoreTaxSettings settings;
  settings.TaxMode = TTaxMode::tmTaxExcluded;
  TTaxService().SaveInternationalSettings(Store(), settings, {{"CITY", "City tax", 500}, {"STATE", "State tax", 1000}});
  const TCartTotals whole = OpenTable();
  ASSERT_EQ(whole.TaxLines.size(), 2u);
  Pay({Step::kAmount, false, 12345});
  Pay({Step::kShare, true});
  Pay({Step::kPrePayment, false, 9999});
  Pay({Step::kBalance, false});
  ASSERT_FALSE(repo_.HasActiveSession(kTable));

  EXPECT_EQ(PaidSum().Total, whole.Total);
  EXPECT_EQ(PaidSum().TaxAmount, whole.TaxAmount);
  for (const TOrderTaxLine& line : whole.TaxLines) {
    SCOPED_TRACE(line.TaxCode.toStdString());
    const QString ofCode = QString(" FROM order_tax_lines WHERE tax_code = '%1' AND order_id IN ").arg(line.TaxCode);
    EXPECT_EQ(Scalar("SELECT SUM(tax_amount)" + ofCode + PaidOrdersOfTable()), line.TaxAmount);
    EXPECT_EQ(Scalar("SELECT SUM(base_amount)" + ofCode + PaidOrdersOfTable()), line.BaseAmount);
  }
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM orders o WHERE o.order_id IN " + PaidOrdersOfTable() +
                   " AND o.tax_amount <> (SELECT IFNULL(SUM(tax_amount), 0) FROM order_tax_lines l WHERE "
                   "l.order_id = o.order_id)"),
            0);
}

// ------------------------------------------------------------ item parts

// A table as the screen shows it before the split: lines with their own
// discounts, an order discount, the store's taxes.
struct TableCase {
  const char* Name;
  struct Line {
    const char* Name;
    TTaxTreatment Treatment;
    int Quantity;
    std::int64_t Price;
    TLineDiscountState Auto = {};
    TLineDiscountState Manual = {};
  };
  std::vector<Line> Lines;
  TOrderDiscountState OrderDiscount = {};
  bool AddedTaxes = false;
  std::int64_t ShownTotal = 0;
};

void PrintTo(const TableCase& table, std::ostream* os) { *os << table.Name; }

enum class ItemRoad { kItemsOneByOne, kItemsThenAmount, kAmountThenItems, kMostByAmountThenItems, kItemsThenBalance };

const char* RoadName(ItemRoad road) {
  switch (road) {
    case ItemRoad::kItemsOneByOne: return "ItemsOneByOne";
    case ItemRoad::kItemsThenAmount: return "ItemsThenAmount";
    case ItemRoad::kAmountThenItems: return "AmountThenItems";
    case ItemRoad::kMostByAmountThenItems: return "MostByAmountThenItems";
    default: return "ItemsThenBalance";
  }
}

void PrintTo(ItemRoad road, std::ostream* os) { *os << RoadName(road); }

const TLineDiscountState kFixed1500{TDiscountSource::dsManual, TDiscountKind::dkAmount, 1500, 0, "regular"};
const TLineDiscountState kThreeForLess{TDiscountSource::dsAutoMenuRule, TDiscountKind::dkAmount, 1000, 3, "3 for less"};
constexpr TTaxTreatment kTaxable = TTaxTreatment::ttTaxable;
constexpr TTaxTreatment kExempt = TTaxTreatment::ttExempt;

const TableCase kTables[] = {
    {"OrderAmountDiscount",
     {{"Coffee", kTaxable, 3, 4000}, {"Cake", kTaxable, 1, 6500}},
     {TDiscountKind::dkAmount, 1000, {}},
     false,
     17500},
    {"OrderPercentDiscount",
     {{"Coffee", kTaxable, 3, 4550}, {"Pasta", kTaxable, 1, 15330}},
     {TDiscountKind::dkPercent, 15, {}},
     false,
     28980 - 4347},
    {"LineAmountDiscount",
     {{"Coffee", kTaxable, 3, 4000, {}, kFixed1500}, {"Cake", kTaxable, 1, 6500}},
     {},
     false,
     17000},
    {"MinimumQuantityDiscount",
     {{"Coffee", kTaxable, 3, 4000, kThreeForLess}, {"Cake", kTaxable, 1, 6500}},
     {},
     false,
     17500},
    // 10,500 + 7,000 less 10 %, taken off the taxable lines first; then 5 % and
    // 10 % added on the taxable 8,750.
    {"AddedTaxes",
     {{"Coffee", kTaxable, 3, 4000, {}, kFixed1500}, {"Rice cake", kExempt, 1, 7000}},
     {TDiscountKind::dkPercent, 10, {}},
     true,
     15750 + 438 + 875},
    {"TaxableAndExempt",
     {{"Coffee", kTaxable, 3, 4500}, {"Pasta", kTaxable, 2, 15000}, {"Rice cake", kExempt, 1, 7000}},
     {TDiscountKind::dkAmount, 2000, {}},
     false,
     48500},
};

class ItemParts : public TablePartTaxTest,
                  public ::testing::WithParamInterface<std::tuple<TableCase, ItemRoad>> {
 protected:
  TCartTotals OpenTable(const TableCase& table) {
    if (table.AddedTaxes) {
      TStoreTaxSettings settings;
      settings.TaxMode = TTaxMode::tmTaxExcluded;
      TTaxService().SaveInternationalSettings(Store(), settings,
                                              {{"CITY", "City tax", 500}, {"STATE", "State tax", 1000}});
    }
    flow_->StartNewOrder();
    for (const TableCase::Line& l : table.Lines) {
      TCartLine* line = flow_->Cart().AddLine(QString("menu-%1").arg(l.Name), l.Name, l.Treatment, l.Quantity, {},
                                              l.Price);
      line->AutoDiscount = l.Auto;
      line->ManualDiscount = l.Manual;
    }
    flow_->Cart().SetOrderDiscount(table.OrderDiscount);
    flow_->SaveCurrentTableOrder(Store(), kTable, "pos_table", "table", kGuests);
    session_ = flow_->GetActiveTableOrderId(kTable);
    runningOrder_ = flow_->OrderId;
    return flow_->GetCartTotals();
  }

  // One unit of the first line still at the table.
  Step FirstUnit(bool card) { return {Step::kItems, card, 0, {{flow_->Cart().Lines().front()->MenuName, 1}}}; }

  // Pays and checks that the table still owes what the screen showed less what
  // was paid.
  void PayAndFollow(const Step& step, std::int64_t shownTotal) {
    Pay(step);
    if (!repo_.HasActiveSession(kTable)) return;
    flow_->SaveCurrentTableOrder(Store(), kTable, "pos_table", "table", kGuests);
    EXPECT_EQ(PaidSum().Total + flow_->GetTableBalance(kTable), shownTotal);
  }
};

// Whatever road the guests take, what the parts pay adds up to the table's
// total as the screen showed it, to the won, and each part stores the supply
// value and tax of what it paid.
TEST_P(ItemParts, ThePartsPayTheShownTotal) {
  const auto& [table, road] = GetParam();
  const TCartTotals shown = OpenTable(table);
  ASSERT_EQ(shown.Total, table.ShownTotal);

  bool card = false;
  const auto itemsOneByOne = [&] {
    for (int guard = 0; guard < 20 && repo_.HasActiveSession(kTable); ++guard)
      PayAndFollow(FirstUnit(card = !card), shown.Total);
  };
  switch (road) {
    case ItemRoad::kItemsOneByOne:
      itemsOneByOne();
      break;
    case ItemRoad::kItemsThenAmount:
      PayAndFollow(FirstUnit(false), shown.Total);
      PayAndFollow({Step::kAmount, true, 5000}, shown.Total);
      PayAndFollow({Step::kAmount, false, 0}, shown.Total);
      break;
    case ItemRoad::kAmountThenItems:
      PayAndFollow({Step::kAmount, true, 5000}, shown.Total);
      itemsOneByOne();
      break;
    case ItemRoad::kMostByAmountThenItems:
      PayAndFollow({Step::kAmount, false, shown.Total * 4 / 5}, shown.Total);
      itemsOneByOne();
      break;
    case ItemRoad::kItemsThenBalance:
      PayAndFollow(FirstUnit(true), shown.Total);
      PayAndFollow({Step::kBalance, false}, shown.Total);
      break;
  }
  ASSERT_FALSE(repo_.HasActiveSession(kTable));

  const TPartTaxFigures paid = PaidSum();
  EXPECT_EQ(paid.Total, shown.Total);
  EXPECT_EQ(paid.TaxAmount, shown.TaxAmount);
  EXPECT_EQ(paid.NetAmount, shown.NetAmount);
  ExpectEachPaidOrderConsistent(false);
  ExpectTheStartUpFillLeavesItAlone();
}

INSTANTIATE_TEST_SUITE_P(
    TablePartTaxes, ItemParts,
    ::testing::Combine(::testing::ValuesIn(kTables),
                       ::testing::Values(ItemRoad::kItemsOneByOne, ItemRoad::kItemsThenAmount,
                                         ItemRoad::kAmountThenItems, ItemRoad::kMostByAmountThenItems,
                                         ItemRoad::kItemsThenBalance)),
    [](const ::testing::TestParamInfo<std::tuple<TableCase, ItemRoad>>& info) {
      return std::string(std::get<0>(info.param).Name) + "_" + RoadName(std::get<1>(info.param));
    });

// Two of three coffees at 4,000 with 1,000 off the order take 666 of it; the
// table remembers that in the part it stored, so the last coffee keeps the 334
// left, also after a restart, and the table pays the 11,000 it showed.
TEST_F(TablePartTaxTest, TheUnitsLeftKeepWhatIsLeftOfTheOrderDiscount) {
  flow_->StartNewOrder();
  flow_->Cart().AddLine("menu-coffee", "Coffee", TTaxTreatment::ttTaxable, 3, {}, 4000);
  flow_->Cart().SetOrderDiscount({TDiscountKind::dkAmount, 1000, {}});
  flow_->SaveCurrentTableOrder(Store(), kTable, "pos_table", "table", kGuests);
  session_ = flow_->GetActiveTableOrderId(kTable);
  runningOrder_ = flow_->OrderId;
  ASSERT_EQ(flow_->GetCartTotals().Total, 11000);

  const QString coffees = Pay({Step::kItems, false, 0, {{"Coffee", 2}}});
  EXPECT_EQ(Scalar(QString("SELECT total_amount FROM orders WHERE order_id = '%1'").arg(coffees)), 7334);

  const auto restarted = [&] {
    auto flow = std::make_unique<TSalesFlowService>();
    flow->TerminalId = TStoreContextService::CurrentTerminalId();
    int guests = 0;
    EXPECT_TRUE(flow->RestoreActiveTableOrder(kTable, guests));
    return flow;
  };
  flow_ = restarted();
  EXPECT_EQ(flow_->Cart().EffectiveOrderDiscount().Value, 334);
  EXPECT_EQ(flow_->GetCartTotals().Total, 3666);
  EXPECT_EQ(flow_->GetTableBalance(kTable), 3666);

  // Another order discount: the coffees paid keep the 666 they took.
  flow_->Cart().SetOrderDiscount({TDiscountKind::dkAmount, 2000, {}});
  EXPECT_EQ(flow_->GetCartTotals().Total, 4000 - 1334);
  flow_->Cart().SetOrderDiscount({TDiscountKind::dkAmount, 1000, {}});

  // Paid back, the coffees return to the table with their share of the discount.
  ASSERT_TRUE(TTableRefundService().RefundSettlement(coffees, "r"));
  flow_ = restarted();
  EXPECT_EQ(flow_->GetCartTotals().Total, 11000);
  flow_->SaveCurrentTableOrder(Store(), kTable, "pos_table", "table", kGuests);
  EXPECT_EQ(flow_->GetTableBalance(kTable), 11000);

  Pay({Step::kItems, true, 0, {{"Coffee", 2}}});
  flow_ = restarted();
  const QString last = Pay({Step::kItems, false, 0, {{"Coffee", 1}}});
  EXPECT_FALSE(repo_.HasActiveSession(kTable));
  EXPECT_EQ(Scalar(QString("SELECT total_amount FROM orders WHERE order_id = '%1'").arg(last)), 3666);
  EXPECT_EQ(PaidSum().Total, 11000);
  ExpectEachPaidOrderConsistent();
}

// A fixed amount off a line is shared by its units the same way: 1,500 off
// three coffees is 500 a coffee, whoever pays first.
TEST_F(TablePartTaxTest, UnitsPaidApartShareTheirLinesFixedDiscount) {
  flow_->StartNewOrder();
  TCartLine* coffee = flow_->Cart().AddLine("menu-coffee", "Coffee", TTaxTreatment::ttTaxable, 3, {}, 4000);
  coffee->ManualDiscount = {TDiscountSource::dsManual, TDiscountKind::dkAmount, 1500, 0, "regular"};
  flow_->Cart().AddLine("menu-rice-cake", "Rice cake", TTaxTreatment::ttExempt, 1, {}, 7000);
  flow_->SaveCurrentTableOrder(Store(), kTable, "pos_table", "table", kGuests);
  session_ = flow_->GetActiveTableOrderId(kTable);
  runningOrder_ = flow_->OrderId;
  ASSERT_EQ(flow_->GetCartTotals().Total, 17500);

  std::vector<std::int64_t> paid;
  for (const char* menu : {"Coffee", "Rice cake", "Coffee", "Coffee"}) {
    const QString part = Pay({Step::kItems, paid.size() % 2 == 1, 0, {{menu, 1}}});
    paid.push_back(Scalar(QString("SELECT total_amount FROM orders WHERE order_id = '%1'").arg(part)));
  }
  EXPECT_EQ(paid, (std::vector<std::int64_t>{3500, 7000, 3500, 3500}));
  EXPECT_FALSE(repo_.HasActiveSession(kTable));
  ExpectEachPaidOrderConsistent();
}

// ------------------------------------------------------------ stored parts

class StoredPartsTest : public TablePartTaxTest {
 protected:
  // The parts as an earlier version stored them: no tax, no supply value, no
  // tax lines; the running order as it was saved before the last part.
  void ForgetPartTaxes(const std::optional<TPartTaxFigures>& runningBeforeLast = std::nullopt) {
    const QString parts = QString("(SELECT order_id FROM orders WHERE parent_table_order_id = '%1')").arg(session_);
    Db().ExecSql("UPDATE orders SET net_amount = 0, tax_amount = 0 WHERE order_id IN " + parts);
    Db().ExecSql("UPDATE order_items SET net_amount = 0, tax_amount = 0 WHERE order_id IN " + parts);
    Db().ExecSql("DELETE FROM order_tax_lines WHERE order_id IN " + parts);
    if (runningBeforeLast) {
      TOrderRepository().UpdateTaxFigures(runningOrder_, runningBeforeLast->Total, runningBeforeLast->NetAmount,
                                          runningBeforeLast->TaxAmount, runningBeforeLast->TaxLines);
    }
  }

  static TPartTaxFigures Running(const QString& orderId) {
    TOrderDraft draft;
    TOrderRepository().LoadOrderDraft(orderId, false, draft);
    return TablePartTaxes::FromTotals(draft.Totals);
  }

};

TEST_F(StoredPartsTest, PartsPaidByAmountsGetTheirShareOnce) {
  const TCartTotals whole = OpenTable();
  Pay({Step::kAmount, false, 8600});
  Pay({Step::kPrePayment, true, 9900});
  Pay({Step::kBalance, false});
  ForgetPartTaxes();
  ASSERT_EQ(PaidSum().TaxAmount, 0);

  Fill();
  EXPECT_EQ(PaidSum().TaxAmount, whole.TaxAmount);
  EXPECT_EQ(PaidSum().NetAmount, whole.NetAmount);
  ExpectEachPaidOrderConsistent();
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM schema_meta WHERE key = 'table_part_tax_model'"), 1);

  // Once: a second start changes nothing, not even the revisions.
  const QString before = Snapshot();
  Fill();
  EXPECT_EQ(Snapshot(), before);
}

// An item part carries what its own items carry; the running order, saved
// after those units left it, holds the rest of the table, which the closing
// part completes.
TEST_F(StoredPartsTest, AnItemPartCarriesItsItemsAndTheClosingPartTheRest) {
  const TCartTotals whole = OpenTable();
  Pay({Step::kItems, false, 0, {{"Coffee", 2}}});
  Pay({Step::kAmount, true, 10000});
  flow_->SaveCurrentTableOrder(Store(), kTable, "pos_table", "table", kGuests);
  const TPartTaxFigures runningBeforeLast = Running(runningOrder_);
  Pay({Step::kBalance, false});
  ForgetPartTaxes(runningBeforeLast);

  Fill();
  EXPECT_EQ(PaidSum().TaxAmount, whole.TaxAmount);
  EXPECT_EQ(PaidSum().NetAmount, whole.NetAmount);
  ExpectEachPaidOrderConsistent();
  EXPECT_EQ(Running(runningOrder_).TaxAmount, whole.TaxAmount);
}

// A running order that still holds the whole table (stored before the items
// left it) would hand the closing 500 the VAT of the pastas paid apart: the fill
// gives no part a negative supply value or tax, whatever the stored rows hold.
TEST_F(StoredPartsTest, AStaleRunningOrderGivesNoPartANegative) {
  const TCartTotals whole = OpenTable();
  Pay({Step::kAmount, false, 20000});
  Pay({Step::kItems, true, 0, {{"Pasta", 2}}});
  Pay({Step::kAmount, false, 0});
  ForgetPartTaxes(TablePartTaxes::FromTotals(whole));

  Fill();
  EXPECT_GT(PaidSum().TaxAmount, 0);
  ExpectEachPaidOrderConsistent();
}

// The fill runs in the start-up's one transaction: stopped half-way it leaves
// nothing half-written and no marker, and the next start does it all.
TEST_F(StoredPartsTest, AFillStoppedHalfWayLeavesNothingAndRunsAgain) {
  const TCartTotals whole = OpenTable();
  Pay({Step::kShare, false});
  Pay({Step::kShare, false});
  Pay({Step::kShare, false});
  ForgetPartTaxes();

  int updates = 0;
  Db().SetFaultHook([&](const QString& sql) {
    if (sql.startsWith("UPDATE orders SET total_amount") && ++updates == 2) throw AppError("disk gone");
  });
  EXPECT_THROW(TStoreContextService::EnsureLocalDefaults({TablePartTaxes::FillStoredParts}), AppError);
  Db().SetFaultHook({});
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM orders WHERE tax_amount <> 0 AND parent_table_order_id IS NOT NULL"), 0);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM schema_meta WHERE key = 'table_part_tax_model'"), 0);

  TStoreContextService::EnsureLocalDefaults({TablePartTaxes::FillStoredParts});
  EXPECT_EQ(PaidSum().TaxAmount, whole.TaxAmount);
  ExpectEachPaidOrderConsistent();
}

}  // namespace

