#pragma once

#include "catalog/menu_catalog_import_types.h"
#include "domain/menu_catalog_repository.h"

#include <QHash>
#include <QSet>

// Turns the store's catalog (or an empty template) into a CSV package. Every
// category, menu, option group and option item gets a code, unique ignoring
// letter case (items within their group); codes derived here are saved on their
// rows, so importing the export again matches every row instead of adding a copy.
class TMenuCatalogExportService {
 public:
  using TUsedCodes = QSet<QString>;  // code keys

  explicit TMenuCatalogExportService(IMenuCatalogRepositoryPtr catalog = nullptr);

  // Writes the package into `folder` (created; see the writer for how).
  void ExportPackage(const QString& storeProfileId, const QString& folder, bool templateOnly);
  TMenuCatalogImportPackage BuildPackage(const QString& storeProfileId, bool templateOnly);
  TMenuCatalogImportManifest BuildManifest(const QString& storeProfileId) const;
  std::vector<TMenuCatalogImportKitchenPrinterRow> BuildKitchenPrinterRows() const;

  static QString MakeCodeFromName(const QString& name, const QString& prefix);
  static QString MakeUniqueCode(const QString& storedCode, const QString& name, TUsedCodes& usedCodes,
                                const QString& prefix);
  static QString BoolText(bool value);

  // The package folders this system offers first: Documents/Velto-POS AI/exports
  // and .../imports (the XDG documents folder, whatever its local name).
  static QString DefaultExportFolder();
  static QString DefaultImportFolder();
  // A new folder name under `parent` for one export: yyyyMMdd-HHmmss of now, with
  // "-2", "-3", ... when an earlier export of the same second took it.
  static QString NewExportFolder(const QString& parent);
  // The newest package under `parent` named as NewExportFolder names them (the
  // name carries the time of the export, which outlives a restart); empty when
  // there is none.
  static QString LatestExportFolder(const QString& parent);

 private:
  IMenuCatalogRepositoryPtr catalog_;
};
