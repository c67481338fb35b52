/*
 * Builds a split-payment panel with three modes: a typed amount, equal shares of the balance, or
 * chosen cart items. Each mode has its own panel under a tab row, and a footer proceed button
 * turns the current mode's state into a request. The Open methods and RefreshSession supply the
 * session (balance, guests, paid shares), and SetItemSource supplies the cart lines, order
 * discount and balance for the item mode. Each mode keeps its own state (amountText_, guestCount_
 * and shareCount_, or per-row quantities) and has a Refresh method that recomputes labels and the
 * proceed button through TDutchPayService. HandleProceed validates again, quotes, and hands both
 * request and quote to OnPayRequest.
 */
#include "ui/sales/dutch_pay_section.h"

#include "core/app_locale.h"
#include "core/app_log.h"
#include "core/app_money.h"
#include "core/app_text.h"
#include "data/store_context_service.h"
#include "domain/tax_service.h"
#include "ui/kit/app_layout.h"
#include "ui/kit/app_tile_button.h"
#include "ui/kit/app_ui_utils.h"
#include "ui/kit/vcl_compat.h"

#include <QCheckBox>
#include <QLabel>
#include <QScrollArea>

#include <algorithm>
#include <limits>

namespace {

using AppWidgets::MakePanel;

const QColor kBlue(0x3B, 0x82, 0xF6);
const QColor kMuted(0x6B, 0x72, 0x80);
const QColor kLine(0xDE, 0xE2, 0xE7);
const QColor kTabText(0x77, 0x77, 0x77);

QString Money(std::int64_t amount) { return AppMoney::FormatMoney(QString(), amount); }

QString ColourText(const QColor& c) { return c.name(QColor::HexRgb); }

QLabel* MakeLabel(QWidget* parent, const QString& text, int pointSize, bool bold, const QColor& colour,
                  Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
  QLabel* l = AppWidgets::MakeLabel(parent, pointSize, bold, colour, align);
  l->setText(text);
  return l;
}

void StyleLightTile(TAppTileButton* b, const QColor& border, const QColor& text) {
  b->SetBaseColor(Qt::white);
  b->SetHoverColor(QColor(0xF9, 0xF9, 0xF9));
  b->SetPressedColor(QColor(0xEF, 0xEF, 0xEF));
  b->SetBorderColor(border);
  b->SetTextColor(text);
}

void SetLabelColour(QLabel* l, const QColor& colour) {
  l->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(ColourText(colour)));
}

// An out-of-range discount sum shows at the 32-bit limit instead of wrapping.
std::int32_t Clamp32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// The item views read what is left of each item from the database; a failure
// there is reported and the click goes no further.
template <typename F>
void Guarded(F&& f) {
  // Only std::exception is caught. Its text goes both to the log and to a message box.
  try {
    f();
  } catch (const std::exception& e) {
    AppLog::WriteLog(QStringLiteral("[DutchPaySection] ") + QString::fromUtf8(e.what()));
    VclCompat::ShowMessage(QString::fromUtf8(e.what()));
  }
}

// Keypad input stops at nine digits, so its largest value, 999999999, fits a 32-bit int for toInt.
constexpr int kMaxTypedDigits = 9;
// Equal-split guest bounds. The guest steppers disable at these edges.
constexpr int kMinGuests = 2;
constexpr int kMaxGuests = 99;

}  // namespace

TfraDutchPaySection::TfraDutchPaySection(QWidget* owner)
    : QWidget(owner), taxService_(std::make_unique<TTaxService>()) {
  AppFonts::EnsureInstalled();
  SetPanelColor(this, Qt::white);
  setFont(AppFonts::UiFont(10));
  resize(531, 527);
  // BuildLayout creates every child, then selects the amount mode and lays everything out.
  BuildLayout();
}

TfraDutchPaySection::~TfraDutchPaySection() = default;

// ---------------------------------------------------------------- building

