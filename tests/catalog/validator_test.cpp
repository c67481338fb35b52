/*
 * Checks the menu catalog import validator against one fault-free package, which each case spoils
 * in a single way. Every test copies CleanPackage and edits some cells. It then runs
 * TMenuCatalogImportValidator with the known kitchen printer codes (and sometimes a disabled list)
 * against a store context. The issues are compared in order, each flattened to a
 * "file:row:column:message" string. The table test also gathers every issue it produced and
 * checks, in each app language, how LocalIssueMessage renders it against the English message and
 * the issue's argument values. Store, currency and minor-unit comparisons come back as flags
 * beside the issue list.
 */
#include "catalog/menu_catalog_import_validator.h"
#include "core/app_locale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using namespace MenuCatalogImportTypes;

// A package without any fault, in a 2-digit currency; each case spoils one thing.
TMenuCatalogImportPackage CleanPackage() {
  TMenuCatalogImportPackage p;
  // Its store code and currency differ from StoreContext only in letter case, and its minor unit
  // of 2 matches. A clean run therefore raises no flag and no issue.
  p.Manifest = {1, "2026-12-01T10:00:00", "store-1", "Cafe", "USD", 2, 2, "merge_upsert"};
  // Rows carry their file and row number, and every issue quotes them, so a category fault reads
  // "categories.csv:2:...". KIT1 must be in the validator's printer list, which the Validate
  // helper supplies by default.
  p.Categories.push_back({{kCategoriesFile, 2}, "CAT-01", "커피", "1", "true", "taxable", "KIT1"});
  TMenuCatalogImportMenuRow m;
  m.RowRef = {kMenusFile, 2};
  m.MenuCode = "LATTE";
  m.Name = "라떼";
  m.CategoryCode = "CAT-01";
  m.BasePrice = "4.50";
  // A percent discount of 10 is a whole number within 0 to 100; cases below push it to 150 and to
  // 5.5.
  m.AutoDiscountKind = "percent";
  m.AutoDiscountValue = "10";
  p.Menus.push_back(m);
  // SIZE is single-select, and of its two items only REG starts as a default. Setting BIG's
  // is_default in a case below is what raises the one-default error.
  p.OptionGroups.push_back({{kOptionGroupsFile, 2}, "SIZE", "Size", "single", "1", "1", "false", "0", "true"});
  p.OptionItems.push_back({{kOptionItemsFile, 2}, "SIZE", "REG", "Regular", "0", "true", "false", "1"});
  p.OptionItems.push_back({{kOptionItemsFile, 3}, "SIZE", "BIG", "Large", "0.50", "false", "false", "2"});
  // All three overrides are left blank, which the link cases show is accepted.
  p.MenuOptionLinks.push_back({{kMenuOptionLinksFile, 2}, "LATTE", "SIZE", "1", "", "", ""});
  return p;
}

// The fields are store code, currency code and minor unit. The mismatch test passes -1 as the
// minor unit to skip that comparison.
TMenuCatalogImportValidationContext StoreContext() { return {"STORE-1", "usd", 2}; }

// Builds count copies of one code point. An emoji outside the Basic Multilingual Plane takes two
// UTF-16 units per copy, so 81 copies make a 162-unit QString that the validator must still count
// as 81 characters.
QString Repeated(const char32_t* character, int count) {
  return QString::fromUcs4(character, 1).repeated(count);
}

// Flattens issues to one string each, so a whole expected list, order included, compares in one
// assertion. Issues about a whole group carry row 0.
QStringList Issues(const TMenuCatalogImportValidationResult& result) {
  QStringList out;
  for (const auto& i : result.Issues)
    out << QStringLiteral("%1:%2:%3:%4").arg(i.FileName).arg(i.RowNumber).arg(i.ColumnName, i.Message);
  return out;
}

// Runs the validator with KIT1 as the only known printer unless another list is given.
QStringList Validate(const TMenuCatalogImportPackage& p, const QStringList& printers = {"KIT1"}) {
  return Issues(TMenuCatalogImportValidator(printers).Validate(p, StoreContext()));
}

TEST(CatalogValidator, ACleanPackageHasNoIssuesAndNoMismatch) {
  const auto result = TMenuCatalogImportValidator({"KIT1"}).Validate(CleanPackage(), StoreContext());
  EXPECT_TRUE(result.Issues.empty()) << Issues(result).join('\n').toStdString();
  EXPECT_FALSE(HasErrors(result.Issues));
  EXPECT_FALSE(result.StoreMismatch);  // differs only in letter case
  EXPECT_FALSE(result.CurrencyMismatch);
}

