#pragma once

#include <QDialog>

#include <cstdint>

class TAppTileButton;

// Asks whether to export the whole catalog or an empty template.
class TfrmMenuCatalogExportModePopup : public QDialog {
  Q_OBJECT
 public:
  static constexpr std::uint8_t kNone = 0;
  static constexpr std::uint8_t kFullCatalog = 1;
  static constexpr std::uint8_t kEmptyTemplate = 2;

  explicit TfrmMenuCatalogExportModePopup(QWidget* owner = nullptr);

  // The chosen mode; kNone when the popup was closed without a choice.
  static std::uint8_t Execute(QWidget* owner);

  std::uint8_t Mode() const { return mode_; }
  TAppTileButton* FullButton() const { return full_; }
  TAppTileButton* TemplateButton() const { return template_; }
  TAppTileButton* CloseButton() const { return close_; }

 private:
  TAppTileButton* MakeModeTile(std::uint8_t mode, int top, const QString& caption);

  std::uint8_t mode_ = kNone;
  TAppTileButton* full_ = nullptr;
  TAppTileButton* template_ = nullptr;
  TAppTileButton* close_ = nullptr;
};
