// The assistant's figures against what was really sold and paid. A day of a
// café is made through the real sales flow on every road a sale can take
// (counter cash, card and mixed; a whole table; a pre-payment and the balance;
// dutch pay by amount, by equal shares and by items), with refunds, restored
// orders and another store's rows; the script counts what it sells as it goes.
// Each tool must tell that count and agree with the sales history, whether the
// day is read from the kept figures or from the orders, and the kept figures
// must follow every later change of a past day.
#include "assistant/sales_ai_analytics_service.h"
#include "assistant/sales_ai_daily_figures.h"
#include "core/app_clock.h"
#include "core/app_locale.h"
#include "data/daily_sales_figures.h"
#include "data/database.h"
#include "data/local_migration_runner.h"
#include "data/store_context_service.h"
#include "domain/cart_service.h"
#include "domain/dutch_pay_service.h"
#include "domain/sales_flow_service.h"
#include "domain/sales_history_service.h"
#include "support/temp_env.h"
#include "sync/sales_restore_sync_service.h"

#include <QDateTime>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <set>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

using json = SyncJson::json;

QString Store() { return TStoreContextService::CurrentStoreProfileId(); }
QString Day(const QDate& d) { return d.toString(QStringLiteral("yyyyMMdd")); }

std::int64_t Scalar(const QString& sql) { return Db().ExecScalarInt64(sql); }

std::vector<TOrderPaymentEntry> Cash(std::int64_t amount) { return {{"cash", amount, QString(), TAppClock::Now()}}; }
std::vector<TOrderPaymentEntry> Card(std::int64_t amount) {
  static int approval = 50000000;
  return {{"card", amount, QString::number(++approval), TAppClock::Now()}};
}

struct Sold {
  int units = 0;
  std::int64_t amount = 0;
  bool operator==(const Sold&) const = default;
};
struct Paid {
  int orders = 0;
  std::int64_t amount = 0;
  bool operator==(const Paid&) const = default;
};

// What the script sold and was paid: the truth the tools must tell.
struct Tally {
  std::map<QString, Sold> menus;
  std::map<QString, Paid> methods;
  std::int64_t vat = 0;

  void Sell(const QString& name, int units, std::int64_t amount) {
    menus[name].units += units;
    menus[name].amount += amount;
  }
  // One paid order: one more order under each method of its tenders.
  void Pay(const std::vector<TOrderPaymentEntry>& tenders) {
    std::set<QString> seen;
    for (const TOrderPaymentEntry& t : tenders) {
      methods[t.PaymentMethod].amount += t.Amount;
      if (seen.insert(t.PaymentMethod).second) ++methods[t.PaymentMethod].orders;
    }
  }
};

std::ostream& operator<<(std::ostream& os, const Sold& s) { return os << s.units << "/" << s.amount; }
std::ostream& operator<<(std::ostream& os, const Paid& p) { return os << p.orders << "/" << p.amount; }

// A card void that the terminal accepts.
TCardVoidFunction AcceptingVoid() {
  return [](const QString&, const TOrderPaymentEntry&, const QString&) {
    TVanApprovalResponse response;
    response.ApprovalNo = QStringLiteral("V1");
    return response;
  };
}

class FiguresTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
    TStoreContextService::EnsureLocalDefaults();
    flow_ = std::make_unique<TSalesFlowService>();
    flow_->TerminalId = TStoreContextService::CurrentTerminalId();
    // Four tables a day, so a table opened again by a refund keeps its own.
    for (int i = 1; i <= 40; ++i)
      Db().ExecSql(QStringLiteral("INSERT INTO restaurant_tables (table_id, layout_id, name, sort_order, created_at, "
                                  "updated_at) VALUES ('t-%1', 'local-layout-hall', 'T%1', %1, 'x', 'x')")
                       .arg(i));
  }
  void TearDown() override {
    TSalesAiDailyFigures::SetKeptFiguresEnabled(true);
    flow_.reset();
    DbTest::TearDown();
  }

  void At(const QDate& day, int hour, int minute) { clock_.Get().Set(QDateTime(day, QTime(hour, minute))); }

  void Add(const QString& name, std::int64_t price, int quantity, std::int64_t shot = 0) {
    std::vector<TCartLineOption> options;
    if (shot > 0) options.push_back({"g-shot", "i-shot", QStringLiteral("샷"), QStringLiteral("샷 추가"), shot, 1});
    flow_->Cart().AddLine("menu-" + name, name, TTaxTreatment::ttTaxable, quantity, options, price);
  }

  // The cart's lines as sold, and its VAT.
  void CountCart(Tally& tally) {
    for (const auto& line : flow_->Cart().Lines()) tally.Sell(line->MenuName, line->Quantity, line->GrossAmount());
    tally.vat += flow_->GetCartTotals().TaxAmount;
  }

  // A counter sale of the cart; card tenders take the card road.
  QString Sell(Tally& tally, const QString& method, const std::vector<TOrderPaymentEntry>& tenders) {
    CountCart(tally);
    tally.Pay(tenders);
    if (TSalesFlowService::IncludesCard(method, tenders)) {
      const TPaymentAttemptDraft attempt = flow_->BeginExternalPayment(Store(), method, tenders);
      flow_->FinalizeExternal(attempt.PaymentAttemptId, method, tenders);
    } else {
      flow_->FinalizeLocal(Store(), method, tenders);
    }
    const QString id = flow_->OrderId;
    flow_->StartNewOrder();
    return id;
  }

  QString OpenTable(const QString& table, int guests) {
    flow_->SaveCurrentTableOrder(Store(), table, "pos_table", "table", guests);
    return flow_->GetActiveTableOrderId(table);
  }

  QString ItemOf(const QString& session, const QString& name) {
    Statement q = Db().NewQuery(QStringLiteral(
        "SELECT table_order_item_id FROM table_order_items WHERE table_order_id = :s AND menu_name_snapshot = :n"));
    q.Bind("s", session).Bind("n", name);
    return q.Step() ? q.Text(0) : QString();
  }

  TPartialSettlementResult PayAmount(Tally& tally, const QString& table, const QString& session, std::int64_t amount,
                                     bool card) {
    const std::int64_t balance = flow_->GetTableBalance(table);
    TDutchPayRequest request;
    request.Mode = DutchPayMode::kAmount;
    request.RequestedAmount = amount;
    TDutchPayQuote quote;
    TDutchPayService::QuoteAmountSplit(amount == balance, amount, balance, quote);
    const auto tenders = card ? Card(amount) : Cash(amount);
    tally.Pay(tenders);
    if (!card) return flow_->CommitDutchPayLocal(Store(), table, "cash", tenders, 2, request, quote, session);
    const TPaymentAttemptDraft attempt =
        flow_->BeginDutchPayExternal(Store(), table, "card", 2, request, quote, session, tenders);
    return flow_->FinalizeDutchPayExternal(request, quote, attempt.OrderId, attempt.PaymentAttemptId, "card", tenders,
                                           table, session, 2);
  }

  TPartialSettlementResult PayShare(Tally& tally, const QString& table, const QString& session, int guests) {
    TDutchPayRequest request;
    request.Mode = DutchPayMode::kEqualShares;
    request.GuestCount = guests;
    request.ShareCount = 1;
    TDutchPayQuote quote;
    TDutchPayService::QuoteEqualSplit(guests, 1, false, TDutchPayService::GetPaidShareCount(session),
                                      flow_->GetTableBalance(table), quote);
    const auto tenders = Cash(quote.QuotedAmount);
    tally.Pay(tenders);
    return flow_->CommitDutchPayLocal(Store(), table, "cash", tenders, guests, request, quote, session);
  }

  TPartialSettlementResult PayItem(Tally& tally, const QString& table, const QString& session, const QString& name,
                                   int units) {
    TDutchPayRequest request;
    request.Mode = DutchPayMode::kItems;
    request.Selections = {{ItemOf(session, name), units}};
    TDutchPayQuote quote;
    TDutchPayService::QuoteItemSplit(flow_->TaxService(), Store(), flow_->Cart().Lines(), {},
                                     flow_->GetTableBalance(table), request.Selections, quote);
    const auto tenders = Cash(quote.QuotedAmount);
    tally.Pay(tenders);
    return flow_->CommitDutchPayLocal(Store(), table, "cash", tenders, 2, request, quote, session);
  }

  // A restored order of the day from the server: a sale of a terminal that was
  // reinstalled. `menuId` "dutch_pay" marks the line that names a part's payment.
  void Restore(Tally& tally, const QDate& day, const QString& id, const QString& parent, const QString& kind,
               const QString& menuId, const QString& name, int units, std::int64_t amount, const QString& method,
               std::int64_t tax) {
    json order{{"orderId", id.toStdString()},
               {"orderNo", id.toStdString()},
               {"displayOrderNo", ("R-" + id).toStdString()},
               {"businessDate", Day(day).toStdString()},
               {"orderStatus", "COMPLETED"},
               {"paymentStatus", "paid"},
               {"paymentMethod", method.toStdString()},
               {"orderType", "table"},
               {"subtotalAmount", amount},
               {"taxAmount", tax},
               {"totalAmount", amount},
               {"placedAt", (Day(day) + QStringLiteral("163000")).toStdString()},
               {"parentTableOrderId", parent.toStdString()},
               {"settlementKind", kind.toStdString()}};
    json item{{"orderItemId", (id + "-i").toStdString()},
              {"menuId", menuId.toStdString()},
              {"menuName", name.toStdString()},
              {"basePrice", amount / units},
              {"quantity", units},
              {"lineTotalAmount", amount}};
    json payment{{"orderPaymentId", (id + "-p").toStdString()},
                 {"paymentMethod", method.toStdString()},
                 {"paymentAmount", amount}};
    json snapshot{{"order", order}, {"items", json::array({item})}, {"payments", json::array({payment})}};
    TSalesRestoreSyncService::ImportRestoredOrder(
        json{{"serverId", ("srv-" + id).toStdString()}, {"schemaVersion", 2}, {"snapshot", snapshot}}, Store());
    if (menuId != QLatin1String("dutch_pay")) tally.Sell(name, units, amount);
    tally.Pay({{method, amount, QString(), TAppClock::Now()}});
    tally.vat += tax;
  }

  // One day of the café. `variant` leaves out or changes a few sales so that
  // days differ; 0 is the day the single-day test reads.
  Tally SellDay(const QDate& day, int variant = 0) {
    Tally tally;
    const QString d = Day(day);
    const QString kT1 = QStringLiteral("t-%1").arg(4 * variant + 1);
    const QString kT2 = QStringLiteral("t-%1").arg(4 * variant + 2);
    const QString kT3 = QStringLiteral("t-%1").arg(4 * variant + 3);
    const QString kT4 = QStringLiteral("t-%1").arg(4 * variant + 4);
    // 1. Counter, cash: two americanos and a latte with an extra shot.
    At(day, 11, 0);
    Add(QStringLiteral("아메리카노"), 4500, 2);
    Add(QStringLiteral("카페라떼"), 5000, 1, 500);
    Sell(tally, "cash", Cash(14500));
    // 2. Counter, card: a cake, refunded at the end of the day.
    At(day, 11, 10);
    Add(QStringLiteral("케이크"), 6000, 1);
    Tally refunded;
    const QString cardSale = Sell(refunded, "card", Card(6000));
    // 3. Counter, mixed: two lattes, 4,000 in cash and the rest by card.
    At(day, 11, 20);
    Add(QStringLiteral("카페라떼"), 5000, 2);
    Sell(tally, "mixed", {Cash(4000)[0], Card(6000)[0]});

    // 4. A table paid whole: pasta and a cake.
    At(day, 12, 0);
    flow_->StartNewOrder();
    Add(QStringLiteral("파스타"), 15000, 1);
    Add(QStringLiteral("케이크"), 6000, 1);
    OpenTable(kT1, 2);
    CountCart(tally);
    tally.Pay(Cash(21000));
    flow_->FinalizeTableLocal(Store(), kT1, "cash", Cash(21000));

    // 5. A steak: 10,000 paid in advance in cash, the balance by card.
    At(day, 12, 30);
    flow_->StartNewOrder();
    Add(QStringLiteral("스테이크"), 30000, 1);
    OpenTable(kT2, 2);
    CountCart(tally);
    auto tenders = Cash(10000);
    tally.Pay(tenders);
    flow_->CommitPrePayment(Store(), kT2, tenders, "cash", 2);
    At(day, 13, 0);
    tenders = Card(20000);
    tally.Pay(tenders);
    EXPECT_TRUE(flow_->CommitBalancePayment(Store(), kT2, tenders, "card", 2).Closed);

    // 6. Dutch pay by amount: three cakes and two coffees, 10,000 by card, the
    //    rest in cash.
    At(day, 13, 30);
    flow_->StartNewOrder();
    Add(QStringLiteral("케이크"), 6000, 3);
    Add(QStringLiteral("커피"), 4000, 2);
    QString session = OpenTable(kT3, 2);
    CountCart(tally);
    PayAmount(tally, kT3, session, 10000, true);
    At(day, 13, 40);
    EXPECT_TRUE(PayAmount(tally, kT3, session, 16000, false).Closed);

    // 7. Dutch pay in three equal shares of two pastas; the last share is
    //    refunded later, which opens the table again: its pastas are not sold.
    At(day, 14, 0);
    flow_->StartNewOrder();
    Add(QStringLiteral("파스타"), 15000, 2);
    session = OpenTable(kT4, 3);
    const QString sharedSession = session;
    PayShare(tally, kT4, session, 3);
    PayShare(tally, kT4, session, 3);
    Tally lastShare;
    const TPartialSettlementResult last = PayShare(lastShare, kT4, session, 3);
    EXPECT_TRUE(last.Closed);

    // 8. Dutch pay by items (the trial's table): one of three cakes in cash,
    //    then the rest by amount, by card.
    if (variant % 3 != 2) {
      At(day, 14, 30);
      flow_->StartNewOrder();
      Add(QStringLiteral("케이크"), 6000, 3);
      Add(QStringLiteral("커피"), 4000, 1);
      session = OpenTable(kT1, 2);
      CountCart(tally);
      PayItem(tally, kT1, session, QStringLiteral("케이크"), 1);
      At(day, 14, 40);
      int guests = 0;
      flow_->StartNewOrder();
      EXPECT_TRUE(flow_->RestoreActiveTableOrder(kT1, guests));
      EXPECT_TRUE(PayAmount(tally, kT1, session, 16000, true).Closed);
    }

    // 9. Refunds: the card cake and the last equal share.
    At(day, 15, 0);
    TSalesHistoryService history(AcceptingVoid());
    EXPECT_TRUE(history.RefundOrder(cardSale, QStringLiteral("고객 요청")));
    EXPECT_TRUE(history.RefundOrder(last.OrderId, QStringLiteral("고객 요청")));
    // The two shares still paid carry their part of the table's VAT.
    tally.vat += Scalar(QStringLiteral("SELECT COALESCE(SUM(tax_amount), 0) FROM orders WHERE "
                                       "parent_table_order_id = '%1' AND payment_status = 'paid'")
                            .arg(sharedSession));

    // 10. Restored from the server: a part that paid an amount (its line names
    //     the payment), a part that paid a cake, and a counter sale of scones.
    At(day, 16, 30);
    if (variant % 2 == 0) {
      Restore(tally, day, "r-amount-" + d, "r-session-" + d, "full", "dutch_pay", QStringLiteral("더치페이 (잔액)"), 1,
              12000, "cash", 1091);
      Restore(tally, day, "r-item-" + d, "r-session-" + d, "item_split", QString(), QStringLiteral("케이크"), 1, 6000,
              "card", 545);
    }
    Restore(tally, day, "r-counter-" + d, QString(), "full", QString(), QStringLiteral("스콘"), 2, 7000, "card", 636);

    // 11. Another store's sale on the same terminal's database.
    Db().ExecSql(
        QStringLiteral("INSERT INTO orders (order_id, store_profile_id, business_date, order_status, payment_status, "
                       "payment_method, order_type, placed_at, subtotal_amount, tax_amount, total_amount) VALUES "
                       "('other-%1', 'other-store', '%1', 'COMPLETED', 'paid', 'card', 'store', '%2T12:00:00', 50000, "
                       "4545, 50000); INSERT INTO order_items (order_item_id, order_id, menu_name_snapshot, quantity, "
                       "line_total_amount) VALUES ('other-item-%1', 'other-%1', '남의 메뉴', 5, 50000); INSERT INTO "
                       "order_payments (order_payment_id, order_id, payment_method, amount, paid_at, created_at, "
                       "updated_at) VALUES ('other-pay-%1', 'other-%1', 'card', 50000, 'x', 'x', 'x')")
            .arg(d, day.toString(QStringLiteral("yyyy-MM-dd"))));
    flow_->StartNewOrder();
    return tally;
  }

  static QString Run(const QString& tool, const TAiPeriodRange& period, int limit = 50,
                     const QString& sortBy = QStringLiteral("quantity"), const QString& status = QString()) {
    TAiToolCall call;
    call.Name = tool;
    call.Period = period;
    call.Limit = limit;
    call.SortBy = sortBy;
    call.Status = status;
    QString text;
    TSalesAiAnalyticsService::ExecuteTool(call, text);
    return text;
  }

  ScopedClock clock_{QDateTime(QDate(2026, 3, 14), QTime(10, 0))};
  std::unique_ptr<TSalesFlowService> flow_;
};

