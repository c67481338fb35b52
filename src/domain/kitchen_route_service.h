#pragma once

#include "domain/cart_line_list.h"
#include "domain/order_types.h"
#include "domain/printer_route_rule_repository.h"
#include "printing/printer_types.h"

#include <QByteArray>

#include <vector>

// One kitchen ticket to print: the printer and the lines it takes.
struct TKitchenTicketPlan {
  TPrinterProfile Printer;
  TCartLineView Lines;
};

// A planned ticket laid out: the printer and the bytes it is sent.
struct TKitchenTicket {
  TPrinterProfile Printer;
  QByteArray Bytes;
};

// Which kitchen printer takes a sold line. A menu's own route rule comes first,
// then its category's (the higher priority wins); a rule counts only while it is
// enabled and names an enabled kitchen printer with a connection. Lines without
// such a rule go to the default kitchen printer, the first usable one.
class TKitchenRouteService {
 public:
  explicit TKitchenRouteService(IPrinterRouteRuleRepositoryPtr routes = nullptr);

  // The routed printer of a menu; empty when no rule applies.
  QString RoutedPrinterId(const QString& menuId) const;
  // Lines grouped by printer, printers in the order their first line appears.
  // Nothing is planned when no line has a usable printer.
  std::vector<TKitchenTicketPlan> PlanTickets(const TCartLineView& lines) const;
  // The planned tickets of an order, each holding only its printer's lines. A
  // sale and every reprint of its ticket go this one way.
  std::vector<TKitchenTicket> BuildTickets(const TOrderDraft& order, const TCartLineView& lines) const;

 private:
  QString RoutedPrinterIdIn(const QString& menuId, const QList<TPrinterProfile>& usable) const;
  IPrinterRouteRuleRepositoryPtr routes_;
};