void TfraDutchPaySection::BuildLayout() {
  pnlHeader_ = MakePanel(this, Qt::white);
  lblTitle_ = MakeLabel(pnlHeader_, QStringLiteral("더치페이"), 14, true, Qt::black);
  lblTitle_->move(16, 8);
  lblTitle_->adjustSize();
  lblSubtitle_ = MakeLabel(pnlHeader_, QString(), 10, false, kMuted);
  pnlHeaderLine_ = MakePanel(pnlHeader_, kLine);

  pnlTabs_ = MakePanel(this, Qt::white);
  pnlTabUnderline_ = MakePanel(pnlTabs_, kBlue);
  // Tabs draw as plain text on white. SelectMode recolours the active tab, and an underline marks
  // it.
  const auto makeTab = [this](const QString& caption) {
    auto* b = new TAppTileButton(pnlTabs_);
    b->SetCaption(caption);
    StyleLightTile(b, Qt::white, kTabText);
    b->setCursor(Qt::PointingHandCursor);
    return b;
  };
  btnTabAmount_ = makeTab(QStringLiteral("금액"));
  btnTabEqual_ = makeTab(QStringLiteral("N분의1"));
  btnTabItems_ = makeTab(QStringLiteral("품목"));
  // Tab clicks run under Guarded because a mode switch refreshes views through the service, and a
  // refresh can throw.
  connect(btnTabAmount_, &TAppBaseButton::OnClick, this, [this] { Guarded([this] { SelectMode(kAmountMode); }); });
  connect(btnTabEqual_, &TAppBaseButton::OnClick, this, [this] { Guarded([this] { SelectMode(kEqualMode); }); });
  // The item tab refuses to open on an empty or missing cart.
  connect(btnTabItems_, &TAppBaseButton::OnClick, this, [this] { Guarded([this] { HandleItemTab(); }); });

  pnlFooter_ = MakePanel(this, Qt::white);
  // Tile buttons, so the two captions sit centred like every other action's.
  btnCancel_ = new TAppTileButton(pnlFooter_);
  btnCancel_->SetCaption(QStringLiteral("취소"));
  btnProceed_ = new TAppTileButton(pnlFooter_);
  btnProceed_->SetCaption(QStringLiteral("결제 진행"));
  btnProceed_->setFont(AppFonts::UiFont(10, true));
  for (TAppBaseButton* b : {btnCancel_, btnProceed_}) b->setCursor(Qt::PointingHandCursor);
  // Cancel only asks the owner to close; the panel does not hide itself.
  connect(btnCancel_, &TAppBaseButton::OnClick, this, [this] {
    if (OnCloseRequest) OnCloseRequest(this);
  });
  connect(btnProceed_, &TAppBaseButton::OnClick, this, [this] { Guarded([this] { HandleProceed(); }); });

  pnlContent_ = MakePanel(this, Qt::white);

  // Amount: three figures, the whole balance, a keypad.
  pnlAmount_ = MakePanel(pnlContent_, Qt::white);
  const QString captions[3] = {QStringLiteral("테이블 잔액"), QStringLiteral("이번 결제액"),
                               QStringLiteral("결제 후 잔여")};
  for (int j = 0; j < 3; ++j) {
    lblAmountCaptions_[j] = MakeLabel(pnlAmount_, captions[j], 10, false, j == 1 ? QColor(Qt::black) : kMuted);
    lblAmountValues_[j] = MakeLabel(pnlAmount_, QString(), 16, true, j == 1 ? kBlue : QColor(Qt::black));
  }
  btnFullBalance_ = new TAppTileButton(pnlAmount_);
  btnFullBalance_->SetCaption(QStringLiteral("잔액 전액"));
  btnFullBalance_->setFont(AppFonts::UiFont(11, true));
  StyleLightTile(btnFullBalance_, kLine, Qt::black);
  btnFullBalance_->setCursor(Qt::PointingHandCursor);
  // The amount mode reads only session_ and amountText_, so its buttons are not guarded.
  connect(btnFullBalance_, &TAppBaseButton::OnClick, this, [this] { HandleFullBalance(); });
  const QString keys[12] = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                            QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8"),
                            QStringLiteral("9"), QStringLiteral("C"), QStringLiteral("0"), QStringLiteral("<")};
  for (int i = 0; i < 12; ++i) {
    auto* key = new TAppTileButton(pnlAmount_);
    // The tag is the key index. Tags 0–8 type 1–9, 9 clears, 10 types 0, and 11 deletes one digit.
    key->SetTag(i);
    key->SetCaption(keys[i]);
    key->setFont(AppFonts::UiFont(14, true));
    key->SetCornerRadius(8);
    key->setCursor(Qt::PointingHandCursor);
    connect(key, &TAppBaseButton::OnClick, this, [this](QWidget* sender) { HandleKeypad(sender); });
    keypad_[static_cast<std::size_t>(i)] = key;
  }

  // Equal shares: fixed positions, two steppers.
  pnlEqual_ = MakePanel(pnlContent_, Qt::white);
  const auto fixed = [this](const QString& text, int x, int y, int pointSize, bool bold, const QColor& colour) {
    QLabel* l = MakeLabel(pnlEqual_, text, pointSize, bold, colour);
    l->move(x, y);
    // The top is stored on the label so ArrangeLayout can change the width and keep the row.
    l->setProperty("fixedTop", y);
    // ArrangeLayout re-places every label collected here at width valueWidth and height 20.
    equalFixed_.push_back(l);
    return l;
  };
  fixed(QStringLiteral("테이블 잔액"), 16, 44, 10, false, kMuted);
  lblEqualBalance_ = fixed(QString(), 16, 64, 16, true, Qt::black);
  lblProgress_ = fixed(QString(), 16, 92, 10, false, kMuted);
  fixed(QStringLiteral("인원 수"), 16, 108, 10, false, Qt::black);
  lblShareCaption_ = fixed(QStringLiteral("이번 인분"), 16, 172, 10, false, Qt::black);
  fixed(QStringLiteral("1인분 금액"), 16, 236, 10, false, kMuted);
  lblPerShare_ = fixed(QString(), 16, 256, 10, false, Qt::black);
  fixed(QStringLiteral("이번 결제액"), 16, 288, 10, false, Qt::black);
  // The pay amount is kept out of the fixed list; ArrangeLayout places it at y 308 with its own
  // height.
  lblEqualPay_ = MakeLabel(pnlEqual_, QString(), 22, true, kBlue, Qt::AlignRight | Qt::AlignVCenter);
  fixed(QStringLiteral("결제 후 잔여"), 16, 344, 10, false, kMuted);
  lblEqualRest_ = fixed(QString(), 16, 364, 10, false, Qt::black);
  const auto stepper = [this](const QString& caption) {
    auto* b = new TAppTileButton(pnlEqual_);
    b->SetCaption(caption);
    b->setFont(AppFonts::UiFont(14, true));
    b->setCursor(Qt::PointingHandCursor);
    return b;
  };
  btnGuestMinus_ = stepper(QStringLiteral("-"));
  lblGuestCount_ = MakeLabel(pnlEqual_, QString(), 14, true, Qt::black, Qt::AlignCenter);
  btnGuestPlus_ = stepper(QStringLiteral("+"));
  btnShareMinus_ = stepper(QStringLiteral("-"));
  lblShareCount_ = MakeLabel(pnlEqual_, QString(), 14, true, Qt::black, Qt::AlignCenter);
  btnSharePlus_ = stepper(QStringLiteral("+"));
  connect(btnGuestMinus_, &TAppBaseButton::OnClick, this, [this] { StepGuests(-1); });
  connect(btnGuestPlus_, &TAppBaseButton::OnClick, this, [this] { StepGuests(+1); });
  connect(btnShareMinus_, &TAppBaseButton::OnClick, this, [this] { StepShares(-1); });
  connect(btnSharePlus_, &TAppBaseButton::OnClick, this, [this] { StepShares(+1); });

  // Items: one row per cart line above a summary.
  pnlItems_ = MakePanel(pnlContent_, Qt::white);
  // Rows sit in a content widget sized by LayoutItemRows. With no horizontal bar, the row width
  // follows the scroll area.
  sbxItems_ = new QScrollArea(pnlItems_);
  sbxItems_->setFrameShape(QFrame::NoFrame);
  sbxItems_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  SetPanelColor(sbxItems_->viewport(), Qt::white);
  sbxItemsContent_ = MakePanel(nullptr, Qt::white);
  sbxItems_->setWidget(sbxItemsContent_);
  sbxItems_->setWidgetResizable(false);
  pnlItemSummary_ = MakePanel(pnlItems_, Qt::white);
  lblItemSubtotal_ = MakeLabel(pnlItemSummary_, QString(), 10, false, Qt::black, Qt::AlignRight | Qt::AlignVCenter);
  lblItemDiscount_ = MakeLabel(pnlItemSummary_, QString(), 10, false, Qt::black, Qt::AlignRight | Qt::AlignVCenter);
  lblItemPay_ = MakeLabel(pnlItemSummary_, QString(), 18, true, kBlue, Qt::AlignRight | Qt::AlignVCenter);
  lblItemRest_ = MakeLabel(pnlItemSummary_, QString(), 10, false, Qt::black, Qt::AlignRight | Qt::AlignVCenter);
  // Captions and values alternate, so index i lines up with kSummaryHeights[i] in ArrangeLayout.
  itemSummary_ = {MakeLabel(pnlItemSummary_, QStringLiteral("선택 소계"), 10, false, kMuted), lblItemSubtotal_,
                  MakeLabel(pnlItemSummary_, QStringLiteral("할인 배분"), 10, false, kMuted), lblItemDiscount_,
                  MakeLabel(pnlItemSummary_, QStringLiteral("이번 결제액"), 10, true, Qt::black), lblItemPay_,
                  MakeLabel(pnlItemSummary_, QStringLiteral("테이블 잔여"), 10, false, kMuted), lblItemRest_};
  // SelectMode below sets the visibility again for the starting mode.
  pnlEqual_->hide();
  pnlItems_->hide();

  for (TAppBaseButton* b : std::initializer_list<TAppBaseButton*>{
           btnCancel_, btnProceed_, btnTabAmount_, btnTabEqual_, btnTabItems_, btnFullBalance_, btnGuestMinus_,
           btnGuestPlus_, btnShareMinus_, btnSharePlus_})
    b->SetCornerRadius(8);
  // The proceed button is the one action of the panel; it shows when it cannot act.
  btnProceed_->SetBaseColor(kBlue);
  btnProceed_->SetHoverColor(QColor(0x25, 0x78, 0xE9));
  btnProceed_->SetPressedColor(QColor(0x12, 0x61, 0xD2));
  btnProceed_->SetBorderColor(kBlue);
  btnProceed_->SetTextColor(Qt::white);
  // SelectMode comes first so ActiveTab is set when ArrangeLayout places the underline after
  // sizing the tabs.
  SelectMode(kAmountMode);
  ArrangeLayout();
}

