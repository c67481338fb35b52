#pragma once

#include "catalog/menu_catalog_import_types.h"

#include <QSet>

// Checks a read package before anything is written and collects every finding,
// so the preview can list them all. Codes are compared ignoring ASCII letter
// case everywhere (uniqueness and references alike), as the import matches them.
class TMenuCatalogImportValidator {
 public:
  // The store's kitchen printer codes; a code among the disabled ones is known
  // too, and naming it is a warning rather than an error.
  explicit TMenuCatalogImportValidator(const QStringList& knownKitchenPrinterCodes,
                                       const QStringList& disabledKitchenPrinterCodes = {});

  TMenuCatalogImportValidationResult Validate(const TMenuCatalogImportPackage& package,
                                              const TMenuCatalogImportValidationContext& context);

  // Every finding goes through here: severity 0 an error, 1 a warning; the
  // message in both interface languages, filled with `args`.
  void AddIssue(std::uint8_t severity, const TMenuCatalogCsvRowRef& ref, const QString& column,
                const TMenuCatalogImportText& message, const QStringList& args = {});
  QSet<QString> ValidateCategories(const TMenuCatalogImportPackage& package);
  QSet<QString> ValidateOptionGroups(const TMenuCatalogImportPackage& package);
  void ValidateOptionItems(const TMenuCatalogImportPackage& package, const QSet<QString>& groupCodes);
  QSet<QString> ValidateMenus(const TMenuCatalogImportPackage& package, const QSet<QString>& categoryCodes);
  void ValidateMenuOptionLinks(const TMenuCatalogImportPackage& package, const QSet<QString>& menuCodes,
                               const QSet<QString>& groupCodes);
  void CheckKitchenPrinterCode(const TMenuCatalogCsvRowRef& ref, const QString& column, const QString& cell);

 private:
  // A required code: blank, format and (ignoring case) duplicate checks; the code
  // counts as seen even when its format is bad.
  void CheckCode(const TMenuCatalogCsvRowRef& ref, const char* column, const QString& cell, QSet<QString>& seen);
  // Integer cell: blank reads as 0; false (and value 0) when not a number.
  bool CheckInteger(const TMenuCatalogCsvRowRef& ref, const char* column, const QString& cell,
                    const TMenuCatalogImportText& message, int& value);
  void CheckBool(const TMenuCatalogCsvRowRef& ref, const char* column, const QString& cell,
                 const TMenuCatalogImportText& message);
  void CheckMoney(const TMenuCatalogCsvRowRef& ref, const char* column, const QString& cell, bool required);
  // Categories name the column in their sort_order messages.
  void CheckSortOrder(const TMenuCatalogCsvRowRef& ref, const QString& cell, bool namesColumn);
  // Required; with `limited`, at most 80 characters.
  void CheckName(const TMenuCatalogCsvRowRef& ref, const QString& cell, bool limited);
  void Error(const TMenuCatalogCsvRowRef& ref, const QString& column, const TMenuCatalogImportText& text,
             const QStringList& args = {});

  QSet<QString> known_kitchen_printer_codes_;     // code keys, disabled ones included
  QSet<QString> disabled_kitchen_printer_codes_;  // code keys
  std::vector<TMenuCatalogImportIssue> issues_;
  int money_minor_unit_ = 0;
};
