/*
 * Tests TVanPaymentService against a test database. The service reads or creates this terminal's
 * van_terminals row, refuses out-of-range amounts, holds TVanPaymentGate while an operation runs,
 * and resolves every provider id to the manual provider. DbTest supplies the database. SetUp
 * registers a terminal and the providers. TearDown clears any fault hook and releases a gate a
 * test left held, so that the next test can enter.
 */
#include "core/app_clock.h"
#include "core/app_error.h"
#include "data/database.h"
#include "data/store_context_service.h"
#include "payment/van_payment_service.h"
#include "payment/van_provider_registry.h"
#include "payment/van_provider_stub.h"
#include "payment/van_terminal_repository.h"
#include "support/fake_card_agent.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

namespace {

class VanPaymentServiceTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    TStoreContextService::EnsureTerminal(QStringLiteral("POS-TEST"), TAppClock::NowIsoText());
    TVanBootstrap::RegisterProviders();
  }
  void TearDown() override {
    Db().SetFaultHook({});
    // A test that holds the gate itself, or fails while holding it, would otherwise block every
    // later operation.
    if (TVanPaymentGate::IsHeld()) TVanPaymentGate::Leave();
    DbTest::TearDown();
  }

  // The row count shows whether a call read or wrote the terminal configuration.
  static std::int64_t Rows() { return Db().ExecScalarInt64(QStringLiteral("SELECT COUNT(*) FROM van_terminals")); }

  TVanPaymentService service_;
};

// The first provider lookup writes the manual default row. A later approval reuses that row
// instead of adding another.
TEST_F(VanPaymentServiceTest, FirstUseWritesTheManualDefaultRowOnce) {
  EXPECT_EQ(Rows(), 0);
  EXPECT_EQ(service_.GetProviderId(), QStringLiteral("manual"));
  EXPECT_EQ(Rows(), 1);
  const TVanApprovalResponse r = service_.ApproveCard(15000, 1364);
  EXPECT_TRUE(SalesFlowTypes::VanResponseSucceeded(r));
  EXPECT_EQ(Rows(), 1);

  TVanTerminalConfig config;
  ASSERT_TRUE(service_.LoadTerminalConfig(config));
  EXPECT_EQ(config.TerminalId, QStringLiteral("local-default-terminal"));
  EXPECT_EQ(config.ProviderId, QStringLiteral("manual"));
  EXPECT_EQ(config.DisplayName, QStringLiteral("수동 승인"));
}

// A saved TCP agent configuration pointing at a live fake agent is still resolved to manual. The
// agent sees no connection and no request.
TEST_F(VanPaymentServiceTest, ATerminalConfiguredForTheAgentIsStillApprovedManually) {
  FakeCardAgent agent;
  agent.Push(FakeCardAgent::Step{FakeCardAgent::MakeReply("011010", "0000", "I", "30012345", "", 1305)});
  TVanTerminalConfig config;
  config.TerminalId = TStoreContextService::CurrentTerminalId();
  config.ProviderId = QStringLiteral("daou_vc");
  config.DisplayName = QStringLiteral("DAOU (IC)");
  config.TerminalTid = QStringLiteral("12345678");
  config.ConnectionType = TVanConnectionType::TcpAgent;
  config.ConnectionValue1 = QStringLiteral("127.0.0.1");
  config.ConnectionValue2 = QString::number(agent.Port());
  TVanTerminalRepository().Save(config);

  EXPECT_EQ(service_.GetProviderId(), QStringLiteral("manual"));
  const TVanApprovalResponse r = service_.ApproveCard(15000, 1364);
  EXPECT_EQ(r.Result.Code, 0);
  EXPECT_EQ(r.ReplyCode, QStringLiteral("00"));
  EXPECT_EQ(r.DisplayMessage, QStringLiteral("Manual card payment bypass."));
  EXPECT_TRUE(r.ApprovalNo.isEmpty());
  EXPECT_EQ(r.Operation, TVanTransactionKind::CreditApprove);
  // Stopping the agent first makes its connection count final before it is checked.
  agent.Stop();
  EXPECT_EQ(agent.ProbeCount(), 0);
  EXPECT_TRUE(agent.Requests().isEmpty());

  // The stored configuration is left as the settings screen saved it.
  TVanTerminalConfig stored;
  ASSERT_TRUE(service_.LoadTerminalConfig(stored));
  EXPECT_EQ(stored.ProviderId, QStringLiteral("daou_vc"));
  EXPECT_EQ(stored.TerminalTid, QStringLiteral("12345678"));
}

