/*
 * Turns the record of each analytics tool into the Korean answer text, one static function per
 * tool, each overwriting the caller's string rather than appending to it. Most renderers follow
 * the same path: a failed record becomes the shared failure text through Failed, an empty one
 * becomes a single sentence naming the period, and otherwise a heading is followed by one CR
 * LF-ended line per row plus optional footnotes. The label functions turn stored codes into Korean
 * words and are shared across renderers, and OrderLine keeps recent orders and order lists in one
 * format. Nothing is stored between calls.
 */
#include "assistant/sales_ai_result_renderer.h"

#include "core/app_money.h"
#include "core/app_text.h"

namespace {

// Lines end with this CR LF, but a few format strings embed \r\n directly, so changing kBreak
// alone would leave mixed line ends.
const QString kBreak = QStringLiteral("\r\n");

QString Money(std::int64_t amount) { return FormatMoney(QString(), amount); }

QString Num(std::int64_t value) { return QString::number(value); }

// Pads to at least two digits: 9 gives 09, 14 stays 14.
QString TwoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

// "%.1f" whatever the interface language: QString::number always writes a '.'.
QString Percent(std::int64_t part, std::int64_t total) {
  // Callers guard with total > 0, so the division never sees zero; 37500 of 150000 gives 25.0%.
  return QString::number(static_cast<double>(part) * 100.0 / static_cast<double>(total), 'f', 1) +
         QStringLiteral("%");
}

// Compares code with each entry through AppText::SameText, stopping at the first match; an empty
// list gives false.
bool IsAnyOf(const QString& code, std::initializer_list<const char*> codes) {
  for (const char* c : codes)
    if (AppText::SameText(code, QLatin1String(c))) return true;
  return false;
}

// Both the recent orders and the order list write an order this way.
QString OrderLine(const TAiRecentOrderRow& row) {
  // Row number, # with the display number, time, order type, payment method and amount, joined by
  // middle dots; TAiOrderListRow is the same type, so both renderers can pass their rows here.
  return QStringLiteral("%1. #%2 · %3 · %4 · %5 · %6")
      .arg(Num(row.RowNo), row.DisplayOrderNo, row.PlacedAt, TSalesAiResultRenderer::OrderTypeLabel(row.OrderType),
           TSalesAiResultRenderer::PaymentMethodLabel(row.PaymentMethod), Money(row.TotalAmount));
}

// A failed query is answered with the shared failure text and nothing else.
template <class Result>
bool Failed(const Result& r, QString& text) {
  // Any non-zero ErrorKind counts, so a partial briefing failure (kind 2) replaces the whole
  // briefing with the generic text.
  if (r.ErrorKind == 0) return false;
  text = TSalesAiResultRenderer::FailureText(r.ErrorKind);
  return true;
}

}  // namespace

// Kind 1 gets the connection message; every other value, 0 included, gets the generic one.
QString TSalesAiResultRenderer::FailureText(std::uint8_t errorKind) {
  if (errorKind == 1) return QStringLiteral("매장 데이터를 불러오지 못했어요. 데이터베이스 연결 상태를 확인해 주세요.");
  return QStringLiteral("데이터를 조회하는 중 문제가 발생했어요. 잠시 후 다시 시도해 주세요.");
}

// ------------------------------------------------------------------ labels

QString TSalesAiResultRenderer::PaymentMethodLabel(const QString& code) {
  // Known codes become Korean words and empty becomes 미지정; anything else goes through
  // AppText::UpperAscii instead of a Korean word.
  if (AppText::SameText(code, QLatin1String("card"))) return QStringLiteral("카드");
  if (AppText::SameText(code, QLatin1String("cash"))) return QStringLiteral("현금");
  if (AppText::SameText(code, QLatin1String("mixed"))) return QStringLiteral("복합");
  if (code.isEmpty()) return QStringLiteral("미지정");
  return AppText::UpperAscii(code);
}

