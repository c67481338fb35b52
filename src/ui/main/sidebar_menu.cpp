/*
 * Builds the side menu: a header with the store name, the mode and a close button; a user card
 * with an avatar, login/logout, web admin and a refused-sales tile; a scrolling list of five
 * navigation entries; and a footer holding the version label, a hidden force-update tile and a
 * language picker. Construction has two steps: the constructor lays out the fixed panels, and
 * InitializeLayout must run afterwards to style them and create the remaining widgets. It guards
 * each creation, so it can be called again without making duplicates. Every click leaves as a
 * signal that carries this, and the owner decides what to do with it. A language choice is saved
 * first; only then are the texts changed and OnLanguageChanged emitted.
 */
#include "ui/main/sidebar_menu.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/app_log.h"
#include "core/app_version.h"
#include "ui/kit/app_layout.h"
#include "ui/kit/app_sidebar_item.h"
#include "ui/kit/app_tile_button.h"
#include "ui/kit/message_boxes.h"
#include "ui/kit/ui_assets.h"
#include "ui/kit/vcl_compat.h"

#include <QActionGroup>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using AppWidgets::MakePanel;

// setPixelSize overrides the size the font was built with, so pixelSize alone decides the text
// size. Plain-text format shows names containing markup characters literally.
QLabel* MakeLabel(QWidget* parent, const QString& text, const QColor& colour, int pixelSize, bool bold) {
  auto* label = new QLabel(text, parent);
  QFont font = AppFonts::UiFont(10, bold);
  font.setPixelSize(pixelSize);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
  label->setTextFormat(Qt::PlainText);
  return label;
}

// The shared light look of the web admin, force-update and language tiles; only the size and
// weight differ.
void StyleLightTile(TAppTileButton* tile, int pointSize, bool bold) {
  tile->setCursor(Qt::PointingHandCursor);
  tile->SetBaseColor(QColor(0xFFFFFF));
  tile->SetHoverColor(QColor(0xF3F4F6));
  tile->SetPressedColor(QColor(0xE5E7EB));
  tile->SetBorderColor(QColor(0xE5E7EB));
  tile->SetTextColor(QColor(0x1F2937));
  tile->SetCornerRadius(8);
  tile->setFont(AppFonts::UiFont(pointSize, bold));
}

}  // namespace

// The labels' first texts remain only until InitializeLayout calls ApplyLanguage and
// RefreshUserCard. The header and user card are top-aligned, and the menu list fills whatever
// height is left.
TfraSidebarMenu::TfraSidebarMenu(QWidget* owner) : QWidget(owner) {
  AppFonts::EnsureInstalled();
  resize(320, 695);
  SetPanelColor(this, QColor(0xF8FAFC));
  QFont frameFont = AppFonts::UiFont(9);
  frameFont.setPixelSize(12);
  setFont(frameFont);

  pnlRoot_ = MakePanel(this, QColor(0xF8FAFC));
  AppGeometry::SetAlign(pnlRoot_, AppGeometry::Align::Client);

  pnlHeader_ = MakePanel(pnlRoot_, QColor(0xF8FAFC));
  pnlHeader_->resize(320, 97);
  AppGeometry::SetAlign(pnlHeader_, AppGeometry::Align::Top);
  lblStoreName_ = MakeLabel(pnlHeader_, QStringLiteral("기본 메뉴"), QColor(0x3B82F6), 21, true);
  AppGeometry::SetBounds(lblStoreName_, 24, 18, 224, 30);
  lblMode_ = MakeLabel(pnlHeader_, QStringLiteral("오프라인 모드"), QColor(0x6B7380), 13, false);
  AppGeometry::SetBounds(lblMode_, 24, 56, 224, 20);
  btnClose_ = new TAppTileButton(pnlHeader_);
  AppGeometry::SetBounds(btnClose_, 256, 20, 40, 40);
  // The sidebar does not hide itself; closing is left to whoever handles the signal.
  connect(btnClose_, &TAppBaseButton::OnClick, this, [this] { emit OnCloseClick(this); });
  pnlHeaderDivider_ = MakePanel(pnlHeader_, QColor(0xE5E7EB));
  pnlHeaderDivider_->resize(320, 1);
  AppGeometry::SetAlign(pnlHeaderDivider_, AppGeometry::Align::Bottom);

  pnlUserInfo_ = MakePanel(pnlRoot_, QColor(0xF9FAFB));
  pnlUserInfo_->resize(320, 132);
  AppGeometry::SetAlign(pnlUserInfo_, AppGeometry::Align::Top);
  lblUserName_ = MakeLabel(pnlUserInfo_, QStringLiteral("게스트"), QColor(0x1F3137), 15, true);
  AppGeometry::SetBounds(lblUserName_, 84, 20, 212, 20);
  lblUserStatus_ = MakeLabel(pnlUserInfo_, QStringLiteral("로그인 필요"), QColor(0x6B7380), 13, false);
  AppGeometry::SetBounds(lblUserStatus_, 84, 42, 212, 18);
  btnLoginLogout_ = new TAppTileButton(pnlUserInfo_);
  AppGeometry::SetBounds(btnLoginLogout_, 24, 76, 272, 40);
  btnLoginLogout_->SetCaption(QStringLiteral("로그인"));
  connect(btnLoginLogout_, &TAppBaseButton::OnClick, this, [this] { emit OnLoginLogoutClick(this); });
  pnlUserDivider_ = MakePanel(pnlUserInfo_, QColor(0xE5E7EB));
  pnlUserDivider_->resize(320, 1);
  AppGeometry::SetAlign(pnlUserDivider_, AppGeometry::Align::Bottom);

  pnlMenuList_ = MakePanel(pnlRoot_, QColor(0xFFFFFF));
  AppGeometry::SetAlign(pnlMenuList_, AppGeometry::Align::Client);
}

