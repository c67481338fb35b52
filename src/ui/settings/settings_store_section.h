#pragma once

#include "ui/settings/settings_common.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class TAppBaseButton;
struct TIntlTaxDraft;

// One tax item row of the international mode: name, rate and a delete button.
class TIntlTaxEditRow {
 public:
  TIntlTaxEditRow(QWidget* rowsPanel, const std::function<void(TIntlTaxEditRow*)>& onDelete);
  ~TIntlTaxEditRow();
  TIntlTaxEditRow(const TIntlTaxEditRow&) = delete;
  TIntlTaxEditRow& operator=(const TIntlTaxEditRow&) = delete;
  void Layout(int top, int width);
  void ApplyLanguage();

  QWidget* Panel;
  QLineEdit* NameEdit;
  QLineEdit* RateEdit;
  QPushButton* DeleteButton;
  QString TaxCode;
};

// Store details and currency (one card), and how the store prices its taxes (the
// second card). Each card has its own Save; leaving the section with either
// card edited asks, and saving then stores every edited card.
class TfraSettingsStoreSection : public TSettingsSection {
  Q_OBJECT
 public:
  static constexpr int kMaxTaxRows = 3;

  explicit TfraSettingsStoreSection(QWidget* owner = nullptr);
  ~TfraSettingsStoreSection() override;
  void ApplyLanguage() override;
  void ReloadData() override;
  void LayoutSection() override;
  bool HasUnsavedChanges() override;
  // Saves each edited card in turn; false at the first one refused.
  bool SaveChanges() override;

  // Store card.
  void LoadStoreInfo();
  void FillCurrencyControls();
  void HandleCurrencyChange();
  // False when nothing was stored (refused by the owner or an error, shown).
  bool SaveStoreInfo();
  QString SelectedCurrencyCode() const;
  int SelectedDisplayDecimals() const;
  QLineEdit* StoreNameEdit() const { return edits_[0]; }
  QLineEdit* StoreEdit(int index) const { return edits_[static_cast<size_t>(index)]; }
  QComboBox* CurrencyList() const { return cboCurrency_; }
  QComboBox* DecimalsList() const { return cboDecimals_; }
  TAppBaseButton* SaveStoreButton() const { return btnSaveStore_; }
  QScrollArea* ScrollContent() const { return scrollContent_; }

  // Tax card.
  void LoadTaxSettings();
  void HandleTaxModeChange();
  void AddTaxRowClick();
  void DeleteTaxRow(TIntlTaxEditRow* row);
  // False when nothing was stored (a refused rate or an error, shown).
  bool SaveTaxSettings();
  QComboBox* TaxModeList() const { return cboTaxMode_; }
  QComboBox* TreatmentList() const { return cboTreatment_; }
  QLineEdit* VatEdit() const { return edtVat_; }
  QCheckBox* SupplyCheck() const { return chkSupply_; }
  QCheckBox* TaxDetailCheck() const { return chkTaxDetail_; }
  TAppBaseButton* AddTaxButton() const { return btnAddTax_; }
  TAppBaseButton* SaveTaxButton() const { return btnSaveTax_; }
  const std::vector<TIntlTaxEditRow*>& TaxRows() const { return taxRows_; }
  int LastAppliedModeIndex() const { return lastAppliedModeIndex_; }

 private:
  void BuildStoreCard();
  void BuildTaxCard();
  void ApplyTaxLanguage();
  void FillDecimals(int n, int selected);
  bool ConfirmInternational();
  void ApplyTaxModeState();
  void ClearTaxRows();
  void AddTaxRow(const QString& name, const QString& rateText, const QString& code);
  QString NextTaxCode() const;
  void LayoutTaxRows();
  int LayoutStoreCard(int width);
  int LayoutTaxCard(int top, int width);
  // What each card's Save would store from its controls, to tell unsaved edits.
  QStringList StoreCardValues() const;
  QStringList TaxCardValues() const;
  // The tax item rows as saved; a rate that is no number is -1.
  std::vector<TIntlTaxDraft> TaxDrafts() const;

  QScrollArea* scrollContent_ = nullptr;
  QWidget* pnlRoot_ = nullptr;
  QLabel* lblSectionTitle_ = nullptr;

  QWidget* pnlStoreCard_ = nullptr;
  QLabel* lblStoreHeader_ = nullptr;
  std::vector<QLabel*> captions_;    // name, biz no, owner, phone, address, currency, decimals
  std::vector<QLineEdit*> edits_;    // name, biz no, owner, phone, address
  QComboBox* cboCurrency_ = nullptr;
  QComboBox* cboDecimals_ = nullptr;
  QLabel* lblCurrencyNote_ = nullptr;
  TAppBaseButton* btnSaveStore_ = nullptr;
  QString loadedCurrencyCode_ = QStringLiteral("KRW");
  QStringList shownStoreValues_;
  bool fillingCurrency_ = false;

  QWidget* pnlTaxCard_ = nullptr;
  QLabel* lblTaxHeader_ = nullptr;
  QLabel* lblTaxHint_ = nullptr;
  QLabel* lblTreatment_ = nullptr;
  QComboBox* cboTreatment_ = nullptr;
  QLabel* lblVat_ = nullptr;
  QLineEdit* edtVat_ = nullptr;
  QLabel* lblTaxItems_ = nullptr;
  QLabel* lblColumnName_ = nullptr;
  QLabel* lblColumnRate_ = nullptr;
  QWidget* pnlTaxRows_ = nullptr;
  TAppBaseButton* btnAddTax_ = nullptr;
  QCheckBox* chkSupply_ = nullptr;
  QCheckBox* chkTaxDetail_ = nullptr;
  QLabel* lblTaxMode_ = nullptr;
  QComboBox* cboTaxMode_ = nullptr;
  TAppBaseButton* btnSaveTax_ = nullptr;
  std::vector<TIntlTaxEditRow*> taxRows_;
  // Every tax code shown since the last load, so a new row never takes the code
  // of another row, nor of one deleted before saving.
  QSet<QString> usedTaxCodes_;
  int lastAppliedModeIndex_ = 0;
  int storedInternationalMode_ = 2;
  QStringList shownTaxValues_;
  bool changingTaxMode_ = false;
};