// Every refused amount comes back as a code 4 result rather than an exception. 2147483648 is one
// past the 32-bit maximum, and a VAT of 3000000000 fails the same bound.
TEST_F(VanPaymentServiceTest, RefusedAmountsComeBackAsResultsAndReleaseTheGate) {
  struct Case {
    std::int64_t amount, vat;
    const char* message;
  };
  const Case cases[] = {
      {0, 0, "Amount must be greater than zero."},
      {-500, 0, "Amount must be greater than zero."},
      {2147483648LL, 0, "Card amount is out of range: 2147483648 (allowed -2,147,483,648 to 2,147,483,647)."},
      {1000, 3000000000LL, "Card VAT amount is out of range: 3000000000 (allowed -2,147,483,648 to 2,147,483,647)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const TVanApprovalResponse r = service_.ApproveCard(c.amount, c.vat);
    EXPECT_EQ(r.Result.Code, 4);
    EXPECT_EQ(r.Result.Message, QString::fromLatin1(c.message));
    // The gate is released after every refusal, so the next case can enter.
    EXPECT_FALSE(TVanPaymentGate::IsHeld());
  }
  // The largest in-range amount, 2147483647, succeeds, which shows the bound is inclusive.
  EXPECT_TRUE(SalesFlowTypes::VanResponseSucceeded(service_.ApproveCard(2147483647, 195225786)));
}

// The test takes the gate itself. Execute then returns code 3 at once, leaves the gate with its
// owner, and never loads the configuration (no row is written).
TEST_F(VanPaymentServiceTest, ASecondOperationWhileOneRunsIsBusyAtOnce) {
  ASSERT_TRUE(TVanPaymentGate::TryEnter());
  TVanApprovalRequest request;
  request.Operation = TVanTransactionKind::CreditVoid;
  request.Amount = 1000;
  const TVanApprovalResponse r = service_.Execute(request);
  EXPECT_EQ(r.Result.Code, 3);
  EXPECT_EQ(r.Result.Message, QStringLiteral("Another VAN operation is already in progress."));
  EXPECT_EQ(r.DisplayMessage, r.Result.Message);
  EXPECT_EQ(r.Operation, TVanTransactionKind::CreditVoid);
  EXPECT_TRUE(TVanPaymentGate::IsHeld()) << "the first owner keeps the gate";
  EXPECT_EQ(Rows(), 0) << "no configuration was loaded";
  EXPECT_FALSE(TVanPaymentGate::TryEnter());
  TVanPaymentGate::Leave();
  // Once the gate is released, the same request succeeds.
  EXPECT_TRUE(SalesFlowTypes::VanResponseSucceeded(service_.Execute(request)));
}

// Through the manual provider, a void with amount 0 is accepted. TVanProviderDaouVC refuses the
// same void.
TEST_F(VanPaymentServiceTest, AVoidWithoutAmountIsAcceptedManually) {
  TVanApprovalRequest request;
  request.Operation = TVanTransactionKind::CreditVoid;
  request.PaymentAttemptId = QStringLiteral("a1");
  request.OrderId = QStringLiteral("o1");
  const TVanApprovalResponse r = service_.Execute(request);
  EXPECT_EQ(r.Result.Code, 0);
  EXPECT_EQ(r.DisplayMessage, QStringLiteral("Manual void/cancel bypass."));
}

// The hook throws for any SQL that touches van_terminals. The DbError escapes ApproveCard, yet the
// gate is released and no transaction is left open. After the hook is cleared, the same call
// succeeds.
TEST_F(VanPaymentServiceTest, ADatabaseErrorPropagatesAndReleasesTheGate) {
  Db().SetFaultHook([](const QString& sql) {
    if (sql.contains(QStringLiteral("van_terminals"))) throw DbError(QStringLiteral("disk I/O error"), 10);
  });
  EXPECT_THROW(service_.ApproveCard(1000, 91), DbError);
  EXPECT_FALSE(TVanPaymentGate::IsHeld());
  EXPECT_FALSE(Db().GetInTransaction());
  Db().SetFaultHook({});
  EXPECT_TRUE(SalesFlowTypes::VanResponseSucceeded(service_.ApproveCard(1000, 91)));
}

namespace {
// Its Initialize fails with InvalidInput, which shows how CreateProvider handles a provider that
// refuses its configuration.
class RefusingProvider : public TVanProviderStub {
 public:
  RefusingProvider() : TVanProviderStub(QStringLiteral("refusing"), QStringLiteral("R"), TVanProviderKind::Cat) {}
  TVanResult Initialize(const TVanTerminalConfig&) override {
    return SalesFlowTypes::MakeVanResult(VanResultCode::InvalidInput, QStringLiteral("TID missing"));
  }
};
}  // namespace

// A known id, matched without regard to case, gives an initialised provider. A failed Initialize
// becomes an AppError carrying the result's message, and an unknown id also throws.
TEST_F(VanPaymentServiceTest, CreateProviderInitialisesOrRaises) {
  TVanTerminalConfig config;
  config.TerminalTid = QStringLiteral("T");
  const IVanProviderPtr p = service_.CreateProvider(QStringLiteral("KIS_VC"), config);
  QString message;
  EXPECT_TRUE(p->TestConnection(message)) << "initialised";

  TVanProviderRegistry::RegisterProvider(QStringLiteral("refusing"), [] { return std::make_shared<RefusingProvider>(); });
  try {
    service_.CreateProvider(QStringLiteral("refusing"), config);
    FAIL() << "no exception";
  } catch (const AppError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("TID missing"));
  }
  EXPECT_THROW(service_.CreateProvider(QStringLiteral("nope"), config), AppError);
}

// Every id, including an empty or unknown one, resolves to manual.
TEST(VanPaymentServiceNoDbTest, EveryConfiguredProviderResolvesToManual) {
  TVanPaymentService service;
  for (const char* id : {"manual", "daou_vc", "kis_cat", "", "unknown"})
    EXPECT_EQ(service.ResolveProviderId(QString::fromLatin1(id)), QStringLiteral("manual"));
}

}  // namespace