void TfraDutchPaySection::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  ArrangeLayout();
}

void TfraDutchPaySection::ArrangeLayout() {
  // Skips layout until BuildLayout has created the children.
  if (!pnlHeader_) return;
  const int w = width();
  const int h = height();
  pnlHeader_->setGeometry(0, 0, w, 52);
  pnlHeaderLine_->setGeometry(0, 51, w, 1);
  pnlTabs_->setGeometry(0, 52, w, 44);
  // The footer is pinned 56 pixels from the bottom but never above y 96, and the content fills the
  // space between. For example, a height of 527 gives 375-high content.
  pnlFooter_->setGeometry(0, std::max(96, h - 56), w, 56);
  pnlContent_->setGeometry(0, 96, w, std::max(0, h - 96 - 56));

  // 1. Subtitle beside the title.
  lblTitle_->adjustSize();
  const int subLeft = lblTitle_->x() + lblTitle_->width() + 16;
  lblSubtitle_->setGeometry(subLeft, 12, std::max(0, w - subLeft - 16), lblTitle_->height());

  const int cw = pnlContent_->width();
  const int ch = pnlContent_->height();
  for (QWidget* p : {pnlAmount_, pnlEqual_, pnlItems_}) p->setGeometry(0, 0, cw, ch);

  // 2. Amount panel.
  const int c = (cw - 32) / 3;
  // Three equal columns inside 16-pixel margins. For example, a content width of 531 gives
  // 166-wide columns at x 16, 182 and 348.
  for (int j = 0; j < 3; ++j) {
    const int x = 16 + j * c;
    lblAmountCaptions_[j]->setGeometry(x, 60, c, 20);
    lblAmountValues_[j]->setGeometry(x, 80, c, 30);
  }
  // Keys are a third of the inner width less two 10-pixel gaps, with an inner-width floor of 120.
  // For example, 531 gives 159-wide keys in four rows, 54 apart from y 192.
  const int d = (std::max(cw - 32, 120) - 20) / 3;
  btnFullBalance_->setGeometry(16, 132, d, 44);
  for (int i = 0; i < 12; ++i)
    keypad_[static_cast<std::size_t>(i)]->setGeometry(16 + (i % 3) * (d + 10), 192 + (i / 3) * 54, d, 44);

  // 3. Equal panel.
  const int valueWidth = std::max(cw - 32, 120);
  for (QWidget* l : equalFixed_) l->setGeometry(16, l->property("fixedTop").toInt(), valueWidth, 20);
  // Set again after the loop because the balance is also in the fixed list but needs 26 pixels,
  // not 20.
  lblEqualBalance_->setGeometry(16, 64, valueWidth, 26);
  lblEqualPay_->setGeometry(16, 308, valueWidth, 34);
  btnGuestMinus_->setGeometry(16, 128, 36, 36);
  lblGuestCount_->setGeometry(60, 134, 48, 24);
  btnGuestPlus_->setGeometry(lblGuestCount_->x() + lblGuestCount_->width() + 8, 128, 36, 36);
  btnShareMinus_->setGeometry(16, 192, 36, 36);
  lblShareCount_->setGeometry(60, 198, 80, 24);
  btnSharePlus_->setGeometry(lblShareCount_->x() + lblShareCount_->width() + 8, 192, 36, 36);

  // Item panel: summary at the bottom, rows above it.
  constexpr int kSummaryHeights[8] = {20, 20, 20, 20, 22, 28, 20, 20};
  int summaryHeight = 0;
  for (int s : kSummaryHeights) summaryHeight += s;
  // The summary heights add up to 170. The rows get the space above, less an 8-pixel gap.
  pnlItemSummary_->setGeometry(0, std::max(0, ch - summaryHeight - 8), cw, summaryHeight);
  sbxItems_->setGeometry(0, 0, cw, std::max(0, ch - summaryHeight - 8));
  int y = 0;
  for (std::size_t i = 0; i < itemSummary_.size(); ++i) {
    itemSummary_[i]->setGeometry(16, y, std::max(0, cw - 32), kSummaryHeights[i]);
    y += kSummaryHeights[i];
  }
  // 4. Item rows.
  LayoutItemRows();

  // 5. Tabs.
  const int tw = std::max((pnlTabs_->width() - 44) / 3, 72);
  // Three tabs with 6-pixel gaps, each at least 72 wide. For example, 531 gives 162-wide tabs at x
  // 16, 184 and 352.
  btnTabAmount_->setGeometry(16, 12, tw, 29);
  btnTabEqual_->setGeometry(tw + 22, 12, tw, 29);
  btnTabItems_->setGeometry(2 * tw + 28, 12, tw, 29);
  // The underline follows the active tab's new geometry.
  PlaceTabUnderline();

  // 6. Footer.
  const int b = std::max((pnlFooter_->width() - 44) / 2, 80);
  // Two buttons with a 12-pixel gap. For example, a width of 531 gives 243 each.
  btnCancel_->setGeometry(16, 8, b, 40);
  btnProceed_->setGeometry(btnCancel_->x() + b + 12, 8, b, 40);
}

