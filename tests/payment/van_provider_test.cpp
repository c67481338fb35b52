/*
 * Exercises the VAN provider layer through its public calls: the registry that maps trimmed,
 * case-folded ids to provider factories, the manual provider's fixed outcome for each transaction
 * kind, the stubs' not-implemented answer, capability flags, the text conversions for connection
 * types and transaction kinds, and the 32-bit amount check. Registry tests get their providers
 * from TVanBootstrap::RegisterProviders in the fixture's SetUp, while the plain TEST cases build
 * providers directly and need no registry. Errors are compared as message text, caught as AppError
 * by ErrorOf.
 */
#include "core/app_error.h"
#include "payment/van_provider_manual.h"
#include "payment/van_provider_registry.h"
#include "payment/van_provider_stub.h"

#include <gtest/gtest.h>

namespace {

using Kind = TVanTransactionKind;

// Fills the registry with the start-up providers before each registry test, since every test in
// this fixture looks providers up by id.
class VanRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { TVanBootstrap::RegisterProviders(); }
};

// Runs the call and returns the message of the AppError it raised, or a marker when nothing was
// thrown, so a missing error shows up as a text mismatch; any other exception type propagates and
// fails the test.
QString ErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const AppError& e) {
    return e.Message();
  }
  return QStringLiteral("<no exception>");
}

// Builds a fresh manual provider and initializes it with a default config, because Execute throws
// before Initialize; the request carries only the kind and amount.
TVanApprovalResponse RunManual(Kind kind, std::int64_t amount) {
  TVanProviderManual provider;
  provider.Initialize(TVanTerminalConfig{});
  TVanApprovalRequest request;
  request.Operation = kind;
  request.Amount = amount;
  return provider.Execute(request);
}

TEST_F(VanRegistryTest, EveryStartUpProviderIsCreatedWithItsOwnIdNameAndKind) {
  struct Row {
    const char* id;
    const char* name;
    TVanProviderKind kind;
  };
  // One row per start-up id: the registry must return a provider reporting exactly this id,
  // display name and kind, and the manual entry is the only one of kind None.
  const Row rows[] = {
      {"manual", "수동 (연동 없음)", TVanProviderKind::None},   {"daou_vc", "DAOU (IC)", TVanProviderKind::Ic},
      {"daou_cat", "DAOU (CAT)", TVanProviderKind::Cat},        {"koces_cat", "KOCES (CAT)", TVanProviderKind::Cat},
      {"kis_vc", "KIS (IC)", TVanProviderKind::Ic},             {"kis_cat", "KIS (CAT)", TVanProviderKind::Cat},
      {"kcp_cat", "KCP (CAT)", TVanProviderKind::Cat},          {"kicc_vc", "KICC (IC)", TVanProviderKind::Ic},
      {"kovan_vc", "KOVAN (IC)", TVanProviderKind::Ic},         {"kg_inicis_cat", "KG Inicis (CAT)", TVanProviderKind::Cat},
      {"kg_inicis_vc", "KG Inicis (IC)", TVanProviderKind::Ic},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    const IVanProviderPtr provider = TVanProviderRegistry::CreateProvider(QString::fromUtf8(row.id));
    ASSERT_TRUE(provider);
    EXPECT_EQ(provider->GetProviderId(), QString::fromUtf8(row.id));
    EXPECT_EQ(provider->GetDisplayName(), QString::fromUtf8(row.name));
    EXPECT_EQ(provider->GetKind(), row.kind);
  }
}

TEST_F(VanRegistryTest, IdsAreTrimmedAndCaseFoldedAndEveryCallMakesANewProvider) {
  // Lookup trims and folds case before matching, so the padded upper-case id yields a provider
  // reporting the lower-case id, and a second call gives a distinct instance; IsRegistered also
  // folds case but needs the whole id, so a bare prefix is not found.
  const IVanProviderPtr a = TVanProviderRegistry::CreateProvider(QStringLiteral(" DAOU_VC "));
  const IVanProviderPtr b = TVanProviderRegistry::CreateProvider(QStringLiteral("daou_vc"));
  EXPECT_EQ(a->GetProviderId(), QStringLiteral("daou_vc"));
  EXPECT_NE(a.get(), b.get());
  EXPECT_TRUE(TVanProviderRegistry::IsRegistered(QStringLiteral("KIS_CAT")));
  EXPECT_FALSE(TVanProviderRegistry::IsRegistered(QStringLiteral("kis")));
}

