/*
 * Reads and writes the kitchen route rules that send tickets to printers, one row per route type
 * and route key. FindRule looks up that pair, trimmed, and fills the caller's record. UpsertRule
 * uses FindRule to choose between updating the stored row and inserting a new one. DeleteRule
 * removes the pair's rows. Every statement runs on the shared database connection and opens no
 * transaction of its own.
 */
#include "domain/printer_route_rule_repository.h"

#include "core/app_clock.h"
#include "core/app_text.h"
#include "data/database.h"

bool TPrinterRouteRuleRepository::FindRule(const QString& routeType, const QString& routeKey, TPrinterRouteRule& rule) {
  // The out record is cleared first, so a miss never leaves the caller's old values in it.
  rule = TPrinterRouteRule{};
  Statement q = Db().NewQuery(QStringLiteral(
      "SELECT route_id, printer_id, route_type, route_key, priority, is_enabled, created_at, updated_at "
      "FROM printer_route_rules WHERE route_type = :route_type AND route_key = :route_key LIMIT 1"));
  q.Bind("route_type", AppText::Trim(routeType));
  q.Bind("route_key", AppText::Trim(routeKey));
  // No matching row returns false and leaves the record empty.
  if (!q.Step()) return false;
  rule.RouteId = q.Text("route_id");
  rule.PrinterId = q.Text("printer_id");
  rule.RouteType = q.Text("route_type");
  rule.RouteKey = q.Text("route_key");
  rule.Priority = q.Int("priority");
  rule.IsEnabled = q.Bool("is_enabled");
  rule.CreatedAt = q.Text("created_at");
  rule.UpdatedAt = q.Text("updated_at");
  return true;
}

void TPrinterRouteRuleRepository::UpsertRule(const TPrinterRouteRule& rule) {
  const QString now = TAppClock::NowIsoText();
  TPrinterRouteRule stored;
  // On a match, the stored row's id, type, key and created_at stay; the incoming RouteId is not
  // used, and printer, priority and enabled flag are overwritten.
  if (FindRule(rule.RouteType, rule.RouteKey, stored)) {
    Statement q = Db().NewQuery(QStringLiteral(
        "UPDATE printer_route_rules SET printer_id = :printer_id, priority = :priority, is_enabled = :is_enabled, "
        "updated_at = :updated_at WHERE route_id = :route_id"));
    q.Bind("printer_id", rule.PrinterId);
    q.Bind("priority", rule.Priority);
    q.Bind("is_enabled", rule.IsEnabled);
    q.Bind("updated_at", now);
    q.Bind("route_id", stored.RouteId);
    q.Exec();
    return;
  }
  // A new row keeps the caller's id when one is given, otherwise a fresh one; both time stamps get
  // the same current time.
  const QString id = AppText::IsBlank(rule.RouteId) ? TAppId::NewId() : rule.RouteId;
  Statement q = Db().NewQuery(QStringLiteral(
      "INSERT INTO printer_route_rules (route_id, printer_id, route_type, route_key, priority, is_enabled, "
      "created_at, updated_at) VALUES (:route_id, :printer_id, :route_type, :route_key, :priority, :is_enabled, "
      ":created_at, :updated_at)"));
  q.Bind("route_id", id);
  q.Bind("printer_id", rule.PrinterId);
  q.Bind("route_type", AppText::Trim(rule.RouteType));
  q.BindTextOrNull("route_key", AppText::Trim(rule.RouteKey));
  q.Bind("priority", rule.Priority);
  q.Bind("is_enabled", rule.IsEnabled);
  q.Bind("created_at", now);
  q.Bind("updated_at", now);
  q.Exec();
}

// Removes every row of the trimmed pair; no match changes nothing and raises nothing.
void TPrinterRouteRuleRepository::DeleteRule(const QString& routeType, const QString& routeKey) {
  Statement q = Db().NewQuery(
      QStringLiteral("DELETE FROM printer_route_rules WHERE route_type = :route_type AND route_key = :route_key"));
  q.Bind("route_type", AppText::Trim(routeType));
  q.Bind("route_key", AppText::Trim(routeKey));
  q.Exec();
}
