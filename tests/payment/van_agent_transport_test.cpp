/*
 * Exercises the TCP transport that sends a request to a local card agent and reads its
 * fixed-length reply, and the launcher that checks for, starts and waits for that agent. Each
 * transport test scripts a FakeCardAgent with one Step, then calls Exchange or Probe with short
 * waits so that time-out paths finish quickly. Launcher tests point the module folder at a
 * temporary directory and write a shell script there in place of the agent executable. They also
 * swap the process list for a check on the "started" file that script writes, so only an agent the
 * test itself launched counts as running.
 */
#include "core/app_error.h"
#include "payment/van_agent_launcher.h"
#include "payment/van_agent_transport.h"
#include "support/fake_card_agent.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>

#include <gtest/gtest.h>

namespace {

using Step = FakeCardAgent::Step;

const QString kHost = QStringLiteral("127.0.0.1");

// A credit request as the agent expects it (144 bytes, type first).
QByteArray CreditRequest() { return QByteArray("010010") + QByteArray(138, ' '); }

// Short waits: the first byte within `ioMs`, later bytes within 300 ms.
TVanTcpAgentTransport Transport(std::uint16_t port, int ioMs = 3000) {
  // The arguments are a 2000 ms connect wait, the first-byte wait and a 300 ms next-byte wait. The
  // gap cases in ReplyOutcomes fall on either side of that 300 ms: a 900 ms gap ends the read, and
  // a 10 ms drip does not.
  return TVanTcpAgentTransport(kHost, port, 2000, ioMs, 300);
}

// A port on which nothing listens: bound by a socket that never listens.
struct ClosedPort {
  // The port stays taken only while this member lives, so a test must keep its ClosedPort in scope
  // for as long as it connects to the port.
  FakeCardAgent reserved{false};
  std::uint16_t Port() const { return reserved.Port(); }
};

// The agent sends 40 bytes more than the expected 1305. The read stops at 1305, so the extra bytes
// never appear in the result.
TEST(VanAgentTransportTest, FullReplyIsReadToTheExpectedLengthAndTheRequestArrivesWhole) {
  FakeCardAgent agent;
  const QByteArray reply = FakeCardAgent::MakeReply("011010", "0000", "I", "N", "", 1305);
  agent.Push(Step{reply + QByteArray(40, 'X')});  // more than expected: left unread
  QByteArray got;
  QString message;
  auto t = Transport(agent.Port());
  // On success the message stays empty. The stream is streamed to gtest only to explain a failure.
  ASSERT_TRUE(t.Exchange(CreditRequest(), 1305, got, message)) << message.toStdString();
  EXPECT_EQ(got, reply);
  EXPECT_TRUE(message.isEmpty());
  // A single recorded request equal to CreditRequest shows that all 144 bytes arrived on one
  // connection.
  ASSERT_EQ(agent.Requests().size(), 1);
  EXPECT_EQ(agent.Requests().first(), CreditRequest());
}

// As the case names show, a Step holds the bytes to send, a delay before the first byte, a gap
// between bytes, and whether to close afterwards.
TEST(VanAgentTransportTest, ReplyOutcomes) {
  struct Case {
    const char* name;
    Step step;
    int ioMs;
    bool ok;
    QString message;  // with %1 for host:port
    int length;
  };
  const QByteArray reply = FakeCardAgent::MakeReply("011010", "0000", "I", "N", "", 1305);
  // The outcomes differ by byte count and by how the stream ends. Exactly four bytes followed by
  // silence are read as an agent error code, but four bytes followed by a close are a read
  // failure. Five bytes are refused as too short. A 300-byte reply that simply stops is accepted
  // as it stands. A close part-way through is a read failure that keeps what was read.
  const Case cases[] = {
      {"slow first byte within the I/O time-out", Step{reply, 300, 0, true}, 3000, true, QString(), 1305},
      {"silence for the whole I/O time-out", Step{QByteArray(), 0, 0, false}, 300, false,
       QStringLiteral("Daou agent response too short (0 bytes)."), 0},
      {"four bytes then silence: the agent's error code", Step{"E101", 0, 0, false}, 3000, false,
       QStringLiteral("Daou agent returned error code: E101"), 4},
      {"four bytes then close", Step{"E101", 0, 0, true}, 3000, false,
       QStringLiteral("TCP read failed (%1): connection closed."), 4},
      {"five bytes then silence", Step{"ABCDE", 0, 0, false}, 3000, false,
       QStringLiteral("Daou agent response too short (5 bytes)."), 5},
      {"a short reply that stops: what came is the reply", Step{reply.left(300), 0, 0, false}, 3000, true, QString(), 300},
      {"closed in the middle of the reply", Step{reply.left(500), 0, 0, true}, 3000, false,
       QStringLiteral("TCP read failed (%1): connection closed."), 500},
      {"a gap longer than the next-byte wait ends the reply", Step{"ABCDEFGH", 0, 900, false}, 3000, false,
       QStringLiteral("Daou agent response too short (1 bytes)."), 1},
      {"a slow drip within the next-byte wait is read whole", Step{"ABCDEFGH", 0, 10, true}, 3000, false,
       QStringLiteral("TCP read failed (%1): connection closed."), 8},
  };
  // Each case gets a fresh agent, so each case has its own port and its own script.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeCardAgent agent;
    agent.Push(c.step);
    QByteArray got;
    QString message;
    auto t = Transport(agent.Port(), c.ioMs);
    EXPECT_EQ(t.Exchange(CreditRequest(), 1305, got, message), c.ok);
    // Expected messages with %1 get filled in with this case's host:port, because the port changes
    // from case to case.
    EXPECT_EQ(message, c.message.contains(QLatin1String("%1"))
                           ? c.message.arg(QStringLiteral("127.0.0.1:%1").arg(agent.Port()))
                           : c.message);
    // got keeps whatever was read even when Exchange fails, so its size checks partial reads. For
    // example, the 900 ms gap leaves 1 byte and the 10 ms drip leaves all 8.
    EXPECT_EQ(got.size(), c.length);
  }
}

