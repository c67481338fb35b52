/*
 * Tests TVanProviderDaouVC against a FakeCardAgent. Execute validates the request, checks the
 * agent through the launcher, encodes the request with TDaouWireCodec, exchanges it over TCP and
 * maps the reply into a TVanApprovalResponse. The fixture points the module folder at an empty
 * directory and empties the process list. As a result, a closed port always ends in "executable
 * not found" instead of launching anything. Init sets a padded host and short waits for each case.
 */
#include "payment/daou_wire_codec.h"
#include "payment/van_agent_launcher.h"
#include "payment/van_provider_daou_vc.h"
#include "payment/van_provider_registry.h"
#include "support/fake_card_agent.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Kind = TVanTransactionKind;
using Step = FakeCardAgent::Step;

// "승인되었습니다" in CP949.
const QByteArray kApprovedCp949("\xBD\xC2\xC0\xCE\xB5\xC7\xBE\xFA\xBD\xC0\xB4\xCF\xB4\xD9");

class DaouVcProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // No agent program beside the tests, and no other run's agent counts.
    TVanModulePaths::SetModuleFolderForTests(empty_.path());
    TVanAgentLauncher::SetProcessNamesForTests([] { return QStringList{}; });
  }
  void TearDown() override {
    TVanModulePaths::SetModuleFolderForTests(QString());
    TVanAgentLauncher::SetProcessNamesForTests({});
  }

  // The host is padded with spaces to show that it is trimmed. The 400 ms exchange wait keeps the
  // silence cases short.
  void Init(std::uint16_t port, const QString& tid = QStringLiteral("12345678")) {
    TVanTerminalConfig config;
    config.ProviderId = QStringLiteral("daou_vc");
    config.TerminalTid = tid;
    config.ConnectionValue1 = QStringLiteral(" 127.0.0.1 ");
    config.ConnectionValue2 = QString::number(port);
    provider_.Initialize(config);
    TVanAgentTimings timings;
    timings.ProbePauseMs = 1;
    timings.AgentStartWaitMs = 5;
    timings.ExchangeIoMs = 400;
    timings.NextByteMs = 300;
    provider_.SetTimings(timings);
  }

  static TVanApprovalRequest Credit(std::int64_t amount = 15000, std::int64_t vat = 1364) {
    TVanApprovalRequest r;
    r.Operation = Kind::CreditApprove;
    r.Amount = amount;
    r.TaxAmount = vat;
    return r;
  }

  QTemporaryDir empty_;
  TVanProviderDaouVC provider_;
};

// The third and fourth reply fields come back as ApprovalInfo and ApprovalNo. The agent's CP949
// message is decoded into DisplayMessage.
TEST_F(DaouVcProviderTest, ApprovalTravelsTheWholeRoad) {
  FakeCardAgent agent;
  const QByteArray reply = FakeCardAgent::MakeReply("011010", "0000", "B2026030201", "30012345", kApprovedCp949, 1305);
  agent.Push(Step{reply});
  Init(agent.Port());

  const TVanApprovalResponse r = provider_.Execute(Credit());
  ASSERT_EQ(r.Result.Code, 0) << r.Result.Message.toStdString();
  EXPECT_EQ(r.Operation, Kind::CreditApprove);
  EXPECT_EQ(r.ApprovalNo, QStringLiteral("30012345"));
  EXPECT_EQ(r.ApprovalInfo, QStringLiteral("B2026030201"));
  EXPECT_EQ(r.ReplyCode, QStringLiteral("0000"));
  EXPECT_EQ(r.DisplayMessage, QStringLiteral("승인되었습니다"));
  EXPECT_EQ(r.MetaJson, QStringLiteral(R"({"provider":"daou_vc","operation":"credit_approve"})"));

  // The expected bytes are rebuilt with the codec and compared with what the agent received. The
  // raw texts are the codec's text form of both buffers.
  const QByteArray sent = TDaouWireCodec::BuildRequest(QStringLiteral("12345678"), Credit());
  ASSERT_EQ(agent.Requests().size(), 1);
  EXPECT_EQ(agent.Requests().first(), sent);
  EXPECT_EQ(r.RawRequest, TDaouWireCodec::BytesToText(sent));
  EXPECT_EQ(r.RawResponse.size(), 1305);
  EXPECT_EQ(r.RawResponse, TDaouWireCodec::BytesToText(reply));
  agent.Stop();
  EXPECT_EQ(agent.ProbeCount(), 1);  // the agent check before the exchange
}