// ---------------------------------------------------------------- opening and closing

void TfraDutchPaySection::SetItemSource(const TCartLineList* lines, const TOrderDiscountState& orderDiscount,
                                        std::int32_t cartTotal, std::int32_t balance) {
  // The pointer is kept, not copied. Rebuilding the rows resets every selected quantity to zero.
  itemLines_ = lines;
  orderDiscount_ = orderDiscount;
  cartTotal_ = cartTotal;
  itemBalance_ = balance;
  BuildItemRows();
  // Only the item view reads this source, so other modes are left alone.
  if (splitMode_ == kItemMode) RefreshItemView();
}

// Starts on the amount tab with an empty amount and one share. Unlike the other two openers, it
// shows and raises the panel.
void TfraDutchPaySection::Open(const TDutchPaySessionInfo& session) {
  session_ = session;
  amountText_.clear();
  shareCount_ = 1;
  SelectMode(kAmountMode);
  show();
  raise();
}

// Shares reset to 1 so the clamp starts from a known value. SelectMode runs InitEqualSplit again.
void TfraDutchPaySection::OpenEqualSplit(const TDutchPaySessionInfo& session) {
  session_ = session;
  shareCount_ = 1;
  InitEqualSplit();
  SelectMode(kEqualMode);
}

// Keeps the current row quantities and, unlike the item tab, does no empty-cart check.
void TfraDutchPaySection::OpenItemSplit(const TDutchPaySessionInfo& session) {
  session_ = session;
  SelectMode(kItemMode);
}

// Refreshes only the visible mode. The equal mode keeps its guest and share counts instead of
// re-running InitEqualSplit.
void TfraDutchPaySection::RefreshSession(const TDutchPaySessionInfo& session) {
  session_ = session;
  switch (splitMode_) {
    case kAmountMode: RefreshAmountView(); break;
    case kEqualMode: RefreshEqualView(); break;
    default: RefreshItemView(); break;
  }
}

// Clears only the typed amount. Equal-split counts and item quantities stay until the next open or
// rebuild.
void TfraDutchPaySection::ClosePanel() {
  amountText_.clear();
  hide();
}

void TfraDutchPaySection::SetSubtitle(const QString& text, bool emphasised) {
  lblSubtitle_->setText(text);
  lblSubtitle_->setFont(AppFonts::UiFont(10, emphasised));
  SetLabelColour(lblSubtitle_, emphasised ? kBlue : kMuted);
}

