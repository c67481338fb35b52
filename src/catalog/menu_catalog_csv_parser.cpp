/*
 * Turns a package folder of CSV files into the package record's raw text cells. ReadPackage checks
 * the folder, reads manifest.csv through ReadRows, BuildHeaderIndex and ReadManifest, then reads
 * each data file through ReadDataFile. ReadDataFile maps every data row's cells by column name
 * into a row record tagged with its file and row reference. ReadRows is the only path from bytes
 * to rows: it strips a byte order mark, rejects text that is not UTF-8 and unclosed quotes, drops
 * comment and empty rows, then trims and composes every cell. Only the manifest's values are
 * checked here; data cells stay text for later stages.
 */
#include "catalog/menu_catalog_csv_parser.h"

#include "core/app_csv_utils.h"
#include "core/app_file_utils.h"
#include "core/app_text.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

using namespace MenuCatalogImportTypes;

// A row with no cells at all also counts as blank, because the loop finds nothing and falls
// through to true. Example: {"  # note", "x"} is skipped, while {"", "Latte"} is kept.
bool IsSkippedRow(const QStringList& row) {
  // Only rows with nothing in any cell and comment rows go: a row whose first
  // column is blank may still hold data, and the validator reports its blank key.
  if (!row.isEmpty() && AppText::Trim(row.front()).startsWith(QLatin1Char('#'))) return true;
  for (const QString& cell : row)
    if (!AppText::IsBlank(cell)) return false;
  return true;
}

// Shared reader for each data file. The first kept row is the header, and every later row becomes
// one Row whose cells are copied by the `fill` callback through the by-name `cell` lookup, so the
// column order in the file does not matter.
template <typename Row, typename Fill>
std::vector<Row> ReadDataFile(const QString& folder, const QString& fileName, Fill fill) {
  const QString path = QDir(folder).filePath(fileName);
  // A missing file is reported with both its name and its full path before any read is attempted.
  TMenuCatalogCsvParser::RequireFile(path, fileName);
  const QList<QStringList> rows = TMenuCatalogCsvParser::ReadRows(path, fileName);
  // A file holding only blank or comment rows ends up empty and is rejected here. A file with a
  // header and no data rows is accepted and yields an empty vector.
  if (rows.isEmpty()) throw EMenuCatalogCsvException(fileName + QStringLiteral(" must contain a header row"));
  const TMenuCatalogCsvParser::THeaderIndex header = TMenuCatalogCsvParser::BuildHeaderIndex(rows.front());
  std::vector<Row> result;
  result.reserve(static_cast<std::size_t>(rows.size() - 1));
  for (qsizetype i = 1; i < rows.size(); ++i) {
    Row row;
    // The number is the kept-row position plus one, so the header counts as 1 and the first data
    // row gets 2.
    row.RowRef = MakeRowRef(fileName, static_cast<int>(i + 1));
    // A column absent from the header, or a row shorter than the header, gives empty text rather
    // than an error.
    const auto cell = [&](const char* column) {
      return TMenuCatalogCsvParser::Cell(header, rows[i], QString::fromLatin1(column));
    };
    fill(row, cell);
    result.push_back(std::move(row));
  }
  return result;
}

}  // namespace

void TMenuCatalogCsvParser::RequireFile(const QString& fullPath, const QString& fileName) {
  if (!QFileInfo(fullPath).isFile())
    throw EMenuCatalogCsvException(AppText::Fill(QStringLiteral("%s not found: %s"), {fileName, fullPath}));
}

// Every file of the package goes through this method. The `lines` list, when given, stays index
// for index with the returned rows, so callers can name a file line for a kept row.
QList<QStringList> TMenuCatalogCsvParser::ReadRows(const QString& fullPath, const QString& fileName,
                                                   QList<int>* lines) {
  QByteArray bytes;
  try {
    // The read is capped at kMaxFileBytes. The file helper's AppError is rethrown as the parser's
    // own exception, so callers only have to catch one type.
    bytes = AppFileUtils::ReadFileBytes(fullPath, kMaxFileBytes);
  } catch (const AppError& e) {
    throw EMenuCatalogCsvException(e.Message());
  }
  // The byte order mark is removed before the UTF-8 check and the parse. Otherwise the first
  // header name would start with U+FEFF and its column lookup would fail.
  if (AppFileUtils::HasUtf8Bom(bytes)) bytes.remove(0, 3);
  // A spreadsheet's plain "CSV" save on a Korean system is CP949: decoding it
  // anyway would import garbled names.
  if (const int line = AppFileUtils::FirstInvalidUtf8Line(bytes))
    throw EMenuCatalogCsvException(
        QStringLiteral("%1 line %2: the text is not UTF-8. Save the file as \"CSV UTF-8\" and import again.")
            .arg(fileName)
            .arg(line));
  // ParseCsvText leaves openQuoteLine at 0 when every quote closes. It also fills rowLines with
  // the line each parsed row starts on, index for index with `parsed`.
  int openQuoteLine = 0;
  QList<int> rowLines;
  QList<QStringList> parsed = AppCsvUtils::ParseCsvText(QString::fromUtf8(bytes), &openQuoteLine, &rowLines);
  if (openQuoteLine > 0)
    throw EMenuCatalogCsvException(
        QStringLiteral("%1 line %2: a quoted field is never closed.").arg(fileName).arg(openQuoteLine));
  QList<QStringList> kept;
  kept.reserve(parsed.size());
  // The list is cleared so that stale entries from the caller cannot shift the alignment with the
  // kept rows.
  if (lines) lines->clear();
  for (qsizetype i = 0; i < parsed.size(); ++i) {
    QStringList& row = parsed[i];
    // The skip test runs on untrimmed cells. IsSkippedRow trims and checks blanks itself.
    if (IsSkippedRow(row)) continue;
    if (lines) lines->append(rowLines[i]);
    for (QString& cell : row) {
      cell = AppText::Trim(cell);
      // Decomposed Hangul (as some editors save it) is stored composed, so the
      // same name compares, sorts and prints as one.
      if (std::any_of(cell.cbegin(), cell.cend(), [](QChar c) { return c.unicode() >= 0x80; }))
        cell = cell.normalized(QString::NormalizationForm_C);
    }
    kept.append(std::move(row));
  }
  return kept;
}

