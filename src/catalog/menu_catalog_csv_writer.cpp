/*
 * Writes a package record as a folder of CSV files plus a readme, using the column layouts the
 * parser reads back by name. WriteFiles turns each row list into text lines with Lines and hands
 * each file to WriteLines. WritePackage wraps WriteFiles in a staging folder beside the target,
 * then moves the finished files into place. The staging folder is removed on both success and
 * failure.
 */
#include "catalog/menu_catalog_csv_writer.h"

#include "core/app_csv_utils.h"
#include "core/app_file_utils.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <cstdio>

namespace {

using namespace MenuCatalogImportTypes;

// The header line always comes first, so an empty row vector gives a header-only file, which the
// parser accepts as zero rows. The `cells` callback must list the values in the same order as the
// header columns.
template <typename Row, typename Cells>
QStringList Lines(const QStringList& header, const std::vector<Row>& rows, Cells cells) {
  QStringList lines;
  lines.reserve(static_cast<qsizetype>(rows.size()) + 1);
  lines.append(AppCsvUtils::JoinCsvRow(header));
  for (const Row& r : rows) lines.append(AppCsvUtils::JoinCsvRow(cells(r)));
  return lines;
}

// Each file is written complete before the next one starts, into whatever folder it is given. In
// WritePackage that folder is always the staging folder.
void WriteFiles(const QString& folder, const TMenuCatalogImportPackage& p) {
  const TMenuCatalogImportManifest& m = p.Manifest;
  // The manifest is one header line and one data line. Its values must follow ManifestColumns()'s
  // order, because the reader finds each value by the header name above it.
  TMenuCatalogCsvWriter::WriteLines(
      QDir(folder).filePath(kManifestFile),
      {AppCsvUtils::JoinCsvRow(ManifestColumns()),
       AppCsvUtils::JoinCsvRow({QString::number(m.FormatVersion), m.ExportedAt, m.StoreProfileId, m.StoreName,
                                m.CurrencyCode, QString::number(m.CurrencyMinorUnit),
                                QString::number(m.CurrencyDisplayDecimals), m.ImportModeHint})});
  TMenuCatalogCsvWriter::WriteLines(QDir(folder).filePath(kCategoriesFile),
                                    Lines(CategoryColumns(), p.Categories, [](const auto& r) {
                                      return QStringList{r.CategoryCode, r.Name, r.SortOrder, r.IsActive,
                                                         r.DefaultTaxTreatment, r.KitchenPrinterProfileCode};
                                    }));
  TMenuCatalogCsvWriter::WriteLines(
      QDir(folder).filePath(kMenusFile), Lines(MenuColumns(), p.Menus, [](const auto& r) {
        return QStringList{r.MenuCode,         r.Name,
                           r.CategoryCode,     r.BasePrice,
                           r.Description,      r.SortOrder,
                           r.IsSoldOut,        r.IsHidden,
                           r.IsRecommended,    r.TaxTreatment,
                           r.AutoDiscountKind, r.AutoDiscountValue,
                           r.AutoDiscountMinQuantity, r.AutoDiscountReason,
                           r.KitchenPrinterProfileCode};
      }));
  TMenuCatalogCsvWriter::WriteLines(QDir(folder).filePath(kOptionGroupsFile),
                                    Lines(OptionGroupColumns(), p.OptionGroups, [](const auto& r) {
                                      return QStringList{r.GroupCode,      r.Name,           r.SelectionType,
                                                         r.MinSelectCount, r.MaxSelectCount, r.AllowDuplicate,
                                                         r.SortOrder,      r.IsActive};
                                    }));
  TMenuCatalogCsvWriter::WriteLines(QDir(folder).filePath(kOptionItemsFile),
                                    Lines(OptionItemColumns(), p.OptionItems, [](const auto& r) {
                                      return QStringList{r.GroupCode,  r.ItemCode, r.Name,     r.PriceDelta,
                                                         r.IsDefault, r.IsHidden, r.SortOrder};
                                    }));
  TMenuCatalogCsvWriter::WriteLines(QDir(folder).filePath(kMenuOptionLinksFile),
                                    Lines(MenuOptionLinkColumns(), p.MenuOptionLinks, [](const auto& r) {
                                      return QStringList{r.MenuCode,          r.GroupCode,
                                                         r.LinkSortOrder,     r.RequiredOverride,
                                                         r.MinSelectOverride, r.MaxSelectOverride};
                                    }));
  // The file is left out when the package has no kitchen printer rows. The parser treats a missing
  // kitchen printer file as no rows.
  if (!p.KitchenPrinters.empty())
    TMenuCatalogCsvWriter::WriteLines(QDir(folder).filePath(kKitchenPrintersFile),
                                      Lines(KitchenPrinterColumns(), p.KitchenPrinters, [](const auto& r) {
                                        return QStringList{r.ProfileCode, r.DisplayName, r.StationCode, r.IsEnabled};
                                      }));
  TMenuCatalogCsvWriter::WriteReadme(folder);
}

// Both paths are converted to the local file-name encoding for the C library's rename. Any nonzero
// result throws with both paths named.
void MoveOrThrow(const QString& from, const QString& to) {
  // rename(2) replaces an existing file of the target name in one step.
  if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
    throw EMenuCatalogCsvException(QStringLiteral("Cannot move %1 to %2").arg(from, to));
}

}  // namespace

