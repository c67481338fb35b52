/*
 * Shows a fixed-size modal that asks whether to export the full catalog or an empty template. Each
 * mode tile stores its own mode constant in mode_ and accepts the dialog. The shared close tile
 * rejects it. Execute builds the popup on the stack and runs it through ModalRunner. It reads
 * Mode() only after an accepted run, so a closed popup always yields kNone.
 */
#include "ui/catalog/menu_catalog_export_mode_popup.h"

#include "core/app_locale.h"
#include "ui/catalog/menu_catalog_import_export_help.h"
#include "ui/kit/app_layout.h"
#include "ui/kit/app_tile_button.h"
#include "ui/kit/app_ui_utils.h"
#include "ui/popups/modal_runner.h"

#include <QLabel>

TfrmMenuCatalogExportModePopup::TfrmMenuCatalogExportModePopup(QWidget* owner)
    : QDialog(owner ? owner->window() : nullptr) {
  AppFonts::EnsureInstalled();
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(380, 236);
  setFont(AppFonts::UiFont(10));
  SetPanelColor(this, Qt::white);
  const QString caption = AppLocale::LocalText(QStringLiteral("CSV 내보내기"), QStringLiteral("Export CSV"));
  setWindowTitle(caption);
  auto* title = new QLabel(caption, this);
  title->setGeometry(30, 24, 300, 28);
  title->setFont(AppFonts::UiFont(14, true));
  title->setStyleSheet(QStringLiteral("color:#1F2937;"));
  auto* subtitle = new QLabel(
      AppLocale::LocalText(QStringLiteral("내보내기 방식을 선택하세요."), QStringLiteral("Select an export mode.")), this);
  subtitle->setGeometry(30, 56, 320, 20);
  subtitle->setStyleSheet(QStringLiteral("color:#6B7280;"));
  full_ = MakeModeTile(kFullCatalog, 96,
                       AppLocale::LocalText(QStringLiteral("전체 내보내기"), QStringLiteral("Export full catalog")));
  template_ = MakeModeTile(kEmptyTemplate, 160,
                           AppLocale::LocalText(QStringLiteral("빈 템플릿"), QStringLiteral("Empty template")));
  // The close tile is added after setFixedSize because it positions itself from the dialog's
  // width: 380 - 52 puts it at x = 328.
  close_ = AddCatalogPopupCloseTile(this);
}

// The lambda captures `mode` by value, so each tile writes its own constant. accept() then ends
// the modal loop with mode_ already set.
TAppTileButton* TfrmMenuCatalogExportModePopup::MakeModeTile(std::uint8_t mode, int top, const QString& caption) {
  auto* tile = new TAppTileButton(this);
  tile->setGeometry(30, top, 320, 52);
  AppTileButton::ApplyChoiceLook(tile);
  tile->SetCaption(caption);
  connect(tile, &TAppBaseButton::OnClick, this, [this, mode] {
    mode_ = mode;
    accept();
  });
  return tile;
}

std::uint8_t TfrmMenuCatalogExportModePopup::Execute(QWidget* owner) {
  TfrmMenuCatalogExportModePopup popup(owner);
  // Any result other than Accepted, such as the close tile or the title-bar close, returns kNone.
  if (ModalRunner::Exec(&popup) != QDialog::Accepted) return kNone;
  return popup.Mode();
}
