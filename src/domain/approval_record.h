#pragma once

#include "domain/order_types.h"
#include "domain/sales_flow_service.h"

#include <QString>

#include <cstdint>
#include <vector>

// What the card road keeps on an attempt (its payment_meta_json) from the
// moment a card is requested: the road that finishes the sale, the tenders
// taken so far (each card with the VAT its approval stated), the card request
// whose answer has not come back yet and, for a part of a table, what the part
// pays for. It is all the recovery road needs to complete the sale, to void its
// cards, or to ask about a request whose answer was lost.
struct TApprovalRecord {
  // "counter", "table" or "partial"; empty for an attempt an older version
  // marked for recovery without a record.
  QString Road;
  QString PaymentMethod;
  QString TableId;
  std::vector<TOrderPaymentEntry> Tenders;
  // A card request sent (or about to be) and not answered yet: its amount, VAT
  // and time, without an approval number.
  bool HasRequest = false;
  TOrderPaymentEntry Request;
  bool HasSettlement = false;
  TPartialSettlementCore Settlement;

  QString ToJson() const;
  // An empty record for a blank or unreadable text.
  static TApprovalRecord FromJson(const QString& json);

  // The card tenders, the amount they charged.
  std::vector<TOrderPaymentEntry> CardTenders() const;
  // The card tender of that approval number; an empty entry when there is none.
  TOrderPaymentEntry FindCard(const QString& approvalNo) const;
  std::int64_t CardAmount() const;
};

namespace ApprovalRoad {
inline const QString kCounter = QStringLiteral("counter");
inline const QString kTable = QStringLiteral("table");
inline const QString kPartial = QStringLiteral("partial");
}  // namespace ApprovalRoad