void TfraDutchPaySection::SetProceed(const QString& caption, bool enabled) {
  btnProceed_->SetCaption(caption);
  btnProceed_->setEnabled(enabled);
  // A disabled button is greyed by colour as well as by setEnabled.
  btnProceed_->SetBaseColor(enabled ? kBlue : QColor(0xE5, 0xE7, 0xEB));
  btnProceed_->SetBorderColor(enabled ? kBlue : QColor(0xE5, 0xE7, 0xEB));
  btnProceed_->SetTextColor(enabled ? QColor(Qt::white) : QColor(0x9C, 0xA3, 0xAF));
}

void TfraDutchPaySection::SelectMode(std::uint8_t mode) {
  // Every switch rebuilds the subtitle, the tab look and the mode's view.
  splitMode_ = mode;
  pnlAmount_->setVisible(mode == kAmountMode);
  pnlEqual_->setVisible(mode == kEqualMode);
  pnlItems_->setVisible(mode == kItemMode);
  btnFullBalance_->setVisible(mode == kAmountMode);
  QWidget* shown = mode == kEqualMode ? pnlEqual_ : mode == kItemMode ? pnlItems_ : pnlAmount_;
  shown->raise();

  switch (mode) {
    case kAmountMode: SetSubtitle(QStringLiteral("금액만 결제합니다. 품목과 연결되지 않습니다."), false); break;
    case kEqualMode: SetSubtitle(QStringLiteral("N분의 1로 동일하게 나누어 결제합니다."), false); break;
    default: SetSubtitle(QStringLiteral("선택한 품목 단위로 결제합니다."), false); break;
  }

  TAppTileButton* active = ActiveTab();
  for (TAppTileButton* tab : {btnTabAmount_, btnTabEqual_, btnTabItems_}) {
    tab->SetBaseColor(Qt::white);
    tab->SetBorderColor(Qt::white);
    tab->SetTextColor(tab == active ? kBlue : kTabText);
    tab->setFont(AppFonts::UiFont(10, tab == active));
    tab->update();
  }
  PlaceTabUnderline();

  switch (mode) {
    case kAmountMode: RefreshAmountView(); break;
    case kEqualMode:
      // Entering the equal mode re-derives the guests from the session and clamps the shares, so
      // counts stepped earlier can change.
      InitEqualSplit();
      RefreshEqualView();
      break;
    default: RefreshItemView(); break;
  }
}

TAppTileButton* TfraDutchPaySection::ActiveTab() const {
  return splitMode_ == kEqualMode ? btnTabEqual_ : splitMode_ == kItemMode ? btnTabItems_ : btnTabAmount_;
}

void TfraDutchPaySection::PlaceTabUnderline() {
  const TAppTileButton* active = ActiveTab();
  // A 3-pixel bar along the bottom of the tab strip, as wide as the active tab.
  pnlTabUnderline_->setGeometry(active->x(), pnlTabs_->height() - 3, active->width(), 3);
  pnlTabUnderline_->raise();
}

void TfraDutchPaySection::HandleItemTab() {
  // Leaves the mode unchanged and shows a message instead.
  if (!itemLines_ || itemLines_->empty()) {
    VclCompat::ShowMessage(QStringLiteral("결제할 품목이 없습니다."));
    return;
  }
  SelectMode(kItemMode);
}

// ---------------------------------------------------------------- amount

void TfraDutchPaySection::HandleKeypad(QWidget* sender) {
  auto* key = qobject_cast<TAppBaseButton*>(sender);
  if (!key) return;
  const int t = key->Tag();
  // Tags outside the twelve keys are ignored.
  if (t < 0 || t > 11) return;
  if (t == 9) {
    amountText_.clear();
  } else if (t == 11) {
    if (!amountText_.isEmpty()) amountText_.chop(1);
  } else {
    // Further digits are dropped once nine have been typed.
    if (amountText_.size() >= kMaxTypedDigits) return;
    // Tags 0–8 type t+1, and tag 10 types zero. Leading zeros stay in the text, so "007" reads as
    // 7.
    amountText_ += t == 10 ? QStringLiteral("0") : QString::number(t + 1);
  }
  RefreshAmountView();
}

void TfraDutchPaySection::HandleFullBalance() {
  // Replaces whatever was typed with the balance's digits.
  amountText_ = QString::number(session_.Balance);
  RefreshAmountView();
}

std::int32_t TfraDutchPaySection::TypedAmount() const {
  bool ok = false;
  const int value = amountText_.toInt(&ok, 10);
  // Text that does not parse, including empty text, reads as 0.
  return ok ? value : 0;
}

void TfraDutchPaySection::RefreshAmountView() {
  const std::int64_t balance = session_.Balance;
  std::int64_t pay = TypedAmount();
  // The shown pay is cut to the balance; typing 50000 on a 30000 balance shows 30000 to pay and 0
  // left. HandleProceed still validates the typed 50000.
  if (balance < pay) pay = balance;
  const std::int64_t rest = std::max<std::int64_t>(balance - pay, 0);
  lblAmountValues_[0]->setText(Money(balance));
  lblAmountValues_[1]->setText(Money(pay));
  lblAmountValues_[2]->setText(Money(rest));
  // Enabled only for 1 up to the balance, so a zero balance keeps it off.
  SetProceed(QStringLiteral("결제 진행"), pay >= 1 && pay <= balance);
}

// ---------------------------------------------------------------- equal shares

void TfraDutchPaySection::InitEqualSplit() {
  // Before any share is paid, the session's guest count is used, raised to at least 2. After that,
  // the guest count of the earlier payments is kept.
  if (session_.PaidShareCount <= 0)
    guestCount_ = std::max(session_.GuestCount, kMinGuests);
  else
    guestCount_ = session_.LastGuestCount;
  if (shareCount_ <= 0) shareCount_ = 1;
  // Shares are clamped to what RemainingGuests returns; if that is 0, shareCount_ ends at 0.
  const int r = TDutchPayService::RemainingGuests(guestCount_, session_.PaidShareCount);
  if (shareCount_ > r) shareCount_ = r;
}

