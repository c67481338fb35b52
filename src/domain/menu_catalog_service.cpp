#include "domain/menu_catalog_service.h"

#include "core/app_clock.h"
#include "core/app_text.h"
#include "data/database.h"
#include "data/store_context_service.h"

#include <map>

namespace {

template <typename Work>
void InTransaction(Work&& work) {
  DbTransaction tx(Db());
  work();
  tx.Commit();
}

// Hidden items of a group that the caller's copy does not carry are kept by
// adding them back unchanged; every other missing item is a deliberate removal.
void KeepHiddenItemsNotGiven(TOptionGroupInfo& group, const std::vector<TOptionItemInfo>& storedItems) {
  for (const TOptionItemInfo& stored : storedItems) {
    if (!stored.IsHidden) continue;
    bool given = false;
    for (const TOptionItemInfo& item : group.Items)
      if (AppText::SameText(item.OptionItemId, stored.OptionItemId)) given = true;
    if (!given) group.Items.push_back(stored);
  }
}

}  // namespace

TMenuCatalogService::TMenuCatalogService(IMenuCatalogRepositoryPtr repository)
    : repository_(repository ? std::move(repository) : std::make_shared<TMenuCatalogRepository>()) {}

std::vector<TMenuCategoryInfo> TMenuCatalogService::ListActiveCategories(const QString& storeProfileId) {
  return repository_->ListActiveCategories(storeProfileId);
}

std::vector<TMenuCatalogItem> TMenuCatalogService::ListVisibleMenus(const QString& storeProfileId) {
  return repository_->ListVisibleMenus(storeProfileId);
}

std::vector<TOptionGroupInfo> TMenuCatalogService::ListOptionGroups(const QString& storeProfileId) {
  return repository_->ListOptionGroups(storeProfileId);
}

std::vector<TMenuOptionGroupLinkInfo> TMenuCatalogService::ListMenuOptionGroupLinks(const QString& menuId) {
  return repository_->ListMenuOptionGroupLinks(menuId);
}

void TMenuCatalogService::EnsureEditAllowed() const {
  if (allowEditOnSecondary_ || TStoreContextService::IsMasterTerminal()) return;
  throw EMenuCatalogEditNotAllowed(QStringLiteral("상품정보는 메인포스에서만 수정할 수 있습니다."));
}

QString TMenuCatalogService::SaveCategory(const TMenuCategoryInfo& category, const QString& storeProfileId) {
  EnsureEditAllowed();
  TMenuCategoryInfo saved = category;
  if (AppText::IsBlank(saved.CategoryId)) saved.CategoryId = TAppId::NewId();
  InTransaction([&] { repository_->SaveCategory(saved, storeProfileId); });
  return saved.CategoryId;
}

void TMenuCatalogService::DeleteCategory(const QString& categoryId) {
  EnsureEditAllowed();
  InTransaction([&] { repository_->DeleteCategory(categoryId); });
}

void TMenuCatalogService::HideMenu(const QString& menuId) {
  EnsureEditAllowed();
  InTransaction([&] { repository_->HideMenu(menuId); });
}

QString TMenuCatalogService::SaveMenu(const TMenuCatalogItem& menu, const QString& storeProfileId,
                                      const std::vector<TMenuOptionGroupLinkInfo>& links) {
  EnsureEditAllowed();
  // The links need the menu's id; a menu that arrives without one gets it here
  // rather than being stored under an id nobody knows.
  TMenuCatalogItem saved = menu;
  if (AppText::IsBlank(saved.MenuId)) saved.MenuId = TAppId::NewId();
  InTransaction([&] {
    repository_->SaveMenu(saved, storeProfileId);
    const QString menuId = saved.MenuId;

    // A given link keeps the stored link it names (ids compared ignoring case, and
    // saved under the stored spelling); every other stored link goes. A link
    // without an id is saved as a new row.
    std::vector<QString> linkIds(links.size());
    for (const TMenuOptionGroupLinkInfo& stored : repository_->ListMenuOptionGroupLinks(menuId)) {
      bool given = false;
      for (std::size_t i = 0; i < links.size(); ++i)
        if (!AppText::IsBlank(links[i].MenuOptionGroupId) &&
            AppText::SameText(links[i].MenuOptionGroupId, stored.MenuOptionGroupId)) {
          given = true;
          linkIds[i] = stored.MenuOptionGroupId;
        }
      if (!given) repository_->DeleteMenuOptionGroupLink(stored.MenuOptionGroupId);
    }

    std::map<QString, std::vector<TOptionItemInfo>> storedItems;  // by lower-case group id
    bool storedItemsRead = false;
    for (std::size_t i = 0; i < links.size(); ++i) {
      TMenuOptionGroupLinkInfo link = links[i];
      link.MenuId = menuId;
      if (!linkIds[i].isEmpty())
        link.MenuOptionGroupId = linkIds[i];
      else if (AppText::IsBlank(link.MenuOptionGroupId))
        link.MenuOptionGroupId.clear();
      TOptionGroupInfo group = link.Group;
      // A link to a stored group whose copy lost its id would otherwise create a
      // new, empty group and cut the menu off from its real one.
      if (AppText::IsBlank(group.OptionGroupId)) group.OptionGroupId = AppText::Trim(link.OptionGroupId);
      if (!AppText::IsBlank(group.OptionGroupId)) {
        if (!storedItemsRead) {
          for (const TOptionGroupInfo& g : repository_->ListAllOptionGroups(storeProfileId))
            storedItems[AppText::LowerAscii(g.OptionGroupId)] = g.Items;
          storedItemsRead = true;
        }
        auto it = storedItems.find(AppText::LowerAscii(group.OptionGroupId));
        if (it != storedItems.end()) KeepHiddenItemsNotGiven(group, it->second);
      }
      repository_->SaveOptionGroup(group, storeProfileId);
      link.Group = group;
      link.OptionGroupId = group.OptionGroupId;
      repository_->SaveMenuOptionGroupLink(link);
    }
  });
  return saved.MenuId;
}
