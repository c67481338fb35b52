/*
 * Tests the store settings section: the currency and decimals lists, saving store details behind a
 * currency-change question, and the tax card in both VAT and additive-row modes. Each test builds
 * a TfraSettingsStoreSection and calls ReloadData before reading its controls. It then drives the
 * section through its accessors and slot methods, scripting message-box answers with boxes_.
 * Stored results are read back through TStoreContextService and the tax repositories. A section
 * only shows stored values again after ReloadData or ApplyLanguage; a failed or declined save
 * leaves both the database and the controls as they were.
 */
#include "ui/settings/settings_fixture.h"

#include "domain/tax_definition_repository.h"
#include "domain/tax_service.h"
#include "domain/store_tax_settings_repository.h"
#include "ui/kit/app_base_button.h"
#include "ui/settings/settings_store_section.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

using StoreSectionTest = SettingsTest;
using TaxCardTest = SettingsTest;

QString Store() { return TStoreContextService::CurrentStoreProfileId(); }

// Clears option groups, option items, menus and orders so that nothing is priced in the old
// currency. The test below that skips this call is refused a currency change.
void EmptyCatalog() {
  Db().ExecSql(QStringLiteral("DELETE FROM menu_option_groups; DELETE FROM option_items; DELETE FROM menus; DELETE FROM orders;"));
}

// Collects every entry text in index order, so a whole list can be compared in one expectation.
QStringList Items(const QComboBox* list) {
  QStringList items;
  for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
  return items;
}

// The stored default is KRW, which offers only "0" and disables the list. Choosing USD offers 0 to
// 2, preselects 2 and enables the list. The combo index is found with
// SupportedCurrencies().indexOf, so the list order must match SupportedCurrencies.
TEST_F(StoreSectionTest, CurrencyListOffersTheDecimalsOfTheChosenCurrency) {
  TfraSettingsStoreSection section;
  section.ReloadData();
  EXPECT_EQ(section.CurrencyList()->currentText(), QStringLiteral("KRW — 원화 (정수)"));
  EXPECT_EQ(Items(section.DecimalsList()), QStringList{"0"});
  EXPECT_FALSE(section.DecimalsList()->isEnabled());

  section.CurrencyList()->setCurrentIndex(TStoreContextService::SupportedCurrencies().indexOf("USD"));
  EXPECT_EQ(Items(section.DecimalsList()), (QStringList{"0", "1", "2"}));
  EXPECT_EQ(section.DecimalsList()->currentText(), QStringLiteral("2"));
  EXPECT_TRUE(section.DecimalsList()->isEnabled());
  section.CurrencyList()->setCurrentIndex(TStoreContextService::SupportedCurrencies().indexOf("JPY"));
  EXPECT_EQ(Items(section.DecimalsList()), QStringList{"0"});

  // A language switch shows what is stored again.
  AppLocale::SetCurrentLanguage(TAppLanguage::English);
  // The combo was left on JPY and nothing was saved, so reapplying the language shows the stored
  // KRW in English text.
  section.ApplyLanguage();
  EXPECT_EQ(section.CurrencyList()->currentText(), QStringLiteral("KRW — Korean Won (whole units)"));
}

TEST_F(StoreSectionTest, SavingAnotherCurrencyAsksAndStoresTrimmedDetails) {
  EmptyCatalog();
  TfraSettingsStoreSection section;
  section.ReloadData();
  section.StoreNameEdit()->setText(QStringLiteral("  카페 로비  "));
  section.StoreEdit(3)->setText(QStringLiteral(" 02-1234-5678 "));
  section.CurrencyList()->setCurrentIndex(TStoreContextService::SupportedCurrencies().indexOf("USD"));
  // For USD the list is {"0","1","2"}, so index 1 stores display decimals 1, as checked below.
  section.DecimalsList()->setCurrentIndex(1);

  // Answering No to the currency question stores nothing, not even the new name.
  boxes_.Answer(MsgResult::No);
  section.SaveStoreInfo();
  EXPECT_EQ(TStoreContextService::CurrencyCode(), QStringLiteral("KRW"));
  EXPECT_NE(TStoreContextService::GetStoreInfo().StoreName, QStringLiteral("카페 로비"));
  EXPECT_EQ(section.CurrencyList()->currentText(), QStringLiteral("USD — US Dollar")) << "the controls stay as chosen";

  boxes_.Answer(MsgResult::Yes);
  section.SaveStoreInfo();
  EXPECT_EQ(LastText(), QStringLiteral("상호 정보가 저장되었습니다."));
  EXPECT_EQ(TStoreContextService::CurrencyCode(), QStringLiteral("USD"));
  EXPECT_EQ(TStoreContextService::CurrencyDisplayDecimals(), 1);
  EXPECT_EQ(TStoreContextService::GetStoreInfo().StoreName, QStringLiteral("카페 로비"));
  EXPECT_EQ(TStoreContextService::GetStoreInfo().Phone, QStringLiteral("02-1234-5678"));

  // By now USD is stored, so this save asks no question. The only new request is the success
  // message, which makes the count grow by exactly one.
  const size_t asked = boxes_.Requests().size();
  section.SaveStoreInfo();  // nothing changed: no question
  EXPECT_EQ(boxes_.Requests().size(), asked + 1);
  EXPECT_EQ(LastText(), QStringLiteral("상호 정보가 저장되었습니다."));
}

