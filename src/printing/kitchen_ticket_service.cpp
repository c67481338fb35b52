/*
 * Plans and lays out kitchen tickets. It takes the kitchen profiles that are enabled and have a
 * connection, lets the route service group cart lines by those printers' ids, and pairs each group
 * with its profile. The profiles are re-read from the database on every call.
 */
#include "printing/kitchen_ticket_service.h"

#include "printing/printer_profile_repository.h"
#include "printing/receipt_templates.h"

#include <algorithm>

namespace {

// Keeps the repository's order (sort order, then creation time) and drops disabled or unconnected
// printers.
QList<TPrinterProfile> UsableKitchenProfiles() {
  QList<TPrinterProfile> usable;
  for (const TPrinterProfile& p : TPrinterProfileRepository().LoadKitchenProfiles())
    if (p.IsEnabled && PrinterTypes::IsConnectionConfigured(PrinterTypes::ConfigOf(p))) usable.append(p);
  return usable;
}

QStringList IdsOf(const QList<TPrinterProfile>& profiles) {
  QStringList ids;
  for (const TPrinterProfile& p : profiles) ids.append(p.PrinterId);
  return ids;
}

}  // namespace

TKitchenTicketService::TKitchenTicketService(IPrinterRouteRuleRepositoryPtr routes) : routes_(std::move(routes)) {}

QString TKitchenTicketService::RoutedPrinterId(const QString& menuId) const {
  // Only usable printers are offered, so a rule naming a disabled printer yields no routed id.
  return routes_.RoutedPrinterId(menuId, IdsOf(UsableKitchenProfiles()));
}

std::vector<TKitchenTicketPlan> TKitchenTicketService::PlanTickets(const TCartLineView& lines) const {
  std::vector<TKitchenTicketPlan> plans;
  if (lines.empty()) return plans;
  const QList<TPrinterProfile> usable = UsableKitchenProfiles();
  // The route service sees only the usable ids, so each route names a printer taken from that
  // list.
  for (TKitchenRoute& route : routes_.RouteLines(lines, IdsOf(usable))) {
    const auto printer = std::find_if(usable.begin(), usable.end(),
                                      [&](const TPrinterProfile& p) { return p.PrinterId == route.PrinterId; });
    plans.push_back(TKitchenTicketPlan{*printer, std::move(route.Lines)});
  }
  return plans;
}

std::vector<TKitchenTicket> TKitchenTicketService::BuildTickets(const TOrderDraft& order,
                                                                const TCartLineView& lines) const {
  std::vector<TKitchenTicket> tickets;
  for (const TKitchenTicketPlan& plan : PlanTickets(lines)) {
    // The text preview the template also fills is discarded; only the bytes are sent.
    QString preview;
    TKitchenTicket ticket{plan.Printer, {}};
    TReceiptTemplates::BuildKitchenTicket(order, plan.Lines, preview, ticket.Bytes);
    tickets.push_back(std::move(ticket));
  }
  return tickets;
}