QString TSalesAiResultRenderer::OrderTypeLabel(const QString& code) {
  // Two codes map to 매장 and three to 포장; an unknown code is returned unchanged, unlike in
  // PaymentMethodLabel.
  if (IsAnyOf(code, {"dine_in", "table"})) return QStringLiteral("매장");
  if (IsAnyOf(code, {"take_out", "takeout", "store"})) return QStringLiteral("포장");
  if (AppText::SameText(code, QLatin1String("delivery"))) return QStringLiteral("배달");
  if (code.isEmpty()) return QStringLiteral("미지정");
  return code;
}

QString TSalesAiResultRenderer::ShiftStatusLabel(const QString& code) {
  if (AppText::SameText(code, QLatin1String("open"))) return QStringLiteral("영업 중");
  if (AppText::SameText(code, QLatin1String("closed"))) return QStringLiteral("마감");
  if (code.isEmpty()) return QStringLiteral("미지정");
  return code;
}

// Unknown and empty codes alike become 기타; there is no 미지정 case here.
QString TSalesAiResultRenderer::CashDrawerEventLabel(const QString& code) {
  if (IsAnyOf(code, {"cash_in", "deposit"})) return QStringLiteral("입금");
  if (IsAnyOf(code, {"cash_out", "withdrawal"})) return QStringLiteral("출금");
  if (IsAnyOf(code, {"open", "drawer_open", "no_sale"})) return QStringLiteral("서랍 열림");
  if (AppText::SameText(code, QLatin1String("opening"))) return QStringLiteral("영업 시작");
  if (AppText::SameText(code, QLatin1String("closing"))) return QStringLiteral("영업 마감");
  return QStringLiteral("기타");
}

// Any non-blank code other than refunded and all, completed included, reads as 완료·결제; a blank code
// reads as 전체.
QString TSalesAiResultRenderer::OrderListStatusLabel(const QString& code) {
  if (AppText::SameText(code, QLatin1String("refunded"))) return QStringLiteral("환불·취소");
  if (AppText::SameText(code, QLatin1String("all"))) return QStringLiteral("전체");
  if (!AppText::IsBlank(code)) return QStringLiteral("완료·결제");
  return QStringLiteral("전체");
}

QString TSalesAiResultRenderer::OrderReference(const QString& displayOrderNo, const QString& orderId) {
  // The trimmed display number wins; only when it is blank does the order ID appear, untrimmed.
  const QString number = AppText::Trim(displayOrderNo);
  if (!number.isEmpty()) return QStringLiteral("주문번호 ") + number;
  return QStringLiteral("주문 ID ") + orderId;
}

// ------------------------------------------------------------------ sales tools

void TSalesAiResultRenderer::RenderSalesSummary(const TAiSalesSummaryResult& r, QString& text) {
  if (Failed(r, text)) return;
  // A zero order count gives the empty sentence even if the amounts are non-zero.
  if (r.OrderCount == 0) {
    text = QStringLiteral("%1에는 완료된 주문이 없어요.").arg(r.Period.Label);
    return;
  }
  text = QStringLiteral("%1 매출은 총 %2이고, 완료된 주문은 %3건이에요.")
             .arg(r.Period.Label, Money(r.TotalAmount), Num(r.OrderCount));
  // The pre-discount line appears only with a positive discount; the tax line appears for any
  // non-zero tax, negative included.
  if (r.DiscountAmount > 0)
    text += kBreak + QStringLiteral("할인 전 금액은 %1이며, 할인은 %2 적용됐어요.")
                         .arg(Money(r.SubtotalAmount), Money(r.DiscountAmount));
  if (r.TaxAmount != 0) text += kBreak + QStringLiteral("부가세 합계는 %1입니다.").arg(Money(r.TaxAmount));
}

void TSalesAiResultRenderer::RenderTopMenus(const TAiTopMenusResult& r, QString& text) {
  if (Failed(r, text)) return;
  if (r.Rows.empty()) {
    text = QStringLiteral("%1에는 판매된 메뉴가 없어요.").arg(r.Period.Label);
    return;
  }
  // Anything other than amount, empty included, is labelled as by quantity.
  const QString sortLabel =
      AppText::SameText(r.SortBy, QLatin1String("amount")) ? QStringLiteral("금액") : QStringLiteral("수량");
  text = QStringLiteral("%1 %2 기준 인기 메뉴를 알려드릴게요.").arg(r.Period.Label, sortLabel) + kBreak;
  // Rows print in stored order with their own Rank, which is not recomputed from position.
  for (const TAiTopMenuRow& row : r.Rows)
    text += QStringLiteral("%1위 %2 — %3개, %4").arg(Num(row.Rank), row.MenuName, Num(row.Quantity), Money(row.Amount)) +
            kBreak;
}

