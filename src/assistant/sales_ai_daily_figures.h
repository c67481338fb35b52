#pragma once

#include "assistant/sales_ai_tool_types.h"

#include <QString>
#include <QStringList>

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
//   item payment took, once the table is closed, on the business day of the
//   part that closed it (the last part of the table);
// - payment: what was paid by each method: the tenders of paid orders (a mixed
//   sale's card and cash apart), or the order's own method and total when it
//   has no tender rows; the count is of orders with a tender of that method;
// - hour, order_type: paid orders by the hour they were placed and by type;
// - refunded, cancelled: refunded and cancelled orders by payment method.
//
// A change to the definition of a figure raises DailySalesFigures::kVersion.
// Main thread only.
class TSalesAiDailyFigures {
 public:
  enum class Figure { Orders, Sales, Menu, Payment, Hour, OrderType, Refunded, Cancelled };

  // Closed days that a question keeps itself before it is answered, at most;
  // with more missing, the question reads its period from the orders and the
  // days are kept in slices of at most kDaysPerSlice, each a short transaction
  // of its own, from the newest on (KeepNextSlice). A busy shop's month takes
  // about 100 ms to keep, two weeks half that.
  static constexpr int kDaysKeptByAQuestion = 31;
  static constexpr int kDaysPerSlice = 14;

  // The days of a period read from kept figures and from the orders; a range
  // whose start is after its end is empty.
  struct TSplit {
    QString KeptFrom;
    QString KeptTo;
    QString RawFrom;
    QString RawTo;
  };

  // Splits the period at the open business day and makes sure every closed day
  // of it is kept, rebuilding a few missing ones in one transaction. When more
  // are missing, or they cannot be written (a transaction is open, the database
  // refuses), the whole period is read from the orders.
  static TSplit Prepare(const TAiPeriodRange& period);

  // Keeps the newest slice of the closed days not kept, in its own transaction;
  // nothing while a transaction is open. True while days remain to be kept.
  static bool KeepNextSlice();
  // Whether KeepNextSlice may have work: at start, and after a question found
  // too many days missing, until a slice finds none.
  static bool DaysWaiting();

  // A derived table of the figures named, over the split's days, with the
  // columns figure, business_date, figure_key, order_count, quantity, amount,
  // subtotal_amount, discount_amount and tax_amount; Bind sets its parameters.
  static QString Source(std::initializer_list<Figure> figures);
  static void Bind(Statement& query, const TSplit& split);

  // Each figure's query over the orders (for the check that the triggers watch
  // every column they read).
  static QStringList FigureQueries();

  // Off: every day is read from the orders (tests compare the two).
  static void SetKeptFiguresEnabled(bool enabled);
};