// Every colour is applied again on each call, while widgets are created only when their pointer is
// still null. The call ends logged out with no entry active, so the owner must call SetLoginState
// and SetActiveItem afterwards to show anything else.
void TfraSidebarMenu::InitializeLayout() {
  SetPanelColor(pnlRoot_, QColor(0xFFFFFF));
  SetPanelColor(pnlHeader_, QColor(0xFFFFFF));
  SetPanelColor(pnlMenuList_, QColor(0xFFFFFF));
  SetPanelColor(pnlUserInfo_, QColor(0xF9FAFB));
  SetPanelColor(pnlHeaderDivider_, QColor(0xE5E7EB));
  SetPanelColor(pnlUserDivider_, QColor(0xE5E7EB));

  BuildAvatar();

  btnClose_->SetCaption(QString());
  btnClose_->SetImages(dmUiAssets::UiAssets()->MutedIcons);
  btnClose_->SetImageIndex(0);
  btnClose_->SetIconSpacing(0);
  btnClose_->SetBaseColor(QColor(0xFFFFFF));
  btnClose_->SetHoverColor(QColor(0xF3F4F6));
  btnClose_->SetPressedColor(QColor(0xE5E7EB));
  btnClose_->SetBorderColor(Outline::None());
  btnClose_->SetTextColor(QColor(0x6B7280));
  btnClose_->SetCornerRadius(18);

  btnLoginLogout_->SetBaseColor(QColor(0x3B82F6));
  btnLoginLogout_->SetHoverColor(QColor(0x2578E9));
  btnLoginLogout_->SetPressedColor(QColor(0x1261D2));
  btnLoginLogout_->SetBorderColor(QColor(0x3B82F6));
  btnLoginLogout_->SetTextColor(QColor(0xFFFFFF));
  btnLoginLogout_->setFont(AppFonts::UiFont(11, true));
  btnLoginLogout_->SetIconSpacing(8);
  btnLoginLogout_->SetImages(dmUiAssets::UiAssets()->WhiteIcons);

  // Both user-card tiles must exist before LayoutUserCard below, which sets bounds on them without
  // checking for null.
  if (!btnWebAdmin_) {
    btnWebAdmin_ = new TAppTileButton(pnlUserInfo_);
    StyleLightTile(btnWebAdmin_, 11, true);
    btnWebAdmin_->SetIconSpacing(8);
    btnWebAdmin_->SetImages(dmUiAssets::UiAssets()->AccentIcons);
    btnWebAdmin_->SetImageIndex(2);
    connect(btnWebAdmin_, &TAppBaseButton::OnClick, this, [this] { emit OnWebAdminClick(this); });
    btnWebAdmin_->raise();
  }
  if (!btnResendRefused_) {
    btnResendRefused_ = new TAppTileButton(pnlUserInfo_);
    btnResendRefused_->setCursor(Qt::PointingHandCursor);
    btnResendRefused_->SetBaseColor(QColor(0xFEF2F2));
    btnResendRefused_->SetHoverColor(QColor(0xFEE2E2));
    btnResendRefused_->SetPressedColor(QColor(0xFECACA));
    btnResendRefused_->SetBorderColor(QColor(0xFCA5A5));
    btnResendRefused_->SetTextColor(QColor(0xB91C1C));
    btnResendRefused_->SetCornerRadius(8);
    btnResendRefused_->setFont(AppFonts::UiFont(9, true));
    btnResendRefused_->hide();
    connect(btnResendRefused_, &TAppBaseButton::OnClick, this, [this] { emit OnResendRefusedClick(this); });
  }
  LayoutUserCard();

  // Bottom-aligned in pnlRoot_, so after Realign it takes its height from the client-aligned menu
  // list.
  if (!pnlVersion_) {
    pnlVersion_ = MakePanel(pnlRoot_, QColor(0xFFFFFF));
    pnlVersion_->resize(320, 100);
    AppGeometry::SetAlign(pnlVersion_, AppGeometry::Align::Bottom);
    pnlVersionLine_ = MakePanel(pnlVersion_, QColor(0xE5E7EB));
    pnlVersionLine_->resize(320, 1);
    AppGeometry::SetAlign(pnlVersionLine_, AppGeometry::Align::Top);
    lblVersion_ = new QLabel(AppVersion::CurrentAppVersion(), pnlVersion_);
    lblVersion_->setFont(AppFonts::UiFont(8));
    QPalette palette = lblVersion_->palette();
    palette.setColor(QPalette::WindowText, QColor(0x6B7280));
    lblVersion_->setPalette(palette);
    lblVersion_->setCursor(Qt::PointingHandCursor);
    // Clicks on the version label reach eventFilter, which shows or hides the force-update tile.
    lblVersion_->installEventFilter(this);
    AppGeometry::SetBounds(lblVersion_, 24, 12, 272, 17);
    btnForceUpdate_ = new TAppTileButton(pnlVersion_);
    StyleLightTile(btnForceUpdate_, 9, false);
    btnForceUpdate_->resize(272, 32);
    // Stays hidden until the version label is clicked; LayoutVersionPanel moves the language tile
    // to match.
    btnForceUpdate_->hide();
    connect(btnForceUpdate_, &TAppBaseButton::OnClick, this, [this] { emit OnForceUpdateClick(this); });
    btnLanguage_ = new TAppTileButton(pnlVersion_);
    StyleLightTile(btnLanguage_, 10, false);
    btnLanguage_->resize(272, 36);
    btnLanguage_->SetCaption(AppLocale::LanguageNativeName(AppLocale::CurrentLanguage()));
    connect(btnLanguage_, &TAppBaseButton::OnClick, this, [this] { ShowLanguageMenu(); });
    mnuLanguage_ = new QMenu(this);
    RebuildLanguageMenu();
    LayoutVersionPanel();
  }
  if (!scrollMenu_) BuildMenuItems();

  // Reset on every call; a logged-in state must be set again afterwards.
  loggedIn_ = false;
  ApplyLanguage();
  RefreshUserCard();
  SetActiveItem(ItemNone);
  initialized_ = true;
}

