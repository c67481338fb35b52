/*
 * Turns the kitchen printer codes of categories and menus into printer route rules. Each code is
 * resolved against the kitchen printer profiles to a printer id. When an id is found, an enabled
 * rule is upserted; when none is found, any existing rule is deleted.
 */
#include "catalog/printer_route_sync_service.h"

#include "core/app_text.h"
#include "printing/printer_profile_repository.h"

// A null repository is replaced with a default TPrinterRouteRuleRepository, so routes_ is never
// null.
TPrinterRouteSyncService::TPrinterRouteSyncService(IPrinterRouteRuleRepositoryPtr routes)
    : routes_(routes ? std::move(routes) : std::make_shared<TPrinterRouteRuleRepository>()) {}

QString TPrinterRouteSyncService::ResolveIn(const QList<TPrinterProfile>& kitchenProfiles, const QString& code,
                                            bool orDisabled) {
  const QString wanted = AppText::Trim(code);
  if (wanted.isEmpty()) return {};
  QString disabled;
  for (const TPrinterProfile& p : kitchenProfiles) {
    // An enabled match returns at once, even when a disabled match came earlier. Profiles [A
    // disabled, A enabled] resolve to the enabled one.
    if (!AppText::SameText(AppText::Trim(p.ProfileCode), wanted)) continue;
    if (p.IsEnabled) return p.PrinterId;
    if (orDisabled && disabled.isEmpty()) disabled = p.PrinterId;
  }
  return disabled;
}

QString TPrinterRouteSyncService::ResolvePrinterId(const QString& kitchenPrinterProfileCode) const {
  // Loads the profiles on every call; SyncRoutes instead loads them once per sync.
  return RouteTarget(TPrinterProfileRepository().LoadKitchenProfiles(), kitchenPrinterProfileCode);
}

int TPrinterRouteSyncService::SyncRoutes(const std::vector<TMenuCategoryInfo>& categories,
                                         const std::vector<TMenuCatalogItem>& menus) const {
  const QList<TPrinterProfile> profiles = TPrinterProfileRepository().LoadKitchenProfiles();
  int written = 0;
  const auto sync = [&](const QString& type, const QString& key, const QString& code, int priority) {
    if (AppText::IsBlank(key)) return;
    const QString printerId = RouteTarget(profiles, code);
    // Blank or unresolvable codes delete the rule for this key, so a cleared code removes its old
    // route.
    if (printerId.isEmpty()) {
      routes_->DeleteRule(type, key);
      return;
    }
    TPrinterRouteRule rule;
    rule.PrinterId = printerId;
    rule.RouteType = type;
    rule.RouteKey = key;
    rule.Priority = priority;
    rule.IsEnabled = true;
    routes_->UpsertRule(rule);
    // Counts upserts only; skips and deletions are not included.
    ++written;
  };
  for (const TMenuCategoryInfo& c : categories)
    sync(QStringLiteral("category"), c.CategoryId, c.KitchenPrinterProfileCode, kCategoryPriority);
  for (const TMenuCatalogItem& m : menus) sync(QStringLiteral("menu"), m.MenuId, m.KitchenPrinterProfileCode, kMenuPriority);
  return written;
}
