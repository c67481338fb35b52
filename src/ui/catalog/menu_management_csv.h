#pragma once

#include "catalog/menu_catalog_import_types.h"

#include <QString>

class QWidget;
class TMenuCatalogImportService;

// The CSV package popups as the menu management screen starts them.
namespace MenuManagementCsv {

void ShowHelp(QWidget* owner);
// 0 cancelled, 1 the whole catalog, 2 the empty template.
int ChooseExportMode(QWidget* owner);
// Shows the validated package and imports it on the owner's word; true only when
// an import was committed.
bool RunImportPreview(QWidget* owner, TMenuCatalogImportService& service,
                      const TMenuCatalogImportValidationResult& validation, const QString& storeProfileId,
                      const TMenuCatalogImportPackage& package);

}  // namespace MenuManagementCsv
