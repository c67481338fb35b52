#include "support/agent_card_terminal.h"

#include "payment/van_provider_daou_vc.h"

AgentCardTerminal::AgentCardTerminal(std::uint16_t port, std::function<void()> afterAnswer)
    : port_(port), afterAnswer_(std::move(afterAnswer)) {}

TVanApprovalResponse AgentCardTerminal::Execute(const TVanApprovalRequest& request) const {
  TVanTerminalConfig config;
  config.ProviderId = QStringLiteral("daou_vc");
  config.TerminalTid = QStringLiteral("12345678");
  config.ConnectionValue1 = QStringLiteral("127.0.0.1");
  config.ConnectionValue2 = QString::number(port_);
  TVanProviderDaouVC provider;
  provider.Initialize(config);
  TVanAgentTimings timings;
  timings.ProbePauseMs = 1;
  timings.AgentStartWaitMs = 5;
  timings.ExchangeIoMs = 2000;
  timings.NextByteMs = 300;
  provider.SetTimings(timings);
  const TVanApprovalResponse response = provider.Execute(request);
  // The hook fires once the provider already holds the answer, so a test that stops the program
  // here leaves a charge the program never recorded.
  if (afterAnswer_) afterAnswer_();
  return response;
}

QString AgentCardTerminal::GetProviderId() { return QStringLiteral("daou_vc"); }

TVanApprovalResponse AgentCardTerminal::ApproveCard(std::int64_t amount, std::int64_t vatAmount) {
  TVanApprovalRequest request;
  request.Operation = TVanTransactionKind::CreditApprove;
  request.Amount = amount;
  request.TaxAmount = vatAmount;
  return Execute(request);
}

TVanApprovalResponse AgentCardTerminal::VoidCard(const TVanApprovalRequest& request) { return Execute(request); }

TCardVoidFunction AgentCardTerminal::VoidFunction() const {
  // Only the port is captured, so voids made through this callable never run the afterAnswer hook.
  return [port = port_](const QString& orderId, const TOrderPaymentEntry& tender, const QString& attemptId) {
    return AgentCardTerminal(port).Execute(TRefundPaymentService::BuildVoidRequest(orderId, tender, attemptId));
  };
}

ScopedAgentTerminal::ScopedAgentTerminal(std::uint16_t port, std::function<void()> afterAnswer) {
  PaymentPopupCard::SetFactoryForTesting(
      [port, afterAnswer] { return std::make_unique<AgentCardTerminal>(port, afterAnswer); });
}

ScopedAgentTerminal::~ScopedAgentTerminal() { PaymentPopupCard::SetFactoryForTesting({}); }
