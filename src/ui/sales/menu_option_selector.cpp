/*
 * Shows the option chooser for one menu item. It draws one card per option group, with one check
 * box per item, and hands the chosen items back as cart-line options. The open calls copy the menu
 * and its group links and fill `selections_` with one list of item indexes per group. They then
 * queue a rebuild of the cards. Each click edits `selections_` and queues a forced rebuild through
 * a queued call, so the clicked box is replaced only after its own signal has returned.
 * `buildQueued_` and `rebuilding_` keep a rebuild from running twice or inside itself. The group
 * rules are checked only on confirm, and the owner gets the result through `OnConfirm` or
 * `OnCancel`.
 */
#include "ui/sales/menu_option_selector.h"

#include "core/app_clock.h"
#include "core/app_log.h"
#include "core/app_money.h"
#include "core/app_text.h"
#include "ui/kit/app_layout.h"
#include "ui/kit/app_tile_button.h"
#include "ui/kit/app_ui_utils.h"
#include "ui/kit/vcl_compat.h"

#include <QCheckBox>
#include <QDateTime>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace {

using AppWidgets::MakeLabel;

// Gives every line this widget writes to the shared application log one prefix, so its lines can
// be picked out.
void Log(const QString& text) { AppLog::WriteLog(QStringLiteral("[OptionSelector] ") + text); }

// Spells a flag as "True" or "False" for log lines.
QString TrueFalse(bool v) { return v ? QStringLiteral("True") : QStringLiteral("False"); }

// Wall-clock milliseconds, taken as a start time for `AppLog::LogElapsed`.
std::uint64_t TickMs() { return static_cast<std::uint64_t>(QDateTime::currentMSecsSinceEpoch()); }

// Dynamic property that stores a box's group index and item index packed in one int (group << 16 |
// item). ItemBox and HandleOptionItemClick decode it, so no separate table from box to item is
// kept.
constexpr const char* kTagProperty = "optionTag";

// An option item's check box spread over its whole row: a tap anywhere on the
// row toggles the item, not only on the box and its caption (a tap to the right
// of a short caption otherwise did nothing and the dish went to the cart without
// the option the cashier saw chosen).
class TOptionRowCheckBox : public QCheckBox {
 public:
  using QCheckBox::QCheckBox;

 protected:
  // The box is sized to its whole row when cards are built, so its rect() is the row, and any
  // point in it counts as a hit.
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

// Smallest count a required group must reach: the override when it is positive, otherwise 1. An
// override of 0 gives 1, and 2 gives 2.
int RequiredMinimum(const TMenuOptionGroupLinkInfo& link) {
  return link.MinSelectOverride > 0 ? link.MinSelectOverride : 1;
}

}  // namespace

