#include "core/app_log.h"
#include "domain/app_cart_log.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

#include <QFile>

#include <limits>
#include <memory>
#include <vector>

namespace {

class CartLogTest : public ::testing::Test {
 protected:
  // The lines written with this test's prefix, without their time stamps.
  QStringList Lines() const {
    QFile file(AppLog::CurrentLogFilePath());
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList result;
    for (const QString& raw : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
      const qsizetype at = raw.indexOf(QStringLiteral("[T]"));
      if (at >= 0) result << raw.mid(at).trimmed();
    }
    return result;
  }

  TempAppData env_;
};

TEST_F(CartLogTest, DiscountRuleReason) {
  AppCartLog::LogDiscountRule("[T]", "rule", TDiscountKind::dkPercent, "   ", 10, 3);
  AppCartLog::LogDiscountRule("[T]", "rule", TDiscountKind::dkAmount, "  단골 할인 ", 500, 0);
  EXPECT_EQ(Lines(), QStringList({"[T] rule kind=percent value=10 minQty=3",
                                  QStringLiteral("[T] rule kind=amount value=500 minQty=0 reason=\"단골 할인\"")}));
}

TEST_F(CartLogTest, CartWithLines) {
  std::vector<std::unique_ptr<TCartLine>> cart;
  cart.push_back(std::make_unique<TCartLine>());
  cart[0]->MenuName = "Americano";
  cart[0]->UnitPrice = 4000;
  cart[0]->Quantity = 3;
  cart[0]->AddOption({"g", "i", "Shot", "Extra", 500, 1});
  cart[0]->AutoDiscount.Kind = TDiscountKind::dkPercent;
  cart[0]->AutoDiscount.Value = 10;
  cart[0]->AutoDiscount.MinQuantity = 3;
  cart[0]->ManualDiscount.Kind = TDiscountKind::dkAmount;
  cart[0]->ManualDiscount.Value = 2000;
  cart[0]->TaxTreatment = TTaxTreatment::ttExempt;
  cart.push_back(nullptr);
  AppCartLog::LogCart("[T]", &cart);
  EXPECT_EQ(Lines(), QStringList({
                         "[T] cart lineCount=2",
                         "[T] line[0] menu=\"Americano\" qty=3 unit=4000 lineTotal=13500 autoDisc=1350 "
                         "manualDisc=2000 lineDisc=3350 netLine=10150 taxTreatment=exempt",
                         "[T]   autoRule kind=percent value=10 minQty=3",
                         "[T]   manualRule kind=amount value=2000 minQty=0",
                         "[T] line[1]=nil",
                     }));
}

TEST_F(CartLogTest, MissingCartAndLineWriteOnlyNil) {
  AppCartLog::LogCart<std::vector<TCartLine>>("[T]", nullptr);
  AppCartLog::LogCartLine("[T]", 4, nullptr);
  EXPECT_EQ(Lines(), QStringList({"[T] cart=nil", "[T] line[4]=nil"}));
}

TEST_F(CartLogTest, TotalsBreakdownOrderDiscountAndVat) {
  TCartTotals totals{10000, 1000, 0, 8182, 818, 0, 9000, {}};
  totals.TaxLines.resize(1);
  AppCartLog::LogCartTotals("[T]", totals);
  TCartTaxBreakdown b;
  b.Subtotal = 10000;
  b.Discount = 1000;
  b.TaxableGross = 9000;
  b.NetAmount = 8182;
  b.TaxAmount = 818;
  b.Total = 9000;
  b.LineTaxes.resize(2);
  b.TaxLines.push_back({"KR_VAT", QStringLiteral("부가세"), TTaxCalcMode::tcmIncluded, 1000, 8182, 818, 0});
  AppCartLog::LogTaxBreakdown("[T]", b);
  AppCartLog::LogOrderDiscount("[T]", {TDiscountKind::dkPercent, 15, ""}, 999);
  AppCartLog::LogIncludedVat("[T]", 500, 9500, 500, 9000);
  EXPECT_EQ(Lines(), QStringList({
                         "[T] totals subtotal=10000 discount=1000 net=8182 tax=818 total=9000 taxLineCount=1",
                         "[T] breakdown subtotal=10000 discount=1000 taxableGross=9000 exemptGross=0 net=8182 "
                         "tax=818 total=9000 lineTaxCount=2",
                         QStringLiteral("[T] taxLine[0] code=KR_VAT name=\"부가세\" mode=included rateBp=1000 "
                                        "base=8182 tax=818"),
                         "[T] orderDiscount kind=percent value=15 minQty=0",
                         "[T] orderDiscount netSubtotalBase=999 applied=149",
                         "[T] includedVat lineDiscTotal=500 netSubtotal=9500 orderDiscApplied=500 taxableNet=9000",
                     }));
}

TEST_F(CartLogTest, AnOverflowingLineDoesNotThrow) {
  TCartLine line;
  line.MenuName = "Broken";
  line.UnitPrice = std::numeric_limits<std::int64_t>::max();
  line.Quantity = 2;
  EXPECT_NO_THROW(AppCartLog::LogCartLine("[T]", 0, &line));
  const QStringList lines = Lines();
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_TRUE(lines.first().startsWith("[T] cartLog failed")) << lines.first().toStdString();
}

}  // namespace