const QDate kDay(2026, 3, 14);
const TAiPeriodRange kPeriod{QStringLiteral("그날"), QStringLiteral("20260314"), QStringLiteral("20260314")};

// What the top menus tell of the period.
std::map<QString, Sold> ToldMenus(const TAiPeriodRange& period) {
  TAiTopMenusResult top;
  TSalesAiAnalyticsService::QueryTopMenus(period, 50, QStringLiteral("quantity"), top);
  std::map<QString, Sold> told;
  for (const TAiTopMenuRow& row : top.Rows) told[row.MenuName] = {row.Quantity, row.Amount};
  return told;
}

// Every figure of the day equals the script's own count, and what the sales
// history lists for the day.
void ExpectTheDay(const Tally& tally) {
  EXPECT_EQ(ToldMenus(kPeriod), tally.menus);

  TAiPaymentBreakdownResult payments;
  TSalesAiAnalyticsService::QueryPaymentBreakdown(kPeriod, payments);
  std::map<QString, Paid> byMethod;
  for (const TAiPaymentMethodRow& row : payments.Rows) byMethod[row.Method] = {row.OrderCount, row.Amount};
  EXPECT_EQ(byMethod, tally.methods);
  // The shares of card and cash add up to everything paid.
  EXPECT_EQ(payments.CardAmount + payments.CashAmount, payments.TotalAmount);

  TSalesHistoryService history;
  const std::vector<TSaleHistorySummary> sales = history.LoadSalesHistory(Store(), kPeriod.StartDate, kPeriod.EndDate,
                                                                          QString(), QStringLiteral("completed"), true);
  const std::vector<TSaleHistorySummary> refunds = history.LoadSalesHistory(
      Store(), kPeriod.StartDate, kPeriod.EndDate, QString(), QStringLiteral("refunded"), true);
  std::int64_t salesTotal = 0, refundsTotal = 0;
  std::map<int, Paid> byHour;
  std::map<QString, Paid> byType;
  for (const TSaleHistorySummary& sale : sales) {
    salesTotal += sale.TotalAmount;
    Paid& hour = byHour[sale.PlacedAt.mid(11, 2).toInt()];
    ++hour.orders;
    hour.amount += sale.TotalAmount;
    Paid& type = byType[sale.OrderType.toLower()];
    ++type.orders;
    type.amount += sale.TotalAmount;
  }
  for (const TSaleHistorySummary& refund : refunds) refundsTotal += refund.TotalAmount;

  TAiSalesSummaryResult summary;
  TSalesAiAnalyticsService::QuerySalesSummary(kPeriod, summary);
  EXPECT_EQ(summary.OrderCount, static_cast<int>(sales.size()));
  EXPECT_EQ(summary.TotalAmount, salesTotal);
  EXPECT_EQ(summary.TotalAmount, payments.TotalAmount);

  TAiSalesByHourResult hours;
  TSalesAiAnalyticsService::QuerySalesByHour(kPeriod, hours);
  std::map<int, Paid> toldHours;
  for (const TAiHourlySalesRow& row : hours.Rows) toldHours[row.Hour] = {row.OrderCount, row.Amount};
  EXPECT_EQ(toldHours, byHour);

  TAiOrderTypeBreakdownResult types;
  TSalesAiAnalyticsService::QueryOrderTypeBreakdown(kPeriod, types);
  std::map<QString, Paid> toldTypes;
  for (const TAiOrderTypeRow& row : types.Rows) toldTypes[row.OrderType] = {row.OrderCount, row.Amount};
  EXPECT_EQ(toldTypes, byType);

  TAiRefundSummaryResult refundSummary;
  TSalesAiAnalyticsService::QueryRefundSummary(kPeriod, refundSummary);
  EXPECT_EQ(refundSummary.RefundCount, static_cast<int>(refunds.size()));
  EXPECT_EQ(refundSummary.RefundAmount, refundsTotal);

  TAiOrderListResult list;
  TAiToolCall call;
  call.Period = kPeriod;
  call.Limit = 5;
  TSalesAiAnalyticsService::QueryOrderList(call, list);
  TAiRecentOrdersResult recent;
  TSalesAiAnalyticsService::QueryRecentOrders(kPeriod, 5, recent);
  const std::vector<TSaleHistorySummary> page = history.LoadSalesHistoryPage(
      {Store(), kPeriod.StartDate, kPeriod.EndDate, QString(), QStringLiteral("completed"), true}, nullptr, 5);
  ASSERT_EQ(page.size(), 5u);
  ASSERT_EQ(list.Rows.size(), 5u);
  ASSERT_EQ(recent.Rows.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(list.Rows[i].DisplayOrderNo, page[i].DisplayOrderNo) << i;
    EXPECT_EQ(recent.Rows[i].DisplayOrderNo, page[i].DisplayOrderNo) << i;
  }
}