TEST(CatalogValidator, EachFaultGivesItsMessageOnItsCell) {
  using Edit = std::function<void(TMenuCatalogImportPackage&)>;
  struct Case {
    Edit edit;
    QStringList issues;
  };
  // 81 copies of one Hangul syllable, each a single UTF-16 unit: one over the 80-character name
  // limit. Its left(80) sits exactly at the limit.
  const QString n81 = QString(81, QChar(0xAC00));
  // Each case applies one edit and lists every expected issue in order; an empty list means the
  // edit is accepted. A bad category code also breaks the menu's reference to it, so the first
  // case expects two issues.
  const Case cases[] = {
      {[](auto& p) { p.Categories[0].CategoryCode = "CAT 01"; },
       {"categories.csv:2:category_code:invalid category_code format", "menus.csv:2:category_code:unknown category 'CAT-01'"}},
      {[](auto& p) { p.Categories[0].CategoryCode = QString(33, 'A'); p.Menus[0].CategoryCode = QString(33, 'A'); },
       {"categories.csv:2:category_code:invalid category_code format"}},
      {[](auto& p) { p.Categories[0].CategoryCode = ""; p.Menus[0].CategoryCode = "X"; },
       {"categories.csv:2:category_code:category_code is required", "menus.csv:2:category_code:unknown category 'X'"}},
      // One case rule: codes that differ only in letter case are one code.
      {[](auto& p) { p.Categories.push_back({{kCategoriesFile, 3}, "cat-01", "Tea", "", "", "", ""}); },
       {"categories.csv:3:category_code:duplicate category_code 'cat-01'"}},
      {[](auto& p) {
         // A Hangul code fails the format rule on both rows, yet the duplicate check still
         // compares it, so row 3 gets both errors. The menu names the same code and gets no
         // unknown-category issue.
         p.Categories[0].CategoryCode = "커피";
         p.Categories.push_back({{kCategoriesFile, 3}, "커피", "Tea", "", "", "", ""});
         p.Menus[0].CategoryCode = "커피";
       },
       {"categories.csv:2:category_code:invalid category_code format",
        "categories.csv:3:category_code:invalid category_code format",
        "categories.csv:3:category_code:duplicate category_code '커피'"}},
      {[](auto& p) { p.Menus[0].CategoryCode = "cat-01"; }, {}},  // references ignore case as well
      {[](auto& p) { p.Menus[0].CategoryCode = ""; }, {}},        // a menu without a category
      {[n81](auto& p) { p.Categories[0].Name = n81; },
       {"categories.csv:2:name:name must be 80 characters or fewer"}},
      {[n81](auto& p) { p.Categories[0].Name = n81.left(80); }, {}},
      // Lengths count characters: an emoji is one, not two UTF-16 units.
      {[](auto& p) { p.Menus[0].Name = Repeated(U"\U0001F370", 41); }, {}},
      {[](auto& p) { p.Menus[0].Name = Repeated(U"\U0001F370", 80); }, {}},
      {[](auto& p) { p.Menus[0].Name = Repeated(U"\U0001F370", 81); }, {"menus.csv:2:name:name must be 80 characters or fewer"}},
      {[](auto& p) { p.Menus[0].Description = Repeated(U"\U0001F370", 500); }, {}},
      {[](auto& p) { p.Menus[0].Description = Repeated(U"\U0001F370", 250) + QString(251, 'd'); },
       {"menus.csv:2:description:description must be 500 characters or fewer"}},
      {[](auto& p) { p.Categories[0].IsActive = "Y"; }, {"categories.csv:2:is_active:is_active must be true or false"}},
      {[](auto& p) { p.Categories[0].IsActive = ""; }, {}},
      {[](auto& p) { p.Categories[0].SortOrder = "-1"; }, {"categories.csv:2:sort_order:sort_order must be >= 0"}},
      {[](auto& p) { p.Categories[0].SortOrder = "1.5"; },
       {"categories.csv:2:sort_order:sort_order must be an integer"}},
      {[](auto& p) { p.Categories[0].DefaultTaxTreatment = "zero"; },
       {"categories.csv:2:default_tax_treatment:must be taxable, exempt, or blank"}},
      {[](auto& p) { p.Categories[0].KitchenPrinterProfileCode = "kit1"; }, {}},
      {[](auto& p) { p.Categories[0].KitchenPrinterProfileCode = "KIT2"; },
       {"categories.csv:2:kitchen_printer_profile_code:unknown kitchen printer 'KIT2'"}},
      {[](auto& p) { p.OptionGroups[0].SelectionType = ""; },
       {"option_groups.csv:2:selection_type:must be single or multiple"}},
      {[](auto& p) { p.OptionGroups[0].MinSelectCount = "100"; p.OptionGroups[0].MaxSelectCount = "100"; },
       {"option_groups.csv:2:min_select_count:must be between 0 and 99"}},
      {[](auto& p) { p.OptionGroups[0].MaxSelectCount = ""; },
       {"option_groups.csv:2:max_select_count:must be >= min_select_count"}},
      {[](auto& p) { p.OptionGroups[0].MinSelectCount = "x"; },
       {"option_groups.csv:2:min_select_count:must be an integer"}},
      {[](auto& p) { p.OptionGroups[0].AllowDuplicate = "maybe"; },
       {"option_groups.csv:2:allow_duplicate:must be true or false"}},
      {[](auto& p) { p.OptionItems[1].ItemCode = "reg"; },
       {"option_items.csv:3:item_code:duplicate item_code 'reg' for group 'SIZE'"}},
      {[](auto& p) { p.OptionItems[1].GroupCode = "MILK"; },
       {"option_items.csv:3:group_code:unknown option group 'MILK'"}},
      {[](auto& p) { p.OptionItems[1].PriceDelta = "0.505"; }, {"option_items.csv:3:price_delta:invalid money value"}},
      {[](auto& p) { p.OptionItems[1].PriceDelta = "-1"; }, {"option_items.csv:3:price_delta:must be >= 0"}},
      {[](auto& p) { p.OptionItems[1].IsDefault = "yes"; },
       {"option_items.csv:0:is_default:single-select group 'SIZE' allows only one default item"}},
      {[](auto& p) { p.OptionItems[1].IsDefault = "yes"; p.OptionGroups[0].SelectionType = "MULTIPLE"; }, {}},
      {[](auto& p) { p.Menus[0].BasePrice = ""; }, {"menus.csv:2:base_price:base_price is required"}},
      // "4,500" groups thousands: 4500.00, not 4.50.
      {[](auto& p) { p.Menus[0].BasePrice = "4,500"; }, {}},
      {[](auto& p) { p.Menus[0].BasePrice = "4,50"; }, {"menus.csv:2:base_price:invalid money value"}},
      {[](auto& p) { p.Menus[0].BasePrice = "4.505"; }, {"menus.csv:2:base_price:invalid money value"}},
      {[](auto& p) { p.Menus[0].BasePrice = "99999999999999999999"; }, {"menus.csv:2:base_price:invalid money value"}},
      {[](auto& p) { p.Menus[0].Description = QString(501, 'd'); },
       {"menus.csv:2:description:description must be 500 characters or fewer"}},
      {[](auto& p) { p.Menus[0].AutoDiscountKind = "PERCENT"; p.Menus[0].AutoDiscountValue = "150"; },
       {"menus.csv:2:auto_discount_value:percent discount must be between 0 and 100"}},
      {[](auto& p) { p.Menus[0].AutoDiscountValue = "5.5"; },
       {"menus.csv:2:auto_discount_value:percent discount must be an integer"}},
      {[](auto& p) { p.Menus[0].AutoDiscountKind = "amount"; p.Menus[0].AutoDiscountValue = "1.5"; }, {}},
      {[](auto& p) { p.Menus[0].AutoDiscountKind = "none"; p.Menus[0].AutoDiscountValue = "junk"; }, {}},
      {[](auto& p) { p.Menus[0].AutoDiscountKind = "bogo"; },
       {"menus.csv:2:auto_discount_kind:must be none, amount, or percent"}},
      {[](auto& p) { p.Menus[0].IsHidden = "hidden"; }, {"menus.csv:2:is_hidden:must be true or false"}},
      {[](auto& p) { p.Menus[0].MenuCode = ""; },
       {"menus.csv:2:menu_code:menu_code is required", "menu_option_links.csv:2:menu_code:unknown menu 'LATTE'"}},
      {[](auto& p) { p.MenuOptionLinks.push_back({{kMenuOptionLinksFile, 3}, "latte", "size", "", "", "", ""}); },
       {"menu_option_links.csv:3:group_code:duplicate menu/group link 'latte' + 'size'"}},
      {[](auto& p) { p.MenuOptionLinks[0].RequiredOverride = "y"; },
       {"menu_option_links.csv:2:required_override:must be true, false, or blank"}},
      {[](auto& p) { p.MenuOptionLinks[0].MaxSelectOverride = "-2"; },
       {"menu_option_links.csv:2:max_select_override:must be >= 0"}},
      {[](auto& p) { p.MenuOptionLinks[0].MinSelectOverride = "x"; },
       {"menu_option_links.csv:2:min_select_override:must be an integer or blank"}},
  };
  // index labels a failing case; all gathers every issue for the translation checks below.
  int index = 0;
  std::vector<TMenuCatalogImportIssue> all;
  for (const Case& c : cases) {
    // A new copy per case keeps one edit from reaching the next.
    TMenuCatalogImportPackage p = CleanPackage();
    c.edit(p);
    const auto result = TMenuCatalogImportValidator({"KIT1"}).Validate(p, StoreContext());
    EXPECT_EQ(Issues(result), c.issues) << "case " << index;
    all.insert(all.end(), result.Issues.begin(), result.Issues.end());
    ++index;
  }

  // Each message reads in the program's language, the values it names as written.
  const struct Restore {
    ~Restore() { AppLocale::SetCurrentLanguage(TAppLanguage::Korean); }
  } restore;
  // Walks every language by its enum index, from 0 up to LanguageCount.
  for (int l = 0; l < AppLocale::LanguageCount(); ++l) {
    const auto language = static_cast<TAppLanguage>(l);
    AppLocale::SetCurrentLanguage(language);
    for (const TMenuCatalogImportIssue& issue : all) {
      const QString local = LocalIssueMessage(issue);
      SCOPED_TRACE((AppLocale::LanguageCode(language) + ": " + issue.Message + " -> " + local).toStdString());
      // In English the text must be the message exactly as the validator wrote it. Any other
      // language must change it, so a message missing from a translation table fails here.
      if (language == TAppLanguage::English)
        EXPECT_EQ(local, issue.Message);
      else
        EXPECT_NE(local, issue.Message);
      // Values such as codes and printer names must appear unchanged inside the translated text.
      for (const QString& value : issue.Args) EXPECT_TRUE(local.contains(value));
    }
  }
  AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
  // Pins one translation exactly: the Korean text of the money-format error.
  const auto money = std::find_if(all.begin(), all.end(), [](const auto& i) { return i.Message == "invalid money value"; });
  ASSERT_NE(money, all.end());
  EXPECT_EQ(LocalIssueMessage(*money), "금액 형식이 올바르지 않습니다");
}

