/*
 * Thin wrappers that let the menu management screen open the package help, the export mode choice
 * and the import preview without including those dialogs itself.
 */
#include "ui/catalog/menu_management_csv.h"

#include "ui/catalog/menu_catalog_export_mode_popup.h"
#include "ui/catalog/menu_catalog_import_export_help.h"
#include "ui/catalog/menu_catalog_import_preview.h"

namespace MenuManagementCsv {

void ShowHelp(QWidget* owner) { TfrmMenuCatalogImportExportHelp::ShowHelp(owner); }

int ChooseExportMode(QWidget* owner) { return TfrmMenuCatalogExportModePopup::Execute(owner); }

bool RunImportPreview(QWidget* owner, TMenuCatalogImportService& service,
                      const TMenuCatalogImportValidationResult& validation, const QString& storeProfileId,
                      const TMenuCatalogImportPackage& package) {
  // The preview's own return value is passed on unchanged.
  return TfrmMenuCatalogImportPreview::Execute(owner, service, validation, storeProfileId, package);
}

}  // namespace MenuManagementCsv