// An empty request is refused before any connection is made.
TEST(VanAgentTransportTest, EmptyRequestIsRefusedWithoutConnecting) {
  FakeCardAgent agent;
  QByteArray got;
  QString message;
  auto t = Transport(agent.Port());
  EXPECT_FALSE(t.Exchange(QByteArray(), 1305, got, message));
  EXPECT_EQ(message, QStringLiteral("Send buffer is empty."));
  // Stopping the agent first makes its connection count final before it is read, so a zero here
  // means no connect was tried.
  agent.Stop();
  EXPECT_EQ(agent.ProbeCount(), 0);
  EXPECT_TRUE(agent.Requests().isEmpty());
}

// An expected length of 0 falls back to 1305. The agent sends 1400 bytes, and the read still stops
// at 1305.
TEST(VanAgentTransportTest, NonPositiveExpectedLengthMeans1305) {
  FakeCardAgent agent;
  agent.Push(Step{QByteArray(1400, 'R')});
  QByteArray got;
  QString message;
  auto t = Transport(agent.Port());
  ASSERT_TRUE(t.Exchange(CreditRequest(), 0, got, message));
  EXPECT_EQ(got.size(), 1305);
}

// A connect failure surfaces in two ways: Exchange throws an AppError, while Probe returns false
// and sets the message. For the exception, only the message prefix is checked.
TEST(VanAgentTransportTest, ConnectFailureRaisesInExchangeAndIsAMessageInProbe) {
  ClosedPort closed;
  QByteArray got;
  QString message;
  auto t = Transport(closed.Port());
  try {
    t.Exchange(CreditRequest(), 1305, got, message);
    // This line is reached only if Exchange returns instead of throwing.
    FAIL() << "no exception";
  } catch (const AppError& e) {
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("TCP connect failed (127.0.0.1:%1): ").arg(closed.Port())))
        << e.Message().toStdString();
  }
  // Probe reports the same refused connect as a return value, and its full message ends with the
  // system's "Connection refused" text.
  EXPECT_FALSE(t.Probe(message));
  EXPECT_EQ(message, QStringLiteral("TCP connect failed (127.0.0.1:%1): Connection refused").arg(closed.Port()));
}