// The card as designed; the refused-sales tile, when shown, adds a row under it.
void TfraSidebarMenu::LayoutUserCard() {
  // The heights follow from the rows: the web admin tile ends at 124 + 36 = 160 and the card is
  // 176 high; with the refused tile it ends at 168 + 32 = 200 and the card is 216 high, a 16 px
  // bottom margin in both cases.
  AppGeometry::SetBounds(btnLoginLogout_, 24, 76, 272, 40);
  AppGeometry::SetBounds(btnWebAdmin_, 24, 124, 272, 36);
  const bool refused = refusedSales_ > 0;
  btnResendRefused_->setVisible(refused);
  if (refused) AppGeometry::SetBounds(btnResendRefused_, 24, 168, 272, 32);
  pnlUserInfo_->resize(pnlUserInfo_->width(), refused ? 216 : 176);
  // Realign lets the menu list below grow or shrink to match the new card height.
  AppGeometry::Realign(pnlRoot_);
}

void TfraSidebarMenu::SetRefusedSales(int count) {
  // A negative count is stored as 0, which hides the tile. Before InitializeLayout has created the
  // tile, only the count is kept; ApplyLanguage calls this again later to caption and place it.
  refusedSales_ = std::max(0, count);
  if (!btnResendRefused_) return;
  btnResendRefused_->SetCaption(
      LocalText(QStringLiteral("서버 거부 %1건 · 다시 보내기"), QStringLiteral("Refused: %1 · Send again"))
          .arg(refusedSales_));
  LayoutUserCard();
}