TEST_F(VanRegistryTest, UnknownIdIsReportedAsGivenBlankIncluded) {
  // The message quotes the id as passed, trailing blank included, even though lookup works on the
  // trimmed form.
  EXPECT_EQ(ErrorOf([] { TVanProviderRegistry::CreateProvider(QStringLiteral("nice_vc ")); }),
            QStringLiteral("Unknown VAN provider: nice_vc "));
}

TEST_F(VanRegistryTest, RegisteringAnIdAgainReplacesItsFactory) {
  // Registering under an existing id in different case replaces that factory rather than adding a
  // second entry; the reported id of the new stub proves the replacement factory is the one
  // called.
  TVanProviderRegistry::RegisterProvider(QStringLiteral("Manual"), [] {
    return std::make_shared<TVanProviderStub>(QStringLiteral("replaced"), QStringLiteral("R"), TVanProviderKind::Cat);
  });
  EXPECT_TRUE(TVanProviderRegistry::IsRegistered(QStringLiteral("MANUAL")));
  EXPECT_EQ(TVanProviderRegistry::CreateProvider(QStringLiteral("manual"))->GetProviderId(), QStringLiteral("replaced"));
}

TEST(VanProviderTest, ExecuteBeforeInitializeRaisesWithTheProviderId) {
  // Built outside the fixture: Execute before Initialize throws, and the error names the
  // provider's id.
  TVanProviderManual provider;
  EXPECT_EQ(ErrorOf([&] { provider.Execute(TVanApprovalRequest{}); }),
            QStringLiteral("VAN provider not initialized: manual"));
}

