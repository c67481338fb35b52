/*
 * Lays out an order's receipt, intermediate bill and kitchen ticket on a TAppEscPosBuilder. Both
 * the printer bytes and the preview text are then taken from that one builder, so paper and screen
 * show the same lines. Nearly every label-and-amount line goes through Row, which keeps the
 * columns on fixed right edges and wraps or moves a label that does not fit. Item, option and
 * discount lines are shared through ItemLines. Each amount passes Amount before printing, and
 * refund receipts reverse signs through Signed. The store header and the tax block read store
 * settings while the document is being built.
 */
#include "printing/receipt_templates.h"

#include "core/app_locale.h"
#include "core/app_money.h"
#include "core/app_text.h"
#include "core/money_limits.h"
#include "data/store_context_service.h"
#include "domain/store_tax_settings_repository.h"
#include "domain/tax_types.h"
#include "printing/app_esc_pos_builder.h"

using AppText::IsBlank;
using AppText::SameText;
using AppText::Trim;

namespace {

// Passed to b.Align; every centred block switches back to kAlignLeft before the next Row.
constexpr int kAlignLeft = 0;
constexpr int kAlignCentre = 1;
// Continuations of an option's name line up under the name, after "  + ".
constexpr int kOptionIndent = 4;

// Pads on the left to `width` columns through PadLeftTo, which is how each column gets its right
// edge.
QString L(const QString& text, int width) { return TAppEscPosBuilder::PadLeftTo(text, width); }
// Display columns rather than character count; all of Row's arithmetic is in these units.
int Cols(const QString& text) { return TAppEscPosBuilder::DisplayWidth(text); }

// A right-aligned column of a row: its text and its usual width.
struct Cell {
  QString Text;
  // Minimum width in columns, including the blank that separates it from whatever is on its left.
  int Width;
};

// How a label that does not fit beside its columns is printed.
enum class LongLabel {
  Beside,  // its last line shares the columns' line, reaching into the first column's blank room
  Apart,   // it prints alone, the columns on a line of their own below
};

// One line of a document: a label on the left, then columns right-aligned on
// right edges that stay where they are whatever the texts hold. A column widens
// to the left when its text needs it, so there is always a blank in front of
// it; the label gives up the room. A label too long for what is left breaks
// over several lines, continuation indented. A label that fits its usual width
// gives the usual line, label padded and columns right-aligned.
void Row(TAppEscPosBuilder& b, const QString& labelText, std::initializer_list<Cell> cellList,
         LongLabel longLabel = LongLabel::Beside, int indent = TAppEscPosBuilder::kContinuationIndent) {
  const int width = b.LineWidth();
  const QString label = TAppEscPosBuilder::PrintableText(labelText);
  std::vector<Cell> cells;
  int columnsWidth = 0;
  for (const Cell& cell : cellList) {
    const QString text = TAppEscPosBuilder::PrintableText(cell.Text);
    // A cell is always at least one column wider than its text. For example, a 20-column text in a
    // 14-wide cell gets width 21, and columnsWidth grows to match, taking that room from the
    // label.
    cells.push_back({text, qMax(cell.Width, Cols(text) + 1)});
    columnsWidth += cells.back().Width;
  }
  if (columnsWidth > width) {
    // Only a text column can hold this much (an owner's name, a phone number
    // typed at length): the label, then each column alone, right-aligned.
    if (!label.isEmpty()) b.TextLine(label, indent);
    for (const Cell& cell : cells)
      for (const QString& piece : TAppEscPosBuilder::WrapText(cell.Text, width, indent)) b.TextLine(L(piece, width));
    return;
  }
  // The room left for the label once every column has its width; the check above keeps it from
  // going negative.
  const int labelWidth = width - columnsWidth;
  const auto withColumns = [&](const QString& labelPart) {
    // The first column begins where the label ends and keeps its right edge.
    QString line = labelPart + L(cells.front().Text, cells.front().Width + labelWidth - Cols(labelPart));
    for (size_t i = 1; i < cells.size(); ++i) line += L(cells[i].Text, cells[i].Width);
    return line;
  };
  // Example on a 42-column line: cells {"2", 6} and a 5-column amount in 14 keep widths 6 and 14,
  // so labelWidth is 22. A 9-column name fits, and the quantity is padded to 6 + 22 - 9 = 19
  // columns, giving 9 + 19 + 14 = 42.
  if (Cols(label) <= labelWidth) {
    b.TextLine(withColumns(label));
    return;
  }
  // Beside lets the last label line run into the first column's spare blanks, stopping one column
  // short of its text. Apart keeps only labelWidth, which any label reaching here exceeds, so it
  // always prints alone. Example with one 14-wide column holding a 5-column amount: labelWidth 28,
  // room 28 + 14 - 5 - 1 = 36.
  const int room = longLabel == LongLabel::Apart
                       ? labelWidth
                       : labelWidth + cells.front().Width - Cols(cells.front().Text) - 1;
  // Beside wraps the label over the full width; Apart keeps it as one piece.
  QStringList pieces =
      longLabel == LongLabel::Apart ? QStringList{label} : TAppEscPosBuilder::WrapText(label, width, indent);
  QString last = pieces.takeLast();
  // A last piece longer than room joins the lines printed alone, and the columns then print under
  // them with an empty label.
  if (Cols(last) > room) {
    pieces << last;
    last.clear();
  }
  // Lines printed alone get the indent passed in, which is kOptionIndent for option names.
  for (const QString& piece : pieces) b.TextLine(piece, indent);
  b.TextLine(withColumns(last));
}

// Every amount on paper goes through here: checked against the 32-bit range of
// the documents, refused when it does not fit.
QString Amount(std::int64_t amount) {
  return AppMoney::FormatMoneyAmountInt(MoneyLimits::RequireInt32(amount, QStringLiteral("Receipt amount")));
}

// "-" in front of an amount on a refund receipt, nothing otherwise.
QString Signed(std::int64_t amount, bool negative) {
  return negative ? QStringLiteral("-") + Amount(amount) : Amount(amount);
}

void Separator(TAppEscPosBuilder& b) { b.Separator(TAppEscPosBuilder::kLineWidth); }

void StoreHeader(TAppEscPosBuilder& b) {
  // Read on each call, so every document shows the store details current at build time.
  const TStoreInfo store = TStoreContextService::GetStoreInfo();
  // Used for owner and phone; a missing store name or business number gets its own placeholder
  // instead.
  const auto orUnset = [](const QString& value) {
    return value.isEmpty() ? LocalText(QStringLiteral("[미설정]"), QStringLiteral("[Not Set]")) : value;
  };
  b.Align(kAlignCentre);
  b.Bold(true);
  b.SetSize(false, true);
  b.TextLine(store.StoreName.isEmpty()
                 ? LocalText(QStringLiteral("[상호명 미설정]"), QStringLiteral("[Store Name Not Set]"))
                 : store.StoreName);
  b.SetSize(false, false);
  b.Bold(false);
  b.Align(kAlignLeft);
  // Business number on the left and owner on the right in a 16-column cell; an owner text wider
  // than the line takes Row's overflow path.
  Row(b,
      store.BizNo.isEmpty() ? LocalText(QStringLiteral("[사업자번호 미설정]"), QStringLiteral("[Business No. Not Set]"))
                            : store.BizNo,
      {{LocalText(QStringLiteral("대표 "), QStringLiteral("Owner ")) + orUnset(store.OwnerName), 16}});
  Row(b, LocalText(QStringLiteral("전화"), QStringLiteral("Phone")), {{orUnset(store.Phone), 30}});
  // The address has no placeholder, so an empty one prints no line.
  if (!store.AddressLine1.isEmpty()) b.TextLine(store.AddressLine1);
  b.NewLine(1);
}

// The item lines of the receipt and the bill. Options are printed at their
// share of the line (delta x option quantity x line quantity), so the printed
// amounts add up to the subtotal.
int ItemLines(TAppEscPosBuilder& b, const TCartLineView& lines, bool refund) {
  // Counts units, not lines: a line of quantity 3 adds 3 to the count shown in the subtotal label.
  int itemCount = 0;
  for (const TCartLine* line : lines) {
    itemCount += line->Quantity;
    const std::int64_t amount = MoneyLimits::CheckedMul(line->UnitPrice, line->Quantity);
    const QString quantity = QString::number(line->Quantity);
    // A name too long for its column prints alone, the numbers on the line below.
    Row(b, line->MenuName, {{quantity, 6}, {Signed(amount, refund), 14}}, LongLabel::Apart);
    // Example: a 500 delta taken twice on a line of quantity 3 prints 500 x 2 x 3 = 3000.
    for (const TCartLineOption& option : line->Options) {
      const std::int64_t optionAmount =
          MoneyLimits::CheckedMul(MoneyLimits::CheckedMul(option.PriceDelta, option.Quantity), line->Quantity);
      Row(b, QStringLiteral("  + ") + option.OptionItemName, {{Signed(optionAmount, refund), 14}}, LongLabel::Beside,
          kOptionIndent);
    }
    const std::int64_t discount = line->TotalDiscount();
    // Only a positive discount prints; on a refund it shows with "+", the reverse of the sale's
    // "-".
    if (discount > 0)
      Row(b, LocalText(QStringLiteral("  - 할인"), QStringLiteral("  - Discount")),
          {{(refund ? QStringLiteral("+") : QStringLiteral("-")) + Amount(discount), 14}});
  }
  return itemCount;
}

QString PlacedAtText(const TOrderDraft& order, bool withSeconds) {
  return order.PlacedAt.toString(withSeconds ? QStringLiteral("yyyy-MM-dd HH:mm:ss") : QStringLiteral("yyyy-MM-dd HH:mm"));
}

void TaxBlock(TAppEscPosBuilder& b, const TOrderDraft& order, bool refund) {
  // Tax settings are loaded for the order's store profile on every call, not passed in.
  const TStoreTaxSettings settings = TStoreTaxSettingsRepository().Load(order.StoreProfileId);
  const TCartTotals& totals = order.Totals;
  // The supply amount prints only when the setting is on and the net amount is positive.
  if (settings.ReceiptShowSupply && totals.NetAmount > 0)
    Row(b, LocalText(QStringLiteral("공급가액"), QStringLiteral("Supply Amount")),
        {{Signed(totals.NetAmount, refund), 22}});
  if (settings.ReceiptShowTaxDetail && totals.TaxAmount > 0) {
    // An order without stored tax lines gets one VAT row whose rate comes from the store settings;
    // otherwise each stored line prints with its own name and rate.
    if (order.TaxLines.empty()) {
      const QString label = AppText::Fill(LocalText(QStringLiteral("부가세(%s%%)"), QStringLiteral("VAT (%s%%)")),
                                          {TaxTypes::RateBpToPercentText(settings.VatRateBp)});
      Row(b, label, {{Signed(totals.TaxAmount, refund), 22}});
    } else {
      for (const TOrderTaxLine& tax : order.TaxLines)
        Row(b, TaxTypes::TaxLineLabel(tax.TaxName, tax.RateBp), {{Signed(tax.TaxAmount, refund), 22}});
    }
  } else if (totals.TaxAmount <= 0) {
    b.TextLine(L(LocalText(QStringLiteral("* 부가세 포함가"), QStringLiteral("* VAT Included")), 42));
  }
}

void Finish(TAppEscPosBuilder& b, QString& previewText, QByteArray& bytes) {
  // Both outputs are read from the finished builder, so any line added after this call would reach
  // neither.
  bytes = b.GetBytes();
  previewText = b.GetPreviewText();
}

}  // namespace

