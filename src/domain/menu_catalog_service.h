#pragma once

#include "core/app_error.h"
#include "domain/menu_catalog_repository.h"

#include <QString>

#include <vector>

// Raised when product data is changed on a terminal other than the main one.
class EMenuCatalogEditNotAllowed : public AppError {
 public:
  using AppError::AppError;
};

// What screens hold to read and change the menu catalog. Reads go straight to the
// repository; every write first checks that this terminal may change product data
// and then runs in one transaction, so a failure leaves the catalog as it was.
class TMenuCatalogService {
 public:
  explicit TMenuCatalogService(IMenuCatalogRepositoryPtr repository = nullptr);

  std::vector<TMenuCategoryInfo> ListActiveCategories(const QString& storeProfileId);
  std::vector<TMenuCatalogItem> ListVisibleMenus(const QString& storeProfileId);
  std::vector<TOptionGroupInfo> ListOptionGroups(const QString& storeProfileId);
  std::vector<TMenuOptionGroupLinkInfo> ListMenuOptionGroupLinks(const QString& menuId);

  // Raises EMenuCatalogEditNotAllowed unless this is the main terminal.
  void EnsureEditAllowed() const;

  // Both return the id the row is stored under: a new row's id is made here, so
  // the caller can select or link what it has just created.
  QString SaveCategory(const TMenuCategoryInfo& category, const QString& storeProfileId);
  void DeleteCategory(const QString& categoryId);
  void HideMenu(const QString& menuId);
  // Saves the menu with exactly the given option group links: stored links not
  // given are deleted, and each linked group is stored as given. Items of a linked
  // group that are hidden and not among the given items stay as they are, since a
  // group picked from the store's list comes without its hidden items.
  QString SaveMenu(const TMenuCatalogItem& menu, const QString& storeProfileId,
                   const std::vector<TMenuOptionGroupLinkInfo>& links);

  bool AllowEditOnSecondary() const { return allowEditOnSecondary_; }
  IMenuCatalogRepository& Repository() { return *repository_; }

 private:
  IMenuCatalogRepositoryPtr repository_;
  bool allowEditOnSecondary_ = false;
};