// Names are keyed after trimming and ASCII lower-casing. A repeated name keeps the later position,
// because insert replaces the earlier entry. Example: the header " Name ,NAME" maps "name" to 1.
TMenuCatalogCsvParser::THeaderIndex TMenuCatalogCsvParser::BuildHeaderIndex(const QStringList& headerRow) {
  THeaderIndex index;
  for (int i = 0; i < headerRow.size(); ++i) index.insert(AppText::LowerAscii(AppText::Trim(headerRow[i])), i);
  return index;
}

// The requested column is normalised the same way as the header, so "Name" finds "name". Callers
// cannot tell a missing column from a blank cell, because both return empty text.
QString TMenuCatalogCsvParser::Cell(const THeaderIndex& header, const QStringList& row, const QString& column) {
  const auto it = header.constFind(AppText::LowerAscii(AppText::Trim(column)));
  if (it == header.constEnd() || it.value() >= row.size()) return {};
  return AppText::Trim(row[it.value()]);
}

// The two numeric fields must parse or the read stops. The display decimals are optional, and the
// text fields are checked only after the numbers, so a bad number is reported first.
TMenuCatalogImportManifest TMenuCatalogCsvParser::ReadManifest(const THeaderIndex& header, const QStringList& row,
                                                               int line) {
  const auto cell = [&](const char* column) { return Cell(header, row, QString::fromLatin1(column)); };
  TMenuCatalogImportManifest m;
  int number = 0;
  if (!TryParseInt(cell("format_version"), number))
    throw EMenuCatalogCsvException(QStringLiteral("manifest.csv: invalid format_version"));
  m.FormatVersion = number;
  m.ExportedAt = cell("exported_at");
  m.StoreProfileId = cell("store_profile_id");
  m.StoreName = cell("store_name");
  // The code is stored in upper case, so "krw" becomes "KRW".
  m.CurrencyCode = AppText::UpperAscii(cell("currency_code"));
  if (!TryParseInt(cell("currency_minor_unit"), number))
    throw EMenuCatalogCsvException(QStringLiteral("manifest.csv: invalid currency_minor_unit"));
  // Every money cell is scaled by 10^digits: beyond 3 no currency exists and the
  // scale would overflow.
  if (number < 0 || number > kMaxMinorUnit)
    throw EMenuCatalogCsvException(
        QStringLiteral("manifest.csv line %1: currency_minor_unit must be between 0 and 3, not %2.")
            .arg(line)
            .arg(number));
  m.CurrencyMinorUnit = number;
  // A blank or non-numeric display value falls back to the minor unit. Example: minor unit 2 with
  // a blank display column gives 2.
  m.CurrencyDisplayDecimals = TryParseInt(cell("currency_display_decimals"), number) ? number : m.CurrencyMinorUnit;
  m.ImportModeHint = cell("import_mode_hint");
  if (m.ExportedAt.isEmpty()) throw EMenuCatalogCsvException(QStringLiteral("manifest.csv: exported_at is required"));
  if (m.StoreProfileId.isEmpty())
    throw EMenuCatalogCsvException(QStringLiteral("manifest.csv: store_profile_id is required"));
  if (m.CurrencyCode.isEmpty())
    throw EMenuCatalogCsvException(QStringLiteral("manifest.csv: currency_code is required"));
  return m;
}