TfraMenuOptionSelector::TfraMenuOptionSelector(QWidget* owner) : QWidget(owner) {
  // Fonts are made sure before any label below asks for a UI font.
  AppFonts::EnsureInstalled();
  Log(QStringLiteral("Create"));
  SetPanelColor(this, QColor(0xFF, 0xFF, 0xFF));
  // Starting size only; the owner's setGeometry and resizeEvent set the real layout.
  resize(531, 527);
  headerPanel_ = new QWidget(this);
  SetPanelColor(headerPanel_, QColor(0xFF, 0xFF, 0xFF));
  header_ = MakeLabel(headerPanel_, 14, true, "#1F2937");
  header_->setGeometry(16, 14, 492, 28);
  hint_ = MakeLabel(headerPanel_, 10, false, "#475469");
  hint_->setWordWrap(true);
  hint_->setGeometry(16, 46, 492, 28);

  groupsArea_ = new QScrollArea(this);
  groupsArea_->setFrameShape(QFrame::NoFrame);
  groupsArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  groupsArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The content widget is sized by hand in BuildGroupCards, to the height of the stacked cards, so
  // the area must not stretch it.
  groupsArea_->setWidgetResizable(false);
  groupsContent_ = new QWidget;
  SetPanelColor(groupsContent_, QColor(0xF8, 0xFA, 0xFC));
  groupsArea_->setWidget(groupsContent_);
  SetPanelColor(groupsArea_->viewport(), QColor(0xF8, 0xFA, 0xFC));

  footer_ = new QWidget(this);
  SetPanelColor(footer_, QColor(0xFF, 0xFF, 0xFF));
  summaryLabel_ = MakeLabel(footer_, 10, false, "#677280");
  summaryLabel_->setText(QStringLiteral("선택 요약"));
  summaryLabel_->setGeometry(16, 14, 200, 18);
  summaryValue_ = MakeLabel(footer_, 12, true, "#1F2937");
  summaryValue_->setGeometry(16, 34, 230, 26);
  summaryValue_->setText(QStringLiteral("-"));
  cancel_ = new TAppTileButton(footer_);
  cancel_->SetCaption(QStringLiteral("취소"));
  cancel_->SetBaseColor(QColor(0xFF, 0xFF, 0xFF));
  cancel_->SetHoverColor(QColor(0xF3, 0xF4, 0xF6));
  cancel_->SetPressedColor(QColor(0xE5, 0xE7, 0xEB));
  cancel_->SetBorderColor(QColor(0xE5, 0xE7, 0xEB));
  cancel_->SetTextColor(QColor(0x1F, 0x29, 0x37));
  confirm_ = new TAppTileButton(footer_);
  confirm_->SetCaption(QStringLiteral("확인"));
  confirm_->SetBaseColor(QColor(0x3B, 0x82, 0xF6));
  confirm_->SetHoverColor(QColor(0x25, 0x78, 0xE9));
  confirm_->SetPressedColor(QColor(0x12, 0x61, 0xD2));
  confirm_->SetBorderColor(QColor(0x3B, 0x82, 0xF6));
  confirm_->SetTextColor(QColor(0xFF, 0xFF, 0xFF));
  for (TAppTileButton* b : {cancel_, confirm_}) {
    b->SetCornerRadius(8);
    b->setFont(AppFonts::UiFont(11, true));
    b->setCursor(Qt::PointingHandCursor);
  }
  connect(cancel_, &TAppBaseButton::OnClick, this, [this] { HandleCancel(); });
  connect(confirm_, &TAppBaseButton::OnClick, this, [this] { HandleConfirm(); });
  // Stays hidden until OpenForMenu or OpenForEdit shows it.
  hide();
}

// Set before the base destructor deletes the children, so a rebuild asked for during teardown
// returns at once.
TfraMenuOptionSelector::~TfraMenuOptionSelector() { destroying_ = true; }

void TfraMenuOptionSelector::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int w = width();
  const int h = height();
  headerPanel_->setGeometry(0, 0, w, 84);
  hint_->setGeometry(16, 46, std::max(0, w - 32), 28);
  // Footer is pinned to the bottom with 76 px height, and the group area fills the space between
  // header and footer. For 527 px of height, the footer starts at 451 and the area is 527 - 84 -
  // 76 = 367 px tall.
  footer_->setGeometry(0, std::max(84, h - 76), w, 76);
  groupsArea_->setGeometry(0, 84, w, std::max(0, h - 84 - 76));
  cancel_->setGeometry(w - 272, 18, 120, 42);
  confirm_->setGeometry(w - 140, 18, 120, 42);
  // Not forced: QueueBuildGroupCards rebuilds only when the viewport width really changed since
  // the last build.
  QueueBuildGroupCards(false);
}

void TfraMenuOptionSelector::OpenForMenu(const TMenuCatalogItem& item,
                                         const std::vector<TMenuOptionGroupLinkInfo>& links) {
  item_ = item;
  groups_ = links;
  Log(QStringLiteral("OpenForMenu menuId=%1 menuName=%2 groupCount=%3")
          .arg(item.MenuId, item.Name)
          .arg(groups_.size()));
  // Starts with one empty selection per group, so a group index is always valid in `selections_`.
  selections_.assign(groups_.size(), {});
  // Defaults only when every group is a single choice with exactly one default:
  // anything else is preselected nowhere.
  bool applyDefaults = !groups_.empty();
  // Two single-choice groups with one default each get both defaults preselected. If one group is
  // multiple-choice, or has no default or two, no group gets any.
  for (const TMenuOptionGroupLinkInfo& link : groups_) {
    const auto defaults = std::count_if(link.Group.Items.begin(), link.Group.Items.end(),
                                        [](const TOptionItemInfo& i) { return i.IsDefault; });
    if (link.Group.SelectionType != TOptionSelectionType::ostSingle || defaults != 1) applyDefaults = false;
  }
  if (applyDefaults) {
    Log(QStringLiteral("OpenForMenu applying default selections"));
    for (std::size_t g = 0; g < groups_.size(); ++g) {
      const auto& items = groups_[g].Group.Items;
      const auto it = std::find_if(items.begin(), items.end(), [](const TOptionItemInfo& i) { return i.IsDefault; });
      // The find cannot miss here: the check above counted exactly one default in this group.
      selections_[g].push_back(static_cast<int>(it - items.begin()));
    }
  }
  show();
  raise();
  Log(QStringLiteral("OpenForMenu visible and front"));
  // Shows first and then refreshes, because the deferred build skips a hidden widget.
  RefreshPanel();
}