void TfraDutchPaySection::RefreshEqualView() {
  const int g = guestCount_;
  const int k = shareCount_;
  const int p = session_.PaidShareCount;
  const std::int64_t b = session_.Balance;
  const int r = TDutchPayService::RemainingGuests(g, p);

  lblEqualBalance_->setText(Money(b));
  lblProgress_->setText(p >= 1 ? AppText::Fill(QStringLiteral("이미 결제된 인분: %d/%d · 남은 %d인분"),
                                               {QString::number(p), QString::number(g), QString::number(r)})
                               : QString());
  lblGuestCount_->setText(QString::number(g));
  lblShareCaption_->setText(p >= 1 ? QStringLiteral("이번 인분 (남은 인원 기준)") : QStringLiteral("이번 인분"));
  lblShareCount_->setText(AppText::Fill(QStringLiteral("%d / %d"), {QString::number(k), QString::number(r)}));

  // The per-share amount is quoted as one share and the pay as k shares, both from the same
  // guests, paid count and balance.
  const std::int64_t per = TDutchPayService::EqualShareAmount(g, 1, p, b);
  const std::int64_t pay = TDutchPayService::EqualShareAmount(g, k, p, b);
  const std::int64_t rest = std::max<std::int64_t>(b - pay, 0);
  lblPerShare_->setText(Money(per));
  lblEqualPay_->setText(Money(pay));
  lblEqualRest_->setText(Money(rest));

  QString message;
  // Only the message's emptiness is used: any message disables proceed.
  TDutchPayService::ValidateEqualSplit(g, k, p, b, message);

  // Guests can change only before the first paid share, within 2 to 99. Shares step from 1 up to
  // the remaining guests.
  btnGuestMinus_->setEnabled(p == 0 && g > kMinGuests);
  btnGuestPlus_->setEnabled(p == 0 && g < kMaxGuests);
  btnShareMinus_->setEnabled(r >= 1 && k > 1);
  btnSharePlus_->setEnabled(r >= 1 && k < r);

  ApplyProgressSubtitle();
  // Keeps the caption ApplyProgressSubtitle has just set.
  SetProceed(btnProceed_->Caption(), message.isEmpty());
}

void TfraDutchPaySection::ApplyProgressSubtitle() {
  if (splitMode_ != kEqualMode) {
    btnProceed_->SetCaption(QStringLiteral("결제 진행"));
    return;
  }
  const int g = guestCount_;
  const int p = session_.PaidShareCount;
  const std::int64_t b = session_.Balance;
  // Mid-split with one share chosen, the subtitle names the next payment. With 2 shares already
  // paid, it shows the 3rd payment and the single-share amount.
  if (p > 0 && b > 0 && shareCount_ == 1) {
    const QString pattern = LocalText(QStringLiteral("현재 잔여 금액 중 %d번째 결제, 1인당 %s"),
                                      QStringLiteral("Payment %d of remaining balance, %s per person"));
    SetSubtitle(AppText::Fill(pattern, {QString::number(p + 1), Money(TDutchPayService::EqualShareAmount(g, 1, p, b))}),
                true);
    btnProceed_->SetCaption(QStringLiteral("다음 결제 진행"));
  } else {
    SetSubtitle(QStringLiteral("N분의 1로 동일하게 나누어 결제합니다."), false);
    btnProceed_->SetCaption(QStringLiteral("결제 진행"));
  }
}

void TfraDutchPaySection::StepGuests(int delta) {
  const int p = session_.PaidShareCount;
  if (p > 0) return;  // the shares already paid fix the number of guests
  if (delta < 0) {
    // Stepping down stops at 2, and the shares are then clamped to the new remaining guests.
    if (guestCount_ < kMinGuests + 1) return;
    --guestCount_;
    const int r = TDutchPayService::RemainingGuests(guestCount_, p);
    if (shareCount_ > r) shareCount_ = r;
  } else {
    if (guestCount_ >= kMaxGuests) return;
    ++guestCount_;
  }
  RefreshEqualView();
}

void TfraDutchPaySection::StepShares(int delta) {
  if (delta < 0) {
    if (shareCount_ <= 1) return;
    --shareCount_;
  } else {
    // Plus stops at the remaining guests.
    if (shareCount_ >= TDutchPayService::RemainingGuests(guestCount_, session_.PaidShareCount)) return;
    ++shareCount_;
  }
  RefreshEqualView();
}

// ---------------------------------------------------------------- items

