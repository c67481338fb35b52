/*
 * Declares the kitchen printer page, which the settings screen drives through the TSettingsSection
 * overrides. SaveChanges goes straight to SaveKitchen, so leaving with unsaved edits stores them
 * the same way the Save button does. The section keeps the stored profiles in profiles_, the one
 * being edited in draft_, its starting state in loaded_, and the connection being edited in
 * editConnection_. The public accessors expose these values and the widgets read-only.
 */
#pragma once

#include "printing/printer_types.h"
#include "ui/settings/settings_common.h"

#include <QList>

#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class TAppBaseButton;
class TfraPrinterConnectionCard;

// Up to two kitchen printers, one tab each, edited as a draft that is stored only
// on Save.
class TfraSettingsKitchenSection : public TSettingsSection {
  Q_OBJECT
 public:
  // Upper bound on the number of kitchen printers, and so on the tabs in tabs_.
  static constexpr int kMaxKitchenPrinters = 2;

  explicit TfraSettingsKitchenSection(QWidget* owner = nullptr);
  void ApplyLanguage() override;
  void ReloadData() override;
  void LayoutSection() override;
  bool HasUnsavedChanges() override;
  // Returns SaveKitchen's result, so a failed save keeps the settings screen on this section.
  bool SaveChanges() override { return SaveKitchen(); }

  void LoadProfiles();
  void HandleTabClick(int tag);
  void HandleAddKitchenClick();
  void HandleConnectionCardClick();
  // False when nothing was stored (the reason is shown).
  bool SaveKitchen();
  void DeleteKitchen();

  const QList<TPrinterProfile>& Profiles() const { return profiles_; }
  int SelectedIndex() const { return selectedIndex_; }
  bool NewPrinterMode() const { return newMode_; }
  const TPrinterProfile& Draft() const { return draft_; }
  const TPrinterConnectionConfig& EditConnection() const { return editConnection_; }
  QLineEdit* NameEdit() const { return edtKitchenName_; }
  QCheckBox* EnabledCheck() const { return chkKitchenEnabled_; }
  TAppBaseButton* AddButton() const { return btnAddKitchen_; }
  TAppBaseButton* DeleteButton() const { return btnDeleteKitchen_; }
  TAppBaseButton* SaveButton() const { return btnSaveKitchen_; }
  TfraPrinterConnectionCard* ConnectionCard() const { return fraConnectionCard_; }
  const std::vector<TAppBaseButton*>& Tabs() const { return tabs_; }

 private:
  // Takes a tab index together with a flag for new-printer mode, since a new printer has no entry
  // in profiles_ yet.
  void SelectTab(int index, bool newMode);
  void FillControls();
  void ReadDraftFromControls();
  bool ConfirmDiscard();
  void RebuildTabs();
  void UpdateDeleteButton();
  void UpdateAddButton();
  void ShowLimitMessage();

  // Widget pointers start null and are set when the page is built; none of them is owned
  // separately from Qt's parent chain here.
  QWidget* pnlPrinterTabs_ = nullptr;
  QScrollArea* scrollPrinterTabs_ = nullptr;
  QWidget* pnlTabHost_ = nullptr;
  TAppBaseButton* btnAddKitchen_ = nullptr;
  QWidget* pnlContent_ = nullptr;
  QWidget* pnlBasicSettings_ = nullptr;
  QLabel* lblRowEnabled_ = nullptr;
  QCheckBox* chkKitchenEnabled_ = nullptr;
  QLabel* lblRowName_ = nullptr;
  QLineEdit* edtKitchenName_ = nullptr;
  TfraPrinterConnectionCard* fraConnectionCard_ = nullptr;
  QWidget* pnlRoutingPlaceholder_ = nullptr;
  QLabel* lblRoutingPlaceholder_ = nullptr;
  QWidget* pnlFooter_ = nullptr;
  TAppBaseButton* btnSaveKitchen_ = nullptr;
  TAppBaseButton* btnDeleteKitchen_ = nullptr;
  // One button per tab.
  std::vector<TAppBaseButton*> tabs_;

  QList<TPrinterProfile> profiles_;
  // Starts at -1, outside every index of profiles_, while newMode_ starts true.
  int selectedIndex_ = -1;
  bool newMode_ = true;
  TPrinterProfile draft_;
  // The stored printer the editor was loaded with, or the blank draft of a new one.
  TPrinterProfile loaded_;
  // Kept apart from draft_ so connection edits can be held before they are copied into the
  // profile.
  TPrinterConnectionConfig editConnection_;
};