void TfraMenuOptionSelector::OpenForEdit(const TMenuCatalogItem& item,
                                         const std::vector<TMenuOptionGroupLinkInfo>& links,
                                         const std::vector<TCartLineOption>& currentOptions) {
  item_ = item;
  groups_ = links;
  Log(QStringLiteral("OpenForEdit menuId=%1 menuName=%2 groupCount=%3 currentOptionCount=%4")
          .arg(item.MenuId, item.Name)
          .arg(groups_.size())
          .arg(currentOptions.size()));
  selections_.assign(groups_.size(), {});
  // Rebuilds the selection from the line's current options by item id. A group's indexes follow
  // the item order of that group, not the order of `currentOptions`. An id that matches no item is
  // dropped.
  for (std::size_t g = 0; g < groups_.size(); ++g) {
    const auto& items = groups_[g].Group.Items;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const bool chosen = std::any_of(currentOptions.begin(), currentOptions.end(), [&](const TCartLineOption& o) {
        return AppText::SameText(o.OptionItemId, items[i].OptionItemId);
      });
      if (chosen) selections_[g].push_back(static_cast<int>(i));
    }
  }
  show();
  raise();
  Log(QStringLiteral("OpenForEdit visible and front"));
  RefreshPanel();
}

// Sets header and hint, queues a forced rebuild so the cards match the new groups whatever the
// width, and updates the summary at once from `selections_`.
void TfraMenuOptionSelector::RefreshPanel() {
  Log(QStringLiteral("RefreshPanel menuId=%1 menuName=%2 groupCount=%3 visible=%4")
          .arg(item_.MenuId, item_.Name)
          .arg(groups_.size())
          .arg(TrueFalse(isVisible())));
  header_->setText(QStringLiteral("%1 옵션 선택").arg(item_.Name));
  hint_->setText(QStringLiteral(
      "기본값이 있는 옵션은 미리 선택됩니다. 옵션을 확인하거나 변경한 뒤 확인을 눌러 담아 주세요."));
  QueueBuildGroupCards(true);
  UpdateSummary();
  Log(QStringLiteral("RefreshPanel queued rebuild and updated summary"));
}

// Viewport width, which leaves out a vertical scroll bar while one shows.
int TfraMenuOptionSelector::ContentWidth() const { return groupsArea_->viewport()->width(); }

// Asks for a rebuild on the next event-loop turn rather than now, and more requests before that
// turn collapse into one. Without `force`, an unchanged width with cards already present is
// skipped. That way, resizes that do not change the width do not rebuild.
void TfraMenuOptionSelector::QueueBuildGroupCards(bool force) {
  if (destroying_) return Log(QStringLiteral("QueueBuildGroupCards skipped: destroying"));
  if (!groupsArea_) return Log(QStringLiteral("QueueBuildGroupCards skipped: sbOptionGroups=nil"));
  if (buildQueued_) return Log(QStringLiteral("QueueBuildGroupCards skipped: already queued"));
  const int clientWidth = ContentWidth();
  const int controls = static_cast<int>(groupsContent_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size());
  if (!force && clientWidth == lastBuiltWidth_ && controls > 0)
    return Log(QStringLiteral("QueueBuildGroupCards skipped: width unchanged clientWidth=%1").arg(clientWidth));
  buildQueued_ = true;
  Log(QStringLiteral("QueueBuildGroupCards queued force=%1 clientWidth=%2 lastBuilt=%3 controlCount=%4")
          .arg(TrueFalse(force))
          .arg(clientWidth)
          .arg(lastBuiltWidth_)
          .arg(controls));
  // A queued call, so a click handler that asked for it has returned before the boxes are
  // replaced.
  QMetaObject::invokeMethod(this, &TfraMenuOptionSelector::HandleDeferredBuildGroupCards, Qt::QueuedConnection);
}

