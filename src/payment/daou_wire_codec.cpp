/*
 * Builds the fixed-width request messages for the card agent and reads the fields of its replies.
 * BuildRequest maps an operation to a six-byte request type and then appends fields in a fixed
 * order, each made its exact width by PadField, so the totals come to kCreditLength and
 * kCashReceiptLength. ParseReply checks that the reply carries the type paired with the request's
 * type. It then reads the reply code, the approval fields and the message from fixed offsets
 * through FieldBytes. ExpectedReplyLength tells the transport how many bytes to wait for.
 */
#include "payment/daou_wire_codec.h"

#include "core/app_text.h"
#include "core/cp949_codec.h"

namespace {

using Kind = TVanTransactionKind;

constexpr int kCreditLength = 144;
constexpr int kCashReceiptLength = 176;
constexpr int kMessageOffset = 182;
constexpr int kMessageWidth = 67;

// The request type of an operation; empty when it has no message.
QByteArray RequestType(Kind operation) {
  // Void and network-cancel of the same family share one request type, so IsCancel can tell them
  // from approvals by the type alone.
  switch (operation) {
    case Kind::CreditApprove:
    case Kind::CreditApproveSign:
      return QByteArrayLiteral("010010");
    case Kind::CreditVoid:
    case Kind::CreditNetworkCancel:
      return QByteArrayLiteral("040010");
    case Kind::CashReceiptApprove:
      return QByteArrayLiteral("020040");
    case Kind::CashReceiptVoid:
    case Kind::CashReceiptNetworkCancel:
      return QByteArrayLiteral("042040");
    default:
      return {};
  }
}

// Each request type has exactly one reply type. An unknown or empty type yields empty, which
// ParseReply treats as a mismatch.
QByteArray ReplyTypeFor(const QByteArray& requestType) {
  if (requestType == "010010") return QByteArrayLiteral("011010");
  if (requestType == "040010") return QByteArrayLiteral("041010");
  if (requestType == "020040") return QByteArrayLiteral("021040");
  if (requestType == "042040") return QByteArrayLiteral("043040");
  return {};
}

bool IsCancel(const QByteArray& requestType) { return requestType == "040010" || requestType == "042040"; }

// The bytes of [offset, offset + width) with blanks (and control bytes) trimmed;
// empty when the range runs past the end.
QByteArray FieldBytes(const QByteArray& reply, int offset, int width) {
  // A range past the end gives empty rather than a partial field, so a short reply reads as blank
  // fields.
  if (offset + width > reply.size()) return {};
  // Bytes up to 0x20 count as blanks, which strips the padding spaces as well as any NUL or
  // control fill.
  qsizetype begin = offset;
  qsizetype end = offset + width;
  while (begin < end && static_cast<unsigned char>(reply.at(begin)) <= 0x20) ++begin;
  while (end > begin && static_cast<unsigned char>(reply.at(end - 1)) <= 0x20) --end;
  return reply.mid(begin, end - begin);
}

QByteArray Blanks(int count) { return QByteArray(count, ' '); }

// The lead byte of a CP949 double-byte character is at or above 0x81.
bool IsLeadByte(char c) { return static_cast<unsigned char>(c) >= 0x81; }

}  // namespace

QByteArray TDaouWireCodec::PadField(const QString& text, int width) {
  QByteArray bytes;
  const QString trimmed = AppText::Trim(text);
  bool ascii = true;
  // Pure ASCII text goes out unchanged through Latin-1; only text with other characters goes
  // through the CP949 encoder.
  for (const QChar c : trimmed) ascii = ascii && c.unicode() < 0x80;
  if (ascii) {
    bytes = trimmed.toLatin1();
  } else {
    Cp949Codec codec;
    bytes = codec.Encode(trimmed);
  }
  if (bytes.size() > width) {
    // Never leave half of a double-byte character at the end of the field.
    int cut = 0;
    // The walk starts at the first byte so that a trail byte is never taken for a lead byte. A
    // two-byte character that would straddle the width is dropped: width 5 over three two-byte
    // characters keeps 4 bytes.
    while (cut < width) {
      const int step = IsLeadByte(bytes.at(cut)) ? 2 : 1;
      if (cut + step > width) break;
      cut += step;
    }
    bytes.truncate(cut);
  }
  // The padding makes up any bytes dropped by the cut, so a field is never shorter than width.
  return bytes + Blanks(width - static_cast<int>(bytes.size()));
}

