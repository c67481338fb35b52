#pragma once

#include "domain/cart_line_list.h"
#include "domain/order_types.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

// The three printed documents of an order, each as ESC/POS bytes and as the
// preview text of the same lines, 42 columns wide: the customer receipt (and its
// refund form), the intermediate bill before payment, and the kitchen ticket.
//
// Amounts on paper are 32-bit: an amount beyond that range is refused with an
// error, never printed cut. The store and tax settings are read from the
// database; a failure to read them reaches the caller.
class TReceiptTemplates {
 public:
  static void BuildReceipt(const TOrderDraft& order, const TCartLineView& lines,
                           const std::vector<TOrderPaymentEntry>& payments, bool printBarcode, QString& previewText,
                           std::int32_t remaining, const std::vector<TTablePriorPaymentEntry>& priorPayments,
                           QByteArray& bytes);
  static void BuildIntermediateBill(const TOrderDraft& order, const TCartLineView& lines, QString& previewText,
                                    QByteArray& bytes);
  static void BuildKitchenTicket(const TOrderDraft& order, const TCartLineView& lines, QString& previewText,
                                 QByteArray& bytes);

  // The shared pieces, also shown on screen next to the documents.
  static QString OrderNumberText(const TOrderDraft& order);
  static QString PaymentMethodText(const QString& method);
  static QString PriorPaymentLabel(const TTablePriorPaymentEntry& entry);
  static QString SplitLineText(const QString& settlementKind, std::int32_t remaining);
};