TEST(VanAgentTransportTest, AnAgentThatGoesAwayFailsTheWriteWithoutKillingTheProgram) {
  // Default SIGPIPE action, as a program that never touched it: a write to a
  // closed peer must still come back as a failed write.
  const auto previous = std::signal(SIGPIPE, SIG_DFL);
  FakeCardAgent agent;
  // The agent closes without replying, while the client is still writing.
  agent.Push(Step{QByteArray(), 0, 0, true});
  QByteArray got;
  QString message;
  // A request far larger than the socket buffers, so the agent's close lands mid-write.
  const QByteArray huge = QByteArray("010010") + QByteArray(64 * 1024 * 1024, ' ');
  auto t = Transport(agent.Port());
  // The message reports how many bytes went out of the total. Only its start and end are checked,
  // because the sent count depends on how much the system accepted before the close.
  EXPECT_FALSE(t.Exchange(huge, 1305, got, message));
  EXPECT_TRUE(message.startsWith(QStringLiteral("TCP write failed (127.0.0.1:%1): sent ").arg(agent.Port())))
      << message.toStdString();
  EXPECT_TRUE(message.endsWith(QStringLiteral(" of %1 bytes.").arg(huge.size()))) << message.toStdString();
  // The previous handler is put back so that later tests run with the setting they had before.
  std::signal(SIGPIPE, previous);
}

// ------------------------------------------------------------------ launcher

class VanAgentLauncherTest : public ::testing::Test {
 protected:
  // Pointing the module folder at the temporary directory makes the agent executable path resolve
  // inside it.
  void SetUp() override {
    TVanModulePaths::SetModuleFolderForTests(folder_.path());
    // Only the agent this test starts counts as running.
    TVanAgentLauncher::SetProcessNamesForTests([this] {
      return QFile::exists(folder_.filePath(QStringLiteral("started"))) ? QStringList{QStringLiteral("DaouVP")}
                                                                        : QStringList{};
    });
  }
  // Both overrides go back to their defaults so that later tests see the real folder and the real
  // process list. Any script that was started is then killed.
  void TearDown() override {
    TVanModulePaths::SetModuleFolderForTests(QString());
    TVanAgentLauncher::SetProcessNamesForTests({});
    KillStartedAgent();
  }

