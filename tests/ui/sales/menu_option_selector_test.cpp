/*
 * Drives the menu option chooser through real clicks on a widget hosted in a 560×560 window,
 * opened for one americano priced 4,500. Every confirmed option list is recorded in `confirmed_`,
 * and scripted message boxes capture each refusal instead of showing it. The tests cover the rule
 * caption of a group, which rule refuses a confirm, when defaults are preselected, the order in
 * which choices are kept, preselection when a line is edited, and how often the cards are rebuilt
 * on resize. `Drain` follows each action so that queued rebuilds have run before anything is
 * asserted.
 */
#include "../popups/popup_test_util.h"
#include "support/message_box_script.h"
#include "support/temp_env.h"
#include "ui/kit/app_tile_button.h"
#include "ui/sales/menu_option_selector.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>

#include <gtest/gtest.h>

using PopupTest::Drain;
using PopupTest::Tap;

namespace {

// Builds an option item from only the fields the tests vary; every other field keeps its default.
TOptionItemInfo Item(const QString& id, const QString& name, std::int64_t delta, bool isDefault = false) {
  TOptionItemInfo i;
  i.OptionItemId = id;
  i.Name = name;
  i.PriceDelta = delta;
  i.IsDefault = isDefault;
  return i;
}

// The group id is "g-" plus the name and is copied into both the link and the group, so a group
// named "토핑" carries the id "g-토핑" that the ordering test checks on the confirmed options.
TMenuOptionGroupLinkInfo Group(const QString& name, TOptionSelectionType type, bool required, int min, int max,
                               std::vector<TOptionItemInfo> items) {
  TMenuOptionGroupLinkInfo link;
  link.OptionGroupId = QStringLiteral("g-") + name;
  link.Group.OptionGroupId = link.OptionGroupId;
  link.Group.Name = name;
  link.Group.SelectionType = type;
  link.IsRequiredOverride = required;
  link.MinSelectOverride = min;
  link.MaxSelectOverride = max;
  link.Group.Items = std::move(items);
  return link;
}

constexpr auto kSingle = TOptionSelectionType::ostSingle;
constexpr auto kMulti = TOptionSelectionType::ostMultiple;

// The fixture opens a database for each test, because the tests derive from `DbTest`.
class OptionSelectorTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    host_.resize(560, 560);
    selector_ = new TfraMenuOptionSelector(&host_);
    // The 531-pixel width matters to the rebuild test, where resizing to 531 keeps the width
    // unchanged.
    selector_->setGeometry(0, 0, 531, 527);
    host_.show();
    item_.MenuId = QStringLiteral("m-1");
    item_.Name = QStringLiteral("아메리카노");
    item_.BasePrice = 4500;
    // Each confirm appends its option list, so `confirmed_.size()` counts confirms, and the check
    // guards that the item handed back is the one that was opened.
    selector_->OnConfirm = [this](QWidget*, const TMenuCatalogItem& item, const std::vector<TCartLineOption>& o) {
      confirmed_.push_back(o);
      EXPECT_EQ(item.MenuId, QStringLiteral("m-1"));
    };
  }
  // The drain lets the queued card build finish, so `ItemBox` finds the new boxes.
  void Open(std::vector<TMenuOptionGroupLinkInfo> links) {
    selector_->OpenForMenu(item_, links);
    Drain();
  }
  // Clicks near the left edge at mid height. The guard proves that the box outlives its own click
  // and is destroyed only once the queue is drained. Each click therefore rebuilds the cards, and
  // a box pointer must be fetched again after every `Check`.
  void Check(int g, int i) {
    QCheckBox* box = selector_->ItemBox(g, i);
    ASSERT_NE(box, nullptr);
    QPointer<QCheckBox> guard(box);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    // The clicked box is rebuilt later, never in its own handler.
    EXPECT_FALSE(guard.isNull());
    Drain();
    EXPECT_TRUE(guard.isNull());
  }
  // Reads only the most recent confirm and returns an empty list when nothing was confirmed.
  QStringList ConfirmedNames() {
    QStringList names;
    if (!confirmed_.empty())
      for (const auto& o : confirmed_.back()) names << o.OptionItemName;
    return names;
  }

  // `host_` is declared first, so the selector it parents is still alive while the later members
  // are destroyed.
  QWidget host_;
  TfraMenuOptionSelector* selector_ = nullptr;
  TMenuCatalogItem item_;
  std::vector<std::vector<TCartLineOption>> confirmed_;
  // Collects the message-box requests. These build up over the whole test, so cases compare
  // against a count taken before they run.
  ScriptedMessageBoxes boxes_;
};

}  // namespace

