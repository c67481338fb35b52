#pragma once

#include "payment/van_provider.h"

// Approves without any terminal: the cashier has taken the card on a stand-alone
// device, so approvals carry no approval number.
class TVanProviderManual : public TVanProviderBase {
 public:
  QString GetProviderId() const override { return QStringLiteral("manual"); }
  QString GetDisplayName() const override { return QStringLiteral("수동 (연동 없음)"); }
  TVanProviderKind GetKind() const override { return TVanProviderKind::None; }
  TVanProviderCapabilities GetCapabilities() const override;
  // Always available, initialised or not.
  bool TestConnection(QString& message) override;

 protected:
  TVanApprovalResponse ExecuteCore(const TVanApprovalRequest& request) override;
};
