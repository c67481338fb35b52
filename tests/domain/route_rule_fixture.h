/*
 * Helpers for route-rule tests: one inserts a minimal kitchen printer row under an id, the other
 * builds a TPrinterRouteRule value that defaults to priority 10 and enabled.
 */
#pragma once

#include "data/database.h"
#include "domain/printer_route_rule_repository.h"

#include <QString>

// Route rules and the bare kitchen printer rows they name.
namespace RouteRuleFixtures {

inline void AddKitchenPrinter(const QString& id) {
  // The one bound :id fills printer_id, profile_code and display_name alike.
  Statement q = Db().NewQuery(QStringLiteral(
      "INSERT INTO printer_profiles (printer_id, printer_role, profile_code, display_name, connection_type, "
      "created_at, updated_at) VALUES (:id, 'kitchen', :id, :id, 'tcp', 'x', 'x')"));
  q.Bind("id", id);
  q.Exec();
}

inline TPrinterRouteRule Rule(const QString& type, const QString& key, const QString& printer, int priority = 10,
                              bool enabled = true) {
  TPrinterRouteRule rule;
  rule.RouteType = type;
  rule.RouteKey = key;
  rule.PrinterId = printer;
  rule.Priority = priority;
  rule.IsEnabled = enabled;
  return rule;
}

}  // namespace RouteRuleFixtures
