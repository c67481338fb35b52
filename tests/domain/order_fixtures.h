#pragma once

#include "data/database.h"
#include "domain/order_types.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <memory>

// Small builders for order tests: a counter order header and a cart line with
// the values a test does not care about filled in.
namespace OrderFixtures {

inline TOrderDraft MakeDraft(const QString& orderId, std::int64_t total) {
  TOrderDraft d;
  d.OrderId = orderId;
  d.OrderNo = orderId;
  d.StoreProfileId = QStringLiteral("store-1");
  d.TerminalId = QStringLiteral("term-1");
  d.OrderType = QStringLiteral("store");
  d.SalesChannel = QStringLiteral("pos");
  d.OrderStatus = QStringLiteral("PENDING");
  d.PaymentStatus = QStringLiteral("pending");
  d.Totals.Subtotal = total;
  d.Totals.Total = total;
  d.PlacedAt = QDateTime(QDate(2026, 3, 2), QTime(12, 0, 0));
  return d;
}

inline TCartLine MakeLine(const QString& lineId, const QString& name, std::int64_t unitPrice, int quantity) {
  TCartLine line;
  line.LineId = lineId;
  line.MenuId = QStringLiteral("menu-") + name;
  line.MenuName = name;
  line.UnitPrice = unitPrice;
  line.Quantity = quantity;
  return line;
}

// A list of copies of the given lines.
inline TCartLineList Lines(std::initializer_list<TCartLine> lines) {
  TCartLineList list;
  for (const TCartLine& line : lines) list.push_back(std::make_unique<TCartLine>(line));
  return list;
}

inline std::int64_t Count(const char* sql) { return Db().ExecScalarInt64(QString::fromUtf8(sql)); }

inline QString ScalarText(const char* sql) {
  Statement q = Db().NewQuery(QString::fromUtf8(sql));
  return q.Step() ? q.Text(0) : QString();
}

}  // namespace OrderFixtures
