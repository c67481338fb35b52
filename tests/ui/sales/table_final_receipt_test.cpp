// A table paid in parts, an amount first and then one item, and closed with the
// balance: the screen's figures and the closing receipt both show the whole
// table, every payment of it included.
#include "sales_screen_fixture.h"

#include "core/app_log.h"
#include "core/app_money.h"
#include "data/table_layout_repository.h"
#include "domain/cart_service.h"
#include "domain/dutch_pay_service.h"
#include "domain/sales_flow_service.h"
#include "domain/tax_service.h"
#include "ui/popups/sales_more_options_dialog.h"
#include "ui/sales/dutch_pay_section.h"
#include "support/fake_tcp_printer.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>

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

  // A money text of the screen ("14,000" or "14,000원") as a number.
  static std::int64_t Amount(const QString& text) {
    QString digits = text;
    digits.remove(QRegularExpression(QStringLiteral("[^0-9-]")));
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
  TDutchPayService::QuoteItemSplit(Flow().TaxService(), Store(), Flow().Cart().Lines(), {},
                                   Flow().GetTableBalance(table_.TableId), item.Selections, quote);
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

// Items paid through the dutch pay panel: each part is charged and printed at
// the amount the panel shows, and the parts add up to the total the screen
// showed before the split, with an order discount and with taxes added on top.
TEST_F(TableFinalReceiptTest, ItemPartsAreChargedWhatThePanelShowsAndAddUpToTheTable) {
  struct Case {
    const char* name;
    bool addedTaxes;
    TOrderDiscountState discount;
    std::int64_t shownTotal;
    std::int64_t firstPart;  // one americano
  };
  const Case cases[] = {
      // 4,500 of the 18,500 takes 243 of the 1,000 off.
      {"1,000 off", false, {TDiscountKind::dkAmount, 1000, {}}, 17500, 4500 - 243},
      // 18,500 less 10 % is 16,650; 5 % and 10 % on it added. The americano
      // takes 450 of the 1,850 off, and the taxes on its 4,050 (the rest of the
      // table: 833 - 630 and 1,665 - 1,260).
      {"added taxes", true, {TDiscountKind::dkPercent, 10, {}}, 16650 + 833 + 1665, 4050 + 203 + 405},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.addedTaxes) {
      TStoreTaxSettings settings;
      settings.TaxMode = TTaxMode::tmTaxExcluded;
      TTaxService().SaveInternationalSettings(Store(), settings,
                                              {{"CITY", "City tax", 500}, {"STATE", "State tax", 1000}});
    }
    // Three americanos and a latte, the discount on the order, sent.
    OpenTable();
    for (int i = 0; i < 3; ++i) Tap(Card(QStringLiteral("아메리카노")));
    Flow().Cart().AddLine(QStringLiteral("m-latte"), QStringLiteral("카페라떼"), TTaxTreatment::ttTaxable, 1, {}, 5000);
    Flow().SetOrderDiscount(c.discount);
    Tap(Screen().OrderCompleteButton());
    OpenTable();
    ASSERT_EQ(Amount(Screen().TotalValue()->text()), c.shownTotal);
    const QString session = Session();

    modals_.Push<TfrmSalesMoreOptions>([](TfrmSalesMoreOptions* d) { Tap(d->DutchPayButton()); });
    Tap(Screen().MoreButton());
    ASSERT_EQ(Screen().Mode(), 2);
    TfraDutchPaySection& panel = *Screen().DutchPaySection();
    Tap(panel.ItemsTab());
    ASSERT_EQ(panel.SplitModeValue(), TfraDutchPaySection::kItemMode);

    // One part of one americano, then one of everything left.
    std::int64_t charged = 0;
    for (int part = 0; part < 2; ++part) {
      SCOPED_TRACE(part);
      for (int row = 0; row < panel.ItemRowCount(); ++row) {
        QCheckBox* box = panel.ItemCheck(row);
        if (!box->isEnabled()) continue;
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        Drain();
        if (part == 0) break;
        while (panel.ItemPlus(row)->isEnabled()) Tap(panel.ItemPlus(row));
      }
      const std::int64_t shown = Amount(panel.ItemPayValue()->text());
      ASSERT_GT(shown, 0);
      if (part == 0) {
        EXPECT_EQ(shown, c.firstPart);
      }
      modals_.Push<TfrmPaymentPopup>([shown](TfrmPaymentPopup* p) {
        EXPECT_EQ(p->Model().AmountDue(), shown);
        PayCash(p);
      });
      modals_.Push<TfrmReceiptPreview>([this](TfrmReceiptPreview* p) {
        previewText_ = p->Preview()->toPlainText();
        Tap(p->CloseButton());
      });
      Tap(panel.ProceedButton());
      EXPECT_EQ(ModalRunner::Unexpected(), 0);
      EXPECT_EQ(Count(QStringLiteral("SELECT total_amount FROM orders WHERE parent_table_order_id = '%1' "
                                     "ORDER BY placed_at DESC, rowid DESC LIMIT 1")
                          .arg(session)),
                shown);
      EXPECT_EQ(PreviewLine(QStringLiteral("총 결제액")),
                QStringLiteral("총 결제액 ") + AppMoney::FormatMoneyAmount(shown));
      charged += shown;
    }
    EXPECT_EQ(charged, c.shownTotal);
    EXPECT_EQ(Count(QStringLiteral("SELECT SUM(total_amount) FROM orders WHERE parent_table_order_id = '%1' AND "
                                   "payment_status = 'paid'")
                        .arg(session)),
              c.shownTotal);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM table_orders WHERE table_order_id = '%1' AND "
                                   "status = 'active'")
                        .arg(session)),
              0);
    table_.HasActiveOrder = false;
  }
}

}  // namespace
