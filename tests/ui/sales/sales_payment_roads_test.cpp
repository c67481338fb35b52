// Every payment road stores its sale through one shared step, so a sale that
// cannot be stored is reported alike on each of them.
#include "../popups/card_script.h"
#include "sales_screen_fixture.h"

#include "domain/cart_service.h"
#include "domain/sales_flow_service.h"
#include "ui/popups/sales_more_options_dialog.h"

#include <QLabel>

namespace {

// The cashier takes the amount offered (or types 5,000 first) by `method` and
// completes the payment.
void Take(TfrmPaymentPopup* p, TAppTileButton* (TfrmPaymentPopup::*method)() const, bool typeFiveThousand) {
  Tap((p->*method)());
  if (typeFiveThousand) {
    Tap(p->KeypadButton(4));
    for (int i = 0; i < 3; ++i) Tap(p->KeypadButton(10));
  }
  Tap(p->ActionButton());
  Tap(p->CompleteConfirmButton());
}

}  // namespace

// Counter sale, whole table, pre-payment and balance (a split part has its own
// test beside the panel): paid in cash or by card while the database refuses the
// payment, each road tells the cashier the same thing, keeps nothing of the sale
// and leaves the screen as it was; a card approval waits on the recovery list,
// neither lost nor voided.
TEST_F(SalesScreenTest, EveryPaymentRoadReportsASaleThatCannotBeStoredAlike) {
  FakeTcpPrinter receipt;
  SavePrinter(QStringLiteral("r1"), QStringLiteral("receipt"), receipt.Port());
  Screen().OnTableOrderClosed = [](QObject*) {};
  ScopedCardScript card;
  using Hands = std::function<void(TfrmPaymentPopup*)>;

  QString tableId;
  const auto openTable = [&](const QString& name) { tableId = OpenTableWithSentOrder(name).TableId; };
  const auto pay = [this](const Hands& hands) {
    modals_.Push<TfrmPaymentPopup>(hands);
    Tap(Screen().PayButton());
  };
  const auto prePay = [this](const Hands& hands) {
    modals_.Push<TfrmSalesMoreOptions>([](TfrmSalesMoreOptions* d) { Tap(d->PrePaymentButton()); });
    modals_.Push<TfrmPaymentPopup>(hands);
    Tap(Screen().MoreButton());
  };

  struct Road {
    const char* name;
    std::function<void()> open;  // brings the road's sale onto the screen
    std::function<void(const Hands&)> run;
    bool typeAmount;  // the cashier types what is paid ahead
  };
  const Road roads[] = {
      {"counter",
       [&] {
         tableId.clear();
         Screen().OpenEntry(SalesFlowTypes::InitSalesEntryContext(SalesFlowTypes::kEntryNewCounterOrder));
         Tap(Card(QStringLiteral("아메리카노")));
       },
       pay, false},
      {"whole table", [&] { openTable(QStringLiteral("T1")); }, pay, false},
      {"pre-payment", [&] { openTable(QStringLiteral("T2")); }, prePay, true},
      {"balance",
       [&] {
         openTable(QStringLiteral("T3"));
         modals_.Push<TfrmSalesMoreOptions>([](TfrmSalesMoreOptions* d) { Tap(d->PrePaymentButton()); });
         modals_.Push<TfrmPaymentPopup>([](TfrmPaymentPopup* p) { Take(p, &TfrmPaymentPopup::CashButton, true); });
         modals_.Push<TfrmReceiptPreview>([](TfrmReceiptPreview* p) { p->reject(); });
         Tap(Screen().MoreButton());
         ASSERT_EQ(Screen().SalesFlow().GetTablePaidAmount(tableId), 5000);
       },
       pay, false},
  };
  struct Tender {
    const char* name;
    TAppTileButton* (TfrmPaymentPopup::*method)() const;
    QString messageStart;
    std::int64_t recoveryAttempts;  // what the failure leaves on the recovery list
  };
  const Tender tenders[] = {
      {"cash", &TfrmPaymentPopup::CashButton, QStringLiteral("결제 처리 중 오류가 발생했습니다: "), 0},
      {"card", &TfrmPaymentPopup::CardButton,
       QStringLiteral("카드 승인은 완료되었지만 로컬 저장 마감 중 오류가 발생했습니다.\r\n복구 필요 상태로 기록되었는지 "
                      "확인해 주세요.\r\n\r\n"),
       1},
  };
  const auto recoveryAttempts = [] {
    return Count(QStringLiteral("SELECT COUNT(*) FROM payment_attempts WHERE recovery_status = 'required'"));
  };

  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    road.open();
    ASSERT_EQ(ModalRunner::Unexpected(), 0);
    const QString due = Screen().TotalValue()->text();
    const std::size_t lines = Screen().SalesFlow().Cart().Lines().size();
    const std::int64_t paid = tableId.isEmpty() ? 0 : Screen().SalesFlow().GetTablePaidAmount(tableId);
    Db().ExecSql(QStringLiteral("CREATE TEMP TRIGGER no_payment BEFORE INSERT ON order_payments "
                                "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"));
    for (const Tender& tender : tenders) {
      SCOPED_TRACE(tender.name);
      const std::size_t messages = boxes_.Requests().size();
      const std::int64_t listed = recoveryAttempts();
      const std::size_t voids = card.script.Voids().size();
      road.run([&](TfrmPaymentPopup* p) { Take(p, tender.method, road.typeAmount); });
      EXPECT_EQ(ModalRunner::Pending(), 0);
      EXPECT_EQ(ModalRunner::Unexpected(), 0);  // no receipt preview
      ASSERT_EQ(boxes_.Requests().size(), messages + 1);
      const QString message = boxes_.Requests().back().Text;
      EXPECT_TRUE(message.startsWith(tender.messageStart)) << message.toStdString();
      EXPECT_TRUE(message.endsWith(QStringLiteral("disk I/O error"))) << message.toStdString();
      EXPECT_FALSE(Screen().PaymentInProgress());
      EXPECT_EQ(recoveryAttempts(), listed + tender.recoveryAttempts);
      EXPECT_EQ(card.script.Voids().size(), voids);
      EXPECT_EQ(Screen().SalesFlow().Cart().Lines().size(), lines);
      EXPECT_EQ(Screen().TotalValue()->text(), due);
      if (!tableId.isEmpty()) {
        EXPECT_EQ(Screen().SalesFlow().GetTablePaidAmount(tableId), paid);
      }
    }
    Db().ExecSql(QStringLiteral("DROP TRIGGER no_payment"));
  }
}
