#pragma once

#include "payment/van_types.h"

#include <QString>

#include <memory>

// A card-terminal provider. Providers are shared: the last holder destroys it.
class IVanProvider {
 public:
  virtual ~IVanProvider() = default;
  virtual QString GetProviderId() const = 0;
  virtual QString GetDisplayName() const = 0;
  virtual TVanProviderKind GetKind() const = 0;
  virtual TVanProviderCapabilities GetCapabilities() const = 0;
  virtual TVanResult Initialize(const TVanTerminalConfig& config) = 0;
  // The provider's own failures come back in the response; only use before
  // Initialize raises.
  virtual TVanApprovalResponse Execute(const TVanApprovalRequest& request) = 0;
  virtual bool TestConnection(QString& message) = 0;
};

using IVanProviderPtr = std::shared_ptr<IVanProvider>;

// Keeps a private copy of the configuration and refuses to run an operation
// before Initialize; providers implement ExecuteCore.
class TVanProviderBase : public IVanProvider {
 public:
  TVanResult Initialize(const TVanTerminalConfig& config) override;
  // Raises AppError "VAN provider not initialized: <id>" before Initialize.
  TVanApprovalResponse Execute(const TVanApprovalRequest& request) final;
  bool TestConnection(QString& message) override;

  bool IsInitialized() const { return initialized_; }
  const TVanTerminalConfig& Config() const { return config_; }

  // A response for a provider's success (or a reply it accepts): the status and
  // operation, with the approval fields, reply code and display message.
  static TVanApprovalResponse CompleteResponse(const TVanApprovalRequest& request, const TVanResult& status,
                                               const QString& approvalNo, const QString& approvalInfo,
                                               const QString& replyCode, const QString& displayMessage);

 protected:
  virtual TVanApprovalResponse ExecuteCore(const TVanApprovalRequest& request) = 0;

 private:
  TVanTerminalConfig config_;
  bool initialized_ = false;
};
