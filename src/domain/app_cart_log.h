#pragma once

#include "domain/discount_types.h"
#include "domain/sales_flow_types.h"
#include "domain/tax_types.h"

#include <QString>

#include <cstdint>
#include <memory>

// Writes the figures of a cart, its discount rules and its tax calculation to the
// daily log, so every pricing step of a sale can be followed afterwards. Each call
// writes whole lines and, like the log itself, never throws.
//
// A pricing writes about a hundred lines and runs at every tap of the cart, so the
// lines do not go through the log's open-append-close per line: the day's file is
// kept open, and the lines of one call are appended together, in the log's own
// line format, once the call is done.
namespace AppCartLog {

void LogDiscountRule(const QString& prefix, const QString& label, TDiscountKind kind, const QString& reason,
                     std::int64_t value, std::int32_t minQuantity);
// A null line writes "<prefix> line[<index>]=nil".
void LogCartLine(const QString& prefix, int index, const TCartLine* line);
void LogOrderDiscount(const QString& prefix, const TOrderDiscountState& discount, std::int64_t netSubtotalBase);
void LogCartTotals(const QString& prefix, const TCartTotals& totals);
void LogTaxBreakdown(const QString& prefix, const TCartTaxBreakdown& breakdown);
void LogIncludedVat(const QString& prefix, std::int64_t lineDiscountTotal, std::int64_t netSubtotal,
                    std::int64_t orderDiscountApplied, std::int64_t taxableNet);

namespace detail {
// Holds the lines written while it lives (the outermost one, when nested) and
// appends them to the daily log when it ends.
class Batch {
 public:
  Batch();
  ~Batch();
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;
};

void LogCartHeader(const QString& prefix, const void* lines, std::size_t count);
inline const TCartLine* AsLine(const TCartLine& line) { return &line; }
inline const TCartLine* AsLine(const TCartLine* line) { return line; }
inline const TCartLine* AsLine(const std::unique_ptr<TCartLine>& line) { return line.get(); }
inline const TCartLine* AsLine(const std::shared_ptr<TCartLine>& line) { return line.get(); }
}  // namespace detail

// Any list of lines (values or pointers); a null list writes "<prefix> cart=nil".
template <typename LineList>
void LogCart(const QString& prefix, const LineList* lines) {
  const detail::Batch batch;
  detail::LogCartHeader(prefix, lines, lines ? static_cast<std::size_t>(lines->size()) : 0);
  if (!lines) return;
  int index = 0;
  for (const auto& line : *lines) LogCartLine(prefix, index++, detail::AsLine(line));
}

}  // namespace AppCartLog