// The catalog is left in place here, so the service refuses KRW to USD even after Yes. Its message
// follows the store-info error prefix, and the stored currency stays KRW.
TEST_F(StoreSectionTest, ACurrencyWithOtherDecimalsIsRefusedWhileMenusArePricedInTheOld) {
  TfraSettingsStoreSection section;
  section.ReloadData();
  section.CurrencyList()->setCurrentIndex(TStoreContextService::SupportedCurrencies().indexOf("USD"));
  boxes_.Answer(MsgResult::Yes);
  section.SaveStoreInfo();
  EXPECT_TRUE(LastText().startsWith(QStringLiteral("상호 정보 저장 중 오류: The store currency cannot be changed from KRW to USD")))
      << LastText().toStdString();
  EXPECT_EQ(TStoreContextService::CurrencyCode(), QStringLiteral("KRW"));
}

// An unknown stored code falls back to KRW in the controls. Display decimals above the currency's
// largest choice are clamped: USD with 3 shows 2.
TEST_F(StoreSectionTest, AnUnknownStoredCurrencyShowsAsKrwAndLargeDecimalsAsTheLargestAllowed) {
  Db().ExecSql(QStringLiteral("UPDATE store_profiles SET currency_code = 'XYZ', currency_minor_unit = 0"));
  TfraSettingsStoreSection section;
  section.ReloadData();
  EXPECT_EQ(section.SelectedCurrencyCode(), QStringLiteral("KRW"));
  EXPECT_EQ(section.SelectedDisplayDecimals(), 0);
  // Since KRW differs from the stored XYZ, saving asks the currency question, and No stops there.
  // That question is the last text shown.
  boxes_.Answer(MsgResult::No);
  section.SaveStoreInfo();
  EXPECT_EQ(LastText(), QStringLiteral("매장 통화를 변경합니다. 기존 주문은 이전 통화 기록으로 보존되지만, 메뉴 가격은 자동 변환되지 않습니다. 계속하시겠습니까?"));

  Db().ExecSql(QStringLiteral("UPDATE store_profiles SET currency_code = 'USD', currency_minor_unit = 2, currency_display_decimals = 3"));
  section.ReloadData();
  EXPECT_EQ(section.SelectedCurrencyCode(), QStringLiteral("USD"));
  EXPECT_EQ(section.SelectedDisplayDecimals(), 2);
}

// Reads back the tax settings stored for the current store profile.
TStoreTaxSettings StoredTax() { return TStoreTaxSettingsRepository().Load(Store()); }

std::vector<TTaxDefinition> ActiveTaxes() { return TTaxDefinitionRepository().ListActiveForStore(Store()); }

// vat_rate_bp is in basis points, so 1050 is shown as "10.5" without trailing zeros.
TEST_F(TaxCardTest, AVatRateWithDecimalsIsShownAndSavedExactly) {
  Db().ExecSql(QStringLiteral("UPDATE store_profiles SET vat_rate_bp = 1050, tax_mode = 'tax_included'"));
  TfraSettingsStoreSection section;
  section.ReloadData();
  EXPECT_EQ(section.VatEdit()->text(), QStringLiteral("10.5"));
  // Only a receipt flag changes; the rate must come back as it was.
  section.SupplyCheck()->setChecked(!section.SupplyCheck()->isChecked());
  // Only the receipt flag changed, so the text-to-basis-point round trip must give back exactly
  // 1050.
  section.SaveTaxSettings();
  EXPECT_EQ(LastText(), QStringLiteral("세금 설정이 저장되었습니다."));
  EXPECT_EQ(StoredTax().VatRateBp, 1050);
  // The VAT definition says the same as the settings.
  const auto taxes = ActiveTaxes();
  // In tax-included mode exactly one active definition exists, KR_VAT, and it mirrors the settings
  // rate.
  ASSERT_EQ(taxes.size(), 1u);
  EXPECT_EQ(taxes[0].TaxCode, QStringLiteral("KR_VAT"));
  EXPECT_EQ(taxes[0].RateBp, 1050);

  // "10" is 10 percent, or 1000 basis points; the definition follows the settings again.
  section.VatEdit()->setText(QStringLiteral("10"));
  section.SaveTaxSettings();
  EXPECT_EQ(StoredTax().VatRateBp, 1000);
  EXPECT_EQ(ActiveTaxes()[0].RateBp, 1000);
}

