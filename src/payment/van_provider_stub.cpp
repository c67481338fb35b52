/*
 * Answers every operation with NotImplemented, naming the provider's display name in the message.
 */
#include "payment/van_provider_stub.h"

TVanApprovalResponse TVanProviderStub::ExecuteCore(const TVanApprovalRequest& request) {
  return SalesFlowTypes::MakeVanApprovalResponse(
      SalesFlowTypes::MakeVanResult(VanResultCode::NotImplemented,
                                    QStringLiteral("%1 provider is registered but not implemented yet.").arg(display_name_)),
      request.Operation);
}
