#include "domain/app_cart_log.h"

#include "core/app_log.h"
#include "core/app_text.h"

#include <exception>

namespace AppCartLog {
namespace {

QString N(std::int64_t value) { return QString::number(value); }

// A pricing routine may throw on absurd amounts; the log must not.
template <typename Fn>
void Safely(const QString& prefix, Fn&& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    AppLog::WriteLog(prefix + QStringLiteral(" cartLog failed: ") + QString::fromUtf8(e.what()));
  } catch (...) {
    AppLog::WriteLog(prefix + QStringLiteral(" cartLog failed"));
  }
}

}  // namespace

void LogDiscountRule(const QString& prefix, const QString& label, TDiscountKind kind, const QString& reason,
                     std::int64_t value, std::int32_t minQuantity) {
  Safely(prefix, [&] {
    const QString trimmed = AppText::Trim(reason);
    const QString reasonPart =
        trimmed.isEmpty() ? QString() : QStringLiteral(" reason=\"") + trimmed + QLatin1Char('"');
    AppLog::WriteLog(AppText::Fill(QStringLiteral("%s %s kind=%s value=%d minQty=%d%s"),
                                   {prefix, label, DiscountKindToStr(kind), N(value), N(minQuantity), reasonPart}));
  });
}

void LogCartLine(const QString& prefix, int index, const TCartLine* line) {
  if (!line) {
    AppLog::WriteLog(prefix + QStringLiteral(" line[") + N(index) + QStringLiteral("]=nil"));
    return;
  }
  Safely(prefix, [&] {
    AppLog::WriteLog(AppText::Fill(
        QStringLiteral("%s line[%d] menu=\"%s\" qty=%d unit=%d lineTotal=%d autoDisc=%d manualDisc=%d lineDisc=%d "
                       "netLine=%d taxTreatment=%s"),
        {prefix, N(index), line->MenuName, N(line->Quantity), N(line->UnitPrice), N(line->GrossAmount()),
         N(line->AutoDiscountAmount()), N(line->ManualDiscountAmount()), N(line->TotalDiscount()),
         N(line->LineTotal()), TaxTypes::TaxTreatmentToStr(line->TaxTreatment)}));
  });
  const TLineDiscountState& a = line->AutoDiscount;
  LogDiscountRule(prefix, QStringLiteral("  autoRule"), a.Kind, a.Reason, a.Value, a.MinQuantity);
  const TLineDiscountState& m = line->ManualDiscount;
  LogDiscountRule(prefix, QStringLiteral("  manualRule"), m.Kind, m.Reason, m.Value, m.MinQuantity);
}

void LogOrderDiscount(const QString& prefix, const TOrderDiscountState& discount, std::int64_t netSubtotalBase) {
  LogDiscountRule(prefix, QStringLiteral("orderDiscount"), discount.Kind, discount.Reason, discount.Value, 0);
  Safely(prefix, [&] {
    AppLog::WriteLog(AppText::Fill(
        QStringLiteral("%s orderDiscount netSubtotalBase=%d applied=%d"),
        {prefix, N(netSubtotalBase), N(CalcDiscountAmount(discount.Kind, discount.Value, netSubtotalBase))}));
  });
}

void LogCartTotals(const QString& prefix, const TCartTotals& t) {
  Safely(prefix, [&] {
    AppLog::WriteLog(
        AppText::Fill(QStringLiteral("%s totals subtotal=%d discount=%d net=%d tax=%d total=%d taxLineCount=%d"),
                      {prefix, N(t.Subtotal), N(t.Discount), N(t.NetAmount), N(t.TaxAmount), N(t.Total),
                       N(static_cast<std::int64_t>(t.TaxLines.size()))}));
  });
}

void LogTaxBreakdown(const QString& prefix, const TCartTaxBreakdown& b) {
  Safely(prefix, [&] {
    AppLog::WriteLog(AppText::Fill(
        QStringLiteral("%s breakdown subtotal=%d discount=%d taxableGross=%d exemptGross=%d net=%d tax=%d total=%d "
                       "lineTaxCount=%d"),
        {prefix, N(b.Subtotal), N(b.Discount), N(b.TaxableGross), N(b.ExemptGross), N(b.NetAmount), N(b.TaxAmount),
         N(b.Total), N(static_cast<std::int64_t>(b.LineTaxes.size()))}));
    int index = 0;
    for (const TOrderTaxLine& line : b.TaxLines)
      AppLog::WriteLog(AppText::Fill(
          QStringLiteral("%s taxLine[%d] code=%s name=\"%s\" mode=%s rateBp=%d base=%d tax=%d"),
          {prefix, N(index++), line.TaxCode, line.TaxName, TaxTypes::TaxCalcModeToStr(line.CalcMode), N(line.RateBp),
           N(line.BaseAmount), N(line.TaxAmount)}));
  });
}

void LogIncludedVat(const QString& prefix, std::int64_t lineDiscountTotal, std::int64_t netSubtotal,
                    std::int64_t orderDiscountApplied, std::int64_t taxableNet) {
  Safely(prefix, [&] {
    AppLog::WriteLog(AppText::Fill(
        QStringLiteral("%s includedVat lineDiscTotal=%d netSubtotal=%d orderDiscApplied=%d taxableNet=%d"),
        {prefix, N(lineDiscountTotal), N(netSubtotal), N(orderDiscountApplied), N(taxableNet)}));
  });
}

namespace detail {

void LogCartHeader(const QString& prefix, const void* lines, std::size_t count) {
  if (!lines) {
    AppLog::WriteLog(prefix + QStringLiteral(" cart=nil"));
    return;
  }
  AppLog::WriteLog(AppText::Fill(QStringLiteral("%s cart lineCount=%d"),
                                 {prefix, QString::number(static_cast<qulonglong>(count))}));
}

}  // namespace detail
}  // namespace AppCartLog
