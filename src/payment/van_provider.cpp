/*
 * Shared base for providers: Initialize keeps a copy of the terminal config and marks the provider
 * ready. Execute raises until that has happened, then hands the request to the subclass's
 * ExecuteCore. CompleteResponse builds a filled-in response from a status for the subclasses to
 * return.
 */
#include "payment/van_provider.h"

#include "core/app_error.h"

TVanResult TVanProviderBase::Initialize(const TVanTerminalConfig& config) {
  // Always succeeds, and a second call replaces the stored config.
  config_ = config;
  initialized_ = true;
  return SalesFlowTypes::MakeVanSuccess();
}

TVanApprovalResponse TVanProviderBase::Execute(const TVanApprovalRequest& request) {
  // The check sits here rather than in subclasses because Execute is final, so no provider can
  // skip it.
  if (!initialized_) throw AppError(QStringLiteral("VAN provider not initialized: %1").arg(GetProviderId()));
  return ExecuteCore(request);
}

bool TVanProviderBase::TestConnection(QString& message) {
  if (initialized_) {
    message.clear();
    return true;
  }
  message = QStringLiteral("Provider is not initialized.");
  return false;
}

// MakeVanApprovalResponse first copies the status message into DisplayMessage; the argument then
// overwrites it, even when empty.
TVanApprovalResponse TVanProviderBase::CompleteResponse(const TVanApprovalRequest& request, const TVanResult& status,
                                                        const QString& approvalNo, const QString& approvalInfo,
                                                        const QString& replyCode, const QString& displayMessage) {
  TVanApprovalResponse response = SalesFlowTypes::MakeVanApprovalResponse(status, request.Operation);
  response.ApprovalNo = approvalNo;
  response.ApprovalInfo = approvalInfo;
  response.ReplyCode = replyCode;
  response.DisplayMessage = displayMessage;
  return response;
}
