#pragma once

#include "payment/van_agent_transport.h"
#include "payment/van_provider.h"

#include <cstdint>

// The IC card reader driven through the card network's agent program, reached
// over local TCP. Card payments themselves are approved manually; this provider
// serves the settings screen's terminal test and any caller of Execute.
class TVanProviderDaouVC : public TVanProviderBase {
 public:
  QString GetProviderId() const override { return QStringLiteral("daou_vc"); }
  QString GetDisplayName() const override { return QStringLiteral("DAOU (IC)"); }
  TVanProviderKind GetKind() const override { return TVanProviderKind::Ic; }
  TVanProviderCapabilities GetCapabilities() const override { return TVanProviderCapabilities::FirstN(7); }
  // Makes sure the agent runs (starting it when needed); needs no Initialize.
  bool TestConnection(QString& message) override;

  // The agent's address from the configuration: host "127.0.0.1" and port 23738
  // when blank; a port text keeps its low 16 bits.
  QString AgentHost() const;
  std::uint16_t AgentPort() const;

  void SetTimings(const TVanAgentTimings& timings) { timings_ = timings; }

 protected:
  TVanApprovalResponse ExecuteCore(const TVanApprovalRequest& request) override;

 private:
  TVanAgentTimings timings_;
};