QByteArray TDaouWireCodec::PadNumber(std::int64_t value, int width) {
  // Numbers are left-aligned and blank-padded like text, not zero-filled: 1500 in 12 bytes is
  // "1500" followed by eight blanks.
  return PadField(QString::number(value), width);
}

QByteArray TDaouWireCodec::BuildRequest(const QString& tid, const TVanApprovalRequest& request) {
  const QByteArray type = RequestType(request.Operation);
  // Operations without a request type produce an empty message, which
  // TVanTcpAgentTransport::Exchange refuses to send.
  if (type.isEmpty()) return {};
  const bool cancel = IsCancel(type);
  const bool cashReceipt = type == "020040" || type == "042040";

  QByteArray out;
  out.reserve(cashReceipt ? kCashReceiptLength : kCreditLength);
  out += type;
  out += PadField(tid, 8);
  out += "0000";
  out += "0" + Blanks(13);
  if (cashReceipt) {
    // Purpose 0 writes "1 ", purpose 1 writes "2 ", and any other value writes "3 ". Credit
    // requests put the two-byte installment count in the same place.
    out += request.CashReceiptPurpose == 0 ? "1 " : request.CashReceiptPurpose == 1 ? "2 " : "3 ";
  } else {
    out += PadField(QString::number(request.InstallmentMonths), 2);
  }
  out += PadNumber(request.Amount, 12);
  out += PadNumber(request.ServiceAmount, 12);
  out += PadNumber(request.TaxAmount, 12);
  out += PadNumber(0, 12);
  // Only cancel types carry the original approval number and date. Approvals send blanks of the
  // same widths, so every later offset stays fixed.
  out += cancel ? PadField(request.OriginalApprovalNo, 8) : Blanks(8);
  out += cancel ? PadField(request.OriginalApprovalDate, 12) : Blanks(12);
  // Credit requests are 6+8+4+14+2 header bytes, four 12-byte amounts, 8+12 bytes for the original
  // approval and 42 blanks, which makes 144. Cash receipts add 2+30 bytes, which makes 176.
  if (cashReceipt) {
    out += "11";
    out += Blanks(30 + 42);
  } else {
    out += Blanks(42);
  }
  return out;
}

int TDaouWireCodec::ExpectedReplyLength(TVanTransactionKind operation) {
  switch (operation) {
    case Kind::CashReceiptApprove:
    case Kind::CashReceiptVoid:
    case Kind::CashReceiptNetworkCancel:
      // Cash receipt replies are five bytes longer than credit replies.
      return 1310;
    default:
      return 1305;
  }
}

bool TDaouWireCodec::ParseReply(const QByteArray& reply, TVanTransactionKind operation, QString& approvalNo,
                                QString& approvalInfo, QString& replyCode, QString& message) {
  approvalNo.clear();
  approvalInfo.clear();
  replyCode.clear();
  message.clear();
  // 80 bytes covers every fixed field read below, the last being the 12 bytes at offset 68.
  if (reply.size() < 80) return false;
  const QByteArray expectedType = ReplyTypeFor(RequestType(operation));
  // The reply type sits at offset 4. A reply to a different request type is rejected before any
  // field is read, and the outputs stay cleared.
  if (expectedType.isEmpty() || FieldBytes(reply, 4, 6) != expectedType) return false;

  replyCode = BytesToText(FieldBytes(reply, 22, 4));
  approvalInfo = BytesToText(FieldBytes(reply, 56, 12));
  approvalNo = BytesToText(FieldBytes(reply, 68, 12));
  // The message is read only when the reply reaches offset 182 plus its 67-byte width, so a
  // shorter reply leaves it empty.
  if (reply.size() >= kMessageOffset + kMessageWidth) {
    Cp949Codec codec;
    message = AppText::Trim(codec.Decode(FieldBytes(reply, kMessageOffset, kMessageWidth)));
  }
  // A reply code of "0000" approves. Otherwise the reply still counts as approved when it carries
  // both approval fields.
  if (AppText::SameText(replyCode, QStringLiteral("0000"))) return true;
  return !AppText::IsBlank(approvalNo) && !AppText::IsBlank(approvalInfo);
}

// Latin-1 maps each byte to one character, so the raw bytes survive without any decoding.
QString TDaouWireCodec::BytesToText(const QByteArray& bytes) { return QString::fromLatin1(bytes); }