// Code 1 is a decline, code 2 an outcome that cannot be known, and code 3 an agent error code. A
// decline without a message falls back to a parsing-failed text.
TEST_F(DaouVcProviderTest, RepliesThatAreNotApprovals) {
  struct Case {
    const char* name;
    Step step;
    std::uint8_t code;
    QString message;
  };
  const auto reply = [](const char* type, const char* code, const QByteArray& message, int length) {
    return FakeCardAgent::MakeReply(type, code, "", "", message, length);
  };
  const Case cases[] = {
      {"declined with the agent's message", Step{reply("011010", "8035", "LIMIT EXCEEDED", 1305)}, 1,
       QStringLiteral("LIMIT EXCEEDED")},
      {"declined without a message", Step{reply("011010", "8035", "", 1305)}, 1,
       QStringLiteral("Daou VC response parsing failed.")},
      // Sent whole, and what came back is no answer to it: the terminal may
      // have approved, so none of these reads as a refusal.
      {"answer to another request", Step{reply("041010", "0000", "OK", 1305)}, 2,
       QStringLiteral("Daou VC response unreadable (1305 bytes).")},
      {"79 bytes then silence", Step{reply("011010", "0000", "", 80).left(79), 0, 0, false}, 2,
       QStringLiteral("Daou VC response unreadable (79 bytes).")},
      {"silence", Step{QByteArray(), 0, 0, false}, 2, QStringLiteral("Daou agent response too short (0 bytes).")},
      {"error code", Step{"E999", 0, 0, false}, 3, QStringLiteral("Daou agent returned error code: E999")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeCardAgent agent;
    agent.Push(c.step);
    Init(agent.Port());
    const TVanApprovalResponse r = provider_.Execute(Credit());
    EXPECT_EQ(r.Result.Code, c.code);
    EXPECT_EQ(r.Result.Message, c.message);
    EXPECT_EQ(r.DisplayMessage, c.message);
    // None of these outcomes fill RawRequest or MetaJson.
    EXPECT_TRUE(r.RawRequest.isEmpty() && r.MetaJson.isEmpty());
  }

  // The agent read the request whole and hung up without a word.
  FakeCardAgent agent;
  agent.Push(Step{QByteArray()});
  Init(agent.Port());
  const TVanApprovalResponse r = provider_.Execute(Credit());
  EXPECT_EQ(r.Result.Code, 2);
  EXPECT_TRUE(r.Result.Message.startsWith(QStringLiteral("TCP read failed"))) << r.Result.Message.toStdString();
  EXPECT_EQ(agent.Requests().size(), 1);
}

// Each refusal happens before any probe or send. The TID is checked before the operation kind, and
// the amount must be positive even for a void. 4294967296 + 15000 = 4294982296 is beyond the
// 32-bit range. KeyDownload is refused with code 5.
TEST_F(DaouVcProviderTest, RefusalsBeforeAnythingIsSent) {
  struct Case {
    const char* name;
    QString tid;
    Kind kind;
    std::int64_t amount;
    std::uint8_t code;
    const char* messageStart;
  };
  const Case cases[] = {
      {"blank TID", QStringLiteral("  "), Kind::CreditApprove, 1000, 4, "Terminal TID is required for Daou VC."},
      {"blank TID comes before the operation", QString(), Kind::KeyDownload, 1000, 4,
       "Terminal TID is required for Daou VC."},
      {"zero amount", QStringLiteral("T1"), Kind::CreditApprove, 0, 4, "Amount must be greater than zero."},
      {"a void of nothing", QStringLiteral("T1"), Kind::CreditVoid, 0, 4, "Amount must be greater than zero."},
      {"amount beyond 32 bits", QStringLiteral("T1"), Kind::CreditApprove, 4294967296LL + 15000, 4,
       "Card amount is out of range: 4294982296 "},
      {"operation without a message", QStringLiteral("T1"), Kind::KeyDownload, 1000, 5,
       "Operation is not supported by Daou VC."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeCardAgent agent;
    Init(agent.Port(), c.tid);
    // VAT is 0 so that only the amount can trigger the amount refusals.
    TVanApprovalRequest request = Credit(c.amount, 0);
    request.Operation = c.kind;
    const TVanApprovalResponse r = provider_.Execute(request);
    EXPECT_EQ(r.Result.Code, c.code);
    EXPECT_TRUE(r.Result.Message.startsWith(QString::fromLatin1(c.messageStart))) << r.Result.Message.toStdString();
    agent.Stop();
    EXPECT_EQ(agent.ProbeCount(), 0);
    EXPECT_TRUE(agent.Requests().isEmpty());
  }
}

// A terminal check needs no TID and sends nothing. It only probes the agent and returns reply code
// 0000 with the launcher's message.
TEST_F(DaouVcProviderTest, TerminalCheckReachesTheAgentWithoutSendingAMessage) {
  FakeCardAgent agent;
  Init(agent.Port(), QString());  // needs no TID
  TVanApprovalRequest request;
  request.Operation = Kind::CheckTerminal;
  const TVanApprovalResponse r = provider_.Execute(request);
  EXPECT_EQ(r.Result.Code, 0);
  EXPECT_EQ(r.ReplyCode, QStringLiteral("0000"));
  EXPECT_EQ(r.DisplayMessage, QStringLiteral("VAN agent is already running on 127.0.0.1:%1.").arg(agent.Port()));
  agent.Stop();
  EXPECT_TRUE(agent.Requests().isEmpty());
}

// The closed port makes the launcher look for the executable in the empty folder. That failure
// becomes code 3, and TestConnection reports the same text.
TEST_F(DaouVcProviderTest, AgentThatCannotBeStartedFailsTheOperationWithCode3) {
  FakeCardAgent closed(false);  // reserved port, nothing listening
  Init(closed.Port());
  const TVanApprovalResponse r = provider_.Execute(Credit());
  EXPECT_EQ(r.Result.Code, 3);
  EXPECT_EQ(r.Result.Message, QStringLiteral("VAN agent executable not found: ") + empty_.filePath(QStringLiteral("DaouVP")));

  QString message;
  EXPECT_FALSE(provider_.TestConnection(message));
  EXPECT_EQ(message, r.Result.Message);
}

TEST_F(DaouVcProviderTest, AgentAddressFromTheConfiguration) {
  struct Case {
    const char* host;
    const char* port;
    const char* wantHost;
    std::uint16_t wantPort;
  };
  const Case cases[] = {
      {"", "", "127.0.0.1", 23738},          {"  ", "abc", "127.0.0.1", 23738},
      {" 10.0.0.5 ", " 15000 ", "10.0.0.5", 15000}, {"localhost", "70000", "localhost", 4464},
      {"", "-1", "127.0.0.1", 65535},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.host) + "|" + c.port);
    TVanTerminalConfig config;
    config.ConnectionValue1 = QString::fromLatin1(c.host);
    config.ConnectionValue2 = QString::fromLatin1(c.port);
    provider_.Initialize(config);
    EXPECT_EQ(provider_.AgentHost(), QString::fromLatin1(c.wantHost));
    EXPECT_EQ(provider_.AgentPort(), c.wantPort);
  }
}

// The registry's daou_vc entry builds this provider, whose capabilities are the first 7 flags.
TEST(DaouVcRegistryTest, RegistryCreatesTheAgentProvider) {
  TVanBootstrap::RegisterProviders();
  const IVanProviderPtr p = TVanProviderRegistry::CreateProvider(QStringLiteral("daou_vc"));
  ASSERT_NE(dynamic_cast<TVanProviderDaouVC*>(p.get()), nullptr);
  EXPECT_EQ(p->GetCapabilities(), TVanProviderCapabilities::FirstN(7));
}

}  // namespace
