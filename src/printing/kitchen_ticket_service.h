#pragma once

#include "domain/cart_line_list.h"
#include "domain/kitchen_route_service.h"
#include "domain/order_types.h"
#include "printing/printer_types.h"

#include <QByteArray>
#include <QString>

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

// The kitchen tickets of an order on the kitchen printers that can take one
// (enabled, with a connection), each holding the lines the kitchen routes send
// that printer. A sale and every reprint of its ticket go this one way.
class TKitchenTicketService {
 public:
  explicit TKitchenTicketService(IPrinterRouteRuleRepositoryPtr routes = nullptr);

  // The routed printer of a menu; empty when no rule applies.
  QString RoutedPrinterId(const QString& menuId) const;
  // Lines grouped by printer, printers in the order their first line appears.
  // Nothing is planned when no line has a usable printer.
  std::vector<TKitchenTicketPlan> PlanTickets(const TCartLineView& lines) const;
  // The planned tickets of an order, each holding only its printer's lines.
  std::vector<TKitchenTicket> BuildTickets(const TOrderDraft& order, const TCartLineView& lines) const;

 private:
  TKitchenRouteService routes_;
};
