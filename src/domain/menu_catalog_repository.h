#pragma once

#include "domain/menu_catalog_types.h"

#include <QString>

#include <memory>
#include <vector>

// The menu catalog as stored locally: categories, menus, option groups with their
// items, and the links of option groups to menus. Every write stamps updated_at and
// marks the row "pending_sync" for the catalog push; categories and option groups
// are soft-deleted and menus hidden, only links are removed for good.
class IMenuCatalogRepository {
 public:
  virtual ~IMenuCatalogRepository() = default;

  virtual int CountMenus(const QString& storeProfileId) = 0;
  virtual std::vector<TMenuCategoryInfo> ListActiveCategories(const QString& storeProfileId) = 0;
  virtual std::vector<TMenuCatalogItem> ListVisibleMenus(const QString& storeProfileId) = 0;
  virtual std::vector<TOptionGroupInfo> ListOptionGroups(const QString& storeProfileId) = 0;
  virtual std::vector<TMenuOptionGroupLinkInfo> ListMenuOptionGroupLinks(const QString& menuId) = 0;
  virtual std::vector<TMenuCategoryInfo> ListAllCategories(const QString& storeProfileId) = 0;
  virtual std::vector<TMenuCatalogItem> ListAllMenus(const QString& storeProfileId) = 0;
  virtual std::vector<TOptionGroupInfo> ListAllOptionGroups(const QString& storeProfileId) = 0;
  virtual bool FindCategoryByCode(const QString& storeProfileId, const QString& categoryCode,
                                  TMenuCategoryInfo& category) = 0;
  virtual bool FindMenuByCode(const QString& storeProfileId, const QString& menuCode, TMenuCatalogItem& menu) = 0;
  virtual bool FindOptionGroupByCode(const QString& storeProfileId, const QString& groupCode,
                                     TOptionGroupInfo& group) = 0;
  virtual bool FindMenuOptionGroupLink(const QString& menuId, const QString& optionGroupId,
                                       TMenuOptionGroupLinkInfo& link) = 0;

  // A category or menu without an id is inserted under a new id; the record
  // itself is left as it is, so callers give new menus their id before saving.
  virtual void SaveCategory(const TMenuCategoryInfo& category, const QString& storeProfileId) = 0;
  virtual void DeleteCategory(const QString& categoryId) = 0;
  virtual void SaveMenu(const TMenuCatalogItem& menu, const QString& storeProfileId) = 0;
  virtual void HideMenu(const QString& menuId) = 0;
  // Rewrites the group and its items: afterwards exactly the given items are live
  // and every other item of the group is hidden and deleted. New ids are written
  // back into the record.
  virtual void SaveOptionGroup(TOptionGroupInfo& group, const QString& storeProfileId) = 0;
  virtual void SaveMenuOptionGroupLink(TMenuOptionGroupLinkInfo& link) = 0;
  virtual void DeleteMenuOptionGroupLink(const QString& menuOptionGroupId) = 0;
  virtual void DeleteOptionGroup(const QString& optionGroupId) = 0;
};

using IMenuCatalogRepositoryPtr = std::shared_ptr<IMenuCatalogRepository>;

class TMenuCatalogRepository : public IMenuCatalogRepository {
 public:
  int CountMenus(const QString& storeProfileId) override;
  std::vector<TMenuCategoryInfo> ListActiveCategories(const QString& storeProfileId) override;
  std::vector<TMenuCatalogItem> ListVisibleMenus(const QString& storeProfileId) override;
  std::vector<TOptionGroupInfo> ListOptionGroups(const QString& storeProfileId) override;
  std::vector<TMenuOptionGroupLinkInfo> ListMenuOptionGroupLinks(const QString& menuId) override;
  std::vector<TMenuCategoryInfo> ListAllCategories(const QString& storeProfileId) override;
  std::vector<TMenuCatalogItem> ListAllMenus(const QString& storeProfileId) override;
  std::vector<TOptionGroupInfo> ListAllOptionGroups(const QString& storeProfileId) override;
  bool FindCategoryByCode(const QString& storeProfileId, const QString& categoryCode,
                          TMenuCategoryInfo& category) override;
  bool FindMenuByCode(const QString& storeProfileId, const QString& menuCode, TMenuCatalogItem& menu) override;
  bool FindOptionGroupByCode(const QString& storeProfileId, const QString& groupCode,
                             TOptionGroupInfo& group) override;
  bool FindMenuOptionGroupLink(const QString& menuId, const QString& optionGroupId,
                               TMenuOptionGroupLinkInfo& link) override;
  void SaveCategory(const TMenuCategoryInfo& category, const QString& storeProfileId) override;
  void DeleteCategory(const QString& categoryId) override;
  void SaveMenu(const TMenuCatalogItem& menu, const QString& storeProfileId) override;
  void HideMenu(const QString& menuId) override;
  void SaveOptionGroup(TOptionGroupInfo& group, const QString& storeProfileId) override;
  void SaveMenuOptionGroupLink(TMenuOptionGroupLinkInfo& link) override;
  void DeleteMenuOptionGroupLink(const QString& menuOptionGroupId) override;
  void DeleteOptionGroup(const QString& optionGroupId) override;
};
