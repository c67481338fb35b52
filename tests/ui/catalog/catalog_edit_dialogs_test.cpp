/*
 * Tests the catalog's small edit dialogs: category, option group link, option item and group
 * select. Each test pushes a handler onto the fixture's ScopedModals before calling Execute. The
 * handler types into the open dialog and presses the OK tile, so Execute returns with the dialog's
 * verdict. Checks then read the edited struct and the notices captured by a ScriptedMessageBoxes.
 * Refused input must leave the struct as it was and raise exactly one notice, whose Korean text
 * the tests compare word for word after the fixture switches the locale to Korean.
 */
#include "ui/catalog/catalog_edit_dialogs.h"

#include "../popups/popup_test_util.h"
#include "core/app_locale.h"
#include "core/app_text.h"
#include "support/message_box_script.h"
#include "support/temp_env.h"
#include "ui/kit/app_tile_button.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <gtest/gtest.h>

using PopupTest::ScopedModals;
using PopupTest::Tap;

namespace {

// Runs on a real test database and fixes the language to Korean in SetUp, because every expected
// notice below is Korean text.
class CatalogEditDialogsTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
  }
  // The texts of the notices shown so far.
  QStringList Notices() const {
    QStringList out;
    for (const TMessageRequest& r : boxes_.Requests()) out << r.Text;
    return out;
  }
  // Collects notices for tests that use no local ScriptedMessageBoxes. The parameterised tests
  // make their own per case, so each case's count starts at zero.
  ScriptedMessageBoxes boxes_;
  ScopedModals modals_;
};

// Fills the dialog, presses "저장", and closes it if it stayed open.
template <typename D>
void Press(ScopedModals& modals, std::function<void(D*)> fill) {
  // The handler is queued before the caller runs Execute. A refused entry leaves the dialog open,
  // and reject then ends the modal run so Execute returns false instead of waiting.
  modals.Push<D>([fill](D* d) {
    fill(d);
    Tap(d->OkButton());
    if (d->isVisible()) d->reject();
  });
}

