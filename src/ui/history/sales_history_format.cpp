/*
 * Turns stored sale fields into the texts the sales history shows. Business dates ("yyyyMMdd")
 * convert to and from QDate and to a dashed display form, and a typed custom range is checked and
 * normalized. Order type, paid-at time, status badge, refused mark and tenders each become short
 * localized words. The functions share no state: each takes stored text and returns display text,
 * and the helpers in the anonymous namespace read numbers and digits out of typed input.
 */
#include "ui/history/sales_history_format.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/app_text.h"
#include "data/sync_status.h"
#include "printing/receipt_templates.h"

using AppLocale::LocalText;

namespace SalesHistoryFormat {

namespace {

// The parsed integer, or the fallback when the whole text is not a number; for example "0a" gives
// the fallback.
int NumberOr(const QString& text, int fallback) {
  bool ok = false;
  const int value = text.toInt(&ok);
  return ok ? value : fallback;
}

// Keeps only ASCII digits in their order, so "ab1-2c3" gives "123"; separators, letters and
// non-ASCII digits are dropped.
QString DigitsOf(const QString& text) {
  QString digits;
  for (const QChar c : text)
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits += c;
  return digits;
}

// The date of exactly eight digits forming a real calendar day, else invalid.
QDate TypedDate(const QString& text) {
  const QString digits = DigitsOf(text);
  if (digits.size() != 8) return {};
  // Any eight digits are split as year, month and day; an impossible day such as month 13 leaves
  // QDate invalid, which callers treat as a typing error.
  return QDate(digits.left(4).toInt(), digits.mid(4, 2).toInt(), digits.mid(6, 2).toInt());
}

}  // namespace

QDate BusinessDateToDate(const QString& businessDate) {
  // Only the length is checked strictly. A non-numeric field falls back to 2000, 1 or 1 instead of
  // throwing, and an impossible day gives an invalid QDate.
  if (businessDate.size() != 8) throw AppError(QStringLiteral("Invalid business date: ") + businessDate);
  return QDate(NumberOr(businessDate.left(4), 2000), NumberOr(businessDate.mid(4, 2), 1),
               NumberOr(businessDate.mid(6, 2), 1));
}

QString DateToBusinessDate(const QDate& date) { return date.toString(QStringLiteral("yyyyMMdd")); }

QString ShowDate(const QString& businessDate) {
  if (businessDate.size() != 8) return businessDate;
  return businessDate.left(4) + QLatin1Char('-') + businessDate.mid(4, 2) + QLatin1Char('-') + businessDate.mid(6, 2);
}

QString AddDays(const QString& businessDate, int days) {
  // Going through QDate lets month and year ends roll over; an invalid date here comes out as an
  // empty text, since QDate::toString of an invalid date is empty.
  return DateToBusinessDate(BusinessDateToDate(businessDate).addDays(days));
}

// The checks run in order (start, end, order, span) and the first failure's message is returned;
// start and end are written only on success.
QString ValidateCustomRange(const QString& startText, const QString& endText, QString& start, QString& end) {
  const QDate from = TypedDate(startText);
  if (!from.isValid())
    return LocalText(QStringLiteral("시작일을 YYYY-MM-DD 형식으로 입력해 주세요."),
                     QStringLiteral("Enter the start date as YYYY-MM-DD."));
  const QDate to = TypedDate(endText);
  if (!to.isValid())
    return LocalText(QStringLiteral("종료일을 YYYY-MM-DD 형식으로 입력해 주세요."),
                     QStringLiteral("Enter the end date as YYYY-MM-DD."));
  if (from > to)
    return LocalText(QStringLiteral("시작일이 종료일보다 늦을 수 없습니다."),
                     QStringLiteral("Start date cannot be after end date."));
  // daysTo plus one counts both ends, so a span of 366 days inclusive passes and 367 fails.
  if (from.daysTo(to) + 1 > 366)
    return LocalText(QStringLiteral("조회 기간은 최대 366일까지 가능합니다."),
                     QStringLiteral("The lookup range cannot exceed 366 days."));
  start = DateToBusinessDate(from);
  end = DateToBusinessDate(to);
  return {};
}

QString TypeText(const QString& orderType) {
  // Trimmed and upper-cased before matching, so " takeout " counts as takeout; any unknown
  // non-empty code gets the "other" word.
  const QString type = AppText::Trim(orderType).toUpper();
  if (type.isEmpty()) return QStringLiteral("-");
  if (type == QLatin1String("TABLE") || type == QLatin1String("DINE_IN"))
    return LocalText(QStringLiteral("매장"), QStringLiteral("Dine-in"));
  if (type == QLatin1String("TAKEOUT") || type == QLatin1String("PICKUP") || type == QLatin1String("STORE"))
    return LocalText(QStringLiteral("포장"), QStringLiteral("Takeout"));
  if (type == QLatin1String("DELIVERY")) return LocalText(QStringLiteral("배달"), QStringLiteral("Delivery"));
  return LocalText(QStringLiteral("기타"), QStringLiteral("Other"));
}

QString PaidAtText(const QString& placedAt) {
  // Takes the five characters after the first 'T', or after the first space when there is no 'T',
  // as the time; the fixed position 11 is used only when that fails, and a text shorter than 16
  // comes back unchanged.
  qsizetype mark = placedAt.indexOf(QLatin1Char('T'));
  if (mark < 0) mark = placedAt.indexOf(QLatin1Char(' '));
  if (mark >= 0 && placedAt.size() >= mark + 1 + 5) return placedAt.mid(mark + 1, 5);
  if (placedAt.size() < 16) return placedAt;
  return placedAt.mid(11, 5);
}

TSaleBadge BadgeOf(const QString& orderStatus, const QString& paymentStatus, const QString& refundStatus) {
  // Order status is checked first, so a refunded or cancelled order never shows refund pending;
  // the refund status match is exact and case-sensitive, unlike the others.
  if (AppText::SameText(orderStatus, QStringLiteral("REFUNDED"))) return TSaleBadge::Refunded;
  if (AppText::SameText(orderStatus, QStringLiteral("CANCELLED"))) {
    const QString paid = AppText::Trim(paymentStatus);
    return AppText::SameText(paid, QStringLiteral("paid")) || AppText::SameText(paid, QStringLiteral("refunded"))
               ? TSaleBadge::Refunded
               : TSaleBadge::Cancelled;
  }
  if (refundStatus == QLatin1String("pending")) return TSaleBadge::RefundPending;
  return TSaleBadge::Completed;
}

QString BadgeText(TSaleBadge badge) {
  switch (badge) {
    case TSaleBadge::Refunded: return LocalText(QStringLiteral("환불"), QStringLiteral("Refunded"));
    case TSaleBadge::RefundPending: return LocalText(QStringLiteral("환불 미완료"), QStringLiteral("Refund Pending"));
    case TSaleBadge::Cancelled: return LocalText(QStringLiteral("취소"), QStringLiteral("Cancelled"));
    case TSaleBadge::Completed: return LocalText(QStringLiteral("완료"), QStringLiteral("Completed"));
    case TSaleBadge::None: break;
  }
  // None, and any value outside the enum, reach this "-".
  return QStringLiteral("-");
}

bool IsRefused(const TSaleHistorySummary& sale) { return sale.SyncStatus == SyncStatus::SyncError; }

QString RefusedText() { return LocalText(QStringLiteral("서버 전송 거부"), QStringLiteral("Refused by server")); }

QString PaymentsText(const std::vector<TOrderPaymentEntry>& payments, const QString& orderPaymentMethod) {
  // Methods are stored as codes ("card", "cash"); the owner reads the words the
  // receipt prints for them.
  const auto methodWord = [](const QString& method) {
    return TReceiptTemplates::PaymentMethodText(AppText::Trim(method));
  };
  QStringList parts;
  // A tender with neither method word nor approval number adds nothing.
  for (const TOrderPaymentEntry& payment : payments) {
    const QString method = methodWord(payment.PaymentMethod);
    const QString approval = AppText::Trim(payment.ApprovalNo);
    if (!method.isEmpty() && !approval.isEmpty())
      parts << method + QStringLiteral(" (") + approval + QStringLiteral(")");
    else if (!approval.isEmpty())
      parts << LocalText(QStringLiteral("승인번호 "), QStringLiteral("Approval ")) + approval;
    else if (!method.isEmpty())
      parts << method;
  }
  // The order's own method is used only when there are no tenders at all; tenders that all came
  // out blank give "-".
  QString text = payments.empty() ? methodWord(orderPaymentMethod) : AppText::Trim(parts.join(QStringLiteral(" + ")));
  return text.isEmpty() ? QStringLiteral("-") : text;
}

}  // namespace SalesHistoryFormat
