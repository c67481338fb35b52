/*
 * Drives an IC card reader through an agent program reached over TCP at a host and port taken from
 * the terminal config. ExecuteCore answers a terminal check by making sure the agent runs. Any
 * other operation needs a TID, a positive amount that fits 32 bits, and an encoding from
 * TDaouWireCodec. It then makes sure the agent runs, exchanges bytes with it, and parses the
 * reply. Failures are sorted into result codes by how far the exchange got. A parsed reply becomes
 * a success response carrying the raw bytes as text and a small meta JSON.
 */
#include "payment/van_provider_daou_vc.h"

#include "core/app_text.h"
#include "payment/daou_wire_codec.h"
#include "payment/van_agent_launcher.h"

#include <nlohmann/json.hpp>

namespace {

// Failure responses built here carry no approval fields or raw bytes; DisplayMessage is the
// message.
TVanApprovalResponse Failure(std::uint8_t code, const QString& message, TVanTransactionKind operation) {
  return SalesFlowTypes::MakeVanApprovalResponse(SalesFlowTypes::MakeVanResult(code, message), operation);
}

}  // namespace

QString TVanProviderDaouVC::AgentHost() const {
  const QString host = AppText::Trim(Config().ConnectionValue1);
  return host.isEmpty() ? QStringLiteral("127.0.0.1") : host;
}

std::uint16_t TVanProviderDaouVC::AgentPort() const {
  bool ok = false;
  const qlonglong value = AppText::Trim(Config().ConnectionValue2).toLongLong(&ok, 10);
  // Blank or non-numeric text gives 23738.
  if (!ok) return 23738;
  // Only the low 16 bits are kept: "70000" gives 70000 & 0xFFFF = 4464, and "-1" gives 65535.
  return static_cast<std::uint16_t>(static_cast<unsigned long long>(value) & 0xFFFFu);
}

bool TVanProviderDaouVC::TestConnection(QString& message) {
  // Uses the stored config without checking initialisation, so it works before Initialize.
  return TVanAgentLauncher::EnsureAgentRunning(GetProviderId(), AgentHost(), AgentPort(), message, timings_);
}

TVanApprovalResponse TVanProviderDaouVC::ExecuteCore(const TVanApprovalRequest& request) {
  const TVanTransactionKind operation = request.Operation;
  // A terminal check needs no TID or amount. It succeeds with reply code "0000" and whatever
  // message the launcher left.
  if (operation == TVanTransactionKind::CheckTerminal) {
    QString message;
    if (!TestConnection(message)) return Failure(VanResultCode::Failed, message, operation);
    return CompleteResponse(request, SalesFlowTypes::MakeVanSuccess(), QString(), QString(), QStringLiteral("0000"),
                            message);
  }

  const QString tid = AppText::Trim(Config().TerminalTid);
  if (tid.isEmpty())
    return Failure(VanResultCode::InvalidInput, QStringLiteral("Terminal TID is required for Daou VC."), operation);
  // Applied to every remaining operation, voids and cancels included.
  if (request.Amount <= 0)
    return Failure(VanResultCode::InvalidInput, QStringLiteral("Amount must be greater than zero."), operation);
  QString rangeMessage;
  if (!SalesFlowTypes::VanRequestAmountsFit(request, rangeMessage))
    return Failure(VanResultCode::InvalidInput, rangeMessage, operation);

  // An empty encoding means the codec has no layout for this operation.
  const QByteArray requestBytes = TDaouWireCodec::BuildRequest(tid, request);
  if (requestBytes.isEmpty())
    return Failure(VanResultCode::NotSupported, QStringLiteral("Operation is not supported by Daou VC."), operation);

  const QString host = AgentHost();
  const std::uint16_t port = AgentPort();
  // The timings come from SetTimings, or the TVanAgentTimings defaults when it was never called.
  TVanTcpAgentTransport transport(host, port, timings_.ExchangeConnectMs, timings_.ExchangeIoMs, timings_.NextByteMs);

  QString message;
  if (!TVanAgentLauncher::EnsureAgentRunning(GetProviderId(), host, port, message, timings_))
    return Failure(VanResultCode::Failed, message, operation);

  QByteArray reply;
  // Once the whole request is out, only the agent's own error code (four
  // bytes) or a readable refusal says the terminal did nothing; any other
  // failure leaves the outcome open.
  if (!transport.Exchange(requestBytes, TDaouWireCodec::ExpectedReplyLength(operation), reply, message))
    return Failure(transport.RequestSent() && reply.size() != 4 ? VanResultCode::AnswerLost : VanResultCode::Failed,
                   message, operation);

  QString approvalNo, approvalInfo, replyCode, replyMessage;
  if (!TDaouWireCodec::ParseReply(reply, operation, approvalNo, approvalInfo, replyCode, replyMessage)) {
    // No reply code means nothing could be read back, so the outcome stays open; a reply code with
    // a failed parse means the agent answered.
    if (replyCode.isEmpty())
      return Failure(VanResultCode::AnswerLost,
                     QStringLiteral("Daou VC response unreadable (%1 bytes).").arg(reply.size()), operation);
    return Failure(VanResultCode::ReplyUnreadable,
                   replyMessage.isEmpty() ? QStringLiteral("Daou VC response parsing failed.") : replyMessage, operation);
  }

  TVanApprovalResponse response =
      CompleteResponse(request, SalesFlowTypes::MakeVanSuccess(), approvalNo, approvalInfo, replyCode,
                       replyMessage.isEmpty() ? QStringLiteral("Daou VC approval completed.") : replyMessage);
  response.RawRequest = TDaouWireCodec::BytesToText(requestBytes);
  response.RawResponse = TDaouWireCodec::BytesToText(reply);
  // ordered_json keeps "provider" before "operation" in the dumped text.
  nlohmann::ordered_json meta;
  meta["provider"] = "daou_vc";
  meta["operation"] = SalesFlowTypes::VanTransactionKindToStr(operation).toStdString();
  response.MetaJson = QString::fromStdString(meta.dump());
  return response;
}
