#pragma once

#include "payment/van_types.h"
#include "ui/settings/settings_common.h"

#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class TAppBaseButton;

// The card terminal (VAN) of this POS terminal: which provider approves card
// payments and how it is reached, with a connection test. Offered only in a
// Korean-language, KRW store.
class TfraSettingsVanSection : public TSettingsSection {
  Q_OBJECT
 public:
  explicit TfraSettingsVanSection(QWidget* owner = nullptr);
  void ApplyLanguage() override;
  void ReloadData() override;
  void LayoutSection() override;
  bool HasUnsavedChanges() override;
  bool SaveChanges() override { return SaveVan(); }

  void HandleProviderChange();
  void TestTerminal();
  // False when nothing was stored (the error is shown).
  bool SaveVan();

  static QString ProviderDisplayName(const QString& providerId);
  bool Available() const { return available_; }
  QString SelectedProviderId() const;
  TVanTerminalConfig ReadControls() const;
  QComboBox* ProviderList() const { return cboProvider_; }
  QLineEdit* TidEdit() const { return edtTerminalTid_; }
  QLineEdit* AgentHostEdit() const { return edtAgentHost_; }
  QLineEdit* AgentPortEdit() const { return edtAgentPort_; }
  QLabel* HealthValue() const { return lblHealthValue_; }
  QLabel* ManualNote() const { return lblManualFallbackNote_; }
  QLabel* UnavailableNotice() const { return lblUnavailableNotice_; }
  QWidget* Card() const { return pnlCard_; }
  TAppBaseButton* SaveButton() const { return btnSaveVan_; }

 private:
  void BuildProviderList();
  static QString UnavailableText();
  void LoadTerminal();
  void ShowConfig(const TVanTerminalConfig& config);
  void UpdateFieldVisibility();
  bool AgentFieldsVisible() const;

  QScrollArea* scrollContent_ = nullptr;
  QWidget* pnlRoot_ = nullptr;
  QLabel* lblSectionTitle_ = nullptr;
  QWidget* pnlCard_ = nullptr;
  QLabel* lblProviderCaption_ = nullptr;
  QComboBox* cboProvider_ = nullptr;
  QLabel* lblTidCaption_ = nullptr;
  QLineEdit* edtTerminalTid_ = nullptr;
  QLabel* lblAgentHostCaption_ = nullptr;
  QLineEdit* edtAgentHost_ = nullptr;
  QLabel* lblAgentPortCaption_ = nullptr;
  QLineEdit* edtAgentPort_ = nullptr;
  QLabel* lblManualFallbackNote_ = nullptr;
  QLabel* lblHealthCaption_ = nullptr;
  QLabel* lblHealthValue_ = nullptr;
  TAppBaseButton* btnTestTerminal_ = nullptr;
  TAppBaseButton* btnSaveVan_ = nullptr;
  QLabel* lblUnavailableNotice_ = nullptr;
  QStringList providerIds_;
  // The provider of the terminal's stored row when it is not one of the offered
  // ones: it stays offered, so showing and saving the section keeps it.
  QString storedProviderId_;
  // What the controls held after the last load or save, to tell unsaved edits.
  TVanTerminalConfig shownConfig_;
  bool available_ = false;
};
