/*
 * Helpers for the VAN records. They build results and responses, convert connection types and
 * operations to and from their stored texts, and check that request amounts fit 32 bits. The two
 * text tables are indexed by enum value, so their order must follow the enum declarations.
 * Out-of-range values map to fixed texts rather than failing.
 */
#include "payment/van_types.h"

#include "core/app_error.h"
#include "core/app_text.h"
#include "core/money_limits.h"


TVanProviderCapabilities TVanProviderCapabilities::FirstN(int count) {
  TVanProviderCapabilities caps;
  // The count is clamped to the array: FirstN(7) sets flags 0 to 6, FirstN(20) sets all ten, and
  // zero or negative sets none.
  for (int i = 0; i < count && i < static_cast<int>(caps.Flags.size()); ++i) caps.Flags[static_cast<size_t>(i)] = true;
  return caps;
}

namespace SalesFlowTypes {

namespace {

// Index i is the text for TVanConnectionType value i.
constexpr const char* kConnectionTypeTexts[] = {"manual", "tcp_agent", "com_dll", "com_port", "com_ocx"};

// Index i is the text for TVanTransactionKind value i; 11 texts for values 0 to 10.
constexpr const char* kTransactionKindTexts[] = {
    "credit_approve",       "credit_void",           "credit_network_cancel",       "credit_approve_sign",
    "cash_receipt_approve", "cash_receipt_void",     "cash_receipt_network_cancel", "check_terminal",
    "key_download",         "check_card",            "inquiry_by_approval",
};

}  // namespace

TVanResult MakeVanSuccess(const QString& message) { return TVanResult{VanResultCode::Success, message}; }

TVanResult MakeVanResult(std::uint8_t code, const QString& message) { return TVanResult{code, message}; }

bool VanResultSucceeded(const TVanResult& result) { return result.Code == VanResultCode::Success; }

QString VanConnectionTypeToStr(TVanConnectionType type) {
  const int index = static_cast<int>(type);
  // An out-of-range value is stored as "manual" rather than rejected.
  if (index < 0 || index >= static_cast<int>(std::size(kConnectionTypeTexts))) return QStringLiteral("manual");
  return QString::fromLatin1(kConnectionTypeTexts[index]);
}

TVanConnectionType StrToVanConnectionType(const QString& text) {
  for (int i = 0; i < static_cast<int>(std::size(kConnectionTypeTexts)); ++i)
    if (AppText::SameText(text, QString::fromLatin1(kConnectionTypeTexts[i]))) return static_cast<TVanConnectionType>(i);
  // Unknown or empty text reads back as Manual.
  return TVanConnectionType::Manual;
}

QString VanTransactionKindToStr(TVanTransactionKind kind) {
  const int index = static_cast<int>(kind);
  if (index < 0 || index >= static_cast<int>(std::size(kTransactionKindTexts))) return QStringLiteral("unknown");
  return QString::fromLatin1(kTransactionKindTexts[index]);
}

TVanApprovalResponse MakeVanApprovalResponse(const TVanResult& result, TVanTransactionKind operation) {
  TVanApprovalResponse response;
  response.Result = result;
  response.Operation = operation;
  // A failure's message becomes the cashier's text unless a caller overwrites DisplayMessage
  // afterwards.
  response.DisplayMessage = result.Message;
  return response;
}

bool VanResponseSucceeded(const TVanApprovalResponse& response) { return VanResultSucceeded(response.Result); }

bool VanRequestAmountsFit(const TVanApprovalRequest& request, QString& message) {
  message.clear();
  // Checked in this order, and the first out-of-range value decides the message. For example,
  // Amount 3,000,000,000 fails as "Card amount" even if the VAT amount is also too large.
  const std::pair<const char*, std::int64_t> amounts[] = {
      {"Card amount", request.Amount}, {"Card VAT amount", request.TaxAmount}, {"Card service amount", request.ServiceAmount}};
  for (const auto& [what, value] : amounts) {
    try {
      // RequireInt32 reports a value outside the 32-bit range by raising AppError, which is turned
      // into the false return here; the amount itself is not changed.
      MoneyLimits::RequireInt32(value, QString::fromLatin1(what));
    } catch (const AppError& e) {
      message = e.Message();
      return false;
    }
  }
  return true;
}

}  // namespace SalesFlowTypes
