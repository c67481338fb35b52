// The orders screen moves a table's running order through the kitchen steps;
// saving the table again (more items ordered) must not send it back to waiting.
#include "domain/sales_flow_service.h"

#include "core/app_clock.h"
#include "data/database.h"
#include "data/store_context_service.h"
#include "domain/cart_service.h"
#include "domain/order_repository.h"
#include "ui/orders/orders_screen_data.h"

#include "catalog_fixture.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

namespace {


QString Store() { return TStoreContextService::CurrentStoreProfileId(); }

class TableKitchenStepTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    TStoreContextService::EnsureLocalDefaults();
    flow_ = std::make_unique<TSalesFlowService>();
    flow_->TerminalId = TStoreContextService::CurrentTerminalId();
  }
  void TearDown() override {
    flow_.reset();
    DbTest::TearDown();
  }

  void Add(const QString& name, std::int64_t price) {
    flow_->Cart().AddLine("menu-" + name, name, TTaxTreatment::ttTaxable, 1, {}, price);
  }
  void Save() { flow_->SaveCurrentTableOrder(Store(), table_, "pos_table", "table", 2); }

  static QString StatusOf(const QString& orderId) {
    Statement q = Db().NewQuery(QStringLiteral("SELECT order_status FROM orders WHERE order_id = :id"));
    q.Bind("id", orderId);
    return q.Step() ? q.Text(0) : QStringLiteral("<none>");
  }

  // The status the orders screen shows for the table's running session.
  QString SessionRowStatus() {
    for (const TOrderListItem& row : OrdersScreenData::LoadOrderRows(flow_->BusinessDate))
      if (row.IsTableSession && row.LinkedOrderId == flow_->OrderId) return row.OrderStatus;
    return QStringLiteral("<no row>");
  }

  ScopedClock clock_{QDateTime(QDate(2026, 3, 14), QTime(19, 0, 0))};
  std::unique_ptr<TSalesFlowService> flow_;
  QString table_ = QStringLiteral("local-hall-table-1");
};

TEST_F(TableKitchenStepTest, AKitchenStepSurvivesTheNextSaveOfTheTable) {
  int tableNo = 0;
  for (const char* step : {"CONFIRMED", "COOKING", "READY", "SERVED"}) {
    SCOPED_TRACE(step);
    table_ = QStringLiteral("local-hall-table-%1").arg(++tableNo);
    flow_->StartNewOrder();
    Add(QStringLiteral("Pasta"), 15000);
    Save();
    EXPECT_EQ(StatusOf(flow_->OrderId), QStringLiteral("PENDING"));

    // The orders screen's step, as its button stores it.
    TOrderRepository().UpdateOrderStatus(flow_->OrderId, QString::fromLatin1(step),
                                         QStringLiteral("Status changed via Order Management UI"));
    Add(QStringLiteral("Coffee"), 4000);
    Save();
    EXPECT_EQ(StatusOf(flow_->OrderId), QString::fromLatin1(step));
    EXPECT_EQ(SessionRowStatus(), QString::fromLatin1(step));

    // Opened again from the tables screen and saved once more.
    const QString orderId = flow_->OrderId;
    int guests = 0;
    flow_->StartNewOrder();
    ASSERT_TRUE(flow_->RestoreActiveTableOrder(table_, guests));
    ASSERT_EQ(flow_->OrderId, orderId);
    Save();
    EXPECT_EQ(StatusOf(orderId), QString::fromLatin1(step));
  }
}

// Only kitchen steps are kept: an order of the table in any other state is
// saved as waiting, as before.
TEST_F(TableKitchenStepTest, OtherStatusesAreSavedAsWaiting) {
  Add(QStringLiteral("Pasta"), 15000);
  Save();
  Db().NewQuery(QStringLiteral("UPDATE orders SET order_status = 'CANCELLED' WHERE order_id = :id"))
      .Bind("id", flow_->OrderId)
      .Exec();
  Add(QStringLiteral("Coffee"), 4000);
  Save();
  EXPECT_EQ(StatusOf(flow_->OrderId), QStringLiteral("PENDING"));
}

}  // namespace
