// A table paid in parts, an amount first and then one item, and closed with the
// balance: the screen's figures and the closing receipt both show the whole
// table, every payment of it included.
#include "sales_screen_fixture.h"

#include "core/app_log.h"
#include "data/table_layout_repository.h"
#include "domain/cart_service.h"
#include "domain/dutch_pay_service.h"
#include "domain/sales_flow_service.h"
#include "support/fake_tcp_printer.h"

#include <QFile>
#include <QLabel>

namespace {

std::vector<TOrderPaymentEntry> Cash(std::int64_t amount) { return {{"cash", amount, QString(), TAppClock::Now()}}; }

class TableFinalReceiptTest : public SalesScreenTest {
 protected:
  void SetUp() override {
    SalesScreenTest::SetUp();
    table_ = AddTable(QStringLiteral("T1"));
    SavePrinter(QStringLiteral("r1"), QStringLiteral("receipt"), printer_.Port());
    Screen().OnTableOrderClosed = [this](QObject*) { ++closed_; };
  }

  void OpenTable() {
    Screen().OpenEntry(SalesFlowTypes::MakeTableEntryContext(table_));
    table_.HasActiveOrder = true;
  }

  TSalesFlowService& Flow() { return Screen().SalesFlow(); }
  QString Store() const { return TStoreContextService::CurrentStoreProfileId(); }
  QString Session() { return Flow().GetActiveTableOrderId(table_.TableId); }

  QString ItemId(const QString& menuName) {
    for (const auto& line : Flow().Cart().Lines())
      if (line->MenuName == menuName) return line->LineId;
    ADD_FAILURE() << "no line " << menuName.toStdString();
    return {};
  }

  static std::int64_t Amount(const QString& text) {
    QString digits = text;
    digits.remove(QLatin1Char(','));
    return digits.toLongLong();
  }

  // The line of the preview that starts with `label`, trimmed.
  QString PreviewLine(const QString& label) const {
    for (const QString& line : previewText_.split(QLatin1Char('\n')))
      if (line.trimmed().startsWith(label)) return line.simplified();
    return QStringLiteral("<no line %1>").arg(label);
  }

  TTableInfo table_;
  FakeTcpPrinter printer_;
  int closed_ = 0;
};

TEST_F(TableFinalReceiptTest, AnAmountThenAnItemThenTheBalanceAddUpOnScreenAndOnTheReceipt) {
  // Two americanos and a latte (14,000) sent to the kitchen.
  OpenTable();
  Tap(Card(QStringLiteral("아메리카노")));
  Tap(Card(QStringLiteral("아메리카노")));
  Flow().Cart().AddLine(QStringLiteral("m-latte"), QStringLiteral("카페라떼"), TTaxTreatment::ttTaxable, 1, {}, 5000);
  Tap(Screen().OrderCompleteButton());
  ASSERT_EQ(closed_, 1);

  // Back at the table: 5,000 paid as an amount, then the latte paid by item.
  OpenTable();
  const QString session = Session();
  TDutchPayQuote quote;
  TDutchPayRequest amount;
  amount.Mode = DutchPayMode::kAmount;
  amount.RequestedAmount = 5000;
  TDutchPayService::QuoteAmountSplit(false, 5000, Flow().GetTableBalance(table_.TableId), quote);
  Flow().CommitDutchPayLocal(Store(), table_.TableId, "cash", Cash(5000), 2, amount, quote, session);
  TDutchPayRequest item;
  item.Mode = DutchPayMode::kItems;
  item.Selections = {{ItemId(QStringLiteral("카페라떼")), 1}};
  TDutchPayService::QuoteItemSplit(Flow().Cart().Lines(), {}, Flow().GetTableBalance(table_.TableId), item.Selections,
                                   quote);
  ASSERT_EQ(quote.QuotedAmount, 5000);
  Flow().CommitDutchPayLocal(Store(), table_.TableId, "cash", Cash(5000), 2, item, quote, session);
  EXPECT_EQ(Flow().GetTableBalance(table_.TableId), 4000);

  // The screen shows the table's order amount, what was paid and the balance,
  // and they add up, although the paid latte has left the cart.
  OpenTable();
  ASSERT_EQ(Flow().Cart().Lines().size(), 1u);
  EXPECT_EQ(Screen().SubtotalLabel()->text(), QStringLiteral("주문 금액 (총 3개)"));
  EXPECT_EQ(Screen().SubtotalValue()->text(), QStringLiteral("14,000"));
  EXPECT_EQ(Screen().PrepaidValue()->text(), QStringLiteral("10,000"));
  EXPECT_EQ(Screen().TotalLabel()->text(), QStringLiteral("미결제 잔액"));
  EXPECT_EQ(Screen().TotalValue()->text(), QStringLiteral("4,000"));
  EXPECT_EQ(Amount(Screen().SubtotalValue()->text()) - Amount(Screen().DiscountValue()->text()) -
                Amount(Screen().PrepaidValue()->text()),
            Amount(Screen().TotalValue()->text()));

  // The balance in cash closes the table; its receipt holds the whole table.
  Pay([](TfrmPaymentPopup* p) {
    EXPECT_EQ(p->Model().AmountDue(), 4000);
    PayCash(p);
  });
  EXPECT_EQ(ModalRunner::Unexpected(), 0);
  EXPECT_EQ(closed_, 2);
  EXPECT_TRUE(previewText_.contains(QStringLiteral("카페라떼"))) << previewText_.toStdString();
  EXPECT_EQ(PreviewLine(QStringLiteral("총 결제액")), QStringLiteral("총 결제액 14,000"));
  EXPECT_EQ(PreviewLine(QStringLiteral("더치페이(금액)")), QStringLiteral("더치페이(금액) · 현금 5,000"));
  EXPECT_EQ(PreviewLine(QStringLiteral("더치페이(품목)")), QStringLiteral("더치페이(품목) · 현금 5,000"));
  EXPECT_EQ(PreviewLine(QStringLiteral("현금")), QStringLiteral("현금 4,000"));
  // The tax block is that of the whole table: 14,000 with its VAT included.
  EXPECT_EQ(PreviewLine(QStringLiteral("부가세")), QStringLiteral("부가세(10%) 1,273"));
  EXPECT_EQ(PreviewLine(QStringLiteral("공급가액")), QStringLiteral("공급가액 12,727"));
  EXPECT_EQ(Count(QStringLiteral("SELECT SUM(amount) FROM order_payments")), 14000);

  QFile log(AppLog::CurrentLogFilePath());
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_FALSE(QString::fromUtf8(log.readAll()).contains(QStringLiteral("item drift")));
}

}  // namespace