void TSalesAiResultRenderer::RenderPaymentBreakdown(const TAiPaymentBreakdownResult& r, QString& text) {
  if (Failed(r, text)) return;
  if (r.Rows.empty()) {
    text = QStringLiteral("%1에는 확인할 결제 내역이 없어요.").arg(r.Period.Label);
    return;
  }
  text = QStringLiteral("%1 결제수단을 정리해 드릴게요.").arg(r.Period.Label) + kBreak;
  for (const TAiPaymentMethodRow& row : r.Rows)
    text += QStringLiteral("- %1 결제는 %2건, %3예요.")
                .arg(PaymentMethodLabel(row.Method), Num(row.OrderCount), Money(row.Amount)) +
            kBreak;
  // Only card and cash get percentages, taken from CardAmount and CashAmount rather than from
  // Rows: with total 100000, card 70000 and cash 20000 this prints 70.0% and 20.0%, and other
  // methods go unmentioned.
  if (r.TotalAmount > 0)
    text += kBreak + QStringLiteral("금액 기준으로 카드는 %1(%2), 현금은 %3(%4)예요.")
                         .arg(Percent(r.CardAmount, r.TotalAmount), Money(r.CardAmount),
                              Percent(r.CashAmount, r.TotalAmount), Money(r.CashAmount));
}

void TSalesAiResultRenderer::RenderRecentOrders(const TAiRecentOrdersResult& r, QString& text) {
  if (Failed(r, text)) return;
  if (r.Rows.empty()) {
    text = QStringLiteral("%1에는 확인할 주문이 없어요.").arg(r.Period.Label);
    return;
  }
  // The heading embeds its own CR LF and names no period.
  text = QStringLiteral("최근 주문부터 보여드릴게요.\r\n");
  for (const TAiRecentOrderRow& row : r.Rows) text += OrderLine(row) + kBreak;
}

void TSalesAiResultRenderer::RenderOrderList(const TAiOrderListResult& r, QString& text) {
  if (Failed(r, text)) return;
  // Computed before the empty check because the empty sentence uses it too; this renderer never
  // shows the period.
  const QString statusLabel = OrderListStatusLabel(r.Status);
  if (r.Rows.empty()) {
    text = QStringLiteral("%1 조건에 맞는 주문이 없어요.").arg(statusLabel);
    return;
  }
  text = QStringLiteral("%1 주문을 최근 순서대로 보여드릴게요.").arg(statusLabel) + kBreak;
  for (const TAiOrderListRow& row : r.Rows) text += OrderLine(row) + kBreak;
}

void TSalesAiResultRenderer::RenderSalesByHour(const TAiSalesByHourResult& r, QString& text) {
  if (Failed(r, text)) return;
  if (r.Rows.empty()) {
    text = QStringLiteral("%1에는 시간대별 매출이 없어요.").arg(r.Period.Label);
    return;
  }
  text = QStringLiteral("%1 시간대별 매출을 알려드릴게요.").arg(r.Period.Label) + kBreak;
  // The end hour wraps: Hour 23 prints 23시~00시.
  for (const TAiHourlySalesRow& row : r.Rows)
    text += QStringLiteral("- %1시~%2시에는 %3건, %4예요.")
                .arg(TwoDigits(row.Hour), TwoDigits((row.Hour + 1) % 24), Num(row.OrderCount), Money(row.Amount)) +
            kBreak;
}