void TfraDutchPaySection::BuildItemRows() {
  // Rows are rebuilt from the screen's pay event, never from one of their own
  // clicks; the old controls still go through the event loop to be deleted.
  for (ItemRow& row : itemRows_)
    for (QWidget* w : std::initializer_list<QWidget*>{row.Check, row.Name, row.Minus, row.QuantityLabel, row.Plus,
                                                      row.Amount}) {
      // Each row widget is a direct child of the scroll content, so each is hidden and queued for
      // deletion on its own.
      w->hide();
      w->deleteLater();
    }
  itemRows_.clear();
  if (!itemLines_) {
    LayoutItemRows();
    return;
  }
  for (std::size_t i = 0; i < itemLines_->size(); ++i) {
    const TCartLine& line = *(*itemLines_)[i];
    ItemRow row;
    row.LineId = line.LineId;
    // The service gives how much of the line is left to pay for this table order. A row with
    // nothing left gets a disabled check box.
    row.MaxQuantity = TDutchPayService::RemainingItemQuantity(session_.TableOrderId, *itemLines_, line.LineId);
    // Every rebuild starts with nothing selected.
    row.Quantity = 0;
    const int tag = static_cast<int>(i);
    row.Check = new QCheckBox(sbxItemsContent_);
    // Check boxes carry their row index as a property and buttons carry it as a tag; RowOf reads
    // whichever applies.
    row.Check->setProperty("rowTag", tag);
    row.Check->setEnabled(row.MaxQuantity > 0);
    // The box is captured so the handler can confirm the click came from that row's own box.
    connect(row.Check, &QCheckBox::clicked, this, [this, box = row.Check] { Guarded([&] { HandleItemCheck(box); }); });
    row.Name = MakeLabel(sbxItemsContent_, line.MenuName, 10, false, Qt::black);
    row.Name->setToolTip(line.MenuName);
    row.Minus = new TAppTileButton(sbxItemsContent_);
    row.Minus->SetTag(tag);
    row.Minus->SetCaption(QStringLiteral("-"));
    row.Minus->SetCornerRadius(8);
    // Steppers start disabled; RefreshItemView enables them once the row is checked.
    row.Minus->setEnabled(false);
    connect(row.Minus, &TAppBaseButton::OnClick, this,
            [this](QWidget* sender) { Guarded([&] { HandleItemMinus(sender); }); });
    row.QuantityLabel = MakeLabel(sbxItemsContent_, QStringLiteral("0"), 10, false, Qt::black, Qt::AlignCenter);
    row.Plus = new TAppTileButton(sbxItemsContent_);
    row.Plus->SetTag(tag);
    row.Plus->SetCaption(QStringLiteral("+"));
    row.Plus->SetCornerRadius(8);
    row.Plus->setEnabled(false);
    connect(row.Plus, &TAppBaseButton::OnClick, this,
            [this](QWidget* sender) { Guarded([&] { HandleItemPlus(sender); }); });
    // Before a quantity is chosen, the row shows the full line total.
    row.Amount = MakeLabel(sbxItemsContent_, Money(line.LineTotal()), 10, false, Qt::black,
                           Qt::AlignRight | Qt::AlignVCenter);
    for (QWidget* w : std::initializer_list<QWidget*>{row.Check, row.Name, row.Minus, row.QuantityLabel, row.Plus,
                                                      row.Amount})
      w->show();
    itemRows_.push_back(row);
  }
  LayoutItemRows();
}

void TfraDutchPaySection::LayoutItemRows() {
  // Rows are the scroll width less 8, at least 280. Names get what remains after 200 pixels for
  // the steppers and amount, at least 80.
  const int w = std::max(sbxItems_->width() - 8, 280);
  const int n = std::max(w - 200, 80);
  for (std::size_t i = 0; i < itemRows_.size(); ++i) {
    const ItemRow& row = itemRows_[i];
    // Rows are 48 apart from y 4, and the content adds 8 for margins; 5 rows give a height of 248.
    const int y = 4 + 48 * static_cast<int>(i);
    row.Check->setGeometry(4, y + 12, 20, 20);
    row.Name->setGeometry(28, y + 8, n, 32);
    row.Minus->setGeometry(w - 200, y + 6, 36, 36);
    row.QuantityLabel->setGeometry(row.Minus->x() + 38, y + 10, 32, 24);
    row.Plus->setGeometry(row.QuantityLabel->x() + row.QuantityLabel->width() + 2, y + 6, 36, 36);
    row.Amount->setGeometry(w - 72, y + 10, 72, 24);
  }
  sbxItemsContent_->resize(w, 8 + 48 * static_cast<int>(itemRows_.size()));
}

TfraDutchPaySection::ItemRow* TfraDutchPaySection::RowOf(QWidget* sender) {
  if (!sender) return nullptr;
  int tag = -1;
  if (auto* b = qobject_cast<TAppBaseButton*>(sender))
    tag = b->Tag();
  else
    tag = sender->property("rowTag").toInt();
  // Out-of-range tags return null, and the click is dropped.
  if (tag < 0 || tag >= static_cast<int>(itemRows_.size())) return nullptr;
  return &itemRows_[static_cast<std::size_t>(tag)];
}

void TfraDutchPaySection::HandleItemCheck(QWidget* sender) {
  ItemRow* row = RowOf(sender);
  // The sender must be that row's own check box, not another widget carrying the same index.
  if (!row || row->Check != sender) return;
  if (row->Check->isChecked()) {
    // Checking keeps a quantity already set, or else starts at 1. Unchecking clears it.
    if (row->Quantity <= 0) row->Quantity = 1;
  } else {
    row->Quantity = 0;
  }
  RefreshItemView();
}

void TfraDutchPaySection::HandleItemMinus(QWidget* sender) {
  ItemRow* row = RowOf(sender);
  // Minus stops at 1; unchecking the row is the way to 0.
  if (!row || row->Quantity <= 1) return;
  --row->Quantity;
  RefreshItemView();
}

void TfraDutchPaySection::HandleItemPlus(QWidget* sender) {
  ItemRow* row = RowOf(sender);
  if (!row || row->Quantity >= row->MaxQuantity) return;
  ++row->Quantity;
  // Plus checks the box too, so a raised quantity is never left on an unchecked row.
  row->Check->setChecked(true);
  RefreshItemView();
}

std::vector<TDutchPayLineSelection> TfraDutchPaySection::CollectSelections() const {
  std::vector<TDutchPayLineSelection> selections;
  for (const ItemRow& row : itemRows_)
    if (row.Quantity > 0) selections.push_back(TDutchPayLineSelection{row.LineId, row.Quantity});
  return selections;
}

