/*
 * Answers every operation without a device. Approvals need a positive amount, and voids, cancels
 * and the terminal check always succeed. Successes carry reply code "00" with no approval number
 * or info, and all other operations are refused as not supported.
 */
#include "payment/van_provider_manual.h"

using Kind = TVanTransactionKind;

TVanProviderCapabilities TVanProviderManual::GetCapabilities() const {
  // Sets flags 0, 1 and 6 and leaves the other seven clear.
  TVanProviderCapabilities caps;
  caps.Flags[0] = true;
  caps.Flags[1] = true;
  caps.Flags[6] = true;
  return caps;
}

bool TVanProviderManual::TestConnection(QString& message) {
  message.clear();
  return true;
}

TVanApprovalResponse TVanProviderManual::ExecuteCore(const TVanApprovalRequest& request) {
  // Shared by every success branch: a plain success status, no approval fields, and the given text
  // as DisplayMessage.
  const auto success = [&request](const char* text) {
    return CompleteResponse(request, SalesFlowTypes::MakeVanSuccess(), QString(), QString(), QStringLiteral("00"),
                            QString::fromLatin1(text));
  };
  switch (request.Operation) {
    case Kind::CreditApprove:
    case Kind::CreditApproveSign:
    case Kind::CashReceiptApprove:
      // Zero and negative amounts are refused only for approvals; voids and cancels below take any
      // amount.
      if (request.Amount <= 0)
        return SalesFlowTypes::MakeVanApprovalResponse(
            SalesFlowTypes::MakeVanResult(VanResultCode::InvalidInput, QStringLiteral("Amount must be greater than zero.")),
            request.Operation);
      return success("Manual card payment bypass.");
    case Kind::CreditVoid:
    case Kind::CreditNetworkCancel:
    case Kind::CashReceiptVoid:
    case Kind::CashReceiptNetworkCancel:
      return success("Manual void/cancel bypass.");
    case Kind::CheckTerminal:
      return success("Manual provider is always available.");
    // KeyDownload, CheckCard and InquiryByApproval land here.
    default:
      return SalesFlowTypes::MakeVanApprovalResponse(
          SalesFlowTypes::MakeVanResult(VanResultCode::NotSupported,
                                        QStringLiteral("Operation is not supported by manual provider.")),
          request.Operation);
  }
}
