#include "domain/app_cart_log.h"

#include "core/app_clock.h"
#include "core/app_log.h"
#include "core/app_text.h"

#include <QDebug>
#include <QFile>

#include <sys/stat.h>

#include <exception>
#include <mutex>
#include <utility>

namespace AppCartLog {
namespace {

QString N(std::int64_t value) { return QString::number(value); }

// The daily log file, open from one write to the next. Its path is looked up
// again (the log's own choice: folder, day, fallback file) only when the day of
// the lines changes or the open file was removed, as a test's or a clean-up's
// removed folder is; the lookup touches the folder, a write should not.
class DayFile {
 public:
  static DayFile& Instance() {
    static DayFile file;
    return file;
  }

  // Appends whole lines of the given day ("yyyy-MM-dd") with one write; false
  // when they could not be written.
  bool Append(const QString& day, const QByteArray& bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (day != day_ || !file_.isOpen() || Removed()) {
      file_.close();
      day_.clear();
      file_.setFileName(AppLog::CurrentLogFilePath());
      if (!file_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) return false;
      day_ = day;
    }
    if (file_.write(bytes) == bytes.size()) return true;
    file_.close();
    day_.clear();
    return false;
  }

 private:
  bool Removed() {
    struct stat info {};
    return ::fstat(file_.handle(), &info) != 0 || info.st_nlink == 0;
  }

  std::mutex mutex_;
  QFile file_;
  QString day_;
};

// The lines of the call under way on this thread, written when its outermost
// batch ends. The buffer is kept from call to call.
struct Pending {
  int depth = 0;
  QString stamp;  // "yyyy-MM-dd HH:mm:ss.zzz ", the time of the call, on each of its lines
  QByteArray bytes;
};

thread_local Pending t_pending;

void Flush() {
  Pending& p = t_pending;
  if (p.bytes.isEmpty()) return;
  const QString stamp = std::exchange(p.stamp, QString());
  const bool written = DayFile::Instance().Append(stamp.left(10), p.bytes);
  const QString text = QString::fromUtf8(p.bytes.constData(), p.bytes.size() - 2);
  p.bytes.resize(0);  // keeps its capacity for the next call
  if (!written) {
    // The log's own road knows where to go when its daily file cannot be written.
    for (const QString& line : text.split(QStringLiteral("\r\n"))) AppLog::WriteLog(line.mid(stamp.size()));
    return;
  }
  // The console gets the same lines, in one piece as well.
  qDebug().noquote() << QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// One line, as the daily log writes it: time stamp, blank, message, CR LF.
void Write(const QString& message) {
  try {
    Pending& p = t_pending;
    if (p.stamp.isEmpty())
      p.stamp = Clock::Current().Now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + QLatin1Char(' ');
    p.bytes += (p.stamp + message).toUtf8();
    p.bytes += "\r\n";
    if (p.depth == 0) Flush();
  } catch (...) {
  }
}

// A pricing routine may throw on absurd amounts; the log must not.
template <typename Fn>
void Safely(const QString& prefix, Fn&& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    Write(prefix + QStringLiteral(" cartLog failed: ") + QString::fromUtf8(e.what()));
  } catch (...) {
    Write(prefix + QStringLiteral(" cartLog failed"));
  }
}

}  // namespace

namespace detail {

Batch::Batch() { ++t_pending.depth; }

Batch::~Batch() {
  if (--t_pending.depth == 0) {
    try {
      Flush();
    } catch (...) {
    }
  }
}

}  // namespace detail

void LogDiscountRule(const QString& prefix, const QString& label, TDiscountKind kind, const QString& reason,
                     std::int64_t value, std::int32_t minQuantity) {
  const detail::Batch batch;
  Safely(prefix, [&] {
    const QString trimmed = AppText::Trim(reason);
    const QString reasonPart =
        trimmed.isEmpty() ? QString() : QStringLiteral(" reason=\"") + trimmed + QLatin1Char('"');
    Write(AppText::Fill(QStringLiteral("%s %s kind=%s value=%d minQty=%d%s"),
                                   {prefix, label, DiscountKindToStr(kind), N(value), N(minQuantity), reasonPart}));
  });
}

void LogCartLine(const QString& prefix, int index, const TCartLine* line) {
  const detail::Batch batch;
  if (!line) {
    Write(prefix + QStringLiteral(" line[") + N(index) + QStringLiteral("]=nil"));
    return;
  }
  Safely(prefix, [&] {
    Write(AppText::Fill(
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
  const detail::Batch batch;
  LogDiscountRule(prefix, QStringLiteral("orderDiscount"), discount.Kind, discount.Reason, discount.Value, 0);
  Safely(prefix, [&] {
    Write(AppText::Fill(
        QStringLiteral("%s orderDiscount netSubtotalBase=%d applied=%d"),
        {prefix, N(netSubtotalBase), N(CalcDiscountAmount(discount.Kind, discount.Value, netSubtotalBase))}));
  });
}

void LogCartTotals(const QString& prefix, const TCartTotals& t) {
  const detail::Batch batch;
  Safely(prefix, [&] {
    Write(
        AppText::Fill(QStringLiteral("%s totals subtotal=%d discount=%d net=%d tax=%d total=%d taxLineCount=%d"),
                      {prefix, N(t.Subtotal), N(t.Discount), N(t.NetAmount), N(t.TaxAmount), N(t.Total),
                       N(static_cast<std::int64_t>(t.TaxLines.size()))}));
  });
}

void LogTaxBreakdown(const QString& prefix, const TCartTaxBreakdown& b) {
  const detail::Batch batch;
  Safely(prefix, [&] {
    Write(AppText::Fill(
        QStringLiteral("%s breakdown subtotal=%d discount=%d taxableGross=%d exemptGross=%d net=%d tax=%d total=%d "
                       "lineTaxCount=%d"),
        {prefix, N(b.Subtotal), N(b.Discount), N(b.TaxableGross), N(b.ExemptGross), N(b.NetAmount), N(b.TaxAmount),
         N(b.Total), N(static_cast<std::int64_t>(b.LineTaxes.size()))}));
    int index = 0;
    for (const TOrderTaxLine& line : b.TaxLines)
      Write(AppText::Fill(
          QStringLiteral("%s taxLine[%d] code=%s name=\"%s\" mode=%s rateBp=%d base=%d tax=%d"),
          {prefix, N(index++), line.TaxCode, line.TaxName, TaxTypes::TaxCalcModeToStr(line.CalcMode), N(line.RateBp),
           N(line.BaseAmount), N(line.TaxAmount)}));
  });
}

void LogIncludedVat(const QString& prefix, std::int64_t lineDiscountTotal, std::int64_t netSubtotal,
                    std::int64_t orderDiscountApplied, std::int64_t taxableNet) {
  const detail::Batch batch;
  Safely(prefix, [&] {
    Write(AppText::Fill(
        QStringLiteral("%s includedVat lineDiscTotal=%d netSubtotal=%d orderDiscApplied=%d taxableNet=%d"),
        {prefix, N(lineDiscountTotal), N(netSubtotal), N(orderDiscountApplied), N(taxableNet)}));
  });
}

namespace detail {

void LogCartHeader(const QString& prefix, const void* lines, std::size_t count) {
  const detail::Batch batch;
  if (!lines) {
    Write(prefix + QStringLiteral(" cart=nil"));
    return;
  }
  Write(AppText::Fill(QStringLiteral("%s cart lineCount=%d"),
                                 {prefix, QString::number(static_cast<qulonglong>(count))}));
}

}  // namespace detail
}  // namespace AppCartLog