void TSalesAiResultRenderer::RenderOrderTypeBreakdown(const TAiOrderTypeBreakdownResult& r, QString& text) {
  if (Failed(r, text)) return;
  if (r.Rows.empty()) {
    text = QStringLiteral("%1에는 확인할 주문이 없어요.").arg(r.Period.Label);
    return;
  }
  // The count is summed from the rows while the amount comes from TotalAmount: rows of 12 and 8
  // orders give 20건.
  std::int64_t orderCount = 0;
  for (const TAiOrderTypeRow& row : r.Rows) orderCount += row.OrderCount;
  text = QStringLiteral("%1 주문은 총 %2건이에요.").arg(r.Period.Label, Num(orderCount)) + kBreak;
  for (const TAiOrderTypeRow& row : r.Rows)
    text += QStringLiteral("- %1 주문은 %2건, %3예요.")
                .arg(OrderTypeLabel(row.OrderType), Num(row.OrderCount), Money(row.Amount)) +
            kBreak;
  if (r.TotalAmount > 0) text += kBreak + QStringLiteral("전체 주문 금액은 %1입니다.").arg(Money(r.TotalAmount));
}

void TSalesAiResultRenderer::RenderRefundSummary(const TAiRefundSummaryResult& r, QString& text) {
  if (Failed(r, text)) return;
  if (r.RefundCount == 0) {
    text = QStringLiteral("%1에는 환불이나 취소가 없어요.").arg(r.Period.Label);
    return;
  }
  text = QStringLiteral("%1 환불·취소는 %2건이고, 금액은 총 %3예요.")
             .arg(r.Period.Label, Num(r.RefundCount), Money(r.RefundAmount));
  // The split block appears only when either part is positive, and each line only for its own
  // positive count.
  if (r.RefundedCount > 0 || r.CancelledCount > 0) {
    text += kBreak;
    if (r.RefundedCount > 0)
      text += QStringLiteral("환불 완료는 %1건, %2예요.").arg(Num(r.RefundedCount), Money(r.RefundedAmount)) + kBreak;
    if (r.CancelledCount > 0)
      text += QStringLiteral("결제 전 취소는 %1건, %2예요.").arg(Num(r.CancelledCount), Money(r.CancelledAmount)) +
              kBreak;
  }
  if (!r.MethodRows.empty()) {
    text += kBreak + QStringLiteral("결제수단별로 보면") + kBreak;
    for (const TAiPaymentMethodRow& row : r.MethodRows)
      text += QStringLiteral("- %1 %2건, %3").arg(PaymentMethodLabel(row.Method), Num(row.OrderCount), Money(row.Amount)) +
              kBreak;
  }
  // The peak day is printed only when Found is set.
  if (r.PeakDay.Found)
    text += kBreak + QStringLiteral("환불이 가장 많았던 날은 %1로, %2건에 %3였어요.")
                         .arg(r.PeakDay.BusinessDate, Num(r.PeakDay.RefundCount), Money(r.PeakDay.RefundAmount));
}

// ------------------------------------------------------------------ store and operations tools

void TSalesAiResultRenderer::RenderMenuStatus(const TAiMenuStatusResult& r, QString& text) {
  // Menu status carries no period, so its own failure and empty sentences are used instead of
  // Failed.
  if (r.ErrorKind == 1) {
    text = QStringLiteral("메뉴 상태를 불러오지 못했어요. 데이터베이스 연결 상태를 확인해 주세요.");
    return;
  }
  if (r.ErrorKind != 0) {
    text = QStringLiteral("메뉴 상태를 조회하는 중 문제가 발생했어요. 잠시 후 다시 시도해 주세요.");
    return;
  }
  if (r.Rows.empty()) {
    text = QStringLiteral("현재 품절되거나 숨겨진 메뉴는 없어요.");
    return;
  }
  text = QStringLiteral("확인이 필요한 메뉴가 %1개 있어요.").arg(Num(static_cast<std::int64_t>(r.Rows.size()))) + kBreak;
  for (const TAiMenuStatusRow& row : r.Rows) {
    // Both flags give 품절·숨김, sold out alone gives 품절, and any other row gives 숨김.
    const QString state = row.IsSoldOut && row.IsHidden ? QStringLiteral("품절·숨김")
                          : row.IsSoldOut               ? QStringLiteral("품절")
                                                        : QStringLiteral("숨김");
    text += QStringLiteral("- %1: %2 상태예요.").arg(row.MenuName, state) + kBreak;
  }
}