void TfraMenuOptionSelector::HandleDeferredBuildGroupCards() {
  const std::uint64_t start = TickMs();
  // Cleared first, so a request made during the build queues a new one.
  buildQueued_ = false;
  Log(QStringLiteral("HandleDeferredBuildGroupCards enter data=0 visible=%1 destroying=%2")
          .arg(TrueFalse(isVisible()), TrueFalse(destroying_)));
  if (destroying_) return Log(QStringLiteral("HandleDeferredBuildGroupCards skipped: destroying"));
  // A build queued before CloseSelector hid the widget ends here and does nothing.
  if (!isVisible()) return Log(QStringLiteral("HandleDeferredBuildGroupCards skipped: not visible"));
  BuildGroupCards();
  AppLog::LogElapsed(QStringLiteral("[OptionSelector] HandleDeferredBuildGroupCards completed"), start);
}

// One-line rule shown on the right of a card. Single-choice groups ignore the min and max
// overrides. A required multiple-choice group shows "min~max", with max falling back to min when
// it is below 1 (min 2, max 0 shows 2~2). An optional group shows its max only when one is set.
QString TfraMenuOptionSelector::RuleText(const TMenuOptionGroupLinkInfo& link) {
  const int minimum = link.MinSelectOverride > 0 ? link.MinSelectOverride : 1;
  const int maximum = link.MaxSelectOverride;
  if (link.Group.SelectionType == TOptionSelectionType::ostSingle)
    return link.IsRequiredOverride ? QStringLiteral("필수 · 최소 1개 선택") : QStringLiteral("선택 · 최대 1개");
  if (link.IsRequiredOverride)
    return QStringLiteral("필수 · 최소 %1~%2개 선택").arg(minimum).arg(maximum >= 1 ? maximum : minimum);
  if (maximum > 0) return QStringLiteral("선택 · 최대 %1개").arg(maximum);
  return QStringLiteral("선택");
}