TEST(CatalogValidator, ADisabledKitchenPrinterIsAWarningNotAnError) {
  TMenuCatalogImportPackage p = CleanPackage();
  // The codes match the disabled list ignoring case, but each warning quotes the value as written
  // in its own row.
  p.Categories[0].KitchenPrinterProfileCode = "off1";
  p.Menus[0].KitchenPrinterProfileCode = "OFF1";
  const auto result = TMenuCatalogImportValidator({"KIT1"}, {"OFF1"}).Validate(p, StoreContext());
  EXPECT_FALSE(HasErrors(result.Issues));
  // One warning per row and no error: a disabled printer does not block the import.
  EXPECT_EQ(CountWarnings(result.Issues), 2);
  EXPECT_EQ(Issues(result),
            (QStringList{"categories.csv:2:kitchen_printer_profile_code:kitchen printer 'off1' is disabled",
                         "menus.csv:2:kitchen_printer_profile_code:kitchen printer 'OFF1' is disabled"}));
  // Known through the disabled list alone, it is still no unknown printer.
  EXPECT_EQ(Issues(TMenuCatalogImportValidator({}, {"OFF1"}).Validate(p, StoreContext())).size(), 2);
}

TEST(CatalogValidator, WithoutKitchenPrintersAnyCodePasses) {
  TMenuCatalogImportPackage p = CleanPackage();
  p.Menus[0].KitchenPrinterProfileCode = "ANY";
  // An empty known-printer list turns the printer-code check off.
  EXPECT_TRUE(Validate(p, {}).isEmpty());
}