TEST_F(FiguresTest, EveryToolTellsWhatWasSoldAndPaidOnEveryRoad) {
  const Tally tally = SellDay(kDay);

  // The trial's complaint in numbers: seven cakes, and no payment line among the menus.
  EXPECT_EQ(tally.menus.at(QStringLiteral("케이크")), (Sold{8, 48000}));

  SCOPED_TRACE("the open day, read from the orders");
  ExpectTheDay(tally);
  At(kDay.addDays(1), 12, 0);
  {
    SCOPED_TRACE("the closed day, from the kept figures");
    ExpectTheDay(tally);
    EXPECT_GT(Scalar(QStringLiteral("SELECT COUNT(*) FROM daily_sales_figures WHERE business_date = '20260314'")), 1);
  }
  TSalesAiDailyFigures::SetKeptFiguresEnabled(false);
  SCOPED_TRACE("the closed day, from the orders");
  ExpectTheDay(tally);
}

TEST_F(FiguresTest, TheVatTotalIsTheVatOfWhatWasPaid) {
  const Tally tally = SellDay(kDay);
  TAiSalesSummaryResult summary;
  TSalesAiAnalyticsService::QuerySalesSummary(kPeriod, summary);
  EXPECT_EQ(summary.TaxAmount, tally.vat);
  At(kDay.addDays(1), 12, 0);
  TSalesAiAnalyticsService::QuerySalesSummary(kPeriod, summary);
  EXPECT_EQ(summary.TaxAmount, tally.vat);
}