// Replaces every card with new ones built from `groups_` and `selections_`. `rebuilding_` turns
// away any call made while a build is running.
void TfraMenuOptionSelector::BuildGroupCards() {
  if (destroying_) return Log(QStringLiteral("BuildGroupCards skipped: destroying"));
  if (!groupsArea_) return Log(QStringLiteral("BuildGroupCards skipped: sbOptionGroups=nil"));
  if (rebuilding_) return Log(QStringLiteral("BuildGroupCards skipped: already rebuilding"));
  rebuilding_ = true;
  const std::uint64_t start = TickMs();
  const auto old = groupsContent_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  const int clientWidth = ContentWidth();
  Log(QStringLiteral("BuildGroupCards enter groupCount=%1 existingControls=%2 clientWidth=%3")
          .arg(groups_.size())
          .arg(old.size())
          .arg(clientWidth));
  // Saved so that a tap near the bottom does not scroll the list back to the top when the cards
  // are replaced.
  const int scrollPos = groupsArea_->verticalScrollBar()->value();
  // Painting is held off while the old cards go and the new ones are built, then turned back on at
  // the end on both paths.
  groupsContent_->setUpdatesEnabled(false);
  try {
    // The box that was clicked may be among them: hidden now, deleted when the
    // event loop comes back, never while its own signal is still running.
    for (auto it = old.rbegin(); it != old.rend(); ++it) {
      (*it)->hide();
      (*it)->setParent(nullptr);
      (*it)->deleteLater();
    }
    int y = 12;
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Cards leave room for a scroll bar and 16 px margins on both sides, and are at least 280
    // wide. For a viewport 531 wide and a scroll bar 16 wide, a card is 531 - 16 - 32 = 483.
    const int cardWidth = std::max(280, clientWidth - scrollBar - 32);
    Log(QStringLiteral("BuildGroupCards layout cardWidth=%1").arg(cardWidth));
    for (std::size_t g = 0; g < groups_.size(); ++g) {
      const TMenuOptionGroupLinkInfo& link = groups_[g];
      const auto& items = link.Group.Items;
      const int n = static_cast<int>(items.size());
      Log(QStringLiteral("BuildGroupCards group[%1] name=%2 itemCount=%3").arg(g).arg(link.Group.Name).arg(n));
      // Title band of 60 px, 38 px per row and 8 px between rows. Three items give 60 + 114 + 16 =
      // 190, which matches row two's bottom at 48 + 2 * 46 + 38 = 178 plus a 12 px margin.
      const int cardHeight = std::max(n - 1, 0) * 8 + n * 38 + 60;
      auto* card = new QWidget(groupsContent_);
      SetPanelColor(card, QColor(0xFF, 0xFF, 0xFF));
      card->setGeometry(16, y, cardWidth, cardHeight);
      QLabel* title = MakeLabel(card, 11, true, "#1F2937");
      title->setText(link.Group.Name);
      title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      title->setGeometry(12, 12, cardWidth - 184, 28);
      QLabel* rule = MakeLabel(card, 9, false, "#677280");
      rule->setText(RuleText(link));
      rule->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      rule->setGeometry(cardWidth - 172, 12, 160, 28);
      for (int j = 0; j < n; ++j) {
        const bool selected =
            std::find(selections_[g].begin(), selections_[g].end(), j) != selections_[g].end();
        // Selected rows get a tint, so a choice shows across the whole row and not only in the
        // box.
        const QColor rowColour = selected ? QColor(0xFF, 0xF1, 0xEA) : QColor(0xF7, 0xF8, 0xFA);
        auto* row = new QWidget(card);
        SetPanelColor(row, rowColour);
        row->setGeometry(12, 48 + j * 46, cardWidth - 24, 38);
        auto* box = new TOptionRowCheckBox(row);
        box->setText(QStringLiteral("%1 (%2원)").arg(items[j].Name, AppMoney::FormatMoneyAmount(items[j].PriceDelta)));
        box->setChecked(selected);
        // Group in the high 16 bits and item in the low 16 bits. Group 2, item 3 is stored as
        // 131075, and HandleOptionItemClick splits it back as 131075 >> 16 = 2 and 131075 & 0xFFFF
        // = 3.
        box->setProperty(kTagProperty, (static_cast<int>(g) << 16) | (j & 0xFFFF));
        box->setFont(AppFonts::UiFont(10));
        // The box covers the row; the padding keeps the indicator and caption
        // where a 22-high box at (12, 8) would put them.
        box->setStyleSheet(QStringLiteral(
            "QCheckBox{color:#1F2937;background:transparent;spacing:10px;padding:0px 12px;}"
            "QCheckBox::indicator{width:16px;height:16px;border:2px solid #9CA3AF;border-radius:4px;background:#FFFFFF;}"
            "QCheckBox::indicator:checked{border-color:#F97316;background:#F97316;}"));
        box->setGeometry(0, 0, row->width(), row->height());
        // Reacts only to `clicked`, which comes from the user. The setChecked call above does not
        // set off a selection change.
        connect(box, &QCheckBox::clicked, this, [this, box] { HandleOptionItemClick(box); });
      }
      // Widgets made under a parent that is already visible stay hidden until they are shown, so
      // each child is shown by hand.
      for (QWidget* w : card->findChildren<QWidget*>()) w->show();
      card->show();
      y += cardHeight + 12;
    }
    // Makes the content as tall as the stacked cards plus a bottom margin, which sets the scroll
    // range, because the area does not resize its widget.
    groupsContent_->resize(std::max(clientWidth, cardWidth + 32), y + 12);
    // Restores the saved position; the new range bounds it if the content got shorter.
    groupsArea_->verticalScrollBar()->setValue(scrollPos);
    lastBuiltWidth_ = clientWidth;
    // Counts finished builds and is read through BuildCount.
    ++buildCount_;
    Log(QStringLiteral("BuildGroupCards completed cards=%1 scrollRange=%2").arg(groups_.size()).arg(y + 12));
    AppLog::LogElapsed(QStringLiteral("[OptionSelector] BuildGroupCards elapsed"), start);
  } catch (const std::exception& e) {
    Log(QStringLiteral("BuildGroupCards exception %1: %2").arg(QStringLiteral("std::exception"), QString::fromUtf8(e.what())));
    groupsContent_->setUpdatesEnabled(true);
    rebuilding_ = false;
    throw;
  }
  groupsContent_->setUpdatesEnabled(true);
  rebuilding_ = false;
}

// Looks up the live box for a group and item by its packed tag. Old boxes were unparented when
// they were replaced, so only the current build's boxes are searched.
QCheckBox* TfraMenuOptionSelector::ItemBox(int group, int item) const {
  const int tag = (group << 16) | (item & 0xFFFF);
  for (QCheckBox* box : groupsContent_->findChildren<QCheckBox*>())
    if (box->parent() && box->property(kTagProperty).toInt() == tag) return box;
  return nullptr;
}

