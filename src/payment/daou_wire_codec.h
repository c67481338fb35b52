#pragma once

#include "payment/van_types.h"

#include <QByteArray>
#include <QString>

// The card agent's fixed-width messages: requests of 144 (credit) or 176 (cash
// receipt) bytes, replies of 1305 or 1310 bytes, fields left-aligned and padded
// with blanks, text in code page 949.
class TDaouWireCodec {
 public:
  // Empty for operations that have no message.
  static QByteArray BuildRequest(const QString& tid, const TVanApprovalRequest& request);
  static int ExpectedReplyLength(TVanTransactionKind operation);
  // True when the reply answers the operation's request type and approves it.
  // The reply's message (offset 182) is decoded from CP949.
  static bool ParseReply(const QByteArray& reply, TVanTransactionKind operation, QString& approvalNo,
                         QString& approvalInfo, QString& replyCode, QString& message);
  // One character per byte, no conversion: the raw texts of a response.
  static QString BytesToText(const QByteArray& bytes);

  // A field of exactly `width` bytes: the trimmed text in CP949, cut on a
  // character boundary, then padded with blanks.
  static QByteArray PadField(const QString& text, int width);
  static QByteArray PadNumber(std::int64_t value, int width);
};