void TfraDutchPaySection::RefreshItemView() {
  if (!itemLines_) {
    SetProceed(btnProceed_->Caption(), false);
    return;
  }
  for (ItemRow& row : itemRows_) {
    const TCartLine* line = TDutchPayService::FindLine(*itemLines_, row.LineId);
    if (!line) continue;
    const bool checked = row.Check->isChecked();
    // Checked rows are held between 1 and the remaining quantity. With nothing left, MaxQuantity
    // is 0, the range is 0 to 0, and the row stays at 0.
    row.Quantity = checked ? std::clamp(row.Quantity, std::min(1, row.MaxQuantity), row.MaxQuantity) : 0;
    row.QuantityLabel->setText(QString::number(row.Quantity));
    row.Minus->setEnabled(checked && row.Quantity > 1);
    row.Plus->setEnabled(checked && row.Quantity < row.MaxQuantity);
    // A selected row shows the line total recomputed for the chosen quantity on a cloned line.
    if (row.Quantity < 1)
      row.Amount->setText(Money(line->LineTotal()));
    else
      row.Amount->setText(Money(TDutchPayService::CloneLineWithQuantity(*line, row.Quantity)->LineTotal()));
  }
  const std::vector<TDutchPayLineSelection> selections = CollectSelections();
  TDutchPayQuote quote;
  QuoteItems(selections, quote);
  lblItemSubtotal_->setText(Money(quote.Amount));
  // Line discounts and the order-discount share are summed and shown as one negative figure, or as
  // zero when there is none.
  const std::int32_t discount = Clamp32(quote.LineDiscountAmount + quote.OrderDiscountShare);
  lblItemDiscount_->setText(discount > 0 ? QStringLiteral("-") + AppMoney::FormatMoneyAmountInt(discount) +
                                               AppMoney::CurrencySuffix(QString())
                                         : Money(0));
  lblItemPay_->setText(Money(quote.QuotedAmount));
  lblItemRest_->setText(Money(quote.RemainingAfter));
  QString message;
  TDutchPayService::ValidateItemSelection(*itemLines_, session_.TableOrderId, selections, message);
  // Proceed needs an empty validation message and a positive quoted amount.
  SetProceed(QStringLiteral("결제 진행"), message.isEmpty() && quote.QuotedAmount > 0);
}

// Quotes against itemBalance_ from SetItemSource, not session_.Balance, and needs a non-null item
// list.
void TfraDutchPaySection::QuoteItems(const std::vector<TDutchPayLineSelection>& selections, TDutchPayQuote& quote) {
  // Priced as the sales flow prices the part it stores: what is shown is charged.
  TDutchPayService::QuoteItemSplit(*taxService_, TStoreContextService::CurrentStoreProfileId(), *itemLines_,
                                   orderDiscount_, itemBalance_, selections, quote);
}

// ---------------------------------------------------------------- pay

void TfraDutchPaySection::HandleProceed() {
  // Each branch validates again instead of relying on the button state, and returns with a message
  // before anything is requested.
  TDutchPayRequest request;
  TDutchPayQuote quote;
  request.TableId = session_.TableId;
  request.TableOrderId = session_.TableOrderId;
  QString message;
  if (splitMode_ == kItemMode) {
    // With no item source, it returns without a message.
    if (!itemLines_) return;
    const std::vector<TDutchPayLineSelection> selections = CollectSelections();
    TDutchPayService::ValidateItemSelection(*itemLines_, session_.TableOrderId, selections, message);
    if (!message.isEmpty()) {
      VclCompat::ShowMessage(message);
      return;
    }
    QuoteItems(selections, quote);
    if (quote.QuotedAmount < 1) {
      VclCompat::ShowMessage(QStringLiteral("결제할 금액이 없습니다."));
      return;
    }
    request.Mode = DutchPayMode::kItems;
    // Item and amount requests carry the session's guest count and no share count.
    request.GuestCount = session_.GuestCount;
    request.ShareCount = 0;
    request.RequestedAmount = quote.QuotedAmount;
    request.Selections = selections;
  } else if (splitMode_ == kEqualMode) {
    const int g = guestCount_;
    const int k = shareCount_;
    const int p = session_.PaidShareCount;
    const std::int64_t b = session_.Balance;
    TDutchPayService::ValidateEqualSplit(g, k, p, b, message);
    if (!message.isEmpty()) {
      VclCompat::ShowMessage(message);
      return;
    }
    // amount == b below tells the quote that this equal payment settles the balance.
    const std::int64_t amount = TDutchPayService::EqualShareAmount(g, k, p, b);
    request.Mode = DutchPayMode::kEqualShares;
    request.GuestCount = g;
    request.ShareCount = k;
    request.RequestedAmount = amount;
    TDutchPayService::QuoteEqualSplit(g, k, amount == b, p, b, quote);
  } else {
    const std::int64_t a = TypedAmount();  // as typed, not cut to the balance
    const std::int64_t b = session_.Balance;
    TDutchPayService::ValidateAmountSplit(a, b, message);
    if (!message.isEmpty()) {
      VclCompat::ShowMessage(message);
      return;
    }
    request.Mode = DutchPayMode::kAmount;
    request.GuestCount = session_.GuestCount;
    request.ShareCount = 0;
    request.RequestedAmount = a;
    // a == b marks the payment that clears the balance.
    TDutchPayService::QuoteAmountSplit(a == b, a, b, quote);
  }
  // The request and quote go to the owner; with the callback unset they are dropped.
  if (OnPayRequest) OnPayRequest(this, request, quote);
}