// The box's checked state after the click is the user's intent. For multiple choice it adds or
// removes the item, with no duplicates. For single choice it replaces the group's selection, so
// unchecking the one chosen item leaves the group empty.
void TfraMenuOptionSelector::HandleOptionItemClick(QCheckBox* box) {
  const int tag = box->property(kTagProperty).toInt();
  const int g = tag >> 16;
  const int j = tag & 0xFFFF;
  const bool checked = box->isChecked();
  Log(QStringLiteral("HandleOptionItemClick groupIndex=%1 itemIndex=%2 checked=%3").arg(g).arg(j).arg(TrueFalse(checked)));
  // A tag whose group no longer exists is ignored.
  if (g < 0 || g >= static_cast<int>(groups_.size())) return;
  std::vector<int>& selection = selections_[g];
  if (groups_[g].Group.SelectionType == TOptionSelectionType::ostMultiple) {
    const auto it = std::find(selection.begin(), selection.end(), j);
    if (checked && it == selection.end()) selection.push_back(j);
    if (!checked && it != selection.end()) selection.erase(it);
  } else {
    selection.clear();
    if (checked) selection.push_back(j);
  }
  // Forced, because the width has not changed but the other boxes' checks and the row tints must
  // follow the new selection.
  QueueBuildGroupCards(true);
  UpdateSummary();
}

// Counts every selected item and adds up their price deltas. Items of +500 and +1000 show 2 items
// and +1500; with nothing chosen it shows "-".
void TfraMenuOptionSelector::UpdateSummary() {
  int count = 0;
  std::int64_t sum = 0;
  // Also bounded by `selections_`, since CloseSelector empties both vectors.
  for (std::size_t g = 0; g < groups_.size() && g < selections_.size(); ++g)
    for (const int j : selections_[g]) {
      ++count;
      sum += groups_[g].Group.Items[j].PriceDelta;
    }
  summaryValue_->setText(count > 0 ? QStringLiteral("총 %1개 선택 / +%2원").arg(count).arg(AppMoney::FormatMoneyAmount(sum))
                                   : QStringLiteral("-"));
}

// Checks groups in order and stops at the first that breaks its rule, with a message. On failure
// `options` may already hold the options of the groups before it. On success it holds one option
// of quantity 1 per selected item, group by group.
bool TfraMenuOptionSelector::ValidateSelection(std::vector<TCartLineOption>& options) {
  options.clear();
  for (std::size_t g = 0; g < groups_.size(); ++g) {
    const TMenuOptionGroupLinkInfo& link = groups_[g];
    const int c = static_cast<int>(selections_[g].size());
    // A required group needs at least one choice even when its minimum is 0,
    // as its rule line tells the cashier.
    if (link.IsRequiredOverride && c < RequiredMinimum(link)) {
      VclCompat::ShowMessage(QStringLiteral("%1 옵션을 선택해 주세요.").arg(link.Group.Name));
      return false;
    }
    // A max override of 0 or less means no upper limit.
    if (link.MaxSelectOverride > 0 && c > link.MaxSelectOverride) {
      VclCompat::ShowMessage(
          QStringLiteral("%1 옵션은 최대 %2개까지 선택할 수 있습니다.").arg(link.Group.Name).arg(link.MaxSelectOverride));
      return false;
    }
    for (const int j : selections_[g]) {
      const TOptionItemInfo& item = link.Group.Items[j];
      TCartLineOption option;
      option.OptionGroupId = link.OptionGroupId;
      option.OptionItemId = item.OptionItemId;
      option.OptionGroupName = link.Group.Name;
      option.OptionItemName = item.Name;
      option.PriceDelta = item.PriceDelta;
      option.Quantity = 1;
      options.push_back(option);
    }
  }
  return true;
}

// Does not close the chooser: the OnConfirm handler decides whether to close it, and can keep it
// open when the cart refuses the change.
void TfraMenuOptionSelector::HandleConfirm() {
  std::vector<TCartLineOption> options;
  if (!ValidateSelection(options)) return;
  if (OnConfirm) OnConfirm(this, item_, options);
}

// Closes first, so the chooser is already hidden and empty when OnCancel runs.
void TfraMenuOptionSelector::HandleCancel() {
  CloseSelector();
  if (OnCancel) OnCancel(this);
}

// Puts the chooser back in its freshly made state. Setting `lastBuiltWidth_` to -1 makes the next
// open rebuild even at the same width. Clearing `buildQueued_` lets the next open queue again, and
// a build still in the queue returns because the widget is hidden.
void TfraMenuOptionSelector::CloseSelector() {
  Log(QStringLiteral("CloseSelector"));
  buildQueued_ = false;
  lastBuiltWidth_ = -1;
  groups_.clear();
  selections_.clear();
  for (QWidget* w : groupsContent_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    w->hide();
    w->setParent(nullptr);
    w->deleteLater();
  }
  hide();
}
