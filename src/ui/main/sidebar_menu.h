#pragma once

#include <QWidget>

#include <array>

class QLabel;
class QMenu;
class QScrollArea;
class TAppSidebarItem;
class TAppTileButton;

// The slide-out navigation panel of the main window, 320 pixels wide: store name
// and mode with a close button, the user card with login/logout and web admin,
// five entries (AI assistant, sales history, menu management, table management,
// settings) and, at the bottom, the version, a hidden force-update button and the
// language button. It decides nothing itself: every click goes to the main window
// through its signals. The one thing it does on its own is switching the language.
class TfraSidebarMenu : public QWidget {
  Q_OBJECT
 public:
  // Entry numbers of SetActiveItem.
  enum Item { ItemNone = 0, ItemHistory = 1, ItemMenu = 2, ItemTableManagement = 3, ItemSettings = 4, ItemAi = 5 };

  explicit TfraSidebarMenu(QWidget* owner = nullptr);

  void InitializeLayout();
  void SetStoreInfo(const QString& storeName, const QString& modeText);
  void SetLoginState(bool loggedIn, const QString& userName, const QString& statusText);
  // Sales the store server refused: with any, the user card shows their number
  // on a tile that offers to send them again.
  void SetRefusedSales(int count);
  void SetActiveItem(int index);
  void ApplyLanguage();
  void RefreshUserCard();

  // What the frame shows, for the main window and the tests.
  bool LoggedIn() const { return loggedIn_; }
  TAppSidebarItem* Entry(int index) const;  // 1..5 as SetActiveItem
  TAppTileButton* LoginLogoutButton() const { return btnLoginLogout_; }
  TAppTileButton* WebAdminButton() const { return btnWebAdmin_; }
  TAppTileButton* ResendRefusedButton() const { return btnResendRefused_; }
  TAppTileButton* ForceUpdateButton() const { return btnForceUpdate_; }
  TAppTileButton* LanguageButton() const { return btnLanguage_; }
  TAppTileButton* CloseButton() const { return btnClose_; }
  QLabel* StoreNameLabel() const { return lblStoreName_; }
  QLabel* ModeLabel() const { return lblMode_; }
  QLabel* UserNameLabel() const { return lblUserName_; }
  QLabel* UserStatusLabel() const { return lblUserStatus_; }
  QLabel* VersionLabel() const { return lblVersion_; }
  QWidget* VersionPanel() const { return pnlVersion_; }

  // The version text's click: shows or hides the force update button.
  void ToggleForceUpdate();
  // A language chosen in the language menu (0..5).
  void ChooseLanguage(int language);
  // The menu as it is opened: one checkable entry per language.
  QMenu* RebuildLanguageMenu();

 Q_SIGNALS:
  void OnCloseClick(QObject* sender);
  void OnHistoryClick(QObject* sender);
  void OnMenuClick(QObject* sender);
  void OnTableManagementClick(QObject* sender);
  void OnSettingsClick(QObject* sender);
  void OnAiAssistantClick(QObject* sender);
  void OnLoginLogoutClick(QObject* sender);
  void OnWebAdminClick(QObject* sender);
  void OnForceUpdateClick(QObject* sender);
  void OnResendRefusedClick(QObject* sender);
  void OnLanguageChanged(QObject* sender);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildMenuItems();
  void StyleMenuItem(TAppSidebarItem* entry, const QString& title, int iconIndex, const QString& description);
  void BuildAvatar();
  void LayoutVersionPanel();
  void LayoutUserCard();
  void ShowLanguageMenu();

  bool loggedIn_ = false;
  int refusedSales_ = 0;
  bool initialized_ = false;

  QWidget* pnlRoot_ = nullptr;
  QWidget* pnlHeader_ = nullptr;
  QLabel* lblStoreName_ = nullptr;
  QLabel* lblMode_ = nullptr;
  TAppTileButton* btnClose_ = nullptr;
  QWidget* pnlHeaderDivider_ = nullptr;
  QWidget* pnlUserInfo_ = nullptr;
  QLabel* imgAvatar_ = nullptr;
  QLabel* lblAvatar_ = nullptr;
  QLabel* lblUserName_ = nullptr;
  QLabel* lblUserStatus_ = nullptr;
  TAppTileButton* btnLoginLogout_ = nullptr;
  TAppTileButton* btnWebAdmin_ = nullptr;
  TAppTileButton* btnResendRefused_ = nullptr;
  QWidget* pnlUserDivider_ = nullptr;
  QWidget* pnlMenuList_ = nullptr;
  QScrollArea* scrollMenu_ = nullptr;
  std::array<TAppSidebarItem*, 6> entries_{};  // index 1..5
  QWidget* pnlVersion_ = nullptr;
  QWidget* pnlVersionLine_ = nullptr;
  QLabel* lblVersion_ = nullptr;
  TAppTileButton* btnForceUpdate_ = nullptr;
  TAppTileButton* btnLanguage_ = nullptr;
  QMenu* mnuLanguage_ = nullptr;
};
