#pragma once

#include "domain/menu_catalog_types.h"
#include "domain/printer_route_rule_repository.h"
#include "printing/printer_types.h"

#include <QList>

#include <vector>

// Writes the kitchen route rules of imported categories and menus: a rule to
// the enabled kitchen printer the row's printer code names, or no rule.
class TPrinterRouteSyncService {
 public:
  static constexpr int kCategoryPriority = 10;
  static constexpr int kMenuPriority = 20;

  explicit TPrinterRouteSyncService(IPrinterRouteRuleRepositoryPtr routes);

  // The first enabled kitchen profile whose code equals the trimmed code
  // (ASCII case ignored); empty when none.
  QString ResolvePrinterId(const QString& kitchenPrinterProfileCode) const;
  // The number of rules written (upserts).
  int SyncRoutes(const std::vector<TMenuCategoryInfo>& categories, const std::vector<TMenuCatalogItem>& menus) const;

 private:
  static QString ResolveIn(const QList<TPrinterProfile>& kitchenProfiles, const QString& code);
  IPrinterRouteRuleRepositoryPtr routes_;
};