QString TReceiptTemplates::OrderNumberText(const TOrderDraft& order) {
  // A display number that is blank after trimming falls back to the stored order number, which is
  // returned untrimmed.
  const QString display = Trim(order.DisplayOrderNo);
  return display.isEmpty() ? order.OrderNo : display;
}

// Maps stored method codes to local text with SameText; a code not listed is returned as stored.
QString TReceiptTemplates::PaymentMethodText(const QString& method) {
  if (SameText(method, QStringLiteral("cash"))) return LocalText(QStringLiteral("현금"), QStringLiteral("Cash"));
  if (SameText(method, QStringLiteral("card"))) return LocalText(QStringLiteral("카드"), QStringLiteral("Card"));
  if (SameText(method, QStringLiteral("mixed"))) return LocalText(QStringLiteral("복합"), QStringLiteral("Mixed"));
  // What a restored sale's payment of a type the program does not know is stored as.
  if (SameText(method, QStringLiteral("other"))) return LocalText(QStringLiteral("기타"), QStringLiteral("Other"));
  return method;
}

QString TReceiptTemplates::PriorPaymentLabel(const TTablePriorPaymentEntry& entry) {
  const QString label =
      IsBlank(entry.Label) ? LocalText(QStringLiteral("선결제"), QStringLiteral("Prepaid")) : entry.Label;
  return label + QStringLiteral(" · ") + PaymentMethodText(entry.PaymentMethod);
}

