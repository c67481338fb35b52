#pragma once

#include "domain/cart_line_list.h"
#include "domain/printer_route_rule_repository.h"

#include <QString>
#include <QStringList>

#include <vector>

// One kitchen printer's share of an order: its id and the lines it takes.
struct TKitchenRoute {
  QString PrinterId;
  TCartLineView Lines;
};

// Which kitchen printer takes a sold line. A menu's own route rule comes first,
// then its category's (the higher priority wins); a rule counts only while it is
// enabled and names one of the usable printers. Lines without such a rule go to
// the default kitchen printer, the first usable one. Which printers are usable
// (enabled, with a connection) the caller says, by their ids in order.
class TKitchenRouteService {
 public:
  explicit TKitchenRouteService(IPrinterRouteRuleRepositoryPtr routes = nullptr);

  // The routed printer of a menu among the usable ones; empty when no rule applies.
  QString RoutedPrinterId(const QString& menuId, const QStringList& usablePrinterIds) const;
  // Lines grouped by printer, printers in the order their first line appears.
  // Nothing is routed when no printer is usable.
  std::vector<TKitchenRoute> RouteLines(const TCartLineView& lines, const QStringList& usablePrinterIds) const;

 private:
  IPrinterRouteRuleRepositoryPtr routes_;
};
