#pragma once

#include "catalog/menu_catalog_import_types.h"
#include "catalog/printer_route_sync_service.h"
#include "domain/menu_catalog_repository.h"

#include <memory>

struct TMenuCatalogImportCommitResult {
  bool Success = false;
  int CategoriesInserted = 0;
  int CategoriesUpdated = 0;
  int MenusInserted = 0;
  int MenusUpdated = 0;
  int OptionGroupsInserted = 0;
  int OptionGroupsUpdated = 0;
  int OptionItemsInserted = 0;
  int OptionItemsUpdated = 0;
  int LinksInserted = 0;
  int LinksUpdated = 0;
  int KitchenRoutesWritten = 0;
  QString Message;
};

// The one way a CSV package enters the database. Merges by code (ASCII case
// ignored): matching rows are updated, others inserted, nothing the package does
// not mention is deleted. Runs on the main terminal only, validates again and
// writes everything, kitchen routes included, in one transaction it owns.
class TMenuCatalogImportService {
 public:
  explicit TMenuCatalogImportService(IMenuCatalogRepositoryPtr catalog = nullptr,
                                     IPrinterRouteRuleRepositoryPtr routes = nullptr);

  TMenuCatalogImportPackage ParsePackage(const QString& folder) const;
  // Codes of the store's kitchen printers, disabled ones included: a package
  // exported here names them and must import again (with a warning for a
  // disabled printer, whose route is kept).
  QStringList KnownKitchenPrinterCodes() const;
  // Codes whose every kitchen printer is disabled.
  QStringList DisabledKitchenPrinterCodes() const;
  TMenuCatalogImportValidationContext BuildValidationContext(const QString& storeProfileId) const;
  TMenuCatalogImportValidationResult ValidatePackage(const TMenuCatalogImportPackage& package,
                                                     const QString& storeProfileId) const;
  // Failures inside the transaction come back in the result; what fails before
  // it begins (the terminal check, the validation) raises.
  TMenuCatalogImportCommitResult ImportPackage(const TMenuCatalogImportPackage& package,
                                               const QString& storeProfileId);

 private:
  struct TStoredCatalog;
  void Commit(const TMenuCatalogImportPackage& package, const QString& storeProfileId,
              TMenuCatalogImportCommitResult& result);

  IMenuCatalogRepositoryPtr catalog_;
  IPrinterRouteRuleRepositoryPtr routes_;
  std::unique_ptr<TPrinterRouteSyncService> route_sync_;
};
