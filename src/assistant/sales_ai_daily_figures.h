#pragma once

#include "assistant/sales_ai_tool_types.h"

#include <QString>

#include <initializer_list>

class Statement;

// The sales figures the assistant's tools add up, per business day, and where a
// period's days are read from: closed days from the figures kept in
// daily_sales_figures (rebuilt from the orders when a day has none, see
// data/daily_sales_figures.h), today and later days straight from the orders.
// Both sources yield the same rows, so an answer does not depend on which one
// a day came from.
//
// What a figure counts, for the current store's orders of a business day:
// - orders: every order stored, whatever its status;
// - sales: paid orders (the sales history's "completed" list), their count and
//   their subtotal, discount, total and tax;
// - menu: units sold and their amount by menu name, whatever road paid for them:
//   the lines of paid orders, except the one line with which a part of a split
//   table records its payment; and the units of a table paid in parts that no
//   item payment took, once the table is closed, on the day of the table's own
//   order;
// - payment: what was paid by each method: the tenders of paid orders (a mixed
//   sale's card and cash apart), or the order's own method and total when it
//   has no tender rows; the count is of orders with a tender of that method;
// - hour, order_type: paid orders by the hour they were placed and by type;
// - refunded, cancelled: refunded and cancelled orders by payment method.
// Main thread only.
class TSalesAiDailyFigures {
 public:
  enum class Figure { Orders, Sales, Menu, Payment, Hour, OrderType, Refunded, Cancelled };

  // The days of a period read from kept figures and from the orders; a range
  // whose start is after its end is empty.
  struct TSplit {
    QString KeptFrom;
    QString KeptTo;
    QString RawFrom;
    QString RawTo;
  };

  // Splits the period at the open business day and makes sure every closed day
  // of it is kept, rebuilding the missing ones in one transaction. When they
  // cannot be written (a transaction is open, the database refuses), the whole
  // period is read from the orders.
  static TSplit Prepare(const TAiPeriodRange& period);

  // A derived table of the figures named, over the split's days, with the
  // columns figure, business_date, figure_key, order_count, quantity, amount,
  // subtotal_amount, discount_amount and tax_amount; Bind sets its parameters.
  static QString Source(std::initializer_list<Figure> figures);
  static void Bind(Statement& query, const TSplit& split);

  // " AND ... " the condition of a paid order (a sale) on the alias, whatever
  // case its statuses were stored in; the sales history lists the same orders.
  static QString PaidOrderFilter(const QString& alias);

  // Off: every day is read from the orders (tests compare the two).
  static void SetKeptFiguresEnabled(bool enabled);
};