TEST(VanProviderTest, ManualProviderOutcomes) {
  struct Case {
    Kind kind;
    std::int64_t amount;
    std::uint8_t code;
    const char* message;
  };
  // Approvals give code 0 only for a positive amount (1 passes, 0 and -10 give code 4); voids and
  // network cancels give code 0 whatever the amount; key download, card check, inquiry and an
  // out-of-range kind give code 5.
  const Case cases[] = {
      {Kind::CreditApprove, 15000, 0, "Manual card payment bypass."},
      {Kind::CreditApproveSign, 1, 0, "Manual card payment bypass."},
      {Kind::CashReceiptApprove, 500, 0, "Manual card payment bypass."},
      {Kind::CreditApprove, 0, 4, "Amount must be greater than zero."},
      {Kind::CashReceiptApprove, -10, 4, "Amount must be greater than zero."},
      {Kind::CreditVoid, 0, 0, "Manual void/cancel bypass."},
      {Kind::CreditNetworkCancel, 100, 0, "Manual void/cancel bypass."},
      {Kind::CashReceiptVoid, 0, 0, "Manual void/cancel bypass."},
      {Kind::CashReceiptNetworkCancel, 0, 0, "Manual void/cancel bypass."},
      {Kind::CheckTerminal, 0, 0, "Manual provider is always available."},
      {Kind::KeyDownload, 100, 5, "Operation is not supported by manual provider."},
      {Kind::CheckCard, 100, 5, "Operation is not supported by manual provider."},
      {Kind::InquiryByApproval, 100, 5, "Operation is not supported by manual provider."},
      {static_cast<Kind>(42), 100, 5, "Operation is not supported by manual provider."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(SalesFlowTypes::VanTransactionKindToStr(c.kind).toStdString() + " " + std::to_string(c.amount));
    const TVanApprovalResponse r = RunManual(c.kind, c.amount);
    EXPECT_EQ(r.Result.Code, c.code);
    EXPECT_EQ(r.DisplayMessage, QString::fromLatin1(c.message));
    EXPECT_EQ(r.Operation, c.kind);
    EXPECT_TRUE(r.ApprovalNo.isEmpty());
    // On success the text appears only in DisplayMessage with reply code "00"; on failure it is
    // also copied into Result.Message and the reply code stays empty.
    if (c.code == 0) {
      EXPECT_EQ(r.ReplyCode, QStringLiteral("00"));
      EXPECT_TRUE(r.Result.Message.isEmpty());
    } else {
      EXPECT_EQ(r.Result.Message, QString::fromLatin1(c.message));
      EXPECT_TRUE(r.ReplyCode.isEmpty());
    }
  }
}

TEST(VanProviderTest, ManualTestConnectionNeedsNoInitialisationButTheStubDoes) {
  // Seeded non-empty so each call is shown to clear or overwrite it.
  QString message = QStringLiteral("x");
  TVanProviderManual manual;
  EXPECT_TRUE(manual.TestConnection(message));
  EXPECT_TRUE(message.isEmpty());

  TVanProviderStub stub(QStringLiteral("kcp_cat"), QStringLiteral("KCP (CAT)"), TVanProviderKind::Cat);
  EXPECT_FALSE(stub.TestConnection(message));
  EXPECT_EQ(message, QStringLiteral("Provider is not initialized."));
  stub.Initialize(TVanTerminalConfig{});
  EXPECT_TRUE(stub.TestConnection(message));
  EXPECT_TRUE(message.isEmpty());
}

// Once initialized, a registered stub answers with code 6 and a message built from its own display
// name, and reports no capabilities.
TEST_F(VanRegistryTest, StubAnswersNotImplementedWithItsDisplayName) {
  const IVanProviderPtr stub = TVanProviderRegistry::CreateProvider(QStringLiteral("kis_vc"));
  stub->Initialize(TVanTerminalConfig{});
  TVanApprovalRequest request;
  request.Amount = 1000;
  const TVanApprovalResponse r = stub->Execute(request);
  EXPECT_EQ(r.Result.Code, 6);
  EXPECT_EQ(r.DisplayMessage, QStringLiteral("KIS (IC) provider is registered but not implemented yet."));
  EXPECT_EQ(stub->GetCapabilities(), TVanProviderCapabilities::Empty());
}

TEST(VanProviderTest, CapabilitiesOfTheManualProvider) {
  TVanProviderCapabilities expected;
  // The manual provider sets exactly the flags at indices 0, 1 and 6; FirstN(7) sets the first
  // seven of the ten flags and clears the rest.
  expected.Flags[0] = expected.Flags[1] = expected.Flags[6] = true;
  EXPECT_EQ(TVanProviderManual().GetCapabilities(), expected);
  EXPECT_EQ(TVanProviderCapabilities::FirstN(7).Flags, (std::array<bool, 10>{1, 1, 1, 1, 1, 1, 1, 0, 0, 0}));
}

TEST(VanTypesTest, TextConversions) {
  using SalesFlowTypes::StrToVanConnectionType;
  using SalesFlowTypes::VanConnectionTypeToStr;
  // Parsing folds case but does not trim, so a leading blank falls back to Manual just as an empty
  // value does; out-of-range enum values print as "manual" for connection types and "unknown" for
  // transaction kinds, 11 and -1 alike.
  EXPECT_EQ(StrToVanConnectionType(QStringLiteral("TCP_Agent")), TVanConnectionType::TcpAgent);
  EXPECT_EQ(StrToVanConnectionType(QStringLiteral("com_OCX")), TVanConnectionType::ComOcx);
  EXPECT_EQ(StrToVanConnectionType(QString()), TVanConnectionType::Manual);
  EXPECT_EQ(StrToVanConnectionType(QStringLiteral(" tcp_agent")), TVanConnectionType::Manual);
  EXPECT_EQ(VanConnectionTypeToStr(TVanConnectionType::ComPort), QStringLiteral("com_port"));
  EXPECT_EQ(VanConnectionTypeToStr(static_cast<TVanConnectionType>(9)), QStringLiteral("manual"));
  EXPECT_EQ(SalesFlowTypes::VanTransactionKindToStr(Kind::InquiryByApproval), QStringLiteral("inquiry_by_approval"));
  EXPECT_EQ(SalesFlowTypes::VanTransactionKindToStr(static_cast<Kind>(11)), QStringLiteral("unknown"));
  EXPECT_EQ(SalesFlowTypes::VanTransactionKindToStr(static_cast<Kind>(-1)), QStringLiteral("unknown"));
}

TEST(VanTypesTest, AmountsBeyond32BitsAreRefusedNotCut) {
  TVanApprovalRequest request;
  QString message;
  // Amounts are 64-bit but must fit signed 32 bits: 2147483647 and -2147483648 pass, 2147483648
  // fails with a message naming the value, and a TaxAmount of -2147483649 fails with a card VAT
  // message, so values are refused, not truncated.
  request.Amount = 2147483647;
  request.TaxAmount = -2147483648LL;
  EXPECT_TRUE(SalesFlowTypes::VanRequestAmountsFit(request, message));
  request.Amount = 2147483648LL;
  EXPECT_FALSE(SalesFlowTypes::VanRequestAmountsFit(request, message));
  EXPECT_TRUE(message.contains(QStringLiteral("2147483648"))) << message.toStdString();
  request.Amount = 1;
  request.TaxAmount = -2147483649LL;
  EXPECT_FALSE(SalesFlowTypes::VanRequestAmountsFit(request, message));
  EXPECT_TRUE(message.startsWith(QStringLiteral("Card VAT amount"))) << message.toStdString();
}

}  // namespace