TEST_F(FiguresTest, AnswersNameTheMenusAndTheMethodsOfThePaidAmount) {
  SellDay(kDay);
  At(kDay.addDays(1), 12, 0);
  const QString menus = Run(QStringLiteral("top_menus"), kPeriod, 3);
  EXPECT_EQ(menus.toStdString(),
            "그날 수량 기준 인기 메뉴를 알려드릴게요.\r\n1위 케이크 — 8개, 48,000원\r\n2위 카페라떼 — 3개, "
            "15,500원\r\n3위 커피 — 3개, 12,000원\r\n");
  const QString all = Run(QStringLiteral("top_menus"), kPeriod);
  for (const char* notAMenu : {"더치페이", "선결제", "잔액 결제", "남의 메뉴"})
    EXPECT_FALSE(all.contains(QString::fromUtf8(notAMenu))) << notAMenu;
  // Card 65,000 and cash 103,500 of 168,500: 38.6 % and 61.4 %.
  EXPECT_TRUE(Run(QStringLiteral("payment_breakdown"), kPeriod)
                  .endsWith(QStringLiteral("금액 기준으로 카드는 38.6%(65,000원), 현금은 61.4%(103,500원)예요.")))
      << Run(QStringLiteral("payment_breakdown"), kPeriod).toStdString();
}

// A database restored before restored lines kept their payment mark: every
// restored line has no menu id. The upgrade gives the mark back to the line of
// a part that names its payment, the part that paid the rest of a table by
// amount ("full") included; a counter order's menu and a part's chosen item of
// the same name stay menus.
TEST_F(FiguresTest, APaymentLineRestoredWithoutItsMarkIsNoMenuAfterTheUpgrade) {
  Tally ignored;
  At(kDay, 16, 0);
  struct Line {
    const char* id;
    const char* parent;
    const char* kind;
    const char* name;
  };
  const Line lines[] = {
      {"old-rest", "old-session", "full", "더치페이 (잔액)"},
      {"old-amount", "old-session", "amount_split", "더치페이 (금액)"},
      {"old-share", "old-session-2", "full", "더치페이 (3/3인분)"},
      {"old-pre", "old-session-3", "pre_payment", "선결제"},
      {"old-balance", "old-session-3", "balance_pay", "잔액 결제"},
      {"old-zero", "old-session-3", "full", "결제완료"},
      // Menus that share a payment's name.
      {"old-counter", "", "full", "잔액 결제"},
      {"old-item", "old-session-4", "item_split", "선결제"},
  };
  for (const Line& l : lines)
    Restore(ignored, kDay, QString::fromUtf8(l.id), QString::fromUtf8(l.parent), QString::fromUtf8(l.kind), QString(),
            QString::fromUtf8(l.name), 1, 10000, "cash", 909);
  const std::map<QString, Sold> sold{{QStringLiteral("잔액 결제"), {1, 10000}}, {QStringLiteral("선결제"), {1, 10000}}};

  Db().ExecSql(QStringLiteral("DELETE FROM schema_meta WHERE key = 'restored_payment_lines_marked'"));
  TLocalMigrationRunner::UpgradeSchema(Db());
  TLocalMigrationRunner::UpgradeSchema(Db());
  for (const bool nextDay : {false, true}) {
    if (nextDay) At(kDay.addDays(1), 12, 0);
    EXPECT_EQ(ToldMenus(kPeriod), sold) << (nextDay ? "kept" : "open day");
  }
}

