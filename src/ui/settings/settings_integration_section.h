#pragma once

#include "ui/settings/settings_common.h"

#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QScrollArea;
class TAppRoundPanel;
class TAppTileButton;

// The assistant's connection: on or off, directly with the store's own API key or
// through the store server after a login, and the two model ids.
class TfraSettingsIntegrationSection : public TSettingsSection {
  Q_OBJECT
 public:
  // The chat-completions host of the direct mode, shown to the owner.
  static inline const QString kUpstageApiHost = QStringLiteral("api.upstage.ai");

  explicit TfraSettingsIntegrationSection(QWidget* owner = nullptr);
  void ApplyLanguage() override;
  // Refreshes only what depends on the login; the fields keep what was typed.
  void ReloadData() override;
  void LayoutSection() override;
  // Stored settings into the fields; each time the section is shown.
  void LoadSettings();
  void HandleModeClick(QRadioButton* clicked);
  // False when nothing was stored (the error is shown).
  bool SaveSettings();
  bool HasUnsavedChanges() override;
  bool SaveChanges() override { return SaveSettings(); }

  QCheckBox* EnabledCheck() const { return chkAiEnabled_; }
  QRadioButton* DirectRadio() const { return rbAiDirect_; }
  QRadioButton* ProxyRadio() const { return rbAiServerProxy_; }
  QLineEdit* ApiKeyEdit() const { return edtApiKey_; }
  QComboBox* RoutingModelList() const { return cboRoutingModel_; }
  QComboBox* SummaryModelList() const { return cboSummaryModel_; }
  QLabel* ModeStatus() const { return lblModeStatus_; }
  TAppTileButton* LoginButton() const { return btnServerLogin_; }
  TAppTileButton* SaveButton() const { return btnSaveAiSettings_; }

 Q_SIGNALS:
  void OnSettingsChanged(QWidget* sender);
  void OnLoginRequested(QWidget* sender);

 private:
  void UpdateModeStatus();
  void UpdateLoginButton();
  // The five stored values as Save would write them from the fields.
  QStringList EditedValues() const;

  QScrollArea* scrollContent_ = nullptr;
  QWidget* pnlRoot_ = nullptr;
  TAppRoundPanel* pnlCard_ = nullptr;
  QLabel* lblTitle_ = nullptr;
  QLabel* lblDescription_ = nullptr;
  QCheckBox* chkAiEnabled_ = nullptr;
  QLabel* lblModeCaption_ = nullptr;
  QRadioButton* rbAiDirect_ = nullptr;
  QRadioButton* rbAiServerProxy_ = nullptr;
  QLabel* lblKeyCaption_ = nullptr;
  QLineEdit* edtApiKey_ = nullptr;
  QLabel* lblRoutingCaption_ = nullptr;
  QComboBox* cboRoutingModel_ = nullptr;
  QLabel* lblSummaryCaption_ = nullptr;
  QComboBox* cboSummaryModel_ = nullptr;
  QLabel* lblRecommendation_ = nullptr;
  QLabel* lblModeStatus_ = nullptr;
  TAppTileButton* btnServerLogin_ = nullptr;
  TAppTileButton* btnSaveAiSettings_ = nullptr;
  // EditedValues() after the last load or save, to tell unsaved edits.
  QStringList shownValues_;
};

// A card with a title, a description and an examples line, for a section that has
// no settings yet.
class TfraSettingsPlaceholderSection : public TSettingsSection {
  Q_OBJECT
 public:
  explicit TfraSettingsPlaceholderSection(QWidget* owner = nullptr);
  void SetTexts(const QString& title, const QString& description, const QString& items);
  void ApplyStyle();
  void LayoutSection() override;

  QString Title() const;
  QString Description() const;
  QString Items() const;

 private:
  QScrollArea* scrollContent_ = nullptr;
  QWidget* pnlRoot_ = nullptr;
  TAppRoundPanel* pnlPlaceholderCard_ = nullptr;
  QLabel* lblPlaceholderTitle_ = nullptr;
  QLabel* lblPlaceholderDesc_ = nullptr;
  QLabel* lblPlaceholderItems_ = nullptr;
};
