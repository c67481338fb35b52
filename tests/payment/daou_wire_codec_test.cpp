/*
 * Checks the fixed-width request messages that `TDaouWireCodec` builds for the card agent, the
 * parsing of its replies, and the byte and text helpers. `BuildRequest` lays out fields at fixed
 * offsets: numbers and text are left-aligned and space-padded, and the header and sizes depend on
 * the transaction kind. `ParseReply` accepts a reply only if its type matches the request kind, it
 * is long enough, and its code and approval fields agree. Korean text goes through CP949.
 */
#include "payment/daou_wire_codec.h"
#include "support/fake_card_agent.h"

#include <gtest/gtest.h>

namespace {

using Kind = TVanTransactionKind;

// Expected bytes at one offset. `width` is checked against the bytes so a mistyped expectation
// fails loudly.
struct Field {
  int offset;
  int width;
  QByteArray bytes;
};

// Checks the message field by field, and that the fields cover it exactly.
void ExpectLayout(const QByteArray& message, int length, const std::vector<Field>& fields) {
  // Fields must be listed in order without gaps, and the last one must end exactly at `length`.
  ASSERT_EQ(message.size(), length);
  int next = 0;
  for (const Field& f : fields) {
    SCOPED_TRACE("offset " + std::to_string(f.offset));
    EXPECT_EQ(f.offset, next) << "fields must follow each other";
    ASSERT_EQ(f.bytes.size(), f.width) << "expected field has the wrong width";
    EXPECT_EQ(message.mid(f.offset, f.width), f.bytes);
    next = f.offset + f.width;
  }
  EXPECT_EQ(next, length);
}

// Left-aligns `text` and pads with spaces to `width`, the way the codec fills its fields.
QByteArray Pad(const char* text, int width) {
  QByteArray b(text);
  return b + QByteArray(width - b.size(), ' ');
}

// Builds a request with only the kind and the two amounts set. Every other field keeps its
// default.
TVanApprovalRequest Request(Kind kind, std::int64_t amount, std::int64_t tax) {
  TVanApprovalRequest r;
  r.Operation = kind;
  r.Amount = amount;
  r.TaxAmount = tax;
  return r;
}

TEST(DaouWireCodecTest, CreditApprovalIsTheDocumented144Bytes) {
  const QByteArray m = TDaouWireCodec::BuildRequest(QStringLiteral("12345678"), Request(Kind::CreditApprove, 15000, 1364));
  // Amount and tax sit in separate 12-wide fields, each left-aligned and space-padded. The two
  // fields between and after them hold 0.
  ExpectLayout(m, 144,
               {{0, 6, "010010"},
                {6, 8, "12345678"},
                {14, 4, "0000"},
                {18, 14, Pad("0", 14)},
                {32, 2, "0 "},
                {34, 12, Pad("15000", 12)},
                {46, 12, Pad("0", 12)},
                {58, 12, Pad("1364", 12)},
                {70, 12, Pad("0", 12)},
                {82, 62, QByteArray(62, ' ')}});
  // The same bytes written out in one piece, as the agent's manual shows them.
  EXPECT_EQ(m, QByteArray("010010123456780000") + Pad("0", 14) + "0 " + Pad("15000", 12) + Pad("0", 12) +
                   Pad("1364", 12) + Pad("0", 12) + QByteArray(62, ' '));
}

TEST(DaouWireCodecTest, TidIsTrimmedThenCutToEight) {
  // The TID is trimmed before being cut to 8, so " 1234567890 " keeps its first eight digits. A
  // short TID is right-padded.
  EXPECT_EQ(TDaouWireCodec::BuildRequest(QStringLiteral(" 1234567890 "), Request(Kind::CreditApprove, 1, 0)).mid(6, 8),
            QByteArray("12345678"));
  EXPECT_EQ(TDaouWireCodec::BuildRequest(QStringLiteral("  99 "), Request(Kind::CreditApprove, 1, 0)).mid(6, 8),
            Pad("99", 8));
}

TEST(DaouWireCodecTest, CreditCancelCarriesTheOriginalApproval) {
  TVanApprovalRequest r = Request(Kind::CreditVoid, 15000, 1364);
  r.InstallmentMonths = 3;
  r.OriginalApprovalNo = QStringLiteral(" 1234567890");
  r.OriginalApprovalDate = QStringLiteral("260302");
  const QByteArray m = TDaouWireCodec::BuildRequest(QStringLiteral("T1"), r);
  // A void has its own header. The installment months fill the 2-wide field. The original approval
  // number is trimmed and cut to 8 at offset 82, and the date fills a 12-wide field at 90.
  ExpectLayout(m, 144,
               {{0, 6, "040010"},
                {6, 8, Pad("T1", 8)},
                {14, 18, "0000" + Pad("0", 14)},
                {32, 2, "3 "},
                {34, 48, Pad("15000", 12) + Pad("0", 12) + Pad("1364", 12) + Pad("0", 12)},
                {82, 8, "12345678"},
                {90, 12, Pad("260302", 12)},
                {102, 42, QByteArray(42, ' ')}});

  r.Operation = Kind::CreditNetworkCancel;
  r.OriginalApprovalNo.clear();
  r.OriginalApprovalDate.clear();
  // A network cancel uses the void header, and blank original fields stay as spaces.
  const QByteArray blank = TDaouWireCodec::BuildRequest(QStringLiteral("T1"), r);
  EXPECT_EQ(blank.left(6), QByteArray("040010"));
  EXPECT_EQ(blank.mid(82, 20), QByteArray(20, ' '));
}

TEST(DaouWireCodecTest, CashReceiptMessagesAre176BytesWithThePurposeCode) {
  TVanApprovalRequest r = Request(Kind::CashReceiptApprove, 5000, 455);
  struct Case {
    int purpose;
    const char* code;
  };
  // Purpose 0 maps to "1 " and 1 to "2 ". Every other value, including 7 and -1, maps to "3 ".
  for (const Case c : {Case{0, "1 "}, Case{1, "2 "}, Case{7, "3 "}, Case{-1, "3 "}}) {
    r.CashReceiptPurpose = c.purpose;
    const QByteArray m = TDaouWireCodec::BuildRequest(QStringLiteral("12345678"), r);
    SCOPED_TRACE(c.purpose);
    ExpectLayout(m, 176,
                 {{0, 6, "020040"},
                  {6, 26, "12345678" + QByteArray("0000") + Pad("0", 14)},
                  {32, 2, c.code},
                  {34, 48, Pad("5000", 12) + Pad("0", 12) + Pad("455", 12) + Pad("0", 12)},
                  {82, 20, QByteArray(20, ' ')},
                  {102, 2, "11"},
                  {104, 72, QByteArray(72, ' ')}});
  }
  // Void and network cancel of a cash receipt share one header.
  r.Operation = Kind::CashReceiptVoid;
  r.OriginalApprovalNo = QStringLiteral("A1");
  const QByteArray cancel = TDaouWireCodec::BuildRequest(QStringLiteral("12345678"), r);
  EXPECT_EQ(cancel.left(6), QByteArray("042040"));
  EXPECT_EQ(cancel.mid(82, 8), Pad("A1", 8));
  r.Operation = Kind::CashReceiptNetworkCancel;
  EXPECT_EQ(TDaouWireCodec::BuildRequest(QStringLiteral("12345678"), r).left(6), QByteArray("042040"));
}

TEST(DaouWireCodecTest, NegativeNumbersKeepTheirSignLeftAligned) {
  // The minus sign stays in front and the number is still left-aligned and padded.
  EXPECT_EQ(TDaouWireCodec::PadNumber(-2147483648LL, 12), QByteArray("-2147483648 "));
  EXPECT_EQ(TDaouWireCodec::PadNumber(2147483647, 12), QByteArray("2147483647  "));
}

TEST(DaouWireCodecTest, KoreanTextIsCp949AndNeverSplitAtTheFieldEnd) {
  // "가" is B0 A1 in CP949: four of them are 8 bytes, a fifth does not fit.
  EXPECT_EQ(TDaouWireCodec::PadField(QStringLiteral("가가가가가"), 8), QByteArray("\xB0\xA1\xB0\xA1\xB0\xA1\xB0\xA1"));
  EXPECT_EQ(TDaouWireCodec::PadField(QStringLiteral("A가가가가"), 8), QByteArray("A\xB0\xA1\xB0\xA1\xB0\xA1 "));
}

TEST(DaouWireCodecTest, OperationsWithoutAMessage) {
  // Kinds with no request layout, and an out-of-range kind value, produce an empty message.
  for (Kind k : {Kind::CheckTerminal, Kind::KeyDownload, Kind::CheckCard, Kind::InquiryByApproval, static_cast<Kind>(20)})
    EXPECT_TRUE(TDaouWireCodec::BuildRequest(QStringLiteral("12345678"), Request(k, 100, 0)).isEmpty());
}

TEST(DaouWireCodecTest, ExpectedReplyLengths) {
  // Cash receipt kinds expect 1310 bytes, and every other kind shown, including a terminal check,
  // expects 1305.
  EXPECT_EQ(TDaouWireCodec::ExpectedReplyLength(Kind::CashReceiptApprove), 1310);
  EXPECT_EQ(TDaouWireCodec::ExpectedReplyLength(Kind::CashReceiptVoid), 1310);
  EXPECT_EQ(TDaouWireCodec::ExpectedReplyLength(Kind::CashReceiptNetworkCancel), 1310);
  EXPECT_EQ(TDaouWireCodec::ExpectedReplyLength(Kind::CreditApprove), 1305);
  EXPECT_EQ(TDaouWireCodec::ExpectedReplyLength(Kind::CheckTerminal), 1305);
}

struct ParseCase {
  const char* name;
  QByteArray reply;
  Kind kind;
  bool accepted;
  const char* approvalNo;
  const char* code;
};

TEST(DaouWireCodecTest, ParseReplyCases) {
  // Builds a reply of `length` bytes with type, code, info and approval number, and an empty
  // message.
  const auto reply = [](const char* type, const char* code, const char* info, const char* no, int length) {
    return FakeCardAgent::MakeReply(type, code, info, no, "", length);
  };
  // A reply is accepted on code "0000" whatever the approval fields hold. Any other code is
  // accepted only when both info and approval number are non-empty. A wrong type, a reply under 80
  // bytes, or a kind without a reply type rejects it before any field is read, while a bad code
  // still reports the code and approval number.
  const ParseCase cases[] = {
      {"approved", reply("011010", "0000", "INFO1", "30012345", 1305), Kind::CreditApprove, true, "30012345", "0000"},
      {"approved, approval fields blank", reply("011010", "0000", "", "", 1305), Kind::CreditApproveSign, true, "", "0000"},
      {"declined, no approval fields", reply("011010", "8035", "", "", 1305), Kind::CreditApprove, false, "", "8035"},
      {"other code, both approval fields", reply("011010", "0001", "I", "N", 1305), Kind::CreditApprove, true, "N", "0001"},
      {"other code, one approval field", reply("011010", "0001", "", "N", 1305), Kind::CreditApprove, false, "N", "0001"},
      {"wrong type", reply("041010", "0000", "I", "N", 1305), Kind::CreditApprove, false, "", ""},
      {"mistyped reply type", reply("011010", "0000", "I", "N", 1305).replace(4, 6, "011O10"), Kind::CreditApprove, false, "", ""},
      {"cancel reply", reply("041010", "0000", "I", "N", 1305), Kind::CreditVoid, true, "N", "0000"},
      {"cash receipt reply", reply("021040", "0000", "I", "N", 1310), Kind::CashReceiptApprove, true, "N", "0000"},
      {"cash cancel reply", reply("043040", "0000", "I", "N", 1310), Kind::CashReceiptNetworkCancel, true, "N", "0000"},
      {"79 bytes", reply("011010", "0000", "I", "N", 80).left(79), Kind::CreditApprove, false, "", ""},
      {"80 bytes", reply("011010", "0000", "I", "N", 80), Kind::CreditApprove, true, "N", "0000"},
      {"no request type", reply("011010", "0000", "I", "N", 1305), Kind::KeyDownload, false, "", ""},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.name);
    QString no, info, code, message;
    // Output strings are fresh per case, so an empty expectation shows that the field was not
    // filled.
    EXPECT_EQ(TDaouWireCodec::ParseReply(c.reply, c.kind, no, info, code, message), c.accepted);
    EXPECT_EQ(no, QString::fromLatin1(c.approvalNo));
    EXPECT_EQ(code, QString::fromLatin1(c.code));
  }
}