void TSalesAiResultRenderer::RenderStoreProfile(const TAiStoreProfileResult& r, QString& text) {
  if (r.ErrorKind == 1) {
    text = QStringLiteral("매장 정보를 불러오지 못했어요. 데이터베이스 연결 상태를 확인해 주세요.");
    return;
  }
  if (r.ErrorKind != 0) {
    text = QStringLiteral("매장 정보를 조회하는 중 문제가 발생했어요. 잠시 후 다시 시도해 주세요.");
    return;
  }
  // There is no empty case: blank fields print as gaps in the sentence.
  text = QStringLiteral("등록된 매장명은 %1이고, 대표자는 %2입니다.").arg(r.StoreName, r.OwnerName) + kBreak +
         QStringLiteral("전화번호는 %1, 주소는 %2예요.").arg(r.Phone, r.Address) + kBreak +
         QStringLiteral("사용 통화는 %1입니다.").arg(r.CurrencyCode);
}

void TSalesAiResultRenderer::RenderPaymentRecoveryStatus(const TAiPaymentRecoveryStatusResult& r, QString& text) {
  if (r.ErrorKind == 1) {
    text = QStringLiteral("결제 복구 정보를 불러오지 못했어요. 데이터베이스 연결 상태를 확인해 주세요.");
    return;
  }
  if (r.ErrorKind != 0) {
    text = QStringLiteral("결제 복구 정보를 조회하는 중 문제가 발생했어요. 잠시 후 다시 시도해 주세요.");
    return;
  }
  if (r.TotalCount == 0) {
    text = QStringLiteral("현재 복구가 필요한 결제는 없어요.");
    return;
  }
  text = QStringLiteral("확인이 필요한 결제가 %1건 있어요.").arg(Num(r.TotalCount)) + kBreak;
  // Rows are numbered from 1 by position, since TAiRecoveryAttemptRow has no row number.
  int position = 0;
  for (const TAiRecoveryAttemptRow& row : r.Rows)
    text += QStringLiteral("%1. %2 · %3 · %4 (승인 %5, 마감 %6)")
                .arg(Num(++position), OrderReference(row.DisplayOrderNo, row.OrderId),
                     PaymentMethodLabel(row.PaymentMethod), Money(row.Amount), row.ApprovalStatus,
                     row.FinalizationStatus) +
            kBreak;
  // With TotalCount 12 and Limit 5 the footnote reads 전체 12건 중 우선 5건; it reports Limit, not how
  // many rows were printed.
  if (r.Limit > 0 && r.Limit < r.TotalCount)
    text += kBreak + QStringLiteral("전체 %1건 중 우선 %2건을 보여드렸어요.").arg(Num(r.TotalCount), Num(r.Limit));
}

void TSalesAiResultRenderer::RenderShiftSummary(const TAiShiftSummaryResult& r, QString& text) {
  if (Failed(r, text)) return;
  // The open and closed counts are written even when no rows follow; the empty note is then
  // appended, not assigned.
  text = QStringLiteral("%1 근무조는 영업 중 %2건, 마감 %3건이에요.")
             .arg(r.Period.Label, Num(r.OpenCount), Num(r.ClosedCount)) +
         kBreak;
  if (r.Rows.empty()) {
    text += QStringLiteral("확인할 근무조 상세 내역은 없어요.");
    return;
  }
  int position = 0;
  for (const TAiShiftSessionRow& row : r.Rows) {
    // A drawer that was never counted shows - instead of a zero amount.
    const QString actual = row.HasActualCash ? Money(row.ActualCashAmount) : QStringLiteral("-");
    // Each shift takes two lines: the second starts after an embedded CR LF and three blanks.
    text += QStringLiteral("%1. %2 · 오픈 %3 · 마감 %4\r\n   시작 시재 %5, 예상 %6, 실사 %7, 매출 %8(%9건)")
                .arg(Num(++position), ShiftStatusLabel(row.ShiftStatus), row.OpenedAt, row.ClosedAt,
                     Money(row.OpeningCashAmount), Money(row.ExpectedCashAmount), actual, Money(row.SalesAmount),
                     Num(row.OrderCount)) +
            kBreak;
  }
}

