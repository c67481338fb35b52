#pragma once

#include "core/app_error.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// The menu catalog CSV package as read from or written to a folder: every cell is
// raw text with the file and row it came from. Value rules live in the validator,
// the mapping onto catalog records in the import.

struct TMenuCatalogCsvRowRef {
  QString FileName;
  std::int32_t RowNumber = 0;  // header = 1, data rows from 2, counting kept rows only; 0 = whole file
};

struct TMenuCatalogImportManifest {
  std::int32_t FormatVersion = 0;
  QString ExportedAt;
  QString StoreProfileId;
  QString StoreName;
  QString CurrencyCode;
  std::int32_t CurrencyMinorUnit = 0;
  std::int32_t CurrencyDisplayDecimals = 0;
  QString ImportModeHint;
};

struct TMenuCatalogImportCategoryRow {
  TMenuCatalogCsvRowRef RowRef;
  QString CategoryCode, Name, SortOrder, IsActive, DefaultTaxTreatment, KitchenPrinterProfileCode;
};

struct TMenuCatalogImportMenuRow {
  TMenuCatalogCsvRowRef RowRef;
  QString MenuCode, Name, CategoryCode, BasePrice, Description, SortOrder, IsSoldOut, IsHidden, IsRecommended,
      TaxTreatment, AutoDiscountKind, AutoDiscountValue, AutoDiscountMinQuantity, AutoDiscountReason,
      KitchenPrinterProfileCode;
};

struct TMenuCatalogImportOptionGroupRow {
  TMenuCatalogCsvRowRef RowRef;
  QString GroupCode, Name, SelectionType, MinSelectCount, MaxSelectCount, AllowDuplicate, SortOrder, IsActive;
};

struct TMenuCatalogImportOptionItemRow {
  TMenuCatalogCsvRowRef RowRef;
  QString GroupCode, ItemCode, Name, PriceDelta, IsDefault, IsHidden, SortOrder;
};

struct TMenuCatalogImportMenuOptionLinkRow {
  TMenuCatalogCsvRowRef RowRef;
  QString MenuCode, GroupCode, LinkSortOrder, RequiredOverride, MinSelectOverride, MaxSelectOverride;
};

struct TMenuCatalogImportKitchenPrinterRow {
  TMenuCatalogCsvRowRef RowRef;
  QString ProfileCode, DisplayName, StationCode, IsEnabled;
};

struct TMenuCatalogImportPackage {
  QString FolderPath;
  TMenuCatalogImportManifest Manifest;
  std::vector<TMenuCatalogImportCategoryRow> Categories;
  std::vector<TMenuCatalogImportMenuRow> Menus;
  std::vector<TMenuCatalogImportOptionGroupRow> OptionGroups;
  std::vector<TMenuCatalogImportOptionItemRow> OptionItems;
  std::vector<TMenuCatalogImportMenuOptionLinkRow> MenuOptionLinks;
  std::vector<TMenuCatalogImportKitchenPrinterRow> KitchenPrinters;
};

// Every package-level fault of the reader (and the writer's refusals).
class EMenuCatalogCsvException : public AppError {
 public:
  using AppError::AppError;
};

struct TMenuCatalogImportIssue {
  std::uint8_t Severity = 0;  // 0 error, 1 warning
  QString FileName;
  std::int32_t RowNumber = 0;
  QString ColumnName;
  QString Message;  // English
  // The message as a (Korean, English) pattern pair with "%s" places and the
  // values that fill them, so a screen can show it in the program's language.
  // Empty patterns: only `Message` is known.
  QString KoreanPattern;
  QString EnglishPattern;
  QStringList Args;
};

// A (Korean, English) message pattern with "%s" places.
struct TMenuCatalogImportText {
  const char* Korean;
  const char* English;
};

struct TMenuCatalogImportValidationContext {
  QString StoreProfileId;
  QString CurrencyCode;
  std::int32_t CurrencyMinorUnit = -1;  // negative: unknown
};

struct TMenuCatalogImportValidationResult {
  std::vector<TMenuCatalogImportIssue> Issues;
  bool CurrencyMismatch = false;
  bool StoreMismatch = false;
};

namespace MenuCatalogImportTypes {

// File names and the column order the writer uses.
inline const QString kManifestFile = QStringLiteral("manifest.csv");
inline const QString kCategoriesFile = QStringLiteral("categories.csv");
inline const QString kMenusFile = QStringLiteral("menus.csv");
inline const QString kOptionGroupsFile = QStringLiteral("option_groups.csv");
inline const QString kOptionItemsFile = QStringLiteral("option_items.csv");
inline const QString kMenuOptionLinksFile = QStringLiteral("menu_option_links.csv");
inline const QString kKitchenPrintersFile = QStringLiteral("kitchen_printers_lookup.csv");
inline const QString kReadmeFile = QStringLiteral("README.txt");
inline constexpr int kFormatVersion = 1;

QStringList ManifestColumns();
QStringList CategoryColumns();
QStringList MenuColumns();
QStringList OptionGroupColumns();
QStringList OptionItemColumns();
QStringList MenuOptionLinkColumns();
QStringList KitchenPrinterColumns();

// Limits shared by the validator and the catalog editors, so whatever the
// editors store can be exported and imported again.
inline constexpr int kMaxCodeLength = 32;
inline constexpr int kMaxNameLength = 80;
inline constexpr int kMaxDescriptionLength = 500;
inline constexpr int kMaxMinSelectCount = 99;
inline constexpr int kMaxMinorUnit = 3;
// Larger files are refused before they are read: a folder picked by mistake
// must not freeze the window.
inline constexpr qint64 kMaxFileBytes = 20LL * 1024 * 1024;

TMenuCatalogCsvRowRef MakeRowRef(const QString& fileName, int rowNumber);

// Major units with exactly `digits` fraction digits after "."; "-" in front of a
// negative amount.
QString FormatMoneyText(int digits, std::int64_t amount);
// Reads a money cell: "." is the decimal point with at most `digits` fraction
// digits ("1." is 1 when the currency has minor digits), "," only groups
// thousands in threes. Digits outside 0..3, more fraction digits than the
// currency has and amounts beyond 64 bits fail.
bool TryParseMoneyText(const QString& text, int digits, std::int64_t& amount);

// 1 to 32 characters of A-Z, a-z, 0-9, "-" and "_".
bool IsValidCode(const QString& text);
// Codes are one thing whatever their letter case: the key under which they are
// compared for uniqueness, references and lookups.
QString CodeKey(const QString& code);

// An issue filled in from its patterns: `Message` in English, with the patterns
// and values kept for LocalIssueMessage.
TMenuCatalogImportIssue MakeIssue(std::uint8_t severity, const TMenuCatalogCsvRowRef& ref, const QString& column,
                                  const TMenuCatalogImportText& text, const QStringList& args = {});
// The issue's message in the program's language; file, row, column and the
// values it names stay as they are.
QString LocalIssueMessage(const TMenuCatalogImportIssue& issue);

int CountErrors(const std::vector<TMenuCatalogImportIssue>& issues);
int CountWarnings(const std::vector<TMenuCatalogImportIssue>& issues);
bool HasErrors(const std::vector<TMenuCatalogImportIssue>& issues);

// "true", "1", "yes" / "false", "0", "no" (trimmed, ASCII case ignored).
bool TryParseBool(const QString& text, bool& value);
bool IsTrueWord(const QString& text);
// A signed whole number in 32 bits (trimmed); blank is not a number.
bool TryParseInt(const QString& text, int& value);

}  // namespace MenuCatalogImportTypes
