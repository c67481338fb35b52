#pragma once

#include <QString>

#include <memory>

// Which printer takes the kitchen tickets of a category ("category", keyed by the
// category id) or of a single menu ("menu", keyed by the menu id).
struct TPrinterRouteRule {
  QString RouteId;
  QString PrinterId;
  QString RouteType;
  QString RouteKey;
  int Priority = 0;
  bool IsEnabled = false;
  QString CreatedAt;
  QString UpdatedAt;
};

// Kitchen route rules, at most one per (route type, route key). Writes join the
// caller's transaction; nothing here opens one.
class IPrinterRouteRuleRepository {
 public:
  virtual ~IPrinterRouteRuleRepository() = default;
  virtual bool FindRule(const QString& routeType, const QString& routeKey, TPrinterRouteRule& rule) = 0;
  virtual void UpsertRule(const TPrinterRouteRule& rule) = 0;
  virtual void DeleteRule(const QString& routeType, const QString& routeKey) = 0;
};

class TPrinterRouteRuleRepository : public IPrinterRouteRuleRepository {
 public:
  bool FindRule(const QString& routeType, const QString& routeKey, TPrinterRouteRule& rule) override;
  // Updates the stored rule of the same type and key (its id and created_at stay)
  // or inserts a new one; the record's own time stamps are not used.
  void UpsertRule(const TPrinterRouteRule& rule) override;
  void DeleteRule(const QString& routeType, const QString& routeKey) override;
};

using IPrinterRouteRuleRepositoryPtr = std::shared_ptr<IPrinterRouteRuleRepository>;