// Any kind other than the three split kinds, "full" included, gives an empty string. Example:
// "amount_split" with 12000 remaining gives the Amount prefix followed by 12000 formatted by
// FormatMoneyInt.
QString TReceiptTemplates::SplitLineText(const QString& settlementKind, std::int32_t remaining) {
  QString prefix;
  if (SameText(settlementKind, QStringLiteral("item_split")))
    prefix = LocalText(QStringLiteral("더치페이(품목) · 잔여 "), QStringLiteral("Dutch Pay (Item) · Remaining "));
  else if (SameText(settlementKind, QStringLiteral("equal_split")))
    prefix = LocalText(QStringLiteral("더치페이(N분의1) · 잔여 "), QStringLiteral("Dutch Pay (Equal Split) · Remaining "));
  else if (SameText(settlementKind, QStringLiteral("amount_split")))
    prefix = LocalText(QStringLiteral("더치페이(금액) · 잔여 "), QStringLiteral("Dutch Pay (Amount) · Remaining "));
  else
    return QString();
  return prefix + AppMoney::FormatMoneyInt(remaining);
}

void TReceiptTemplates::BuildReceipt(const TOrderDraft& order, const TCartLineView& lines,
                                     const std::vector<TOrderPaymentEntry>& payments, bool printBarcode,
                                     QString& previewText, std::int32_t remaining,
                                     const std::vector<TTablePriorPaymentEntry>& priorPayments, QByteArray& bytes) {
  // The refund form is chosen by order status alone. It flips the title and the signs on items,
  // subtotal, discount, tax, total and payments.
  const bool refund = SameText(order.OrderStatus, OrderStatus::Refunded);
  const TCartTotals& totals = order.Totals;
  const QString orderNumber = OrderNumberText(order);
  TAppEscPosBuilder b;

  b.Initialize();
  StoreHeader(b);
  Separator(b);

  b.Align(kAlignCentre);
  b.TextLine(refund ? LocalText(QStringLiteral("- 환불 영수증 -"), QStringLiteral("- Refund Receipt -"))
                    : LocalText(QStringLiteral("영  수  증"), QStringLiteral("R E C E I P T")));
  b.Align(kAlignLeft);

  // Date without seconds on the left; "#" and the order number in a 20-column cell on the right.
  Row(b, PlacedAtText(order, false), {{QStringLiteral("#") + orderNumber, 20}});
  Separator(b);

  const int itemCount = ItemLines(b, lines, refund);

  Separator(b);
  Row(b,
      LocalText(QStringLiteral("소계  "), QStringLiteral("Subtotal  ")) + QString::number(itemCount) +
          LocalText(QStringLiteral("개"), QStringLiteral(" item(s)")),
      {{Signed(totals.Subtotal, refund), 22}});
  // Printed only when positive, with "+" on a refund.
  if (totals.Discount > 0)
    Row(b, LocalText(QStringLiteral("할인"), QStringLiteral("Discount")),
        {{(refund ? QStringLiteral("+") : QStringLiteral("-")) + Amount(totals.Discount), 22}});

  TaxBlock(b, order, refund);

  b.NewLine(1);
  b.SetSize(false, true);
  b.Bold(true);
  // The total is built with its own "-" rather than through Signed, in a 27-column cell at double
  // height.
  if (refund)
    Row(b, LocalText(QStringLiteral("총 환불액"), QStringLiteral("Total Refund")),
        {{QStringLiteral("-") + Amount(totals.Total), 27}});
  else
    Row(b, LocalText(QStringLiteral("총 결제액"), QStringLiteral("Total Paid")), {{Amount(totals.Total), 27}});
  b.SetSize(false, false);
  b.Bold(false);
  b.NewLine(1);

  // Prior table payments print before this order's own payments. The order's single PaymentMethod
  // is a fallback, used only when both lists are empty.
  if (!priorPayments.empty() || !payments.empty()) {
    b.TextLine(LocalText(QStringLiteral("결제내역"), QStringLiteral("Payment Details")));
    for (const TTablePriorPaymentEntry& prior : priorPayments)
      Row(b, PriorPaymentLabel(prior), {{Signed(prior.Amount, refund), 22}});
    for (const TOrderPaymentEntry& payment : payments)
      Row(b, PaymentMethodText(payment.PaymentMethod), {{Signed(payment.Amount, refund), 22}});
  } else if (!order.PaymentMethod.isEmpty()) {
    Row(b, LocalText(QStringLiteral("결제수단"), QStringLiteral("Payment Method")),
        {{PaymentMethodText(order.PaymentMethod), 22}});
  }

  // The remaining-balance line needs an order split from a table order, something left to pay, and
  // a settlement that is not "full". An unknown kind still prints a centred but empty line.
  if (!IsBlank(order.ParentTableOrderId) && remaining > 0 && !SameText(order.SettlementKind, QStringLiteral("full"))) {
    Separator(b);
    b.Align(kAlignCentre);
    b.TextLine(SplitLineText(order.SettlementKind, remaining));
  }

  // The barcode encodes the same order number that is printed under it, so an empty number skips
  // both.
  if (printBarcode && !orderNumber.isEmpty()) {
    b.NewLine(1);
    b.Align(kAlignCentre);
    b.Code39(orderNumber);
    b.TextLine(orderNumber);
  }

  b.NewLine(2);
  b.Align(kAlignCentre);
  b.TextLine(LocalText(QStringLiteral("이용해 주셔서 감사합니다"), QStringLiteral("Thank you for your visit")));
  b.NewLine(2);
  b.Cut();
  Finish(b, previewText, bytes);
}

