/*
 * Tests the menu edit dialog against the seeded café catalog from MenuManagementDbTest. Each test
 * pushes a handler that works the open dialog, then runs Execute with a menu and a vector of
 * option group links. The validation tests check which notice appears first. The others check how
 * discount kind, tax treatment and category map between the menu struct and the widgets. One test
 * edits option groups and items inside the dialog. Those edits change only its working copy of the
 * links, which reaches the caller's vector when the dialog is saved.
 */
#include "ui/catalog/menu_edit_dialog.h"

#include "menu_management_fixture.h"
#include "ui/catalog/catalog_edit_dialogs.h"
#include "ui/kit/app_tile_button.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include <functional>

using PopupTest::Tap;

namespace {

class MenuEditDialogTest : public MenuManagementDbTest {
 protected:
  // Only active categories of the current store are offered to the dialog, which is why a menu of
  // a deactivated category opens with none selected.
  std::vector<TMenuCategoryInfo> Categories() { return TMenuCatalogService().ListActiveCategories(Store()); }
  static QString Store() { return TStoreContextService::CurrentStoreProfileId(); }
  // Looks the menu up among the visible menus of the current store. An unknown id records a test
  // failure and returns a default-constructed menu rather than stopping the test.
  TMenuCatalogItem StoredMenu(const QString& id) {
    for (const TMenuCatalogItem& m : TMenuCatalogService().ListVisibleMenus(Store()))
      if (m.MenuId == id) return m;
    ADD_FAILURE() << "no menu " << id.toStdString();
    return {};
  }
  // A new coffee menu: `fill` types into the dialog, then "저장" is pressed (the
  // dialog is closed if it stays open). Whether it was saved.
  bool SaveNewMenu(const std::function<void(TfrmMenuEditDialog*)>& fill, TMenuCatalogItem& menu) {
    modals_.Push<TfrmMenuEditDialog>([&](TfrmMenuEditDialog* d) {
      fill(d);
      Tap(d->OkButton());
      if (d->isVisible()) d->reject();
    });
    // The menu is given the seeded coffee category before Execute, so the category check passes
    // and the later checks can be reached. The link vector starts empty.
    TfrmMenuEditDialog dialog(nullptr, Store(), Categories());
    menu.CategoryId = QStringLiteral("c-coffee");
    std::vector<TMenuOptionGroupLinkInfo> links;
    return dialog.Execute(menu, links);
  }
};

TEST_F(MenuEditDialogTest, TheChecksRunInOrderWithTheirMessages) {
  struct Case {
    const char* name;
    QString menuName;
    const char* price;
    int kind;
    const char* value;
    const char* minQuantity;
    const char* notice;  // empty: saved
  };
  // The kind column is the discount combo index: 0 none, 1 amount, 2 percent. "3,000,000,000"
  // exceeds 2,147,483,647 and is refused as a price. "12.5" gets the non-negative number notice,
  // not the 0 to 100 range notice, so a fraction is refused before the range is checked. Only the
  // last row saves.
  const Case cases[] = {
      {"blank name", QStringLiteral("  "), "100", 0, "0", "0", "메뉴명을 입력해 주세요."},
      {"name over 80", QString(81, QLatin1Char('a')), "100", 0, "0", "0", "이름은 80자 이내로 입력해 주세요."},
      {"negative price", QStringLiteral("라떼"), "-100", 0, "0", "0", "가격을 올바르게 입력해 주세요."},
      {"empty price", QStringLiteral("라떼"), "", 0, "0", "0", "가격을 올바르게 입력해 주세요."},
      {"price beyond 32 bits", QStringLiteral("라떼"), "3,000,000,000", 0, "0", "0", "가격을 올바르게 입력해 주세요."},
      {"percent 150", QStringLiteral("라떼"), "100", 2, "150", "0", "정률 할인은 0~100 사이로 입력해 주세요."},
      {"percent 12.5", QStringLiteral("라떼"), "100", 2, "12.5", "0", "자동 할인 값을 0 이상의 숫자로 입력해 주세요."},
      {"negative amount", QStringLiteral("라떼"), "100", 1, "-1", "0", "자동 할인 값을 0 이상의 숫자로 입력해 주세요."},
      {"minimum not a number", QStringLiteral("라떼"), "100", 1, "500", "x",
       "자동 할인 최소 수량을 0 이상의 숫자로 입력해 주세요."},
      {"percent 100", QStringLiteral("라떼"), "100", 2, "100", "2", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedMessageBoxes boxes;
    TMenuCatalogItem menu;
    const bool saved = SaveNewMenu(
        [&](TfrmMenuEditDialog* d) {
          d->NameEdit()->setText(c.menuName);
          d->PriceEdit()->setText(QString::fromLatin1(c.price));
          // setCurrentIndex does not emit QComboBox::activated, so the dialog's own reaction to a
          // kind change does not run here. The value edit is therefore enabled directly so the
          // typed value is used.
          d->DiscountKindCombo()->setCurrentIndex(c.kind);
          d->DiscountValueEdit()->setEnabled(true);
          d->DiscountValueEdit()->setText(QString::fromLatin1(c.value));
          d->DiscountMinQuantityEdit()->setText(QString::fromLatin1(c.minQuantity));
        },
        menu);
    const QString notice = QString::fromUtf8(c.notice);
    EXPECT_EQ(saved, notice.isEmpty());
    if (notice.isEmpty()) {
      // Reached only by the "percent 100" row: 100 is the inclusive top of the percent range, and
      // the minimum quantity of 2 is kept.
      EXPECT_EQ(menu.AutoDiscountKind, TDiscountKind::dkPercent);
      EXPECT_EQ(menu.AutoDiscountValue, 100);
      EXPECT_EQ(menu.AutoDiscountMinQuantity, 2);
    } else {
      ASSERT_EQ(boxes.Requests().size(), 1u);
      EXPECT_EQ(boxes.Requests()[0].Text, notice);
    }
  }
}

// The CSV import counts a name in characters, so a menu named with 41 cake
// emoji (82 UTF-16 units) comes in; the owner must be able to save it again.
TEST_F(MenuEditDialogTest, ANameIsCountedInCharactersAsTheImportCountsIt) {
  // 41 pieces make 82 UTF-16 units, as the assert checks. That is over 80 when counted in QString
  // units but 41 when counted in characters, so the save must succeed.
  QString cakes;
  for (int i = 0; i < 41; ++i) cakes += QString::fromUtf8("\xF0\x9F\x8D\xB0");
  ASSERT_EQ(cakes.size(), 82);
  ScriptedMessageBoxes boxes;
  TMenuCatalogItem menu;
  EXPECT_TRUE(SaveNewMenu(
      [&](TfrmMenuEditDialog* d) {
        d->NameEdit()->setText(cakes);
        d->PriceEdit()->setText(QStringLiteral("100"));
      },
      menu));
  EXPECT_EQ(menu.Name, cakes);
  // Any notice at all fails the test and prints its text.
  for (const auto& r : boxes.Requests()) ADD_FAILURE() << r.Text.toStdString();
}

TEST_F(MenuEditDialogTest, KindNoneClearsTheRuleAndTaxTreatmentMapsBothWays) {
  // Starts from the stored americano with an amount discount and exempt tax, to check that the
  // dialog shows them on opening and clears them on saving.
  TMenuCatalogItem menu = StoredMenu(QStringLiteral("m-americano"));
  menu.AutoDiscountKind = TDiscountKind::dkAmount;
  menu.AutoDiscountValue = 500;
  menu.AutoDiscountMinQuantity = 3;
  menu.AutoDiscountReason = QStringLiteral("세트");
  menu.HasTaxTreatment = true;
  menu.TaxTreatment = TTaxTreatment::ttExempt;
  modals_.Push<TfrmMenuEditDialog>([](TfrmMenuEditDialog* d) {
    EXPECT_EQ(d->DiscountValueEdit()->text(), QStringLiteral("500"));
    // Exempt tax opens as combo index 2. Index 0, chosen below, saves as no tax treatment at all
    // (HasTaxTreatment false).
    EXPECT_EQ(d->TaxCombo()->currentIndex(), 2);
    d->DiscountKindCombo()->setCurrentIndex(0);
    // The activated signal is emitted by hand because setCurrentIndex alone does not emit it.
    // Choosing "none" disables the value field, resets the minimum quantity to "0" and empties the
    // reason.
    Q_EMIT d->DiscountKindCombo()->activated(0);
    EXPECT_FALSE(d->DiscountValueEdit()->isEnabled());
    EXPECT_EQ(d->DiscountMinQuantityEdit()->text(), QStringLiteral("0"));
    EXPECT_TRUE(d->DiscountReasonEdit()->text().isEmpty());
    d->TaxCombo()->setCurrentIndex(0);
    Tap(d->OkButton());
  });
  TfrmMenuEditDialog dialog(nullptr, Store(), Categories());
  std::vector<TMenuOptionGroupLinkInfo> links;
  ASSERT_TRUE(dialog.Execute(menu, links));
  EXPECT_EQ(menu.AutoDiscountKind, TDiscountKind::dkNone);
  EXPECT_EQ(menu.AutoDiscountValue, 0);
  EXPECT_EQ(menu.AutoDiscountMinQuantity, 0);
  EXPECT_TRUE(menu.AutoDiscountReason.isEmpty());
  EXPECT_FALSE(menu.HasTaxTreatment);
}

TEST_F(MenuEditDialogTest, AMenuOfAnInactiveCategoryOpensWithNoneAndAsksForOne) {
  // The category id points at none of the active categories, so the combo starts at -1. Pressing
  // OK raises the category notice and the handler must reject.
  TMenuCatalogItem menu = StoredMenu(QStringLiteral("m-green"));
  menu.CategoryId = QStringLiteral("c-gone");
  modals_.Push<TfrmMenuEditDialog>([](TfrmMenuEditDialog* d) {
    EXPECT_EQ(d->CategoryCombo()->currentIndex(), -1);
    Tap(d->OkButton());
    if (d->isVisible()) d->reject();
  });
  TfrmMenuEditDialog dialog(nullptr, Store(), Categories());
  std::vector<TMenuOptionGroupLinkInfo> links{TMenuOptionGroupLinkInfo{}};
  EXPECT_FALSE(dialog.Execute(menu, links));
  // On a cancelled Execute, the link vector passed in with one entry comes back empty. The menu
  // keeps its unknown category id.
  EXPECT_TRUE(links.empty());
  EXPECT_EQ(menu.CategoryId, QStringLiteral("c-gone"));
  EXPECT_EQ(Notices(), QStringList{QStringLiteral("분류를 선택해 주세요.")});
}

TEST_F(MenuEditDialogTest, GroupsAndItemsAreEditedOnTheWorkingCopy) {
  // The latte is the one seeded menu with a link: the single-choice size group with min and max of
  // 1, whose items are regular (row 0) and large (row 1).
  TMenuCatalogItem menu = StoredMenu(QStringLiteral("m-latte"));
  modals_.Push<TfrmMenuEditDialog>([this](TfrmMenuEditDialog* d) {
    ASSERT_EQ(d->WorkingLinks().size(), 1u);
    EXPECT_EQ(d->SummaryLabel()->text(), QStringLiteral("사이즈: 필수 · 단일 · 최소:1 / 최대:1"));
    // Editing the large size's price keeps the regular size the default.
    d->ItemList()->setCurrentRow(1);
    // Pushed from inside the outer handler, because the item dialog only opens when EditOptionItem
    // runs while the menu dialog is already up.
    modals_.Push<TfrmOptionItemEditDialog>([](TfrmOptionItemEditDialog* item) {
      EXPECT_TRUE(item->DefaultCheck()->isEnabled());
      item->PriceEdit()->setText(QStringLiteral("700"));
      Tap(item->OkButton());
    });
    d->EditOptionItem();
    const auto& items = d->WorkingLinks()[0].Group.Items;
    EXPECT_TRUE(items[0].IsDefault);
    EXPECT_EQ(items[1].PriceDelta, 700);
    // Nothing to connect once every group is linked.
    modals_.Push<TfrmOptionGroupSelectDialog>([](TfrmOptionGroupSelectDialog* s) {
      s->GroupCombo()->setCurrentIndex(0);
      Tap(s->OkButton());
    });
    d->LinkExistingGroup();
    EXPECT_EQ(d->WorkingLinks().size(), 2u);
    d->LinkExistingGroup();
    EXPECT_EQ(boxes_.Requests().back().Text, QStringLiteral("연결할 수 있는 옵션 그룹이 없습니다."));
    // Disconnecting removes the link at once; removing the last item leaves the hint.
    d->UnlinkOptionGroup();
    EXPECT_EQ(d->WorkingLinks().size(), 1u);
    d->GroupList()->setCurrentRow(0);
    d->ItemList()->setCurrentRow(0);
    d->DeleteOptionItem();
    d->ItemList()->setCurrentRow(0);
    d->DeleteOptionItem();
    EXPECT_TRUE(d->SummaryLabel()->text().endsWith(QStringLiteral("항목이 없습니다. [항목]으로 항목을 추가하세요.")));
    Tap(d->OkButton());
  });
  TfrmMenuEditDialog dialog(nullptr, Store(), Categories());
  std::vector<TMenuOptionGroupLinkInfo> links;
  ASSERT_TRUE(dialog.Execute(menu, links));
  // The caller's links reflect the working copy at OK time: one group with no items. ModalRunner
  // must report no unexpected dialog.
  ASSERT_EQ(links.size(), 1u);
  EXPECT_TRUE(links[0].Group.Items.empty());
  EXPECT_EQ(ModalRunner::Unexpected(), 0);
}

TEST_F(MenuEditDialogTest, WithoutGroupsTheSummaryNamesTheGroupButton) {
  // Runs once per language. The fixture's TearDown puts Korean back after the English pass.
  for (const TAppLanguage language : {TAppLanguage::Korean, TAppLanguage::English}) {
    AppLocale::SetCurrentLanguage(language);
    TMenuCatalogItem menu = StoredMenu(QStringLiteral("m-americano"));
    QString summary;
    modals_.Push<TfrmMenuEditDialog>([&](TfrmMenuEditDialog* d) {
      summary = d->SummaryLabel()->text();
      // The dialog is rejected at once, since only the summary text shown on opening matters.
      // Execute's result is ignored.
      d->reject();
    });
    TfrmMenuEditDialog dialog(nullptr, Store(), Categories());
    std::vector<TMenuOptionGroupLinkInfo> links;
    dialog.Execute(menu, links);
    EXPECT_EQ(summary, language == TAppLanguage::Korean
                           ? QStringLiteral("연결된 옵션 그룹이 없습니다. [그룹]으로 그룹을 만드세요.")
                           : QStringLiteral("No option groups are connected. Use [Group] to create one."));
  }
}

}  // namespace