// The captions show the rules as applied. A required group with a minimum of 0 reads as at least
// 1, so 0..3 shows "1~3". A maximum of 0 with a minimum of 2 shows "2~2". An optional group with
// no maximum shows only "선택".
TEST_F(OptionSelectorTest, RuleTexts) {
  struct Case {
    TOptionSelectionType type;
    bool required;
    int min, max;
    QString text;
  };
  const Case cases[] = {{kSingle, true, 1, 1, QStringLiteral("필수 · 최소 1개 선택")},
                        {kSingle, false, 0, 1, QStringLiteral("선택 · 최대 1개")},
                        {kMulti, true, 0, 3, QStringLiteral("필수 · 최소 1~3개 선택")},
                        {kMulti, true, 2, 0, QStringLiteral("필수 · 최소 2~2개 선택")},
                        {kMulti, false, 0, 2, QStringLiteral("선택 · 최대 2개")},
                        {kMulti, false, 0, 0, QStringLiteral("선택")}};
  // An empty item list is enough here, since the caption is built from the type and the rule
  // overrides alone.
  for (const Case& c : cases)
    EXPECT_EQ(TfraMenuOptionSelector::RuleText(Group(QStringLiteral("x"), c.type, c.required, c.min, c.max, {})), c.text);
}

// Each case opens one group, checks the listed items and taps confirm. The case then expects
// either exactly one new message box and no confirm, or no box and one confirm holding one option
// per check.
TEST_F(OptionSelectorTest, GroupRulesAreCheckedInOrderOnConfirm) {
  struct Case {
    TMenuOptionGroupLinkInfo group;
    std::vector<int> checks;
    QString message;  // empty: accepted
  };
  const auto items = std::vector<TOptionItemInfo>{Item(QStringLiteral("a"), QStringLiteral("샷 추가"), 500),
                                                  Item(QStringLiteral("b"), QStringLiteral("시럽"), 300),
                                                  Item(QStringLiteral("c"), QStringLiteral("휘핑"), 700)};
  // The size cases show that a shortfall against the minimum gives the same "select" message as
  // choosing nothing, whether the minimum is 0 (raised to 1) or 2 with one chosen.
  const Case cases[] = {
      {Group(QStringLiteral("온도"), kSingle, true, 1, 1, items), {}, QStringLiteral("온도 옵션을 선택해 주세요.")},
      {Group(QStringLiteral("온도"), kSingle, true, 1, 1, items), {1}, QString()},
      {Group(QStringLiteral("토핑"), kMulti, false, 0, 2, items), {0, 1, 2},
       QStringLiteral("토핑 옵션은 최대 2개까지 선택할 수 있습니다.")},
      {Group(QStringLiteral("토핑"), kMulti, false, 0, 2, items), {0, 2}, QString()},
      // Required with a minimum of 0: the card promises at least one, so none is refused.
      {Group(QStringLiteral("사이즈"), kMulti, true, 0, 3, items), {}, QStringLiteral("사이즈 옵션을 선택해 주세요.")},
      {Group(QStringLiteral("사이즈"), kMulti, true, 2, 3, items), {0}, QStringLiteral("사이즈 옵션을 선택해 주세요.")},
      {Group(QStringLiteral("추가"), kMulti, false, 0, 0, items), {}, QString()},
  };
  for (const Case& c : cases) {
    confirmed_.clear();
    // Taken before `Open`, so only the boxes raised by this case are counted.
    const std::size_t before = boxes_.Requests().size();
    Open({c.group});
    for (const int i : c.checks) Check(0, i);
    Tap(selector_->ConfirmButton());
    if (c.message.isEmpty()) {
      EXPECT_EQ(boxes_.Requests().size(), before) << c.group.Group.Name.toStdString();
      ASSERT_EQ(confirmed_.size(), 1u);
      EXPECT_EQ(confirmed_[0].size(), c.checks.size());
    } else {
      ASSERT_EQ(boxes_.Requests().size(), before + 1) << c.group.Group.Name.toStdString();
      EXPECT_EQ(boxes_.Requests().back().Text, c.message);
      EXPECT_TRUE(confirmed_.empty());
    }
    // Confirm leaves the chooser open, so it is closed explicitly before the next case opens it
    // again.
    EXPECT_TRUE(selector_->isVisible());  // the screen closes it, not the confirm
    selector_->CloseSelector();
  }
}