// A pre-payment bill: no refund signs, no tax block and no payment section, and the VAT note
// always prints.
void TReceiptTemplates::BuildIntermediateBill(const TOrderDraft& order, const TCartLineView& lines,
                                              QString& previewText, QByteArray& bytes) {
  const TCartTotals& totals = order.Totals;
  TAppEscPosBuilder b;

  b.Initialize();
  StoreHeader(b);
  Separator(b);

  b.Align(kAlignCentre);
  b.SetSize(true, true);
  b.Bold(true);
  b.TextLine(LocalText(QStringLiteral("중간 계산서"), QStringLiteral("Intermediate Bill")));
  b.SetSize(false, false);
  b.Bold(false);
  b.NewLine(1);
  b.Align(kAlignLeft);

  Row(b, LocalText(QStringLiteral("일시"), QStringLiteral("Date/Time")), {{PlacedAtText(order, true), 30}});
  Row(b, LocalText(QStringLiteral("주문번호"), QStringLiteral("Order No.")), {{OrderNumberText(order), 30}});
  if (!IsBlank(order.RequestNote))
    b.TextLine(LocalText(QStringLiteral("요청사항: "), QStringLiteral("Request: ")) + order.RequestNote);

  b.NewLine(1);
  Separator(b);
  b.Bold(true);
  // Bold heading whose Qty and Amount cells use ItemLines' widths, so the numbers line up beneath
  // it.
  Row(b, LocalText(QStringLiteral("메뉴명"), QStringLiteral("Menu")),
      {{LocalText(QStringLiteral("수량"), QStringLiteral("Qty")), 6},
       {LocalText(QStringLiteral("금액"), QStringLiteral("Amount")), 14}});
  b.Bold(false);
  Separator(b);

  // The item count is not used on the bill.
  ItemLines(b, lines, false);

  Separator(b);
  Row(b, LocalText(QStringLiteral("소계"), QStringLiteral("Subtotal")), {{Amount(totals.Subtotal), 22}});
  if (totals.Discount > 0)
    Row(b, LocalText(QStringLiteral("할인"), QStringLiteral("Discount")),
        {{QStringLiteral("-") + Amount(totals.Discount), 22}});
  b.TextLine(L(LocalText(QStringLiteral("* 부가세 포함가"), QStringLiteral("* VAT Included")), 42));

  b.SetSize(false, true);
  b.Bold(true);
  Row(b, LocalText(QStringLiteral("현재 합계"), QStringLiteral("Current Total")), {{Amount(totals.Total), 27}});
  b.SetSize(false, false);
  b.Bold(false);

  b.NewLine(2);
  b.Align(kAlignCentre);
  b.TextLine(LocalText(QStringLiteral("결제 완료 전 중간 계산서입니다"),
                       QStringLiteral("This is an intermediate bill before payment is completed.")));
  b.NewLine(2);
  b.Cut();
  Finish(b, previewText, bytes);
}

