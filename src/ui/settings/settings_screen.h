#pragma once

#include <QWidget>

#include <array>

class QLabel;
class TAppBaseButton;
class TAppTileButton;
class TSettingsSection;

// The settings screen: a header with the back tile, a column of six section
// buttons and a host that shows one section at a time. Each section is created
// the first time it is shown and kept; the screen reopens on the section shown last.
// Leaving a section that holds unsaved edits (another section's button, its own,
// or the back tile) first asks whether to save them, drop them or stay.
class TfrmSettings : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kSectionCount = 6;
  enum Section { Receipt = 0, Kitchen = 1, Van = 2, Store = 3, OrderPrint = 4, Integration = 5 };

  explicit TfrmSettings(QWidget* owner = nullptr);
  ~TfrmSettings() override;

  void ApplyLanguage();
  void ReloadData();
  // Raises "Unsupported settings section." for an index outside 0 to 5.
  void ShowSection(int index);
  void RefreshIntegrationSection();
  // True when the shown section may be left: it had nothing unsaved, or the
  // owner saved (successfully) or dropped it. An error is shown and keeps the
  // owner there.
  bool ConfirmLeave();

  int CurrentSection() const { return current_; }
  TSettingsSection* SectionFrame(int index) const;
  TAppBaseButton* SectionButton(int index) const;
  TAppTileButton* BackButton() const { return btnBack_; }
  QLabel* TitleLabel() const { return lblTitle_; }

 Q_SIGNALS:
  void OnBack(QWidget* sender);
  void OnSettingsChanged(QWidget* sender);
  void OnLoginRequested(QWidget* sender);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ApplyStyle();
  void LayoutHeader();
  void LayoutContent();
  void LayoutSectionButtons();
  void UpdateButtonColors();
  TSettingsSection* EnsureSection(int index);
  void HandleSectionClick(QWidget* sender);
  bool ConfirmLeaveSection();

  QWidget* pnlHeader_ = nullptr;
  TAppTileButton* btnBack_ = nullptr;
  QLabel* lblTitle_ = nullptr;
  QWidget* pnlContent_ = nullptr;
  QWidget* pnlSectionNav_ = nullptr;
  QWidget* pnlSectionHost_ = nullptr;
  std::array<TAppBaseButton*, kSectionCount> buttons_{};
  std::array<TSettingsSection*, kSectionCount> sections_{};
  int current_ = 0;
};