// Defaults are preselected only when every group is single-choice with exactly one default. In the
// first open, HOT (0) and Large (1,000) are chosen, which gives "2 chosen / +1,000". A second
// default in one group, or a multi group anywhere, leaves every group empty.
TEST_F(OptionSelectorTest, DefaultsOnlyWhenEveryGroupIsSingleWithOneDefault) {
  const auto hot = Item(QStringLiteral("h"), QStringLiteral("HOT"), 0, true);
  const auto ice = Item(QStringLiteral("i"), QStringLiteral("ICE"), 500);
  const auto big = Item(QStringLiteral("l"), QStringLiteral("Large"), 1000, true);
  Open({Group(QStringLiteral("온도"), kSingle, true, 1, 1, {hot, ice}),
        Group(QStringLiteral("사이즈"), kSingle, false, 0, 1, {ice, big})});
  EXPECT_EQ(selector_->Selections(), (std::vector<std::vector<int>>{{0}, {1}}));
  EXPECT_TRUE(selector_->ItemBox(0, 0)->isChecked());
  EXPECT_EQ(selector_->SummaryValue()->text(), QStringLiteral("총 2개 선택 / +1,000원"));
  selector_->CloseSelector();

  // A copy of ICE marked as a default, so the temperature group ends up with two defaults.
  auto twoDefaults = ice;
  twoDefaults.IsDefault = true;
  Open({Group(QStringLiteral("온도"), kSingle, true, 1, 1, {hot, twoDefaults}),
        Group(QStringLiteral("사이즈"), kSingle, false, 0, 1, {ice, big})});
  EXPECT_EQ(selector_->Selections(), (std::vector<std::vector<int>>{{}, {}}));
  EXPECT_EQ(selector_->SummaryValue()->text(), QStringLiteral("-"));
  selector_->CloseSelector();

  Open({Group(QStringLiteral("온도"), kSingle, true, 1, 1, {hot, ice}),
        Group(QStringLiteral("토핑"), kMulti, false, 0, 2, {ice, big})});
  EXPECT_EQ(selector_->Selections(), (std::vector<std::vector<int>>{{}, {}}));
}

// The multi group keeps its choices in click order (C, then A). In the single group, B replaces A.
// The sum is C 1,000 + A 500 + B 0 = +1,500 for three options, and the confirm lists the groups in
// order: C, A, B.
TEST_F(OptionSelectorTest, ChoicesKeepTheirOrderAndSingleChoiceReplaces) {
  const std::vector<TOptionItemInfo> items = {Item(QStringLiteral("a"), QStringLiteral("A"), 500),
                                              Item(QStringLiteral("b"), QStringLiteral("B"), 0),
                                              Item(QStringLiteral("c"), QStringLiteral("C"), 1000)};
  Open({Group(QStringLiteral("토핑"), kMulti, false, 0, 0, items), Group(QStringLiteral("온도"), kSingle, false, 0, 1, items)});
  EXPECT_EQ(selector_->HeaderLabel()->text(), QStringLiteral("아메리카노 옵션 선택"));
  Check(0, 2);
  Check(0, 0);
  Check(1, 0);
  Check(1, 1);  // replaces A in the single group
  EXPECT_EQ(selector_->SummaryValue()->text(), QStringLiteral("총 3개 선택 / +1,500원"));
  // A box caption is the item name followed by its price delta in parentheses, with a thousands
  // separator.
  EXPECT_EQ(selector_->ItemBox(0, 2)->text(), QStringLiteral("C (1,000원)"));
  Tap(selector_->ConfirmButton());
  EXPECT_EQ(ConfirmedNames(), (QStringList{QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("B")}));
  EXPECT_EQ(confirmed_.back()[0].OptionGroupId, QStringLiteral("g-토핑"));
  EXPECT_EQ(confirmed_.back()[0].Quantity, 1);
  selector_->CloseSelector();

  // Editing a line preselects its options in item order, whatever their stored order.
  std::vector<TCartLineOption> current(2);
  current[0].OptionItemId = QStringLiteral("C");
  current[1].OptionItemId = QStringLiteral("a");
  selector_->OpenForEdit(item_, {Group(QStringLiteral("토핑"), kMulti, false, 0, 0, items)}, current);
  Drain();
  Tap(selector_->ConfirmButton());
  EXPECT_EQ(ConfirmedNames(), (QStringList{QStringLiteral("A"), QStringLiteral("C")}));
}

// Resizing to the same width causes no rebuild. Two width changes before a drain cause only one
// rebuild, because only one build is pending at a time.
TEST_F(OptionSelectorTest, CardsAreRebuiltOncePerNewWidth) {
  Open({Group(QStringLiteral("토핑"), kMulti, false, 0, 0, {Item(QStringLiteral("a"), QStringLiteral("A"), 0)})});
  const int built = selector_->BuildCount();
  selector_->resize(531, 400);  // same width
  Drain();
  EXPECT_EQ(selector_->BuildCount(), built);
  selector_->resize(480, 400);
  selector_->resize(481, 400);  // one build pending at a time
  Drain();
  EXPECT_EQ(selector_->BuildCount(), built + 1);
  bool cancelled = false;
  // Unlike confirm, cancel hides the chooser as well as calling its handler.
  selector_->OnCancel = [&](QWidget*) { cancelled = true; };
  Tap(selector_->CancelButton());
  EXPECT_TRUE(cancelled);
  EXPECT_FALSE(selector_->isVisible());
}
