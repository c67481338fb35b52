#pragma once

#include "domain/order_repository.h"
#include "domain/order_types.h"

#include <QDate>
#include <QString>

#include <vector>

// What the sales history shows of a row or an order, apart from the widgets so
// each rule can be checked alone.
namespace SalesHistoryFormat {

// Business days are "yyyyMMdd" texts. A text of another length raises
// "Invalid business date: " with the text.
QDate BusinessDateToDate(const QString& businessDate);
QString DateToBusinessDate(const QDate& date);
// "yyyy-MM-dd" for an 8-character business date, any other text unchanged.
QString ShowDate(const QString& businessDate);
QString AddDays(const QString& businessDate, int days);

// Checks the typed custom range (only the digits of each field count). Empty
// when it is usable, with `start` and `end` set; otherwise the message to show.
QString ValidateCustomRange(const QString& startText, const QString& endText, QString& start, QString& end);

// "매장", "포장", "배달", "기타" or "-" for a stored order type.
QString TypeText(const QString& orderType);
// The time of day of a stored "placed at" text.
QString PaidAtText(const QString& placedAt);

enum class TSaleBadge { None, Completed, RefundPending, Refunded, Cancelled };
// Refunded for a refunded order, or a cancelled one that was paid, in any
// letter case (the list's "refunded" filter and the detail agree with it);
// cancelled for an order cancelled without ever being paid (a card payment
// taken back before its sale was stored): there is nothing to refund; refund
// pending for a table payment whose refund did not finish, otherwise completed.
TSaleBadge BadgeOf(const QString& orderStatus, const QString& paymentStatus, const QString& refundStatus);
QString BadgeText(TSaleBadge badge);

// A sale the store server refused ("sync_error"): the owner sends it again from
// the sidebar. Its mark reads "서버 전송 거부".
bool IsRefused(const TSaleHistorySummary& sale);
QString RefusedText();

// "카드 (12345678) + 현금": the stored tenders in order, or the order's own
// method when it has none, each method in the program's language; "-" when
// there is nothing to show.
QString PaymentsText(const std::vector<TOrderPaymentEntry>& payments, const QString& orderPaymentMethod);

}  // namespace SalesHistoryFormat