TEST(CatalogValidator, MismatchFlagsAndTheMinorUnitError) {
  TMenuCatalogImportPackage p = CleanPackage();
  TMenuCatalogImportValidator validator({});
  // Both store code and currency differ here, but the minor unit is still 2.
  auto result = validator.Validate(p, {"other", "EUR", 2});
  EXPECT_TRUE(result.StoreMismatch);
  EXPECT_TRUE(result.CurrencyMismatch);
  EXPECT_FALSE(HasErrors(result.Issues));  // confirmable: the prices mean the same amounts

  // A different number of minor digits would read every price 100 times off: an
  // error, whatever the owner confirms.
  result = validator.Validate(p, {"store-1", "USD", 0});
  EXPECT_TRUE(result.CurrencyMismatch);
  // The minor-unit error sits on the manifest's row 2 under currency_minor_unit, and the currency
  // flag is set as well.
  EXPECT_EQ(Issues(result),
            QStringList{"manifest.csv:2:currency_minor_unit:currency_minor_unit 2 differs from the store's 0; prices "
                        "would be read at the wrong scale"});
  result = validator.Validate(p, {"store-1", "USD", -1});  // unknown: not compared
  EXPECT_FALSE(result.CurrencyMismatch);
  EXPECT_TRUE(result.Issues.empty());
}

}  // namespace