// Paints a filled circle into a pixmap whose background is the card's colour, so the corners blend
// in, then lays the letter label over it. The widgets are created once, while the circle is
// repainted on each call.
void TfraSidebarMenu::BuildAvatar() {
  if (!imgAvatar_) {
    imgAvatar_ = new QLabel(pnlUserInfo_);
    lblAvatar_ = MakeLabel(pnlUserInfo_, QStringLiteral("G"), QColor(0xFFFFFF), 13, true);
    lblAvatar_->setAlignment(Qt::AlignCenter);
  }
  const QRect box(24, 16, 48, 48);
  AppGeometry::SetBounds(imgAvatar_, box.x(), box.y(), box.width(), box.height());
  // The max(1, …) keeps the pixmap from having zero size.
  QPixmap bitmap(std::max(1, box.width()), std::max(1, box.height()));
  bitmap.fill(pnlUserInfo_->palette().color(QPalette::Window));
  {
    QPainter painter(&bitmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x3B82F6));
    // For the 48 px box the radius is 48 * 0.5 - 0.5 = 23.5, which keeps the antialiased edge
    // inside the pixmap.
    const double radius = std::min(box.width(), box.height()) * 0.5 - 0.5;
    painter.drawEllipse(QPointF(box.width() * 0.5, box.height() * 0.5), radius, radius);
  }
  imgAvatar_->setPixmap(bitmap);
  imgAvatar_->raise();
  AppGeometry::SetBounds(lblAvatar_, box.x(), box.y(), box.width(), box.height());
  lblAvatar_->raise();
}

// Each entry sits in an 80 px host panel inside a zero-spacing column. entries_ is indexed by the
// entry's Item constant, and each lambda captures its index and maps it to a signal in the switch.
void TfraSidebarMenu::BuildMenuItems() {
  scrollMenu_ = new QScrollArea(pnlMenuList_);
  scrollMenu_->setFrameShape(QFrame::NoFrame);
  scrollMenu_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scrollMenu_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scrollMenu_->setWidgetResizable(true);
  AppGeometry::SetAlign(scrollMenu_, AppGeometry::Align::Client);
  // Created without a parent; setWidget at the end hands it to the scroll area, which then owns
  // it.
  auto* content = MakePanel(nullptr, QColor(0xFFFFFF));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // From the top: AI assistant, sales history, menu management, table
  // management, settings.
  const int order[] = {ItemAi, ItemHistory, ItemMenu, ItemTableManagement, ItemSettings};
  for (int index : order) {
    auto* host = MakePanel(content, QColor(0xFFFFFF));
    host->setFixedHeight(80);
    auto* entry = new TAppSidebarItem(host);
    AppGeometry::SetAlign(entry, AppGeometry::Align::Client);
    entries_[static_cast<size_t>(index)] = entry;
    column->addWidget(host);
    connect(entry, &TAppBaseButton::OnClick, this, [this, index] {
      switch (index) {
        case ItemAi: emit OnAiAssistantClick(this); break;
        case ItemHistory: emit OnHistoryClick(this); break;
        case ItemMenu: emit OnMenuClick(this); break;
        case ItemTableManagement: emit OnTableManagementClick(this); break;
        case ItemSettings: emit OnSettingsClick(this); break;
        default: break;
      }
    });
  }
  // The stretch keeps the entries at the top when the list is taller than they are; because the
  // content is resizable, a scroll bar appears only when they do not fit.
  column->addStretch(1);
  scrollMenu_->setWidget(content);
}

void TfraSidebarMenu::StyleMenuItem(TAppSidebarItem* entry, const QString& title, int iconIndex,
                                    const QString& description) {
  // A null entry, as Entry returns for an index out of range, is skipped.
  if (!entry) return;
  entry->SetCaption(title);
  entry->SetDescription(description);
  entry->SetImages(dmUiAssets::UiAssets()->AccentIcons);
  entry->SetImageIndex(iconIndex);
  entry->SetNormalColor(QColor(0xFFFFFF));
  entry->SetActiveColor(QColor(0xEFF6FF));
  entry->SetActiveTextColor(QColor(0x3B82F6));
  entry->SetHoverFillColor(QColor(0xF3F4F6));
  entry->SetAccentColor(QColor(0x3B82F6));
  entry->SetTextColor(QColor(0x1F2937));
  entry->SetDescriptionColor(QColor(0x6B7280));
  entry->SetBorderColor(QColor(0xFFFFFF));
}