TEST(DaouWireCodecTest, ReplyMessageIsReadFrom249BytesOnAndDecodedFromCp949) {
  // "승인" in CP949.
  const QByteArray korean("\xBD\xC2\xC0\xCE");
  QString no, info, code, message;
  // The message is decoded from CP949 with its leading spaces trimmed.
  const QByteArray full = FakeCardAgent::MakeReply("011010", "0000", "I", "N", "  " + korean + " OK", 1305);
  ASSERT_TRUE(TDaouWireCodec::ParseReply(full, Kind::CreditApprove, no, info, code, message));
  EXPECT_EQ(message, QStringLiteral("승인 OK"));

  // A 248-byte reply is still accepted but yields no message. At 249 bytes the message is read.
  ASSERT_TRUE(TDaouWireCodec::ParseReply(full.left(248), Kind::CreditApprove, no, info, code, message));
  EXPECT_TRUE(message.isEmpty());
  ASSERT_TRUE(TDaouWireCodec::ParseReply(full.left(249), Kind::CreditApprove, no, info, code, message));
  EXPECT_EQ(message, QStringLiteral("승인 OK"));
}

TEST(DaouWireCodecTest, RawTextIsOneCharacterPerByte) {
  // Each byte becomes one character with that code, with no CP949 decoding, so the two bytes of
  // one Korean character stay two characters.
  const QString text = TDaouWireCodec::BytesToText(QByteArray("\xB0\xA1" "A", 3));
  ASSERT_EQ(text.size(), 3);
  EXPECT_EQ(text.at(0).unicode(), 0xB0);
  EXPECT_EQ(text.at(2), QLatin1Char('A'));
}

}  // namespace