// Text that is not a number, that is negative or that is empty gets the number message. 0 and
// anything above 100 get the range message, so the accepted VAT range is above 0 and up to 100.
// Every refused save leaves the stored rate untouched.
TEST_F(TaxCardTest, AVatRateOutsideZeroToHundredOrNotANumberIsRefused) {
  TfraSettingsStoreSection section;
  section.ReloadData();
  const std::int32_t before = StoredTax().VatRateBp;
  struct Case {
    const char* text;
    const char* message;
  };
  const char* invalid = "부가세율에 올바른 숫자를 입력해 주세요.";
  const char* range = "부가세율은 0보다 크고 100 이하여야 합니다. 부가세가 없는 매장은 기본 과세 구분을 면세로 선택해 주세요.";
  const Case cases[] = {{"a", invalid}, {"-1", invalid}, {"", invalid}, {"0", range}, {"100.5", range}, {"500", range}};
  for (const Case& c : cases) {
    section.VatEdit()->setText(QString::fromUtf8(c.text));
    section.SaveTaxSettings();
    EXPECT_EQ(LastText(), QString::fromUtf8(c.message)) << c.text;
    EXPECT_EQ(StoredTax().VatRateBp, before) << c.text;
  }
}

// Index 1 of the tax mode list is the additive mode. Answering No to its question puts the list
// back on index 0 and keeps the VAT field visible.
TEST_F(TaxCardTest, SwitchingToInternationalAsksAndEverySaveAsksAgain) {
  TfraSettingsStoreSection section;
  section.ReloadData();
  boxes_.Answer(MsgResult::No);
  section.TaxModeList()->setCurrentIndex(1);
  EXPECT_EQ(section.TaxModeList()->currentIndex(), 0);
  EXPECT_FALSE(section.VatEdit()->isHidden());

  boxes_.Answer(MsgResult::Yes);
  section.TaxModeList()->setCurrentIndex(1);
  // After Yes the VAT field hides and one default row appears, named "세금" with rate "0". That
  // row's delete button is hidden.
  EXPECT_TRUE(section.VatEdit()->isHidden());
  ASSERT_EQ(section.TaxRows().size(), 1u);
  EXPECT_EQ(section.TaxRows()[0]->NameEdit->text(), QStringLiteral("세금"));
  EXPECT_EQ(section.TaxRows()[0]->RateEdit->text(), QStringLiteral("0"));
  EXPECT_TRUE(section.TaxRows()[0]->DeleteButton->isHidden());

  // A blank name is saved as the default "세금". "6,25" is read with a comma decimal as 6.25, which
  // becomes 625 basis points.
  section.TaxRows()[0]->NameEdit->setText(QStringLiteral("  "));
  section.TaxRows()[0]->RateEdit->setText(QStringLiteral("6,25"));
  // In additive mode each save asks again. No stores nothing, so the mode stays tax-included.
  boxes_.Answer(MsgResult::No);
  section.SaveTaxSettings();
  EXPECT_EQ(StoredTax().TaxMode, TTaxMode::tmTaxIncluded) << "No saves nothing";
  boxes_.Answer(MsgResult::Yes);
  section.SaveTaxSettings();
  EXPECT_EQ(LastText(), QStringLiteral("세금 설정이 저장되었습니다."));
  EXPECT_EQ(StoredTax().TaxMode, TTaxMode::tmTaxAdditive);
  const auto taxes = ActiveTaxes();
  ASSERT_EQ(taxes.size(), 1u);
  EXPECT_EQ(taxes[0].RateBp, 625);
  EXPECT_EQ(taxes[0].DisplayName, QStringLiteral("세금"));
  EXPECT_EQ(taxes[0].CalcMode, TTaxCalcMode::tcmAdditive);
}

// Rows stop at three: the add button disables and a fourth click adds nothing. Row errors count
// from 1, so row index 1 is reported as "세금 항목 2".
TEST_F(TaxCardTest, RowsAreLimitedToThreeAndABadRateNamesItsRow) {
  Db().ExecSql(QStringLiteral("UPDATE store_profiles SET tax_mode = 'tax_additive'"));
  TfraSettingsStoreSection section;
  section.ReloadData();
  ASSERT_EQ(section.TaxRows().size(), 1u);
  section.AddTaxRowClick();
  section.AddTaxRowClick();
  EXPECT_EQ(section.TaxRows().size(), 3u);
  EXPECT_FALSE(section.AddTaxButton()->isEnabled());
  section.AddTaxRowClick();
  EXPECT_EQ(section.TaxRows().size(), 3u);

  section.TaxRows()[1]->RateEdit->setText(QString());
  boxes_.Answer(MsgResult::Yes);
  section.SaveTaxSettings();
  EXPECT_EQ(LastText(), QStringLiteral("세금 항목 2의 세율에 올바른 숫자를 입력해 주세요. (예: 6.25)"));
  // A row rate may be 0 to 100, unlike the VAT rate, so 101 gets the range message.
  section.TaxRows()[1]->RateEdit->setText(QStringLiteral("101"));
  boxes_.Answer(MsgResult::Yes);
  section.SaveTaxSettings();
  EXPECT_EQ(LastText(), QStringLiteral("세금 항목 2의 세율은 0에서 100 사이로 입력해 주세요."));
  // Neither failed save stored additive taxes. The active list is either empty or still holds only
  // the VAT.
  EXPECT_TRUE(ActiveTaxes().empty() || ActiveTaxes()[0].TaxCode == QStringLiteral("KR_VAT"));
}