// Files are read in a fixed order: manifest, categories, menus, option groups, option items,
// links, then the optional kitchen printers. The first missing or unreadable file in that order
// stops the whole read.
TMenuCatalogImportPackage TMenuCatalogCsvParser::ReadPackage(const QString& folder) {
  if (!QFileInfo(folder).isDir())
    throw EMenuCatalogCsvException(AppText::Fill(QStringLiteral("Package folder not found: %s"), {folder}));
  TMenuCatalogImportPackage package;
  package.FolderPath = folder;

  const QString manifestPath = QDir(folder).filePath(kManifestFile);
  RequireFile(manifestPath, kManifestFile);
  QList<int> manifestLines;
  const QList<QStringList> manifestRows = ReadRows(manifestPath, kManifestFile, &manifestLines);
  // At least two kept rows are needed. Any manifest rows after the second are ignored.
  if (manifestRows.size() < 2)
    throw EMenuCatalogCsvException(QStringLiteral("manifest.csv must contain a header row and one data row"));
  package.Manifest = ReadManifest(BuildHeaderIndex(manifestRows[0]), manifestRows[1], manifestLines[1]);
  // The version is compared only after the manifest has parsed. A mismatch rejects the package
  // before any data file is read.
  if (package.Manifest.FormatVersion != kFormatVersion)
    throw EMenuCatalogCsvException(AppText::Fill(QStringLiteral("Unsupported format_version %d (expected %d)"),
                                                 {QString::number(package.Manifest.FormatVersion),
                                                  QString::number(kFormatVersion)}));

  package.Categories = ReadDataFile<TMenuCatalogImportCategoryRow>(folder, kCategoriesFile, [](auto& r, auto cell) {
    r.CategoryCode = cell("category_code");
    r.Name = cell("name");
    r.SortOrder = cell("sort_order");
    r.IsActive = cell("is_active");
    r.DefaultTaxTreatment = cell("default_tax_treatment");
    r.KitchenPrinterProfileCode = cell("kitchen_printer_profile_code");
  });
  package.Menus = ReadDataFile<TMenuCatalogImportMenuRow>(folder, kMenusFile, [](auto& r, auto cell) {
    r.MenuCode = cell("menu_code");
    r.Name = cell("name");
    r.CategoryCode = cell("category_code");
    r.BasePrice = cell("base_price");
    r.Description = cell("description");
    r.SortOrder = cell("sort_order");
    r.IsSoldOut = cell("is_sold_out");
    r.IsHidden = cell("is_hidden");
    r.IsRecommended = cell("is_recommended");
    r.TaxTreatment = cell("tax_treatment");
    r.AutoDiscountKind = cell("auto_discount_kind");
    r.AutoDiscountValue = cell("auto_discount_value");
    r.AutoDiscountMinQuantity = cell("auto_discount_min_quantity");
    r.AutoDiscountReason = cell("auto_discount_reason");
    r.KitchenPrinterProfileCode = cell("kitchen_printer_profile_code");
  });
  package.OptionGroups =
      ReadDataFile<TMenuCatalogImportOptionGroupRow>(folder, kOptionGroupsFile, [](auto& r, auto cell) {
        r.GroupCode = cell("group_code");
        r.Name = cell("name");
        r.SelectionType = cell("selection_type");
        r.MinSelectCount = cell("min_select_count");
        r.MaxSelectCount = cell("max_select_count");
        r.AllowDuplicate = cell("allow_duplicate");
        r.SortOrder = cell("sort_order");
        r.IsActive = cell("is_active");
      });
  package.OptionItems =
      ReadDataFile<TMenuCatalogImportOptionItemRow>(folder, kOptionItemsFile, [](auto& r, auto cell) {
        r.GroupCode = cell("group_code");
        r.ItemCode = cell("item_code");
        r.Name = cell("name");
        r.PriceDelta = cell("price_delta");
        r.IsDefault = cell("is_default");
        r.IsHidden = cell("is_hidden");
        r.SortOrder = cell("sort_order");
      });
  package.MenuOptionLinks =
      ReadDataFile<TMenuCatalogImportMenuOptionLinkRow>(folder, kMenuOptionLinksFile, [](auto& r, auto cell) {
        r.MenuCode = cell("menu_code");
        r.GroupCode = cell("group_code");
        r.LinkSortOrder = cell("link_sort_order");
        r.RequiredOverride = cell("required_override");
        r.MinSelectOverride = cell("min_select_override");
        r.MaxSelectOverride = cell("max_select_override");
      });

  // Reference only: optional, and a file without rows is no error.
  const QString kitchenPath = QDir(folder).filePath(kKitchenPrintersFile);
  // A kitchen printer file holding only blank or comment rows is treated as absent. One that holds
  // rows is read twice: once here to test for content, and again by ReadDataFile.
  if (QFileInfo(kitchenPath).isFile() && !ReadRows(kitchenPath, kKitchenPrintersFile).isEmpty())
    package.KitchenPrinters =
        ReadDataFile<TMenuCatalogImportKitchenPrinterRow>(folder, kKitchenPrintersFile, [](auto& r, auto cell) {
          r.ProfileCode = cell("profile_code");
          r.DisplayName = cell("display_name");
          r.StationCode = cell("station_code");
          r.IsEnabled = cell("is_enabled");
        });
  return package;
}
