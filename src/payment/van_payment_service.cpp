/*
 * Runs one card operation for the current POS terminal behind a process-wide gate that refuses a
 * second operation while one is running. Execute takes the gate first, and only then creates the
 * GateHold that releases it, so a refused call never frees the running operation's gate. It then
 * checks that the amounts fit 32 bits and loads the terminal row, which LoadTerminalConfig creates
 * as a manual default when missing. The provider id always resolves to "manual", so a
 * TVanProviderManual is built and the request is passed to it. CreateProvider builds any other id
 * through the registry and raises when its initialisation fails.
 */
#include "payment/van_payment_service.h"

#include "core/app_error.h"
#include "core/app_text.h"
#include "data/store_context_service.h"
#include "payment/van_provider_manual.h"
#include "payment/van_provider_registry.h"
#include "payment/van_terminal_repository.h"

namespace {

// Set by TryEnter and cleared by Leave, which is called from GateHold's destructor; no other code
// touches it.
bool gGateHeld = false;

// Holds the gate for one operation and gives it back on every way out.
class GateHold {
 public:
  GateHold() = default;
  ~GateHold() { TVanPaymentGate::Leave(); }
  GateHold(const GateHold&) = delete;
  GateHold& operator=(const GateHold&) = delete;
};

}  // namespace

bool TVanPaymentGate::TryEnter() {
  if (gGateHeld) return false;
  gGateHeld = true;
  return true;
}

void TVanPaymentGate::Leave() { gGateHeld = false; }

bool TVanPaymentGate::IsHeld() { return gGateHeld; }

bool TVanPaymentService::LoadTerminalConfig(TVanTerminalConfig& config) {
  const QString terminalId = TStoreContextService::CurrentTerminalId();
  TVanTerminalRepository repository;
  // The first call for a terminal writes the manual default row, so the read below normally finds
  // a row.
  repository.InsertDefault(terminalId);
  return repository.GetByTerminal(terminalId, config);
}

// The configured id is ignored, so every caller gets "manual" whatever the terminal row says.
QString TVanPaymentService::ResolveProviderId(const QString& /*configuredId*/) const { return QStringLiteral("manual"); }

QString TVanPaymentService::GetProviderId() {
  TVanTerminalConfig config;
  // A terminal with no readable row also gets "manual".
  if (!LoadTerminalConfig(config)) return QStringLiteral("manual");
  return ResolveProviderId(config.ProviderId);
}

IVanProviderPtr TVanPaymentService::CreateProvider(const QString& providerId, const TVanTerminalConfig& config) {
  IVanProviderPtr provider = TVanProviderRegistry::CreateProvider(providerId);
  const TVanResult init = provider->Initialize(config);
  // The provider is dropped and the initialisation message leaves as an AppError.
  if (!SalesFlowTypes::VanResultSucceeded(init)) throw AppError(init.Message);
  return provider;
}

TVanApprovalResponse TVanPaymentService::Execute(const TVanApprovalRequest& request) {
  if (!TVanPaymentGate::TryEnter())
    return SalesFlowTypes::MakeVanApprovalResponse(
        SalesFlowTypes::MakeVanResult(VanResultCode::Failed, QStringLiteral("Another VAN operation is already in progress.")),
        request.Operation);
  // From here every return, and any exception from the loads or the provider, releases the gate
  // through this object's destructor.
  GateHold hold;

  QString rangeMessage;
  // Checked before any database or provider work. For example, an Amount of 2,147,483,648 returns
  // InvalidInput with the message naming "Card amount", and nothing reaches a provider.
  if (!SalesFlowTypes::VanRequestAmountsFit(request, rangeMessage))
    return SalesFlowTypes::MakeVanApprovalResponse(SalesFlowTypes::MakeVanResult(VanResultCode::InvalidInput, rangeMessage),
                                                   request.Operation);

  TVanTerminalConfig config;
  const bool loaded = LoadTerminalConfig(config);
  const QString providerId = loaded ? ResolveProviderId(config.ProviderId) : QStringLiteral("manual");

  IVanProviderPtr provider;
  if (AppText::SameText(providerId, QStringLiteral("manual"))) {
    TVanTerminalConfig manualConfig;
    // Reread so the manual provider keeps the row's ids and display name. A failed read falls back
    // to a blank config, and the lines below then strip the TID and agent address, so the manual
    // provider never sees a terminal connection.
    if (!LoadTerminalConfig(manualConfig)) manualConfig = TVanTerminalConfig{};
    manualConfig.ProviderId = QStringLiteral("manual");
    manualConfig.ConnectionType = TVanConnectionType::Manual;
    manualConfig.TerminalTid.clear();
    manualConfig.ConnectionValue1.clear();
    manualConfig.ConnectionValue2.clear();
    provider = std::make_shared<TVanProviderManual>();
    provider->Initialize(manualConfig);
  } else {
    provider = CreateProvider(providerId, config);
  }
  // The manual provider reports its own refusals in the response. The provider's Execute raises
  // only when Initialize was never called.
  return provider->Execute(request);
}

// ServiceAmount and InstallmentMonths stay 0 (a lump-sum approval), so only `amount` and
// `vatAmount` are range-checked.
TVanApprovalResponse TVanPaymentService::ApproveCard(std::int64_t amount, std::int64_t vatAmount) {
  TVanApprovalRequest request;
  request.Operation = TVanTransactionKind::CreditApprove;
  request.Amount = amount;
  request.TaxAmount = vatAmount;
  return Execute(request);
}
