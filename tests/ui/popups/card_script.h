#pragma once

#include "core/app_error.h"
#include "ui/popups/payment_popup_model.h"

#include <deque>
#include <memory>
#include <vector>

// A card terminal that answers from a script and records every request, shared by
// the popup tests. Approvals succeed with "A0001", "A0002", ... unless a decline
// was queued; voids always succeed unless `voidFails` is set.
struct CardScript {
  struct Call {
    bool Void = false;
    std::int64_t Amount = 0;
    std::int64_t Vat = 0;
    QString ApprovalNo;
  };
  QString ProviderId = QStringLiteral("daou_vc");
  std::deque<QString> declines;  // messages of the next approvals to decline
  bool voidFails = false;
  int throwAtApproval = 0;  // the n-th approval (1-based) raises, as an unreachable terminal does
  std::vector<Call> calls;
  int approvals = 0;

  int ApproveCount() const {
    int n = 0;
    for (const Call& c : calls) n += c.Void ? 0 : 1;
    return n;
  }
  std::vector<Call> Voids() const {
    std::vector<Call> v;
    for (const Call& c : calls)
      if (c.Void) v.push_back(c);
    return v;
  }
};

class ScriptedCardService : public IPaymentCardService {
 public:
  explicit ScriptedCardService(CardScript& script) : script_(script) {}
  QString GetProviderId() override { return script_.ProviderId; }
  TVanApprovalResponse ApproveCard(std::int64_t amount, std::int64_t vatAmount) override {
    script_.calls.push_back({false, amount, vatAmount, {}});
    if (script_.ApproveCount() == script_.throwAtApproval) {
      script_.calls.pop_back();
      throw AppError(QStringLiteral("TCP connect failed (127.0.0.1:9188): connection refused"));
    }
    if (!script_.declines.empty()) {
      const QString message = script_.declines.front();
      script_.declines.pop_front();
      TVanApprovalResponse r = SalesFlowTypes::MakeVanApprovalResponse(
          SalesFlowTypes::MakeVanResult(VanResultCode::Failed, message), TVanTransactionKind::CreditApprove);
      r.DisplayMessage = message;
      return r;
    }
    TVanApprovalResponse r =
        SalesFlowTypes::MakeVanApprovalResponse(SalesFlowTypes::MakeVanSuccess(), TVanTransactionKind::CreditApprove);
    r.ApprovalNo = QStringLiteral("A%1").arg(++script_.approvals, 4, 10, QLatin1Char('0'));
    return r;
  }
  TVanApprovalResponse VoidCard(const TVanApprovalRequest& request) override {
    script_.calls.push_back({true, request.Amount, request.TaxAmount, request.OriginalApprovalNo});
    if (script_.voidFails) {
      TVanApprovalResponse r = SalesFlowTypes::MakeVanApprovalResponse(
          SalesFlowTypes::MakeVanResult(VanResultCode::Failed, QStringLiteral("terminal offline")),
          TVanTransactionKind::CreditVoid);
      r.DisplayMessage = QStringLiteral("terminal offline");
      return r;
    }
    return SalesFlowTypes::MakeVanApprovalResponse(SalesFlowTypes::MakeVanSuccess(), TVanTransactionKind::CreditVoid);
  }

 private:
  CardScript& script_;
};

// Installs the scripted terminal as the popup's card service for one test.
class ScopedCardScript {
 public:
  ScopedCardScript() {
    PaymentPopupCard::SetFactoryForTesting([this] { return std::make_unique<ScriptedCardService>(script); });
  }
  ~ScopedCardScript() { PaymentPopupCard::SetFactoryForTesting({}); }
  CardScript script;
};
