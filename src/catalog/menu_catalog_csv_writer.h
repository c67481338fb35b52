#pragma once

#include "catalog/menu_catalog_import_types.h"

// Writes a package record as a folder: UTF-8 with a byte order mark, CR LF
// between lines and none after the last, fields quoted only where needed.
class TMenuCatalogCsvWriter {
 public:
  // The package is written into a temporary sibling folder and moved into place
  // only when every file is complete, so a failed export leaves nothing
  // half-written. Files of the same names in an existing folder are replaced.
  static void WritePackage(const QString& folder, const TMenuCatalogImportPackage& package);
  static void WriteLines(const QString& fullPath, const QStringList& lines);
  static void WriteReadme(const QString& folder);
  static QStringList ReadmeLines();
};