void TSalesAiResultRenderer::RenderCashDrawerSummary(const TAiCashDrawerSummaryResult& r, QString& text) {
  if (Failed(r, text)) return;
  // The empty test uses Rows, while the headline count comes from TotalEventCount.
  if (r.Rows.empty()) {
    text = QStringLiteral("%1에는 현금 서랍 입출금 내역이 없어요.").arg(r.Period.Label);
    return;
  }
  text = QStringLiteral("%1 현금 서랍 기록은 총 %2건이에요.").arg(r.Period.Label, Num(r.TotalEventCount)) + kBreak;
  for (const TAiCashDrawerEventRow& row : r.Rows)
    text += QStringLiteral("- %1 기록 %2건").arg(CashDrawerEventLabel(row.EventType), Num(row.EventCount)) + kBreak;
}

void TSalesAiResultRenderer::RenderDailyClosingSummary(const TAiDailyClosingSummaryResult& r, QString& text) {
  if (Failed(r, text)) return;
  if (r.Rows.empty()) {
    text = QStringLiteral("%1에는 일 마감 기록이 없어요.").arg(r.Period.Label);
    return;
  }
  // Like the recent orders heading, this one embeds CR LF and names no period.
  text = QStringLiteral("최근 일 마감 내역을 알려드릴게요.\r\n");
  for (const TAiDailyClosingRow& row : r.Rows)
    text += QStringLiteral("%1은 주문 %2건, 매출 %3, 환불 %4이고 %5에 마감했어요.")
                .arg(row.BusinessDate, Num(row.OrderCount), Money(row.TotalSalesAmount), Money(row.TotalRefundAmount),
                     row.ClosedAt) +
            kBreak;
}

void TSalesAiResultRenderer::RenderOperationsBriefing(const TAiOperationsBriefingResult& r, QString& text) {
  if (Failed(r, text)) return;
  text = QStringLiteral("%1 매장 운영 현황을 정리해 드릴게요.").arg(r.Period.Label) + kBreak;
  bool anyAlert = false;
  // Appends one alert line and records that at least one was written.
  const auto alert = [&](const QString& line) {
    text += line + kBreak;
    anyAlert = true;
  };
  // Alerts print in a fixed order: recovery, cash mismatch, refunds, sold-out menus; RefundAlert
  // and its threshold arrive already decided.
  if (r.PaymentRecovery.TotalCount > 0)
    alert(QStringLiteral("- 복구가 필요한 결제가 %1건 있어요.").arg(Num(r.PaymentRecovery.TotalCount)));
  if (r.CashMismatchCount > 0)
    alert(QStringLiteral("- 예상 시재와 실제 시재가 다른 마감이 %1건 있어요.").arg(Num(r.CashMismatchCount)));
  if (r.RefundAlert)
    alert(QStringLiteral("- 환불·취소가 %1건으로 평소 같은 요일 기준인 %2건보다 많아요.")
              .arg(Num(r.RefundSummary.RefundCount), Num(r.RefundAlertThreshold)));
  if (r.SoldOutVisibleCount > 0)
    alert(QStringLiteral("- 판매 화면에 품절 메뉴가 %1개 있어요.").arg(Num(r.SoldOutVisibleCount)));
  if (!anyAlert) text += QStringLiteral("지금 바로 확인해야 할 운영 항목은 없어요.") + kBreak;

  // The totals block is written in every case, after a blank line.
  text += kBreak +
          QStringLiteral("매출은 주문 %1건에 %2이고,")
              .arg(Num(r.SalesSummary.OrderCount), Money(r.SalesSummary.TotalAmount)) +
          kBreak +
          QStringLiteral("환불·취소는 %1건에 %2예요.")
              .arg(Num(r.RefundSummary.RefundCount), Money(r.RefundSummary.RefundAmount)) +
          kBreak + QStringLiteral("현재 영업 중인 근무조는 %1건입니다.").arg(Num(r.ShiftSummary.OpenCount)) + kBreak;
  // The closing count is the number of rows in DailyClosing.
  if (r.DailyClosing.Rows.empty())
    text += QStringLiteral("아직 마감 기록은 없어요. 영업 중이라면 정상입니다.");
  else
    text += QStringLiteral("이 기간에는 마감 기록이 %1건 있어요.")
                .arg(Num(static_cast<std::int64_t>(r.DailyClosing.Rows.size())));
}
