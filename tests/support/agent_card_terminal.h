#pragma once

#include "domain/refund_payment_service.h"
#include "ui/popups/payment_popup_model.h"

#include <cstdint>
#include <functional>

// The card terminal behind the fake card agent: each request goes over a real
// socket to the agent as the agent's own provider sends it, with time-outs
// short enough for tests. It stands for the payment popup's card service and
// for the refund service's voids (the recovery road, the sales history).
class AgentCardTerminal : public IPaymentCardService {
 public:
  // `afterAnswer` runs with each answer in hand, before it is returned: the
  // moment a crash test stops the program while the terminal has charged.
  explicit AgentCardTerminal(std::uint16_t port, std::function<void()> afterAnswer = {});

  TVanApprovalResponse Execute(const TVanApprovalRequest& request) const;
  QString GetProviderId() override;
  TVanApprovalResponse ApproveCard(std::int64_t amount, std::int64_t vatAmount) override;
  TVanApprovalResponse VoidCard(const TVanApprovalRequest& request) override;
  TCardVoidFunction VoidFunction() const;

 private:
  std::uint16_t port_;
  std::function<void()> afterAnswer_;
};

// The popup's card service is a terminal on the agent's port while this lives.
class ScopedAgentTerminal {
 public:
  explicit ScopedAgentTerminal(std::uint16_t port, std::function<void()> afterAnswer = {});
  ~ScopedAgentTerminal();
  ScopedAgentTerminal(const ScopedAgentTerminal&) = delete;
  ScopedAgentTerminal& operator=(const ScopedAgentTerminal&) = delete;
};
