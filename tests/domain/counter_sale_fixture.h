/*
 * A fixture that rings up counter sales through the real sales flow, with the clock pinned to noon
 * on one day. SetUp prepares the local store defaults and registers the payment providers before
 * it creates the flow and gives it the current terminal id. Sell then runs one order from start to
 * finalization and returns its order id.
 */
#pragma once

#include "core/app_clock.h"
#include "data/store_context_service.h"
#include "domain/cart_service.h"
#include "domain/sales_flow_service.h"
#include "payment/van_payment_service.h"
#include "payment/van_provider_registry.h"

#include "support/temp_env.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <tuple>
#include <vector>

// Counter sales made through the real sales flow, at noon on a pinned day.
class CounterSaleTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    TStoreContextService::EnsureLocalDefaults();
    TVanBootstrap::RegisterProviders();
    flow_ = std::make_unique<TSalesFlowService>();
    flow_->TerminalId = TStoreContextService::CurrentTerminalId();
  }
  void TearDown() override {
    // Released only if still held, and before the flow is reset.
    if (TVanPaymentGate::IsHeld()) TVanPaymentGate::Leave();
    flow_.reset();
    DbTest::TearDown();
  }

  static QString Store() { return TStoreContextService::CurrentStoreProfileId(); }

  // One sale of `total`; tenders as (method, amount, approval number).
  QString Sell(std::int64_t total, const QString& method,
               std::initializer_list<std::tuple<const char*, std::int64_t, const char*>> tenders = {}) {
    flow_->StartNewOrder();
    flow_->Cart().AddLine(QStringLiteral("menu-latte"), QStringLiteral("카페라떼"), TTaxTreatment::ttTaxable, 1, {},
                          total);
    std::vector<TOrderPaymentEntry> entries;
    bool card = false;
    for (const auto& [m, amount, approval] : tenders) {
      entries.push_back({QString::fromLatin1(m), amount, QString::fromLatin1(approval), TAppClock::Now()});
      // A single card tender among the entries sends the whole sale down the external path;
      // otherwise the sale is finalized locally.
      card = card || QString::fromLatin1(m) == QLatin1String("card");
    }
    if (card) {
      const TPaymentAttemptDraft attempt = flow_->BeginExternalPayment(Store(), method);
      flow_->FinalizeExternal(attempt.PaymentAttemptId, method, entries);
    } else {
      flow_->FinalizeLocal(Store(), method, entries);
    }
    return flow_->OrderId;
  }

  // Built with the fixture object, so it is in place before SetUp runs.
  ScopedClock clock_{QDateTime(QDate(2026, 3, 2), QTime(12, 0, 0))};
  std::unique_ptr<TSalesFlowService> flow_;
};
