#pragma once

#include <QString>

#include <array>
#include <cstdint>

// The records that carry one card-terminal operation and its outcome between the
// payment popup, the refund service, the card payment service and the providers.

// How a terminal's agent is reached; stored as text in van_terminals.connection_type.
enum class TVanConnectionType : int {
  Manual = 0,
  TcpAgent = 1,
  ComDll = 2,
  ComPort = 3,
  ComOcx = 4,
};

// The operation of a request. Values are fixed: they travel as numbers between
// modules and as texts in a response's meta JSON.
enum class TVanTransactionKind : int {
  CreditApprove = 0,
  CreditVoid = 1,
  CreditNetworkCancel = 2,
  CreditApproveSign = 3,
  CashReceiptApprove = 4,
  CashReceiptVoid = 5,
  CashReceiptNetworkCancel = 6,
  CheckTerminal = 7,
  KeyDownload = 8,
  CheckCard = 9,
  InquiryByApproval = 10,
};

// What kind of device a provider drives.
enum class TVanProviderKind : int {
  None = 0,  // the manual provider
  Cat = 1,   // a stand-alone card terminal
  Ic = 2,    // an IC card reader driven through the provider's agent
};

// Result codes of TVanResult.
namespace VanResultCode {
constexpr std::uint8_t Success = 0;
constexpr std::uint8_t ReplyUnreadable = 1;
// The request reached the agent whole but no answer could be read back: the
// terminal may have carried it out. Never a refusal.
constexpr std::uint8_t AnswerLost = 2;
constexpr std::uint8_t Failed = 3;  // busy, agent or connection failure, terminal check failed
constexpr std::uint8_t InvalidInput = 4;
constexpr std::uint8_t NotSupported = 5;
constexpr std::uint8_t NotImplemented = 6;
}  // namespace VanResultCode

struct TVanResult {
  std::uint8_t Code = VanResultCode::Success;
  QString Message;  // empty on plain success
};

// One row of van_terminals.
struct TVanTerminalConfig {
  QString VanTerminalId;
  QString TerminalId;  // the POS terminal the row belongs to
  QString ProviderId;
  QString DisplayName;
  QString TerminalTid;  // the card terminal id issued by the VAN
  TVanConnectionType ConnectionType = TVanConnectionType::Manual;
  QString ConnectionValue1;  // TCP agent: host
  QString ConnectionValue2;  // TCP agent: port as decimal text

  bool operator==(const TVanTerminalConfig&) const = default;
};

struct TVanApprovalRequest {
  TVanTransactionKind Operation = TVanTransactionKind::CreditApprove;
  // Amounts in minor units. The agent's wire and the screens carry them as 32-bit
  // numbers, so the payment service refuses anything outside that range.
  std::int64_t Amount = 0;
  std::int64_t TaxAmount = 0;
  std::int64_t ServiceAmount = 0;
  std::int32_t InstallmentMonths = 0;  // 0 = lump sum
  QString OriginalApprovalDate;        // voids and cancels
  QString OriginalApprovalNo;          // voids and cancels
  std::int32_t CashReceiptPurpose = 0;
  QString PaymentAttemptId;  // set by the refund service for a void
  QString OrderId;           // set by the refund service for a void
};

struct TVanApprovalResponse {
  TVanResult Result;
  TVanTransactionKind Operation = TVanTransactionKind::CreditApprove;
  QString ApprovalNo;      // becomes the card tender's approval reference
  QString ApprovalInfo;    // second approval field of the agent's reply
  QString ReplyCode;       // "0000" from the agent, "00" from the manual provider
  QString DisplayMessage;  // for the cashier; on failure the result's message
  QString MetaJson;
  QString RawRequest;   // one character per byte
  QString RawResponse;  // one character per byte
};

// Ten unnamed operation flags; nothing in the program reads them.
struct TVanProviderCapabilities {
  std::array<bool, 10> Flags{};
  bool operator==(const TVanProviderCapabilities&) const = default;

  // The first `count` flags set, the rest clear.
  static TVanProviderCapabilities FirstN(int count);
  static TVanProviderCapabilities Empty() { return {}; }
};

namespace SalesFlowTypes {

TVanResult MakeVanSuccess(const QString& message = QString());
TVanResult MakeVanResult(std::uint8_t code, const QString& message);
bool VanResultSucceeded(const TVanResult& result);

QString VanConnectionTypeToStr(TVanConnectionType type);
TVanConnectionType StrToVanConnectionType(const QString& text);
QString VanTransactionKindToStr(TVanTransactionKind kind);

TVanApprovalResponse MakeVanApprovalResponse(const TVanResult& result, TVanTransactionKind operation);
bool VanResponseSucceeded(const TVanApprovalResponse& response);

// The 32-bit edge of card requests: true when Amount, TaxAmount and ServiceAmount
// all fit a signed 32-bit number; otherwise false with a message naming the value.
// An amount is never cut to fit.
bool VanRequestAmountsFit(const TVanApprovalRequest& request, QString& message);

}  // namespace SalesFlowTypes