// Fixed text for the readme file. The parser does not read it back.
QStringList TMenuCatalogCsvWriter::ReadmeLines() {
  return {QStringLiteral("Velto-POS AI Menu Catalog CSV Package"),
          QStringLiteral("format_version=1"),
          QStringLiteral("Import mode: merge upsert (default)"),
          QString(),
          QStringLiteral("Files:"),
          QStringLiteral("- manifest.csv       Store and currency context (required for import)"),
          QStringLiteral("- categories.csv     Menu categories"),
          QStringLiteral("- menus.csv          Products"),
          QStringLiteral("- option_groups.csv  Shared option groups"),
          QStringLiteral("- option_items.csv   Options within groups"),
          QStringLiteral("- menu_option_links.csv  Which options apply to which menu"),
          QStringLiteral("- kitchen_printers_lookup.csv  Valid kitchen printer codes (reference)"),
          QString(),
          QStringLiteral("Money columns use major units (see manifest currency_minor_unit)."),
          QStringLiteral("Do not remove header rows."),
          QStringLiteral("Save as UTF-8 CSV if editing in Excel.")};
}

// Lines are joined here rather than each being terminated. An empty list therefore writes an empty
// text.
void TMenuCatalogCsvWriter::WriteLines(const QString& fullPath, const QStringList& lines) {
  AppFileUtils::WriteUtf8TextFile(fullPath, lines.join(QStringLiteral("\r\n")));
}

void TMenuCatalogCsvWriter::WriteReadme(const QString& folder) {
  WriteLines(QDir(folder).filePath(kReadmeFile), ReadmeLines());
}

void TMenuCatalogCsvWriter::WritePackage(const QString& folder, const TMenuCatalogImportPackage& package) {
  // cleanPath drops a trailing "/", so fileName() is the folder's own name and not empty. Example:
  // "/x/out/" gives "out", and the parent is "/x".
  const QFileInfo target(QDir::cleanPath(folder));
  const QString parent = target.absolutePath();
  if (!QDir().mkpath(parent)) throw EMenuCatalogCsvException(QStringLiteral("Cannot create the folder %1").arg(parent));
  // The staging folder is a hidden sibling in the same parent, named from the target plus the
  // first 8 characters of a new UUID, such as ".out.partial-1a2b3c4d".
  const QString staging = QDir(parent).filePath(QStringLiteral(".%1.partial-%2")
                                                    .arg(target.fileName(),
                                                         QUuid::createUuid().toString(QUuid::WithoutBraces).left(8)));
  try {
    // mkdir fails when the name already exists, so an existing folder is never reused as staging.
    if (!QDir().mkdir(staging))
      throw EMenuCatalogCsvException(QStringLiteral("Cannot create the folder %1").arg(staging));
    WriteFiles(staging, package);
    const QString finalPath = target.absoluteFilePath();
    // A new target is made by renaming the whole staging folder in one step, which also consumes
    // the staging folder.
    if (!QFileInfo::exists(finalPath)) {
      MoveOrThrow(staging, finalPath);
      return;
    }
    // The folder is already there (the owner picked it): the complete files
    // replace theirs one by one, each in a single step.
    for (const QString& name : QDir(staging).entryList(QDir::Files))
      MoveOrThrow(QDir(staging).filePath(name), QDir(finalPath).filePath(name));
    QDir(staging).removeRecursively();
  } catch (...) {
    QDir(staging).removeRecursively();
    throw;
  }
}