// ------------------------------------------------------------------ kept figures follow every change

class KeptFiguresTest : public FiguresTest {
 protected:
  // Every period tool over each period, kept figures on and off: the same text.
  void ExpectKeptEqualsOrders(const std::vector<TAiPeriodRange>& periods) {
    static const char* const kTools[] = {
        "sales_summary",        "top_menus",      "payment_breakdown",  "sales_by_hour",
        "order_type_breakdown", "refund_summary", "operations_briefing"};
    for (const TAiPeriodRange& period : periods) {
      for (const char* tool : kTools) {
        const QString name = QString::fromUtf8(tool);
        for (const char* sort : {"quantity", "amount"}) {
          if (name != QLatin1String("top_menus") && QLatin1String(sort) == QLatin1String("amount")) continue;
          TSalesAiDailyFigures::SetKeptFiguresEnabled(true);
          const QString kept = Run(name, period, 50, QString::fromUtf8(sort));
          TSalesAiDailyFigures::SetKeptFiguresEnabled(false);
          const QString orders = Run(name, period, 50, QString::fromUtf8(sort));
          EXPECT_EQ(kept.toStdString(), orders.toStdString())
              << tool << " " << sort << " " << period.StartDate.toStdString() << "-" << period.EndDate.toStdString();
        }
      }
    }
    TSalesAiDailyFigures::SetKeptFiguresEnabled(true);
  }

  // The whole span and five random periods in it.
  static std::vector<TAiPeriodRange> RandomPeriods(std::mt19937& random, const QDate& first, const QDate& last) {
    std::vector<TAiPeriodRange> periods{{QStringLiteral("전체"), Day(first), Day(last)}};
    const auto dayFrom = [&](const QDate& from) {
      return from.addDays(static_cast<int>(random() % static_cast<unsigned>(from.daysTo(last) + 1)));
    };
    for (int i = 0; i < 5; ++i) {
      const QDate start = dayFrom(first);
      periods.push_back({QStringLiteral("기간"), Day(start), Day(dayFrom(start))});
    }
    return periods;
  }

  // The days kept, or whether one day is.
  static std::int64_t Markers(const QString& day = QString()) {
    return Scalar(QStringLiteral("SELECT COUNT(*) FROM daily_sales_days") +
                  (day.isEmpty() ? QString() : QStringLiteral(" WHERE day_key = %1").arg(day)));
  }
};