  // An executable "DaouVP" that records its process id and then waits, keeping
  // its name (it never listens: the test's fake agent plays its port).
  void WriteFakeAgent() {
    QFile file(folder_.filePath(QStringLiteral("DaouVP")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The script writes its pid to a temporary file and renames it to "started". The rename means
    // the process-name hook and KillStartedAgent only ever see a complete pid.
    file.write("#!/bin/sh\necho $$ > \"$PWD/started.tmp\"\nmv \"$PWD/started.tmp\" \"$PWD/started\"\n"
               "while :; do sleep 1; done\n");
    file.close();
    // Without the owner execute bit, LaunchAgent fails. ExecutableThatCannotRunIsAFailedStart
    // depends on exactly that.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }

  // Does nothing when no agent was started, because the pid file is then missing.
  void KillStartedAgent() {
    QFile pidFile(folder_.filePath(QStringLiteral("started")));
    if (!pidFile.open(QIODevice::ReadOnly)) return;
    const pid_t pid = static_cast<pid_t>(pidFile.readAll().trimmed().toLong());
    // A missing or unparsable pid reads as 0. The guard keeps kill away from 0 and 1.
    if (pid > 1) ::kill(pid, SIGKILL);
  }

  // Short probe waits with a 1 ms pause, and a 30 ms start wait, so that a failed start gives up
  // quickly.
  static TVanAgentTimings Fast() {
    TVanAgentTimings t;
    t.ProbeConnectMs = 1000;
    t.ProbeIoMs = 1000;
    t.ProbePauseMs = 1;
    t.AgentStartWaitMs = 30;
    return t;
  }

  // Each test gets its own directory, which is removed when the fixture is destroyed.
  QTemporaryDir folder_;
};

// The port already answers, so nothing is launched. The missing "started" file proves the script
// never ran.
TEST_F(VanAgentLauncherTest, AgentAlreadyListeningStartsNothing) {
  WriteFakeAgent();
  FakeCardAgent agent;
  QString message;
  EXPECT_TRUE(TVanAgentLauncher::EnsureAgentRunning(QStringLiteral("daou_vc"), kHost, agent.Port(), message, Fast()));
  EXPECT_EQ(message, QStringLiteral("VAN agent is already running on 127.0.0.1:%1.").arg(agent.Port()));
  EXPECT_FALSE(QFile::exists(folder_.filePath(QStringLiteral("started"))));
}

// kis_vc has no agent executable, so there is nothing to launch.
TEST_F(VanAgentLauncherTest, ProviderWithoutAnAgent) {
  ClosedPort closed;
  QString message;
  EXPECT_FALSE(TVanAgentLauncher::EnsureAgentRunning(QStringLiteral("kis_vc"), kHost, closed.Port(), message, Fast()));
  EXPECT_EQ(message, QStringLiteral("No launchable VAN agent is configured for provider: kis_vc"));
}

// Matching the provider id ignores case, and the message names the full expected path inside the
// temporary folder.
TEST_F(VanAgentLauncherTest, MissingExecutableIsReportedWithItsPath) {
  ClosedPort closed;
  QString message;
  EXPECT_FALSE(TVanAgentLauncher::EnsureAgentRunning(QStringLiteral("DAOU_VC"), kHost, closed.Port(), message, Fast()));
  EXPECT_EQ(message, QStringLiteral("VAN agent executable not found: ") + folder_.filePath(QStringLiteral("DaouVP")));
}

// The executable name is found without regard to case, and only daou_vc-style ids have one.
// Without the fixture's override, the path sits in a Van folder under the program's own folder.
TEST(VanModulePathsTest, AgentBesideTheProgram) {
  EXPECT_EQ(TVanModulePaths::AgentExeName(QStringLiteral("Daou_VC")), QStringLiteral("DaouVP"));
  EXPECT_TRUE(TVanModulePaths::AgentExeName(QStringLiteral("daou_cat")).isEmpty());
  EXPECT_TRUE(TVanModulePaths::AgentExePath(QStringLiteral("manual")).isEmpty());
  EXPECT_TRUE(TVanModulePaths::AgentExePath(QStringLiteral("daou_vc")).endsWith(QStringLiteral("/Van/DaouVP")));
}

// The fake agent holds the port without listening and starts listening only once the script writes
// "started". The launcher therefore has to start the script and then poll until the port opens.
TEST_F(VanAgentLauncherTest, StartedAgentIsWaitedForUntilItsPortOpens) {
  WriteFakeAgent();
  FakeCardAgent agent(false);
  agent.ListenWhenFileAppears(folder_.filePath(QStringLiteral("started")));
  TVanAgentTimings timings = Fast();
  timings.ProbePauseMs = 20;
  timings.AgentStartWaitMs = 20000;  // pauses only; the port opens within a few
  QString message;
  ASSERT_TRUE(TVanAgentLauncher::EnsureAgentRunning(QStringLiteral("daou_vc"), kHost, agent.Port(), message, timings))
      << message.toStdString();
  EXPECT_EQ(message, QStringLiteral("VAN agent started and connected on 127.0.0.1:%1.").arg(agent.Port()));
}

TEST_F(VanAgentLauncherTest, RunningAgentWithoutItsPortIsNotStartedTwice) {
  WriteFakeAgent();
  QString message;
  ASSERT_TRUE(TVanAgentLauncher::LaunchAgent(folder_.filePath(QStringLiteral("DaouVP")), message));
  // Polls for up to 500 × 10 ms = 5 s for the script to record its pid.
  for (int i = 0; i < 500 && !QFile::exists(folder_.filePath(QStringLiteral("started"))); ++i) ::usleep(10000);
  // The match uses only the file name and ignores case, so a different directory and lower-case
  // name still find the running "DaouVP".
  ASSERT_TRUE(TVanAgentLauncher::IsProcessRunning(QStringLiteral("/elsewhere/daouvp")));

  ClosedPort closed;
  // The process exists but the port is closed, so EnsureAgentRunning fails without launching
  // again. The message carries the "process exists" suffix.
  EXPECT_FALSE(TVanAgentLauncher::EnsureAgentRunning(QStringLiteral("daou_vc"), kHost, closed.Port(), message, Fast()));
  // A second start would end in " (agent was launched from ...)".
  EXPECT_EQ(message, QStringLiteral("TCP connect failed (127.0.0.1:%1): Connection refused (agent process exists but "
                                    "TCP port is unavailable)")
                         .arg(closed.Port()));
}

TEST_F(VanAgentLauncherTest, LaunchedAgentThatNeverListensIsNamedInTheMessage) {
  WriteFakeAgent();
  ClosedPort closed;
  QString message;
  EXPECT_FALSE(TVanAgentLauncher::EnsureAgentRunning(QStringLiteral("daou_vc"), kHost, closed.Port(), message, Fast()));
  EXPECT_EQ(message, QStringLiteral("TCP connect failed (127.0.0.1:%1): Connection refused (agent was launched from %2)")
                         .arg(closed.Port())
                         .arg(folder_.filePath(QStringLiteral("DaouVP"))));
  // Waits for the pid file so that TearDown can kill the launched script. Without this wait, the
  // script could be left running.
  for (int i = 0; i < 500 && !QFile::exists(folder_.filePath(QStringLiteral("started"))); ++i) ::usleep(10000);
}

// A file without the execute bit cannot start, and the message carries EACCES as its error code.
TEST_F(VanAgentLauncherTest, ExecutableThatCannotRunIsAFailedStart) {
  QFile file(folder_.filePath(QStringLiteral("DaouVP")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not a program");
  file.close();
  file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
  QString message;
  EXPECT_FALSE(TVanAgentLauncher::LaunchAgent(file.fileName(), message));
  EXPECT_EQ(message, QStringLiteral("Failed to start VAN agent (%1). Error code: %2").arg(file.fileName()).arg(EACCES));
}

// A zero wait budget returns at once with a time-out message and never connects.
TEST_F(VanAgentLauncherTest, WaitWithoutTimeProbesNothing) {
  FakeCardAgent agent;
  QString message;
  EXPECT_FALSE(TVanAgentLauncher::WaitForPort(kHost, agent.Port(), message, 0, Fast()));
  EXPECT_EQ(message, QStringLiteral("VAN agent did not respond on 127.0.0.1:%1 within 0 ms.").arg(agent.Port()));
  agent.Stop();
  EXPECT_EQ(agent.ProbeCount(), 0);
}

// With a 60 ms budget and 2 ms pauses, the message reported is the last connect error.
TEST_F(VanAgentLauncherTest, WaitProbesOncePerPause) {
  ClosedPort closed;
  TVanAgentTimings timings = Fast();
  timings.ProbePauseMs = 2;
  QString message;
  EXPECT_FALSE(TVanAgentLauncher::WaitForPort(kHost, closed.Port(), message, 60, timings));
  EXPECT_EQ(message, QStringLiteral("TCP connect failed (127.0.0.1:%1): Connection refused").arg(closed.Port()));
}

// This test runs against the real process list, so the test binary itself is found by its
// upper-cased name under another directory.
TEST(VanAgentProcessTest, IsProcessRunningFindsProcessesOfThisMachineByName) {
  const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
  EXPECT_TRUE(TVanAgentLauncher::IsProcessRunning(QStringLiteral("/x/") + QFileInfo(self).fileName().toUpper()));
  EXPECT_FALSE(TVanAgentLauncher::IsProcessRunning(QStringLiteral("/x/no-such-agent-7f3a")));
  EXPECT_FALSE(TVanAgentLauncher::IsProcessRunning(QString()));

  // The listed name is cut to 15 characters. "/x/ABCDEFGHIJKLMNOPQ" matches "abcdefghijklmno" on
  // its first 15 characters, ignoring case. The 14-character "abcdefghijklmn" does not match.
  TVanAgentLauncher::SetProcessNamesForTests([] { return QStringList{QStringLiteral("abcdefghijklmno")}; });
  EXPECT_TRUE(TVanAgentLauncher::IsProcessRunning(QStringLiteral("/x/ABCDEFGHIJKLMNOPQ")));  // cut command name
  EXPECT_FALSE(TVanAgentLauncher::IsProcessRunning(QStringLiteral("/x/abcdefghijklmn")));
  TVanAgentLauncher::SetProcessNamesForTests({});
}

}  // namespace
