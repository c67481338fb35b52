#include "domain/kitchen_route_service.h"

#include "core/app_text.h"
#include "data/database.h"
#include "printing/printer_profile_repository.h"
#include "printing/receipt_templates.h"

#include <algorithm>

namespace {

QList<TPrinterProfile> UsableKitchenProfiles() {
  QList<TPrinterProfile> usable;
  for (const TPrinterProfile& p : TPrinterProfileRepository().LoadKitchenProfiles())
    if (p.IsEnabled && PrinterTypes::IsConnectionConfigured(PrinterTypes::ConfigOf(p))) usable.append(p);
  return usable;
}

const TPrinterProfile* FindById(const QList<TPrinterProfile>& profiles, const QString& printerId) {
  for (const TPrinterProfile& p : profiles)
    if (p.PrinterId == printerId) return &p;
  return nullptr;
}

QString CategoryOfMenu(const QString& menuId) {
  Statement q = Db().NewQuery(QStringLiteral("SELECT category_id FROM menus WHERE menu_id = :menu_id"));
  q.Bind("menu_id", menuId);
  return q.Step() && !q.IsNull(0) ? q.Text(0) : QString();
}

}  // namespace

TKitchenRouteService::TKitchenRouteService(IPrinterRouteRuleRepositoryPtr routes)
    : routes_(routes ? std::move(routes) : std::make_shared<TPrinterRouteRuleRepository>()) {}

QString TKitchenRouteService::RoutedPrinterIdIn(const QString& menuId, const QList<TPrinterProfile>& usable) const {
  if (AppText::IsBlank(menuId)) return {};
  TPrinterRouteRule best;
  bool found = false;
  const auto consider = [&](const QString& type, const QString& key) {
    TPrinterRouteRule rule;
    if (AppText::IsBlank(key) || !routes_->FindRule(type, key, rule)) return;
    if (!rule.IsEnabled || !FindById(usable, rule.PrinterId)) return;
    if (!found || rule.Priority > best.Priority) best = rule, found = true;
  };
  consider(QStringLiteral("menu"), menuId);
  consider(QStringLiteral("category"), CategoryOfMenu(menuId));
  return found ? best.PrinterId : QString();
}

QString TKitchenRouteService::RoutedPrinterId(const QString& menuId) const {
  return RoutedPrinterIdIn(menuId, UsableKitchenProfiles());
}

std::vector<TKitchenTicketPlan> TKitchenRouteService::PlanTickets(const TCartLineView& lines) const {
  std::vector<TKitchenTicketPlan> plans;
  if (lines.empty()) return plans;
  const QList<TPrinterProfile> usable = UsableKitchenProfiles();
  if (usable.isEmpty()) return plans;
  for (const TCartLine* line : lines) {
    const QString routed = RoutedPrinterIdIn(line->MenuId, usable);
    const TPrinterProfile& printer = routed.isEmpty() ? usable.front() : *FindById(usable, routed);
    auto plan = std::find_if(plans.begin(), plans.end(),
                             [&](const TKitchenTicketPlan& p) { return p.Printer.PrinterId == printer.PrinterId; });
    if (plan == plans.end()) plan = plans.insert(plans.end(), TKitchenTicketPlan{printer, {}});
    plan->Lines.push_back(line);
  }
  return plans;
}

std::vector<TKitchenTicket> TKitchenRouteService::BuildTickets(const TOrderDraft& order,
                                                               const TCartLineView& lines) const {
  std::vector<TKitchenTicket> tickets;
  for (const TKitchenTicketPlan& plan : PlanTickets(lines)) {
    QString preview;
    TKitchenTicket ticket{plan.Printer, {}};
    TReceiptTemplates::BuildKitchenTicket(order, plan.Lines, preview, ticket.Bytes);
    tickets.push_back(std::move(ticket));
  }
  return tickets;
}