TEST_F(KeptFiguresTest, KeptFiguresFollowEveryChangeOfAPastDay) {
  const QDate first(2026, 3, 2);
  for (int i = 0; i < 6; ++i) SellDay(first.addDays(i), i);
  const QDate today = first.addDays(6);
  At(today, 12, 0);
  // A sale of today, which is read from the orders.
  flow_->StartNewOrder();
  Add(QStringLiteral("아메리카노"), 4500, 1);
  Tally ignored;
  Sell(ignored, "cash", Cash(4500));

  std::mt19937 random(29);
  const QDate last = today.addDays(1);
  ExpectKeptEqualsOrders(RandomPeriods(random, first.addDays(-2), last));
  const std::int64_t kept = Markers();
  EXPECT_GE(kept, 6);

  // A sale of the open day touches no kept day.
  flow_->StartNewOrder();
  Add(QStringLiteral("케이크"), 6000, 1);
  Sell(ignored, "cash", Cash(6000));
  EXPECT_EQ(Markers(), kept);

  // A paid order of a past day that matches the condition.
  const auto orderOf = [](const QString& day, const QString& condition) {
    Statement q = Db().NewQuery(QStringLiteral("SELECT o.order_id FROM orders o LEFT JOIN table_orders t ON "
                                               "t.table_order_id = o.parent_table_order_id WHERE o.business_date = "
                                               ":d AND o.payment_status = 'paid' AND ") +
                                condition + QStringLiteral(" ORDER BY o.placed_at LIMIT 1"));
    q.Bind("d", day);
    return q.Step() ? q.Text(0) : QString();
  };
  struct Change {
    const char* what;
    QString day;  // the past day it changes
    std::function<void()> apply;
  };
  const QString day1 = Day(first), day2 = Day(first.addDays(1)), day3 = Day(first.addDays(2)),
                day5 = Day(first.addDays(4)), day6 = Day(first.addDays(5));
  const Change changes[] = {
      {"a refund of an old sale", day2,
       [&] {
         const QString order = orderOf(day2, QStringLiteral("o.order_type <> 'table' AND o.is_restored = 0"));
         ASSERT_TRUE(TSalesHistoryService(AcceptingVoid()).RefundOrder(order, QStringLiteral("r")));
       }},
      {"a page of restored orders", day3,
       [&] {
         Tally restored;
         Restore(restored, first.addDays(2), "late-" + day3, QString(), "full", QString(), QStringLiteral("마카롱"), 3,
                 9000, "cash", 818);
       }},
      {"the balance of an old table refunded, its table open again", day3,
       [&] {
         const QString order = orderOf(day3, QStringLiteral("o.settlement_kind = 'balance_pay'"));
         ASSERT_TRUE(TSalesHistoryService(AcceptingVoid()).RefundOrder(order, QStringLiteral("r")));
       }},
      {"a status changed by hand", day1,
       [&] {
         Db().ExecSql(QStringLiteral("UPDATE orders SET order_status = 'CANCELLED' WHERE order_id = '%1'")
                          .arg(orderOf(day1, QStringLiteral("o.order_type = 'table'"))));
       }},
      {"an order deleted", day5,
       [&] {
         Db().ExecSql(QStringLiteral("DELETE FROM orders WHERE order_id = '%1'")
                          .arg(orderOf(day5, QStringLiteral("o.is_restored = 1"))));
       }},
      {"a line of an old sale changed", day6,
       [&] {
         Db().ExecSql(QStringLiteral("UPDATE order_items SET quantity = quantity + 1 WHERE order_id = '%1'")
                          .arg(orderOf(day6, QStringLiteral("t.table_order_id IS NULL"))));
       }},
      {"a unit of a closed table changed", day5,
       [&] {
         Db().ExecSql(
             QStringLiteral("UPDATE table_order_items SET quantity = quantity + 1 WHERE table_order_id = (SELECT "
                            "o.parent_table_order_id FROM orders o WHERE o.order_id = '%1')")
                 .arg(orderOf(day5, QStringLiteral("o.settlement_kind = 'amount_split'"))));
       }},
      {"every kept day forgotten", QString(), [&] { Db().ExecSql(QStringLiteral("DELETE FROM daily_sales_days")); }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    ASSERT_EQ(Markers(change.day), change.day.isEmpty() ? kept : 1);
    change.apply();
    EXPECT_EQ(Markers(change.day), 0);
    ExpectKeptEqualsOrders(RandomPeriods(random, first.addDays(-2), last));
  }
}

// A table opened before the cutoff and closed after it: its remaining units
// are sold on the business day of the part that closed it, where that money
// is, and a later change of the table forgets that day.
TEST_F(KeptFiguresTest, ATableClosedAfterTheCutoffSellsOnTheDayItClosed) {
  const QDate opened = kDay, closed = kDay.addDays(1);
  const TAiPeriodRange first{QStringLiteral("첫날"), Day(opened), Day(opened)};
  const TAiPeriodRange second{QStringLiteral("다음날"), Day(closed), Day(closed)};
  Tally tally;
  At(closed, 4, 0);  // before the 05:00 cutoff: the business day before
  flow_->StartNewOrder();
  Add(QStringLiteral("케이크"), 6000, 2);
  Add(QStringLiteral("커피"), 4000, 1);
  const QString session = OpenTable(QStringLiteral("t-1"), 2);
  PayAmount(tally, QStringLiteral("t-1"), session, 6000, false);
  At(closed, 5, 30);
  ASSERT_TRUE(PayAmount(tally, QStringLiteral("t-1"), session, 10000, true).Closed);
  ASSERT_EQ(TStoreContextService::CurrentBusinessDate(), Day(closed));

  const std::map<QString, Sold> sold{{QStringLiteral("케이크"), {2, 12000}}, {QStringLiteral("커피"), {1, 4000}}};
  const auto sales = [](const TAiPeriodRange& period) {
    TAiSalesSummaryResult summary;
    TSalesAiAnalyticsService::QuerySalesSummary(period, summary);
    return summary.TotalAmount;
  };
  for (const char* when : {"the day it closed still open", "both days closed"}) {
    SCOPED_TRACE(when);
    EXPECT_TRUE(ToldMenus(first).empty());
    EXPECT_EQ(sales(first), 6000);
    EXPECT_EQ(ToldMenus(second), sold);
    EXPECT_EQ(sales(second), 10000);
    At(closed.addDays(1), 12, 0);
  }
  ASSERT_EQ(Markers(Day(closed)), 1);

  struct Change {
    const char* what;
    QString sql;
  };
  const Change changes[] = {
      {"a unit of the closed table",
       QStringLiteral("UPDATE table_order_items SET quantity = quantity + 1 WHERE table_order_id = '%1' AND "
                      "menu_name_snapshot = '커피'")
           .arg(session)},
      {"the table's own order cancelled",
       QStringLiteral("UPDATE orders SET order_status = 'CANCELLED' WHERE order_id = (SELECT order_id FROM "
                      "table_orders WHERE table_order_id = '%1')")
           .arg(session)},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    const std::map<QString, Sold> before = ToldMenus(second);
    ASSERT_EQ(Markers(Day(closed)), 1);
    Db().ExecSql(change.sql);
    EXPECT_EQ(Markers(Day(closed)), 0);
    EXPECT_NE(ToldMenus(second), before);
    ExpectKeptEqualsOrders({first, second});
  }
}

// A question over more days than are kept at once is answered from the
// orders; the days are then kept a slice at a time, newest first, never inside
// a transaction that a sale holds, and the answers do not change.
TEST_F(KeptFiguresTest, ManyDaysNotKeptAreReadFromTheOrdersThenKeptASliceAtATime) {
  const int days = TSalesAiDailyFigures::kDaysKeptByAQuestion + TSalesAiDailyFigures::kDaysPerSlice + 5;
  const QDate first = kDay.addDays(-days);
  Tally ignored;
  for (int i = 0; i < days; ++i) {
    At(first.addDays(i), 11, 0);
    flow_->StartNewOrder();
    Add(QStringLiteral("아메리카노"), 4500, 1 + i % 3);
    Sell(ignored, "cash", Cash(4500 * (1 + i % 3)));
  }
  SellDay(first.addDays(days / 2), 1);
  At(kDay, 12, 0);
  const TAiPeriodRange all{QStringLiteral("전체"), Day(first), Day(kDay)};
  ExpectKeptEqualsOrders({all});
  EXPECT_EQ(Markers(), 0);
  EXPECT_TRUE(TSalesAiDailyFigures::DaysWaiting());

  {
    DbTransaction sale(Db());
    EXPECT_TRUE(TSalesAiDailyFigures::KeepNextSlice());
    EXPECT_EQ(Markers(), 0);
  }
  const QString yesterday = Day(kDay.addDays(-1));
  int slices = 0;
  for (bool more = true; more && slices < 10; ++slices) {
    const std::int64_t before = Markers();
    more = TSalesAiDailyFigures::KeepNextSlice();
    EXPECT_GT(Markers(), before);
    EXPECT_LE(Markers() - before, TSalesAiDailyFigures::kDaysPerSlice);
    EXPECT_EQ(Markers(yesterday), 1);
    EXPECT_EQ(Markers(Day(first)), more ? 0 : 1);
  }
  EXPECT_EQ(slices, (days + TSalesAiDailyFigures::kDaysPerSlice - 1) / TSalesAiDailyFigures::kDaysPerSlice);
  EXPECT_EQ(Markers(), days);
  EXPECT_FALSE(TSalesAiDailyFigures::DaysWaiting());
  EXPECT_FALSE(TSalesAiDailyFigures::KeepNextSlice());
  ExpectKeptEqualsOrders({all});

  // A few days forgotten: the next question keeps them itself.
  Db().ExecSql(QStringLiteral("DELETE FROM daily_sales_days WHERE day_key >= %1").arg(Day(kDay.addDays(-5))));
  ExpectKeptEqualsOrders({all});
  EXPECT_EQ(Markers(), days);
  EXPECT_FALSE(TSalesAiDailyFigures::DaysWaiting());
}

TEST_F(KeptFiguresTest, TheTableAndItsTriggersAreMadeAgainWhenMissingOrOfAnotherVersion) {
  SellDay(kDay);
  At(kDay.addDays(1), 12, 0);
  const QString before = Run(QStringLiteral("top_menus"), kPeriod);

  // An older database: neither the table nor its triggers.
  for (const QString& name : [] {
         QStringList names;
         Statement q = Db().NewQuery(
             QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'trg_daily_sales%'"));
         while (q.Step()) names << q.Text(0);
         return names;
       }())
    Db().ExecSql(QStringLiteral("DROP TRIGGER ") + name);
  Db().ExecSql(QStringLiteral("DROP TABLE daily_sales_figures"));
  Db().ExecSql(QStringLiteral("DROP TABLE daily_sales_days"));
  EXPECT_EQ(Run(QStringLiteral("top_menus"), kPeriod), before);
  EXPECT_GT(Scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name LIKE "
                                  "'trg_daily_sales%'")),
            10);

  // Another version of the definition: the start-up drops and remakes it.
  Db().ExecSql(QStringLiteral("UPDATE schema_meta SET value = 'old' WHERE key = 'daily_sales_figures'"));
  Db().ExecSql(QStringLiteral("INSERT INTO daily_sales_figures (store_profile_id, figure, business_date, figure_key, "
                              "quantity) VALUES ('%1', 'menu', '20260314', '유령', 99)")
                   .arg(Store()));
  TLocalMigrationRunner::UpgradeSchema(Db());
  EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM daily_sales_figures")), 0);
  EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM daily_sales_days")), 0);
  EXPECT_EQ(Run(QStringLiteral("top_menus"), kPeriod), before);
}

