/*
 * Assigns cart lines to kitchen printers using route rules from the injected repository, with the
 * first usable printer as the fallback. RouteLines calls RoutedPrinterId for each line.
 * RoutedPrinterId looks up the menu's own rule and, through a direct database query, the rule of
 * the menu's category, then picks one. RouteLines then groups the lines into one route per
 * printer.
 */
#include "domain/kitchen_route_service.h"

#include "core/app_text.h"
#include "data/database.h"

#include <algorithm>

namespace {

QString CategoryOfMenu(const QString& menuId) {
  Statement q = Db().NewQuery(QStringLiteral("SELECT category_id FROM menus WHERE menu_id = :menu_id"));
  q.Bind("menu_id", menuId);
  return q.Step() && !q.IsNull(0) ? q.Text(0) : QString();
}

}  // namespace

// A null repository is replaced by a default TPrinterRouteRuleRepository, so routes_ is never null
// after construction.
TKitchenRouteService::TKitchenRouteService(IPrinterRouteRuleRepositoryPtr routes)
    : routes_(routes ? std::move(routes) : std::make_shared<TPrinterRouteRuleRepository>()) {}

QString TKitchenRouteService::RoutedPrinterId(const QString& menuId, const QStringList& usablePrinterIds) const {
  if (AppText::IsBlank(menuId)) return {};
  TPrinterRouteRule best;
  bool found = false;
  const auto consider = [&](const QString& type, const QString& key) {
    TPrinterRouteRule rule;
    if (AppText::IsBlank(key) || !routes_->FindRule(type, key, rule)) return;
    if (!rule.IsEnabled || !usablePrinterIds.contains(rule.PrinterId)) return;
    // Only a strictly higher priority replaces the current pick. On a tie the menu rule, which is
    // considered first, beats the category rule.
    if (!found || rule.Priority > best.Priority) best = rule, found = true;
  };
  consider(QStringLiteral("menu"), menuId);
  consider(QStringLiteral("category"), CategoryOfMenu(menuId));
  return found ? best.PrinterId : QString();
}

std::vector<TKitchenRoute> TKitchenRouteService::RouteLines(const TCartLineView& lines,
                                                            const QStringList& usablePrinterIds) const {
  std::vector<TKitchenRoute> routes;
  if (lines.empty() || usablePrinterIds.isEmpty()) return routes;
  for (const TCartLine* line : lines) {
    const QString routed = RoutedPrinterId(line->MenuId, usablePrinterIds);
    // An empty result means no rule applied, and such lines go to usablePrinterIds.front(). The
    // early return above guarantees the list is not empty here.
    const QString printerId = routed.isEmpty() ? usablePrinterIds.front() : routed;
    auto route = std::find_if(routes.begin(), routes.end(),
                              [&](const TKitchenRoute& r) { return r.PrinterId == printerId; });
    if (route == routes.end()) route = routes.insert(routes.end(), TKitchenRoute{printerId, {}});
    route->Lines.push_back(line);
  }
  return routes;
}
