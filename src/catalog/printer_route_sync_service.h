#pragma once

#include "domain/menu_catalog_types.h"
#include "domain/printer_route_rule_repository.h"
#include "printing/printer_types.h"

#include <QList>

#include <vector>

// Writes the kitchen route rules of imported categories and menus: a rule to
// the kitchen printer the row's printer code names, or no rule. A disabled
// printer keeps its rule (the ticket routing passes over it until it is
// switched on again), so switching a printer off and importing a backup loses
// no route.
class TPrinterRouteSyncService {
 public:
  static constexpr int kCategoryPriority = 10;
  static constexpr int kMenuPriority = 20;

  explicit TPrinterRouteSyncService(IPrinterRouteRuleRepositoryPtr routes);

  // The kitchen printer a route rule of this code goes to, as SyncRoutes writes
  // it: the first enabled profile whose code equals the trimmed code (ASCII case
  // ignored), else the first disabled one; empty when none.
  QString ResolvePrinterId(const QString& kitchenPrinterProfileCode) const;
  // The number of rules written (upserts).
  int SyncRoutes(const std::vector<TMenuCategoryInfo>& categories, const std::vector<TMenuCatalogItem>& menus) const;

  // The first profile of the list whose code equals the trimmed code (ASCII
  // case ignored): an enabled one, or with `orDisabled` and no enabled one, a
  // disabled one; empty when none.
  static QString ResolveIn(const QList<TPrinterProfile>& kitchenProfiles, const QString& code, bool orDisabled);

 private:
  static QString RouteTarget(const QList<TPrinterProfile>& kitchenProfiles, const QString& code) {
    return ResolveIn(kitchenProfiles, code, true);
  }

  IPrinterRouteRuleRepositoryPtr routes_;
};
