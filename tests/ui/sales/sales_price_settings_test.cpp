// The till charges what the screen shows: settings saved while the sales screen
// is open price the next line added, the option row the cashier taps is the one
// charged, and the cart names the VAT rate it charges.

#include "sales_screen_fixture.h"

#include "data/store_context_service.h"
#include "domain/cart_service.h"
#include "domain/sales_flow_service.h"
#include "ui/kit/app_base_button.h"
#include "ui/sales/menu_option_selector.h"
#include "ui/settings/settings_store_section.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <functional>

namespace {

struct PriceSettingCase {
  const char* name;
  std::function<void(TfraSettingsStoreSection&, ScriptedMessageBoxes&)> save;
  const char* taxLabel;  // nullptr: no tax rows shown
  const char* taxValue;
  const char* total;
  std::int64_t storedTax;
  const char* storedCurrency;
};

void PrintTo(const PriceSettingCase& c, std::ostream* os) { *os << c.name; }

void SaveTax(TfraSettingsStoreSection& s) { Tap(s.SaveTaxButton()); }

const PriceSettingCase kPriceSettings[] = {
    {"default treatment exempt",
     [](TfraSettingsStoreSection& s, ScriptedMessageBoxes&) {
       s.TreatmentList()->setCurrentIndex(1);
       SaveTax(s);
     },
     nullptr, "", "4,500", 0, "KRW"},
    {"VAT rate 10.5 %",
     [](TfraSettingsStoreSection& s, ScriptedMessageBoxes&) {
       s.VatEdit()->setText(QStringLiteral("10.5"));
       SaveTax(s);
     },
     "부가세(10.5%)", "428", "4,500", 428, "KRW"},
    {"international mode with a 5 % tax",
     [](TfraSettingsStoreSection& s, ScriptedMessageBoxes& boxes) {
       boxes.Answer(MsgResult::Yes);  // switching the mode
       s.TaxModeList()->setCurrentIndex(1);
       s.TaxRows().front()->RateEdit->setText(QStringLiteral("5"));
       boxes.Answer(MsgResult::Yes);  // saving it
       SaveTax(s);
     },
     "세금", "225", "4,725", 225, "KRW"},
    {"currency JPY",
     [](TfraSettingsStoreSection& s, ScriptedMessageBoxes& boxes) {
       s.CurrencyList()->setCurrentIndex(TStoreContextService::SupportedCurrencies().indexOf("JPY"));
       boxes.Answer(MsgResult::Yes);
       Tap(s.SaveStoreButton());
     },
     "부가세(10%)", "409", "4,500", 409, "JPY"},
};

class PriceSettingTest : public SalesScreenTest, public ::testing::WithParamInterface<PriceSettingCase> {};

// The sales screen is open (its catalog read) when the owner saves the setting;
// the next americano sold is priced by it, on the screen and in the stored sale.
TEST_P(PriceSettingTest, ASavedSettingPricesTheNextLineAdded) {
  const PriceSettingCase& c = GetParam();
  Screen();
  {
    TfraSettingsStoreSection section;
    section.resize(756, 680);
    section.show();
    section.ReloadData();
    c.save(section, boxes_);
    ASSERT_FALSE(boxes_.Requests().empty());
    ASSERT_TRUE(boxes_.Requests().back().Text == QStringLiteral("세금 설정이 저장되었습니다.") ||
                boxes_.Requests().back().Text == QStringLiteral("상호 정보가 저장되었습니다."))
        << boxes_.Requests().back().Text.toStdString();
    EXPECT_EQ(boxes_.PendingAnswers(), 0);
  }

  Tap(Card(QStringLiteral("아메리카노")));
  EXPECT_EQ(Screen().TotalValue()->text(), QString::fromUtf8(c.total));
  EXPECT_EQ(Screen().TaxLabel()->isVisible(), c.taxLabel != nullptr);
  if (c.taxLabel) {
    EXPECT_EQ(Screen().TaxLabel()->text(), QString::fromUtf8(c.taxLabel));
    EXPECT_EQ(Screen().TaxValue()->text(), QString::fromUtf8(c.taxValue));
  }

  Pay(PayCash);
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM orders WHERE payment_status = 'paid' AND tax_amount = %1 "
                                 "AND currency_code_snapshot = '%2'")
                      .arg(c.storedTax)
                      .arg(QString::fromUtf8(c.storedCurrency))),
            1);
}

INSTANTIATE_TEST_SUITE_P(Settings, PriceSettingTest, ::testing::ValuesIn(kPriceSettings),
                         [](const ::testing::TestParamInfo<PriceSettingCase>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name;
                         });

// A tap delivered as the window system delivers it: to the deepest widget under
// the point.
void TapAt(QWidget* area, QPoint point) {
  QWidget* hit = area->childAt(point);
  if (!hit) hit = area;
  QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(area, point));
  Drain();
}

// Anywhere on an option's row counts, not only its box and caption: each tap
// below turns "라지 (500원)" over, and the dish goes to the cart with it.
TEST_F(SalesScreenTest, ATapAnywhereOnAnOptionRowChoosesIt) {
  Tap(Card(QStringLiteral("카페라떼")));
  TfraMenuOptionSelector* selector = Screen().OptionSelector();
  ASSERT_TRUE(selector && selector->isVisible());
  const auto row = [selector] {
    QCheckBox* box = selector->ItemBox(0, 1);
    EXPECT_NE(box, nullptr);
    return box ? box->parentWidget() : nullptr;
  };
  ASSERT_NE(row(), nullptr);
  EXPECT_EQ(selector->ItemBox(0, 1)->text(), QStringLiteral("라지 (500원)"));
  const int w = row()->width();
  const int h = row()->height();
  const QPoint taps[] = {{w - 6, h / 2}, {w * 3 / 4, 2}, {w / 2, h - 2}, {3, h / 2}, {w - 2, h - 2}};
  bool chosen = false;
  for (const QPoint& p : taps) {
    SCOPED_TRACE(testing::Message() << "tap at " << p.x() << "," << p.y());
    TapAt(row(), p);
    chosen = !chosen;
    EXPECT_EQ(selector->Selections()[0], chosen ? std::vector<int>{1} : std::vector<int>{});
    EXPECT_EQ(selector->ItemBox(0, 1)->isChecked(), chosen);
  }
  ASSERT_TRUE(chosen);
  Tap(selector->ConfirmButton());
  ASSERT_EQ(Screen().SalesFlow().Cart().Lines().size(), 1u);
  ASSERT_EQ(Screen().SalesFlow().Cart().Lines()[0]->Options.size(), 1u);
  EXPECT_EQ(Screen().SalesFlow().Cart().Lines()[0]->Options[0].OptionItemName, QStringLiteral("라지"));
  EXPECT_EQ(Screen().TotalValue()->text(), QStringLiteral("5,500"));
}

// The cart names the rate it charges, as the receipt does.
TEST_F(SalesScreenTest, TheCartShowsTheVatRateItChargesAsTheReceiptDoes) {
  Db().ExecSql(QStringLiteral("UPDATE store_profiles SET vat_rate_bp = 1050"));
  Tap(Card(QStringLiteral("아메리카노")));
  EXPECT_EQ(Screen().TaxLabel()->text(), QStringLiteral("부가세(10.5%)"));
  EXPECT_EQ(Screen().TaxValue()->text(), QStringLiteral("428"));
  Pay(PayCash);
  EXPECT_TRUE(previewText_.contains(QStringLiteral("부가세(10.5%)"))) << previewText_.toStdString();
  EXPECT_FALSE(previewText_.contains(QStringLiteral("부가세(10%)")));
}

}  // namespace
