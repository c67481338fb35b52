#pragma once

#include "payment/van_provider.h"

// A provider id that can be chosen and stored but has no implementation: every
// operation answers "not implemented".
class TVanProviderStub : public TVanProviderBase {
 public:
  TVanProviderStub(QString id, QString displayName, TVanProviderKind kind)
      : id_(std::move(id)), display_name_(std::move(displayName)), kind_(kind) {}

  QString GetProviderId() const override { return id_; }
  QString GetDisplayName() const override { return display_name_; }
  TVanProviderKind GetKind() const override { return kind_; }
  TVanProviderCapabilities GetCapabilities() const override { return TVanProviderCapabilities::Empty(); }

 protected:
  TVanApprovalResponse ExecuteCore(const TVanApprovalRequest& request) override;

 private:
  QString id_;
  QString display_name_;
  TVanProviderKind kind_;
};