// No store header and no amounts: only quantities, names, options and the request note.
void TReceiptTemplates::BuildKitchenTicket(const TOrderDraft& order, const TCartLineView& lines, QString& previewText,
                                           QByteArray& bytes) {
  TAppEscPosBuilder b;

  b.Initialize();
  b.Align(kAlignCentre);
  b.SetSize(true, true);
  b.Bold(true);
  b.TextLine(LocalText(QStringLiteral("*** 주방 주문서 ***"), QStringLiteral("*** Kitchen Order ***")));
  b.SetSize(false, false);
  b.Bold(false);
  b.NewLine(1);
  b.Align(kAlignLeft);

  b.TextLine(LocalText(QStringLiteral("주문번호: "), QStringLiteral("Order No.: ")) + OrderNumberText(order));
  b.TextLine(LocalText(QStringLiteral("주문일시: "), QStringLiteral("Ordered At: ")) + PlacedAtText(order, true));
  if (!order.RequestNote.isEmpty())
    b.TextLine(LocalText(QStringLiteral("요청사항: "), QStringLiteral("Request: ")) + order.RequestNote);

  Separator(b);
  b.NewLine(1);

  for (const TCartLine* line : lines) {
    b.SetSize(true, true);
    b.Bold(true);
    // Each item prints at double size as its quantity, " X " and name, filled in through
    // AppText::Fill.
    b.TextLine(AppText::Fill(QStringLiteral("%d X %s"), {QString::number(line->Quantity), line->MenuName}));
    b.SetSize(false, false);
    b.Bold(false);
    for (const TCartLineOption& option : line->Options)
      b.TextLine(QStringLiteral("  + ") + option.OptionItemName, kOptionIndent);
    b.NewLine(1);
  }

  Separator(b);
  b.Cut();
  Finish(b, previewText, bytes);
}
