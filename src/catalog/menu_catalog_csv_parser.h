#pragma once

#include "catalog/menu_catalog_import_types.h"

#include <QHash>

// Reads a package folder into raw cells. Checks only what is needed to find the
// data: folder, files, text encoding, quoting, header rows and the manifest.
class TMenuCatalogCsvParser {
 public:
  using THeaderIndex = QHash<QString, int>;  // trimmed lower-case column name -> position

  static TMenuCatalogImportPackage ReadPackage(const QString& folder);
  // `line` is the file line of the data row, named when a value is out of range.
  static TMenuCatalogImportManifest ReadManifest(const THeaderIndex& header, const QStringList& row, int line = 2);
  static void RequireFile(const QString& fullPath, const QString& fileName);

  // One file's kept rows (blank and "#" rows dropped), cells trimmed and
  // composed (NFC); `lines`, when given, receives the file line each kept row
  // starts on. Raises for text that is not UTF-8 and for an open quote.
  static QList<QStringList> ReadRows(const QString& fullPath, const QString& fileName, QList<int>* lines = nullptr);
  static THeaderIndex BuildHeaderIndex(const QStringList& headerRow);
  static QString Cell(const THeaderIndex& header, const QStringList& row, const QString& column);
};