// After row 0 is deleted, the newly added row must receive a code distinct from the two remaining
// rows, so three rows hold three codes.
TEST_F(TaxCardTest, ARowAddedAfterADeleteNeverTakesAnotherRowsCode) {
  Db().ExecSql(QStringLiteral("UPDATE store_profiles SET tax_mode = 'tax_additive'"));
  TfraSettingsStoreSection section;
  section.ReloadData();
  section.AddTaxRowClick();
  section.AddTaxRowClick();
  section.TaxRows()[0]->NameEdit->setText(QStringLiteral("State"));
  section.TaxRows()[0]->RateEdit->setText(QStringLiteral("6"));
  section.TaxRows()[1]->NameEdit->setText(QStringLiteral("County"));
  section.TaxRows()[1]->RateEdit->setText(QStringLiteral("1"));
  section.TaxRows()[2]->NameEdit->setText(QStringLiteral("City"));
  section.TaxRows()[2]->RateEdit->setText(QStringLiteral("0.5"));
  section.TaxRows()[0]->DeleteButton->click();
  ASSERT_EQ(section.TaxRows().size(), 2u);
  section.AddTaxRowClick();
  section.TaxRows()[2]->NameEdit->setText(QStringLiteral("Transit"));
  section.TaxRows()[2]->RateEdit->setText(QStringLiteral("0.25"));
  QSet<QString> codes;
  for (const TIntlTaxEditRow* row : section.TaxRows()) codes.insert(row->TaxCode);
  EXPECT_EQ(codes.size(), 3);

  boxes_.Answer(MsgResult::Yes);
  // Definitions are saved in row order. 0.5 becomes 50 basis points and 0.25 becomes 25.
  section.SaveTaxSettings();
  const auto taxes = ActiveTaxes();
  ASSERT_EQ(taxes.size(), 3u);
  EXPECT_EQ(taxes[0].DisplayName, QStringLiteral("County"));
  EXPECT_EQ(taxes[1].DisplayName, QStringLiteral("City"));
  EXPECT_EQ(taxes[1].RateBp, 50);
  EXPECT_EQ(taxes[2].DisplayName, QStringLiteral("Transit"));
  EXPECT_EQ(taxes[2].RateBp, 25);
}

// CITY_LEVY uses the included calc mode, so it gets no row; only TAX_1, at 700 basis points,
// appears, shown as "7".
TEST_F(TaxCardTest, TaxesTheCardDoesNotShowStayAssigned) {
  Db().ExecSql(QStringLiteral("UPDATE store_profiles SET tax_mode = 'tax_additive'"));
  TTaxDefinitionRepository repository;
  const QString levy = repository.UpsertByCode(QStringLiteral("CITY_LEVY"), QStringLiteral("City levy"), 200, TTaxCalcMode::tcmIncluded);
  repository.AssignToStore(Store(), levy, 5);
  const QString sales = repository.UpsertByCode(QStringLiteral("TAX_1"), QStringLiteral("Sales"), 700, TTaxCalcMode::tcmAdditive);
  repository.AssignToStore(Store(), sales, 0);

  TfraSettingsStoreSection section;
  section.ReloadData();
  ASSERT_EQ(section.TaxRows().size(), 1u) << "only added taxes are rows";
  EXPECT_EQ(section.TaxRows()[0]->RateEdit->text(), QStringLiteral("7"));
  section.TaxRows()[0]->RateEdit->setText(QStringLiteral("8"));
  boxes_.Answer(MsgResult::Yes);
  // The save rewrites TAX_1 at 800 and leaves CITY_LEVY assigned. TAX_1 is listed first: it was
  // assigned with 0, the levy with 5.
  section.SaveTaxSettings();
  QStringList codes;
  for (const TTaxDefinition& d : ActiveTaxes()) codes << d.TaxCode;
  EXPECT_EQ(codes, (QStringList{"TAX_1", "CITY_LEVY"}));
  EXPECT_EQ(ActiveTaxes()[0].RateBp, 800);
}

}  // namespace