TAppSidebarItem* TfraSidebarMenu::Entry(int index) const {
  // Entries are stored at indices 1 to 5; any other index gives nullptr.
  if (index < 1 || index > 5) return nullptr;
  return entries_[static_cast<size_t>(index)];
}

void TfraSidebarMenu::SetStoreInfo(const QString& storeName, const QString& modeText) {
  lblStoreName_->setText(storeName);
  lblMode_->setText(modeText);
}

void TfraSidebarMenu::SetLoginState(bool loggedIn, const QString& userName, const QString& statusText) {
  // loggedIn_ alone decides which of the two card looks RefreshUserCard shows.
  loggedIn_ = loggedIn;
  if (!userName.isEmpty()) lblUserName_->setText(userName);
  if (!statusText.isEmpty()) lblUserStatus_->setText(statusText);
  RefreshUserCard();
}

void TfraSidebarMenu::RefreshUserCard() {
  // The two looks differ in their texts, the image index and the button colours.
  if (loggedIn_) {
    lblUserName_->setText(LocalText(QStringLiteral("관리자"), QStringLiteral("Admin")));
    lblUserStatus_->setText(AppLocale::TextLoggedIn());
    btnLoginLogout_->SetCaption(AppLocale::TextLogout());
    btnLoginLogout_->SetImageIndex(3);
    btnLoginLogout_->SetBaseColor(QColor(0xEF4444));
    btnLoginLogout_->SetHoverColor(QColor(0xDC2626));
    btnLoginLogout_->SetPressedColor(QColor(0xB91C1C));
    btnLoginLogout_->SetBorderColor(QColor(0xEF4444));
  } else {
    lblUserName_->setText(AppLocale::TextGuest());
    lblUserStatus_->setText(AppLocale::TextLoginRequired());
    btnLoginLogout_->SetCaption(AppLocale::TextLogin());
    btnLoginLogout_->SetImageIndex(2);
    btnLoginLogout_->SetBaseColor(QColor(0x3B82F6));
    btnLoginLogout_->SetHoverColor(QColor(0x2578E9));
    btnLoginLogout_->SetPressedColor(QColor(0x1261D2));
    btnLoginLogout_->SetBorderColor(QColor(0x3B82F6));
  }
}

void TfraSidebarMenu::SetActiveItem(int index) {
  // At most one entry ends up active; an index outside 1 to 5 leaves none active.
  for (int i = 1; i <= 5; ++i)
    if (TAppSidebarItem* entry = Entry(i)) entry->SetActive(i == index);
}

// Re-texts every caption in the current language. The refused-sales tile is re-captioned through
// SetRefusedSales and the user card through RefreshUserCard.
void TfraSidebarMenu::ApplyLanguage() {
  if (btnForceUpdate_) btnForceUpdate_->SetCaption(LocalText(QStringLiteral("강제 업데이트"), QStringLiteral("Force update")));
  if (btnWebAdmin_) btnWebAdmin_->SetCaption(LocalText(QStringLiteral("웹 관리"), QStringLiteral("Web Admin")));
  SetRefusedSales(refusedSales_);
  StyleMenuItem(Entry(ItemAi), LocalText(QStringLiteral("AI 비서"), QStringLiteral("AI Assistant")), 0,
                LocalText(QStringLiteral("자연어로 매출 요약 및 사용법 질문"),
                          QStringLiteral("Ask questions about sales and POS in natural language")));
  StyleMenuItem(Entry(ItemHistory), AppLocale::TextNavSalesHistory(), 0, AppLocale::TextNavSalesHistoryHint());
  StyleMenuItem(Entry(ItemMenu), AppLocale::TextNavMenuManagement(), 1, AppLocale::TextNavMenuManagementHint());
  StyleMenuItem(Entry(ItemTableManagement), AppLocale::TextNavTableManagement(), 3,
                AppLocale::TextNavTableManagementHint());
  StyleMenuItem(Entry(ItemSettings), AppLocale::TextNavSettings(), 2, AppLocale::TextNavSettingsHint());
  RefreshUserCard();
  if (btnLanguage_)
    btnLanguage_->SetCaption(AppLocale::TextLanguage() + QStringLiteral(": ") +
                             AppLocale::LanguageNativeName(AppLocale::CurrentLanguage()));
  // The language menu is rebuilt when it is next opened, never here: this runs
  // from inside the menu's own action, which must not be deleted under it.
}