TEST_F(CatalogEditDialogsTest, CategoryNamesAreTrimmedAndLimitsMatchThePackage) {
  struct Case {
    const char* name;
    QString text;
    const char* sort;
    const char* notice;  // empty: saved
  };
  // Each row runs through a fresh dialog. An empty notice means Execute must return true;
  // otherwise exactly one notice with that text and an untouched category. The "-5" row shows that
  // a well-formed negative number gets the same notice as text that is not a number.
  const Case cases[] = {
      {"blanks only", QStringLiteral("   "), "10", "분류명을 입력해 주세요."},
      {"sort not a number", QStringLiteral("커피"), "abc", "정렬 순서에 올바른 숫자를 입력해 주세요."},
      {"negative sort: the package refuses it", QStringLiteral("커피"), "-5", "정렬 순서에 올바른 숫자를 입력해 주세요."},
      {"81 characters", QString(81, QChar(0xAC00)), "1", "이름은 80자 이내로 입력해 주세요."},
      {"80 characters", QString(80, QChar(0xAC00)), "1", ""},
      // counted in characters as the package counts them: an emoji is one
      {"80 emoji", QString::fromUcs4(U"\U0001F370", 1).repeated(80), "1", ""},
      {"81 emoji", QString::fromUcs4(U"\U0001F370", 1).repeated(81), "1", "이름은 80자 이내로 입력해 주세요."},
      {"trimmed", QStringLiteral("  커피  "), " 20 ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedMessageBoxes boxes;
    TMenuCategoryInfo category;
    category.Name = QStringLiteral("old");
    Press<TfrmCategoryEditDialog>(modals_, [&](TfrmCategoryEditDialog* d) {
      d->NameEdit()->setText(c.text);
      d->SortOrderEdit()->setText(QString::fromLatin1(c.sort));
      // Index 2 of the tax combo is the exempt treatment, which the saved branch checks as
      // HasDefaultTaxTreatment with ttExempt.
      d->TaxCombo()->setCurrentIndex(2);
    });
    TfrmCategoryEditDialog dialog(nullptr);
    const bool saved = dialog.Execute(category);
    const QString notice = QString::fromUtf8(c.notice);
    EXPECT_EQ(saved, notice.isEmpty());
    if (notice.isEmpty()) {
      // Compares with the trimmed input, so the "trimmed" row expects the bare name. Its " 20 "
      // sort order is accepted despite the blanks.
      EXPECT_EQ(category.Name, AppText::Trim(c.text));
      EXPECT_TRUE(category.HasDefaultTaxTreatment);
      EXPECT_EQ(category.DefaultTaxTreatment, TTaxTreatment::ttExempt);
      EXPECT_TRUE(boxes.Requests().empty());
    } else {
      ASSERT_EQ(boxes.Requests().size(), 1u);
      EXPECT_EQ(boxes.Requests()[0].Text, notice);
      EXPECT_EQ(category.Name, QStringLiteral("old"));  // cancelled: unchanged
    }
  }
}

TEST_F(CatalogEditDialogsTest, GroupRulesAreCheckedInOrder) {
  struct Case {
    const char* name;
    const char* min;
    const char* max;
    const char* sort;
    const char* notice;
  };
  // The notice shows which rule fires first. "0, 0" fails on the maximum, while "2, 1" fails on
  // the ordering. A minimum of 100 fails the minimum's range before its equal maximum is looked
  // at. Only the last row saves.
  const Case cases[] = {
      {"min above max", "2", "1", "10", "최소 선택 수는 최대 선택 수보다 클 수 없습니다."},
      {"zero and zero", "0", "0", "10", "최대 선택 수를 올바르게 입력해 주세요."},
      {"negative min", "-1", "1", "10", "최소 선택 수를 올바르게 입력해 주세요."},
      {"min above the package's 99", "100", "100", "10", "최소 선택 수를 올바르게 입력해 주세요."},
      {"sort not a number", "0", "1", "abc", "정렬 순서에 올바른 숫자를 입력해 주세요."},
      {"single with max above one", "1", "3", "10", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedMessageBoxes boxes;
    TMenuOptionGroupLinkInfo link;
    link.Group.Name = QStringLiteral("사이즈");
    Press<TfrmOptionGroupEditDialog>(modals_, [&](TfrmOptionGroupEditDialog* d) {
      d->MinEdit()->setText(QString::fromLatin1(c.min));
      d->MaxEdit()->setText(QString::fromLatin1(c.max));
      d->SortOrderEdit()->setText(QString::fromLatin1(c.sort));
    });
    TfrmOptionGroupEditDialog dialog(nullptr);
    const bool saved = dialog.Execute(link);
    const QString notice = QString::fromUtf8(c.notice);
    EXPECT_EQ(saved, notice.isEmpty());
    if (!notice.isEmpty()) {
      ASSERT_EQ(boxes.Requests().size(), 1u);
      EXPECT_EQ(boxes.Requests()[0].Text, notice);
    }
  }
}

// One menu's rules stay that menu's: a stored group shared by other menus keeps
// its own defaults; only a group created here takes them as its defaults.
TEST_F(CatalogEditDialogsTest, EditingALinksRulesLeavesAStoredGroupsDefaultsAlone) {
  // Runs once with a group id (a stored group) and once with an empty id (a group created in the
  // dialog), typing the same values into both.
  for (const bool stored : {true, false}) {
    SCOPED_TRACE(stored ? "stored group" : "new group");
    TMenuOptionGroupLinkInfo link;
    link.Group.OptionGroupId = stored ? QStringLiteral("g-size") : QString();
    link.Group.Name = QStringLiteral("사이즈");
    link.Group.MinSelectCount = 0;
    link.Group.MaxSelectCount = 1;
    link.Group.SortOrder = 5;
    link.Group.IsActive = false;
    Press<TfrmOptionGroupEditDialog>(modals_, [](TfrmOptionGroupEditDialog* d) {
      d->NameEdit()->setText(QStringLiteral(" 컵 사이즈 "));
      // Index 1 of the selection combo is multiple selection, as the ostMultiple expectation
      // shows.
      d->SelectionCombo()->setCurrentIndex(1);
      d->RequiredCheck()->setChecked(true);
      d->MinEdit()->setText(QStringLiteral("2"));
      d->MaxEdit()->setText(QStringLiteral("3"));
      d->SortOrderEdit()->setText(QStringLiteral("40"));
    });
    TfrmOptionGroupEditDialog dialog(nullptr);
    ASSERT_TRUE(dialog.Execute(link));
    EXPECT_EQ(link.Group.Name, QStringLiteral("컵 사이즈"));
    // Name and selection type are written to the group in both runs. Required, minimum and maximum
    // go to the link as overrides, and the sort order to the link itself.
    EXPECT_EQ(link.Group.SelectionType, TOptionSelectionType::ostMultiple);
    EXPECT_TRUE(link.HasRequiredOverride && link.IsRequiredOverride);
    EXPECT_TRUE(link.HasMinSelectOverride && link.HasMaxSelectOverride);
    EXPECT_EQ(link.MinSelectOverride, 2);
    EXPECT_EQ(link.MaxSelectOverride, 3);
    EXPECT_EQ(link.SortOrder, 40);
    // Only a new group takes the typed values as its own: min 2, max 3 and sort 40, and it becomes
    // active. A stored group keeps 0, 1, 5 and inactive.
    EXPECT_EQ(link.Group.MinSelectCount, stored ? 0 : 2);
    EXPECT_EQ(link.Group.MaxSelectCount, stored ? 1 : 3);
    EXPECT_EQ(link.Group.SortOrder, stored ? 5 : 40);
    EXPECT_EQ(link.Group.IsActive, !stored);
  }
}

TEST_F(CatalogEditDialogsTest, ItemPricesAreWholeNonNegativeAndWithin32Bits) {
  struct Case {
    const char* name;
    const char* price;
    const char* sort;
    const char* notice;
    std::int64_t saved;
  };
  // "2,147,483,648" is one above the largest signed 32-bit value, 2,147,483,647, so it is refused.
  // "1,500" shows that comma grouping is accepted and stored as 1500. An empty field counts as
  // invalid, not zero.
  const Case cases[] = {
      {"negative", "-500", "10", "추가 금액은 0 이상의 숫자로 입력해 주세요.", 0},
      {"empty", "", "10", "추가 금액은 0 이상의 숫자로 입력해 주세요.", 0},
      {"beyond 32 bits", "2,147,483,648", "10", "추가 금액은 0 이상의 숫자로 입력해 주세요.", 0},
      {"sort not a number", "500", "x", "정렬 순서에 올바른 숫자를 입력해 주세요.", 0},
      {"grouped", "1,500", "10", "", 1500},
      {"zero", "0", "0", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedMessageBoxes boxes;
    TOptionItemInfo item;
    item.Name = QStringLiteral("샷 추가");
    item.PriceDelta = 7;
    Press<TfrmOptionItemEditDialog>(modals_, [&](TfrmOptionItemEditDialog* d) {
      d->PriceEdit()->setText(QString::fromLatin1(c.price));
      d->SortOrderEdit()->setText(QString::fromLatin1(c.sort));
    });
    TfrmOptionItemEditDialog dialog(nullptr);
    const QString notice = QString::fromUtf8(c.notice);
    EXPECT_EQ(dialog.Execute(item, true), notice.isEmpty());
    if (notice.isEmpty()) {
      EXPECT_EQ(item.PriceDelta, c.saved);
    } else {
      ASSERT_EQ(boxes.Requests().size(), 1u);
      EXPECT_EQ(boxes.Requests()[0].Text, notice);
      // The starting delta of 7 survives every refused row, so nothing is written before
      // validation passes.
      EXPECT_EQ(item.PriceDelta, 7);
    }
  }
}

TEST_F(CatalogEditDialogsTest, AnItemOfAMultipleGroupIsNeverDefault) {
  TOptionItemInfo item;
  item.Name = QStringLiteral("바닐라");
  item.IsDefault = true;
  modals_.Push<TfrmOptionItemEditDialog>([](TfrmOptionItemEditDialog* d) {
    // With false as Execute's second argument, the default check is disabled, and the saved item
    // loses the IsDefault it came in with.
    EXPECT_FALSE(d->DefaultCheck()->isEnabled());
    Tap(d->OkButton());
  });
  TfrmOptionItemEditDialog dialog(nullptr);
  ASSERT_TRUE(dialog.Execute(item, false));
  EXPECT_FALSE(item.IsDefault);
}

TEST_F(CatalogEditDialogsTest, TheGroupSelectDialogNeedsAChoiceAndReturnsACopyOfIt) {
  TOptionGroupInfo a;
  a.OptionGroupId = QStringLiteral("a");
  a.Name = QStringLiteral("사이즈");
  TOptionGroupInfo b;
  b.OptionGroupId = QStringLiteral("b");
  b.Name = QStringLiteral("샷");
  modals_.Push<TfrmOptionGroupSelectDialog>([](TfrmOptionGroupSelectDialog* d) {
    // The combo opens with no selection, so pressing OK at once raises the notice and keeps the
    // dialog open. Index 1 is the second group passed to the constructor, b.
    EXPECT_EQ(d->GroupCombo()->currentIndex(), -1);
    Tap(d->OkButton());  // nothing chosen: stays open
    EXPECT_TRUE(d->isVisible());
    d->GroupCombo()->setCurrentIndex(1);
    Tap(d->OkButton());
  });
  TfrmOptionGroupSelectDialog dialog(nullptr, {a, b});
  TOptionGroupInfo chosen;
  ASSERT_TRUE(dialog.Execute(chosen));
  EXPECT_EQ(chosen.OptionGroupId, QStringLiteral("b"));
  ASSERT_EQ(boxes_.Requests().size(), 1u);
  EXPECT_EQ(boxes_.Requests()[0].Text, QStringLiteral("연결할 옵션 그룹을 선택해 주세요."));
}

}  // namespace