// Each column a figure reads from the stored orders is one whose changes the
// triggers follow: otherwise a change of it would leave a kept day stale.
TEST(KeptFiguresTriggersTest, EveryColumnAFigureReadsIsWatched) {
  std::map<QString, std::set<QString>> watched;
  for (const auto& [table, columns] : DailySalesFigures::WatchedColumns())
    for (const QString& column : columns) watched[table].insert(column);
  const QRegularExpression tableAlias(QStringLiteral("\\b(?:FROM|JOIN)\\s+(\\w+)\\s+(\\w+)\\b"));
  const QRegularExpression columnOf(QStringLiteral("\\b(\\w+)\\.(\\w+)\\b"));
  int read = 0;
  for (const QString& sql : TSalesAiDailyFigures::FigureQueries()) {
    std::map<QString, QString> tables;
    for (auto it = tableAlias.globalMatch(sql); it.hasNext();) {
      const QRegularExpressionMatch m = it.next();
      const auto [at, added] = tables.emplace(m.captured(2), m.captured(1));
      EXPECT_EQ(at->second, m.captured(1)) << "alias " << m.captured(2).toStdString() << " names two tables";
    }
    for (auto it = columnOf.globalMatch(sql); it.hasNext();) {
      const QRegularExpressionMatch m = it.next();
      const auto table = tables.find(m.captured(1));
      ASSERT_NE(table, tables.end()) << m.captured(0).toStdString() << " in " << sql.toStdString();
      EXPECT_TRUE(watched[table->second].count(m.captured(2)))
          << table->second.toStdString() << "." << m.captured(2).toStdString() << " is read but not watched";
      ++read;
    }
  }
  EXPECT_GT(read, 30);
}

}  // namespace