// clear() removes the old actions before the current languages are added again. Each action stores
// its language index in data(), and the exclusive group keeps a single check mark, set on the
// current language.
QMenu* TfraSidebarMenu::RebuildLanguageMenu() {
  if (!mnuLanguage_) return nullptr;
  mnuLanguage_->clear();
  auto* group = new QActionGroup(mnuLanguage_);
  group->setExclusive(true);
  const int current = static_cast<int>(AppLocale::CurrentLanguage());
  for (int i = 0; i < AppLocale::LanguageCount(); ++i) {
    QAction* action = mnuLanguage_->addAction(AppLocale::LanguageNativeName(AppLocale::ClampLanguage(i)));
    action->setCheckable(true);
    action->setChecked(i == current);
    action->setData(i);
    group->addAction(action);
    // Queued: the language change re-texts the whole window, after the menu closed.
    connect(action, &QAction::triggered, this, [this, i] { ChooseLanguage(i); }, Qt::QueuedConnection);
  }
  return mnuLanguage_;
}

void TfraSidebarMenu::ShowLanguageMenu() {
  // Rebuilt on each opening, so the check mark follows the language as it is now. The menu pops up
  // just under the button's lower-left corner.
  RebuildLanguageMenu();
  mnuLanguage_->popup(btnLanguage_->mapToGlobal(QPoint(0, btnLanguage_->height())));
}

void TfraSidebarMenu::ChooseLanguage(int language) {
  const TAppLanguage chosen = AppLocale::ClampLanguage(language);
  const TAppLanguage previous = AppLocale::CurrentLanguage();
  // Choosing the language already in use returns without saving or emitting anything.
  if (chosen == previous) return;
  AppLocale::SetCurrentLanguage(chosen);
  try {
    SaveAppLanguage();
  } catch (const std::exception& e) {
    // Not saved: stay in the language the whole window is showing, so no screen is
    // left half in one language and half in the other.
    AppLocale::SetCurrentLanguage(previous);
    AppLog::WriteLog(QStringLiteral("Sidebar.ChooseLanguage: save failed: ") + ExceptionMessage(e));
    VclCompat::MessageDlg(ExceptionMessage(e), MsgDlg::Error, MsgDlg::ButtonOk);
    return;
  }
  // The order matters: the sidebar is re-texted first, then OnLanguageChanged lets the owner
  // re-text the rest of the window.
  ApplyLanguage();
  emit OnLanguageChanged(this);
}

void TfraSidebarMenu::ToggleForceUpdate() {
  if (!btnForceUpdate_) return;
  // isHidden reflects only this tile's own hide/show, so the toggle also works while the sidebar
  // itself is hidden, where isVisible would be false.
  btnForceUpdate_->setVisible(btnForceUpdate_->isHidden());
  LayoutVersionPanel();
}

void TfraSidebarMenu::LayoutVersionPanel() {
  if (!pnlVersion_) return;
  // btnForceUpdate_ and btnLanguage_ are created in the same block as pnlVersion_, so once the
  // panel exists both are present. Shown, the language tile ends at 82 + 36 = 118 in a 132 px
  // panel; hidden, it ends at 50 + 36 = 86 in a 100 px panel.
  if (!btnForceUpdate_->isHidden()) {
    AppGeometry::SetBounds(btnForceUpdate_, 24, 34, 272, 32);
    AppGeometry::SetBounds(btnLanguage_, 24, 82, 272, 36);
    pnlVersion_->resize(pnlVersion_->width(), 132);
  } else {
    AppGeometry::SetBounds(btnLanguage_, 24, 50, 272, 36);
    pnlVersion_->resize(pnlVersion_->width(), 100);
  }
  AppGeometry::Realign(pnlRoot_);
}

bool TfraSidebarMenu::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lblVersion_ && event->type() == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    // The event is still passed on rather than consumed.
    if (mouse->button() == Qt::LeftButton) ToggleForceUpdate();
  }
  return QWidget::eventFilter(watched, event);
}
