/*
 * Exercises TAppPrinterManager's three output paths against local fakes: raw TCP to a fake printer
 * socket, the spooler through a recording IRawSpooler factory, a private scheduler and silent
 * servers, and serial through a pseudo-terminal. Each path is checked for whole delivery and for
 * the failure it reports on unreachable, reset, stalled or slow peers. NetworkJobTimeoutMs and
 * SerialWriteTimeoutMs give bounds that grow with job size. ScopedPrintTimeouts swaps in shorter
 * stall bounds, and Watchdog caps each blocking call so that a hang fails the test instead of
 * freezing the run. PrintToSetting and Print choose a path by connection type, ignoring case.
 */
#include "core/app_error.h"
#include "printing/app_printer_manager.h"
#include "printing/raw_spooler.h"
#include "support/fake_tcp_printer.h"
#include "support/private_cupsd.h"
#include "support/pty_serial.h"
#include "support/scoped_print_timeouts.h"
#include "support/scoped_silent_resolver.h"
#include "support/silent_server.h"
#include "support/watchdog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <limits>

namespace {

// Builds a job of exactly size bytes, never fewer than the two-byte prefix: byte i after the
// prefix is 'A' + i % 26, so index 2 is 'C'. Equal sizes give equal bytes, which lets a test
// compare a received job with a fresh call.
QByteArray Receipt(int size) {
  QByteArray bytes("\x1b@");
  while (bytes.size() < size) bytes.append(static_cast<char>('A' + bytes.size() % 26));
  return bytes;
}

// Fills only the connection fields and the enabled flag that PrintToSetting reads.
TPrinterSetting Setting(const QString& type, const QString& v1, const QString& v2, bool enabled = true) {
  TPrinterSetting s;
  s.ConnectionType = type;
  s.ConnectionValue1 = v1;
  s.ConnectionValue2 = v2;
  s.IsEnabled = enabled;
  return s;
}

// ---- TCP ----

TEST(PrintToTcp, DeliversTheWholeJob) {
  FakeTcpPrinter printer;
  const QByteArray job = Receipt(5000);
  // The whole received job is compared, not just its size, so all 5000 bytes must arrive complete
  // and in order.
  ASSERT_TRUE(TAppPrinterManager::PrintToTcp(QStringLiteral("127.0.0.1"), printer.Port(), job));
  const auto jobs = printer.WaitForJobs(1);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0], job);
}

TEST(PrintToTcp, TypeIgnoresCaseAndPortTextThatIsNoNumberMeans9100) {
  FakeTcpPrinter printer;
  const QByteArray job = Receipt(100);
  EXPECT_TRUE(TAppPrinterManager::PrintToSetting(
      Setting(QStringLiteral("TCP"), QStringLiteral(" 127.0.0.1 "), QString::number(printer.Port())), job));
  EXPECT_EQ(printer.WaitForJobs(1).size(), 1u);
  // NumberOr falls back when the text is not wholly a number ("9100x"). It trims spaces before
  // parsing, so " 9101 " gives 9101.
  EXPECT_EQ(PrinterTypes::NumberOr(QStringLiteral("9100x"), 9100), 9100);
  EXPECT_EQ(PrinterTypes::NumberOr(QStringLiteral(" 9101 "), 9100), 9101);
}

TEST(PrintToTcp, UnreachablePrinterRaisesWithHostAndPort) {
  // Nothing listens on this port, so no connection can be made; the short bounds passed below keep
  // the attempt brief.
  const int port = FakeTcpPrinter::UnusedPort();
  try {
    TAppPrinterManager::PrintToTcp(QStringLiteral("127.0.0.1"), port, Receipt(10), 500, 500);
    // Reaching this line means the failure was returned instead of raised, and this test counts
    // that as wrong: an unreachable printer must raise an AppError that names host:port.
    FAIL() << "no exception";
  } catch (const AppError& e) {
    EXPECT_THAT(e.Message().toStdString(), ::testing::HasSubstr(QStringLiteral("127.0.0.1:%1").arg(port).toStdString()));
  }
}

TEST(PrintToTcp, PrinterThatResetsMidJobIsAFailureAndNoSigpipe) {
  // Default SIGPIPE disposition: a plain write to the reset socket would end
  // this test program.
  const auto old = std::signal(SIGPIPE, SIG_DFL);
  FakeTcpPrinter printer(FakeTcpPrinter::Mode::CloseAfter, 1000);
  // 4 MiB (4 << 20) is far more than the 1000 bytes the printer takes before it closes, so writes
  // go on after the reset; the call must return false instead of dying by SIGPIPE.
  const bool ok = TAppPrinterManager::PrintToTcp(QStringLiteral("127.0.0.1"), printer.Port(), Receipt(4 << 20), 3000, 3000);
  // The previous disposition is restored before any assertion can end the test.
  std::signal(SIGPIPE, old);
  EXPECT_FALSE(ok);
  const auto jobs = printer.WaitForJobs(1);
  ASSERT_EQ(jobs.size(), 1u);
  // The fake saw exactly the 1000 bytes it accepted before closing.
  EXPECT_EQ(jobs[0].size(), 1000);
}

TEST(PrintToTcp, PrinterThatNeverReadsTimesOutAsFailure) {
  FakeTcpPrinter printer(FakeTcpPrinter::Mode::NeverRead);
  // A peer that never reads leaves the 256 KB job's writes blocked until a bound ends them. A
  // single connection shows there was no retry.
  EXPECT_FALSE(TAppPrinterManager::PrintToTcp(QStringLiteral("127.0.0.1"), printer.Port(), Receipt(256 * 1024), 1000, 300));
  EXPECT_EQ(printer.Connections(), 1);
}

// A long table's receipt or a ticket with a logo: at the slowest rate a working
// printer takes bytes, such a job may take the better part of a minute.
constexpr int kBigJob = 48 * 1024;

TEST(PrintToTcp, APrinterThatTakesNothingFailsAtTheStallBoundWhateverTheJobsSize) {
  ScopedPrintTimeouts timeouts(ScopedPrintTimeouts::ShortStall());
  // The assertion shows that even under the short stall setting, the whole-job bound for 48 KB
  // stays above 50 s, so only the stall bound can end the call within the watchdog's 15 s.
  ASSERT_GT(TAppPrinterManager::NetworkJobTimeoutMs(kBigJob), 50000);
  FakeTcpPrinter printer(FakeTcpPrinter::Mode::NeverRead);
  bool ok = true;
  {
    // The watchdog lives in its own block, so it stops watching as soon as the call returns and
    // before the assertions run.
    Watchdog watchdog("a 48 KB job to a printer that takes nothing", 15000);
    ok = TAppPrinterManager::PrintToTcp(QStringLiteral("127.0.0.1"), printer.Port(), Receipt(kBigJob));
  }
  EXPECT_FALSE(ok);
  EXPECT_EQ(printer.Connections(), 1);
}

TEST(PrintToTcp, AFailedJobIsWithdrawnSoWhatThePrinterHadNotTakenNeverPrintsLater) {
  ScopedPrintTimeouts timeouts(ScopedPrintTimeouts::ShortStall());
  // Out of paper for five stall bounds, then it reads whatever still comes.
  FakeTcpPrinter printer(FakeTcpPrinter::Mode::PauseThenRead, 0, 1500);
  const QByteArray job = Receipt(kBigJob);
  bool ok = true;
  {
    Watchdog watchdog("a 48 KB job to a printer out of paper", 15000);
    ok = TAppPrinterManager::PrintToTcp(QStringLiteral("127.0.0.1"), printer.Port(), job);
  }
  EXPECT_FALSE(ok);
  const auto jobs = printer.WaitForJobs(1, 15000);
  ASSERT_EQ(jobs.size(), 1u);
  // A strict prefix plus a single reset shows that the job was cut off with a reset, so the bytes
  // still queued were discarded instead of being printed once the printer read again.
  EXPECT_LT(jobs[0].size(), job.size());
  EXPECT_TRUE(job.startsWith(jobs[0]));
  EXPECT_EQ(printer.Resets(), 1);
}

TEST(PrintToTcp, APrinterThatKeepsTakingBytesHasTheJobsWholeBound) {
  ScopedPrintTimeouts timeouts(ScopedPrintTimeouts::ShortStall());
  // 512 bytes every 20 ms: never a pause near the stall bound, though the job
  // as a whole takes longer than it.
  FakeTcpPrinter printer(FakeTcpPrinter::Mode::Trickle, 512, 20);
  const QByteArray job = Receipt(16 * 1024);
  ASSERT_TRUE(TAppPrinterManager::PrintToTcp(QStringLiteral("127.0.0.1"), printer.Port(), job));
  EXPECT_EQ(printer.WaitForJobs(1).at(0), job);
  // A steady reader finishes without any reset.
  EXPECT_EQ(printer.Resets(), 0);
}

TEST(PrintToTcp, APrinterGivenByNameGetsTheJobAtItsAddress) {
  FakeTcpPrinter printer;
  const QByteArray job = Receipt(100);
  // "localhost" goes through the name lookup, and the job reaches the fake at its loopback
  // address.
  ASSERT_TRUE(TAppPrinterManager::PrintToTcp(QStringLiteral("localhost"), printer.Port(), job));
  EXPECT_EQ(printer.WaitForJobs(1).at(0), job);
}

TEST(PrintToTcp, ANameTheResolverNeverAnswersForRaisesWithinTheConnectBoundNamingTheHost) {
  ScopedPrintTimeouts timeouts(ScopedPrintTimeouts::ShortStall());
  ScopedSilentResolver resolver;
  FakeTcpPrinter printer;
  try {
    Watchdog watchdog("a job to a printer whose name is not answered for", 15000);
    // The silent resolver never answers, so only the connect bound can end the lookup, and the
    // raised message must name the host and port as given.
    TAppPrinterManager::PrintToTcp(QStringLiteral("kitchen-printer.lan"), printer.Port(), Receipt(100));
    ADD_FAILURE() << "no exception";
  } catch (const AppError& e) {
    EXPECT_THAT(e.Message().toStdString(),
                ::testing::HasSubstr(QStringLiteral("kitchen-printer.lan:%1").arg(printer.Port()).toStdString()));
  }
  // The name was asked for exactly once, and the fake printer saw no connection at all.
  EXPECT_EQ(resolver.Asked(), QByteArrayList{"kitchen-printer.lan"});
  EXPECT_EQ(printer.Connections(), 0);
}

TEST(PrintToTcp, APrinterThatTakesTheJobSlowlyHasOneDeadlineForTheWholeJob) {
  // The printer keeps taking bytes (64 KB every 2 ms at most), so each blocked
  // write finds room again well within the bound, and the last bytes are taken
  // within it too; only the job as a whole takes several seconds.
  FakeTcpPrinter printer(FakeTcpPrinter::Mode::Trickle, 64 * 1024, 2);
  // 64 MiB at no more than 64 KB per 2 ms needs at least 1024 × 2 = 2048 ms of reading, so the
  // call ends in failure while the printer holds only part of the job.
  const QByteArray job = Receipt(64 << 20);
  bool ok = true;
  {
    Watchdog watchdog("a slowly read TCP job", 60000);
    ok = TAppPrinterManager::PrintToTcp(QStringLiteral("127.0.0.1"), printer.Port(), job, 1000, 1000);
  }
  // Read after the call returns, so the count covers everything the fake took.
  const std::int64_t read = printer.BytesRead();
  EXPECT_FALSE(ok);
  EXPECT_GT(read, 0);
  EXPECT_LT(read, job.size());
}

TEST(PrintToTcp, TheJobsBoundGrowsWithItsSize) {
  struct Case {
    qint64 bytes;
    int expectedMs;
  } cases[] = {{0, 3000}, {1, 3001}, {2000, 5000}, {20000, 23000}};
  for (const auto& c : cases) EXPECT_EQ(TAppPrinterManager::NetworkJobTimeoutMs(c.bytes), c.expectedMs) << c.bytes;
  // With other timeouts passed in, the same 2000 bytes get 1000 ms, so the bound follows the
  // timeouts given rather than fixed numbers.
  EXPECT_EQ(TAppPrinterManager::NetworkJobTimeoutMs(2000, {3000, 500, 4000, 500}), 1000);
  // 2^50 bytes would overflow an int of milliseconds, so the result saturates at the int maximum.
  EXPECT_EQ(TAppPrinterManager::NetworkJobTimeoutMs(qint64{1} << 50), std::numeric_limits<int>::max());
}

TEST(PrintToTcp, NothingToSendOrNoHostIsFalseWithoutConnecting) {
  FakeTcpPrinter printer;
  // An empty host or an empty job returns false before any connection is opened.
  EXPECT_FALSE(TAppPrinterManager::PrintToTcp(QString(), printer.Port(), Receipt(10)));
  EXPECT_FALSE(TAppPrinterManager::PrintToTcp(QStringLiteral("127.0.0.1"), printer.Port(), QByteArray()));
  EXPECT_EQ(printer.Connections(), 0);
}

TEST(PrintToSetting, DisabledSettingOrEmptyDocumentPrintsNothing) {
  FakeTcpPrinter printer;
  const QString port = QString::number(printer.Port());
  // A disabled setting is refused even though its connection is complete.
  EXPECT_FALSE(TAppPrinterManager::PrintToSetting(Setting(QStringLiteral("tcp"), QStringLiteral("127.0.0.1"), port, false), Receipt(10)));
  EXPECT_FALSE(TAppPrinterManager::PrintToSetting(Setting(QStringLiteral("tcp"), QStringLiteral("127.0.0.1"), port), QByteArray()));
  EXPECT_EQ(printer.Connections(), 0);
}

TEST(Print, CopiesTheProfileIntoTheSetting) {
  FakeTcpPrinter printer;
  TPrinterProfile profile;
  profile.ConnectionType = QStringLiteral("tcp");
  profile.ConnectionValue1 = QStringLiteral("127.0.0.1");
  profile.ConnectionValue2 = QString::number(printer.Port());
  profile.IsEnabled = true;
  // Print takes the connection fields and the enabled flag from the profile; Receipt(64) called
  // twice gives the same bytes.
  EXPECT_TRUE(TAppPrinterManager::Print(profile, Receipt(64)));
  EXPECT_EQ(printer.WaitForJobs(1).at(0), Receipt(64));
  profile.IsEnabled = false;
  // Disabling the profile alone makes the same print fail.
  EXPECT_FALSE(TAppPrinterManager::Print(profile, Receipt(64)));
}

// ---- Spooler, through a recording stand-in for every failure path ----

struct SpoolScript {
  // Every spooler call, in order and with its arguments, for comparison with the expected
  // sequence.
  QStringList calls;
  QString failAt;         // "open", "doc", "page", "enddoc"
  qint64 shortBy = 0;     // the write takes this many bytes less
  TSpoolTimeouts timeouts;  // what the spooler was given
};

// Plays the spooler's part: it records every call into the shared script and fails the step whose
// key matches failAt.
class RecordingSpooler : public IRawSpooler {
 public:
  explicit RecordingSpooler(SpoolScript& s) : s_(s) {}
  bool OpenPrinter(const QString& name) override { return Step(QStringLiteral("open ") + name, QStringLiteral("open")); }
  bool StartDoc(const QString& doc, const QString& type) override {
    return Step(QStringLiteral("startdoc ") + doc + QStringLiteral(" ") + type, QStringLiteral("doc"));
  }
  bool StartPage() override { return Step(QStringLiteral("startpage"), QStringLiteral("page")); }
  qint64 Write(const QByteArray& bytes) override {
    s_.calls << QStringLiteral("write %1").arg(bytes.size());
    // Reports shortBy fewer bytes than asked for (10 - 3 = 7 in the table below), which the caller
    // must treat as a partly submitted job.
    return bytes.size() - s_.shortBy;
  }
  // An empty key never matches failAt, so EndPage always succeeds here.
  bool EndPage() override { return Step(QStringLiteral("endpage"), QString()); }
  bool EndDoc() override { return Step(QStringLiteral("enddoc"), QStringLiteral("enddoc")); }
  void AbortDoc() override { s_.calls << QStringLiteral("abortdoc"); }
  void ClosePrinter() override { s_.calls << QStringLiteral("close"); }

 private:
  // Logs the call first, then succeeds unless the step's key equals failAt.
  bool Step(const QString& call, const QString& key) {
    s_.calls << call;
    return key.isEmpty() || key != s_.failAt;
  }
  // Refers to the fixture's script, which outlives every spooler the factory makes.
  SpoolScript& s_;
};

class SpoolerPath : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every spooler the manager creates becomes a recorder on script_, and the timeouts it was
    // built with are kept for inspection.
    RawSpooler::SetFactory([this](const TSpoolTimeouts& timeouts) {
      script_.timeouts = timeouts;
      return std::make_unique<RecordingSpooler>(script_);
    });
  }
  // Clears the factory so that later tests use the real spooler.
  void TearDown() override { RawSpooler::SetFactory(nullptr); }
  SpoolScript script_;
};

// The table fixes the cleanup for each stage. A failed open needs no close, and every other case
// ends with close. abortdoc follows only a failed start of page or a short write. A failed
// startdoc or enddoc is closed without abortdoc.
TEST_F(SpoolerPath, StepsAndCleanupForEachOutcome) {
  struct Case {
    QString failAt;
    qint64 shortBy;
    bool ok;
    QStringList calls;
  } cases[] = {
      {QString(), 0, true,
       {"open Bar", "startdoc Velto-POS AI Receipt RAW", "startpage", "write 10", "endpage", "enddoc", "close"}},
      {QStringLiteral("open"), 0, false, {"open Bar"}},
      {QStringLiteral("doc"), 0, false, {"open Bar", "startdoc Velto-POS AI Receipt RAW", "close"}},
      {QStringLiteral("page"), 0, false,
       {"open Bar", "startdoc Velto-POS AI Receipt RAW", "startpage", "abortdoc", "close"}},
      // A short write: the job was submitted in part, and is withdrawn.
      {QString(), 3, false,
       {"open Bar", "startdoc Velto-POS AI Receipt RAW", "startpage", "write 10", "endpage", "abortdoc", "close"}},
      {QStringLiteral("enddoc"), 0, false,
       {"open Bar", "startdoc Velto-POS AI Receipt RAW", "startpage", "write 10", "endpage", "enddoc", "close"}},
  };
  for (const auto& c : cases) {
    // The script is reset for each case, so calls from the previous case do not carry over.
    script_ = SpoolScript{{}, c.failAt, c.shortBy};
    EXPECT_EQ(TAppPrinterManager::PrintToWindowsPrinter(QStringLiteral("Bar"), Receipt(10)), c.ok) << c.failAt.toStdString();
    EXPECT_EQ(script_.calls, c.calls) << c.failAt.toStdString() << " short " << c.shortBy;
  }
}

TEST_F(SpoolerPath, EmptyNameOrDocumentNeverTouchesTheSpooler) {
  // "win" with an empty printer name is rejected without a single spooler call.
  EXPECT_FALSE(TAppPrinterManager::PrintToSetting(Setting(QStringLiteral("win"), QString(), QString()), Receipt(10)));
  EXPECT_FALSE(TAppPrinterManager::PrintToWindowsPrinter(QStringLiteral("Bar"), QByteArray()));
  EXPECT_TRUE(script_.calls.isEmpty());
}

TEST_F(SpoolerPath, WinTypeGoesToTheSpoolerIgnoringCase) {
  // The mixed-case type "Win" selects the spooler, and the second value plays no part on this
  // path.
  EXPECT_TRUE(TAppPrinterManager::PrintToSetting(Setting(QStringLiteral("Win"), QStringLiteral("Bar"), QStringLiteral("x")), Receipt(10)));
  EXPECT_EQ(script_.calls.value(0), QStringLiteral("open Bar"));
}

TEST_F(SpoolerPath, TheSpoolerGetsTheConnectTimeOutAndTheJobsWholeBound) {
  ASSERT_TRUE(TAppPrinterManager::PrintToWindowsPrinter(QStringLiteral("Bar"), Receipt(20000)));
  // The spooler gets the same connect bound as TCP plus the size-based whole-job bound, so a
  // 20000-byte job gets more time than a 2000-byte one.
  EXPECT_EQ(script_.timeouts.ConnectMs, TAppPrinterManager::kConnectTimeoutMs);
  EXPECT_EQ(script_.timeouts.JobMs, TAppPrinterManager::NetworkJobTimeoutMs(20000));
  EXPECT_GT(script_.timeouts.JobMs, TAppPrinterManager::NetworkJobTimeoutMs(2000));
}

// ---- Spooler, for real: a private CUPS scheduler with a raw queue ----

class CupsSpooler : public ::testing::Test {
 protected:
  void SetUp() override {
    QString why;
    // Skips instead of failing, with the reason given, where the private scheduler cannot be
    // started.
    if (!cupsd_.Start(why)) GTEST_SKIP() << why.toStdString();
  }
  PrivateCupsd cupsd_;
};

TEST_F(CupsSpooler, RawJobArrivesByteForByteAndQueuesAreListed) {
  // AddQueue returns the file the raw queue writes to; an empty result means the queue could not
  // be added.
  const QString out = cupsd_.AddQueue(QStringLiteral("Receipt_Bar"));
  ASSERT_FALSE(out.isEmpty());
  const RawSpooler::TQueueList queues = TAppPrinterManager::InstalledPrinters();
  EXPECT_EQ(queues.Result, RawSpooler::TQueueList::Status::Listed);
  EXPECT_THAT(queues.Names, ::testing::Contains(QStringLiteral("Receipt_Bar")));
  QByteArray job = Receipt(3000);
  job.append(QByteArray::fromHex("bfb5bcf6c1f50a1b64041b69"));  // CP949 text, LF, feed and cut pass untouched
  ASSERT_TRUE(TAppPrinterManager::PrintToWindowsPrinter(QStringLiteral("Receipt_Bar"), job));
  // The output must match byte for byte, so the raw queue passes the job on unchanged.
  EXPECT_EQ(PrivateCupsd::WaitForOutput(out, job.size()), job);
}

TEST_F(CupsSpooler, UnknownQueueIsFalse) {
  EXPECT_FALSE(TAppPrinterManager::PrintToWindowsPrinter(QStringLiteral("No_Such_Queue"), Receipt(10)));
}

TEST_F(CupsSpooler, AFrozenSchedulerCostsAJobItsBoundAndTheNextJobPrintsOnceItRunsAgain) {
  const QString out = cupsd_.AddQueue(QStringLiteral("Receipt_Bar"));
  ASSERT_FALSE(out.isEmpty());
  ScopedPrintTimeouts timeouts;
  // While the scheduler is frozen, both the job and the queue list must end at their bounds,
  // inside the watchdog's 30 s.
  cupsd_.Freeze();
  bool ok = true;
  RawSpooler::TQueueList queues;
  {
    Watchdog watchdog("a job to a frozen scheduler", 30000);
    ok = TAppPrinterManager::PrintToWindowsPrinter(QStringLiteral("Receipt_Bar"), Receipt(100));
    queues = TAppPrinterManager::InstalledPrinters();
  }
  // Thawed before the checks, since the next job needs a running scheduler.
  cupsd_.Thaw();
  EXPECT_FALSE(ok);
  // NoAnswer and not NotRunning: the scheduler was there but silent.
  EXPECT_EQ(queues.Result, RawSpooler::TQueueList::Status::NoAnswer);
  EXPECT_TRUE(queues.Names.isEmpty());
  // Nothing of the failed job is left to print later; the next job prints alone.
  const QByteArray job = Receipt(500);
  ASSERT_TRUE(TAppPrinterManager::PrintToWindowsPrinter(QStringLiteral("Receipt_Bar"), job));
  EXPECT_EQ(PrivateCupsd::WaitForOutput(out, job.size()), job);
}

// ---- Spooler: a print system that takes no connection, or never answers ----

class SilentPrintSystem : public ::testing::TestWithParam<SilentServer::Mode> {
 protected:
  void SetUp() override {
    // Where a full accept queue does not make a connect wait, the NeverAccepts case cannot be set
    // up, so the test is skipped.
    if (!server_.Ready()) GTEST_SKIP() << "connects to a full accept queue do not wait on this machine";
  }
  // Only this mode accepts connections, so only in this mode can connections and bytes be counted.
  bool Accepts() const { return GetParam() == SilentServer::Mode::AcceptsNeverAnswers; }
  SilentServer server_{GetParam()};
  // Declared after server_ so that it is built from an address that already exists; it points the
  // spooler at the silent server for the test's lifetime.
  ScopedPrintServer scoped_{server_.Address()};
};

TEST_P(SilentPrintSystem, AJobEndsAsAFailureAtItsBoundOnAConnectionOfItsOwn) {
  bool ok = true;
  {
    Watchdog watchdog("a job to a silent print system", 30000);
    // {300, 500} are passed as this job's own spooler timeouts.
    ok = TAppPrinterManager::PrintToWindowsPrinter(QStringLiteral("Receipt_Bar"), Receipt(2000), {300, 500});
  }
  EXPECT_FALSE(ok);
  if (Accepts()) {
    // Only the job's own connection, which asked: none opened behind its back to ask again.
    EXPECT_EQ(server_.Connections(), 1);
    // Bytes read show that the request was sent on that one connection before the wait began.
    EXPECT_GT(server_.BytesRead(), 0);
  }
}

TEST_P(SilentPrintSystem, TheQueueListComesBackEmptyAndSaysNobodyAnswered) {
  ScopedPrintTimeouts timeouts;
  RawSpooler::TQueueList queues;
  {
    Watchdog watchdog("the queue list of a silent print system", 30000);
    queues = TAppPrinterManager::InstalledPrinters();
  }
  EXPECT_EQ(queues.Result, RawSpooler::TQueueList::Status::NoAnswer);
  EXPECT_TRUE(queues.Names.isEmpty());
  if (Accepts()) {
    // The listing also uses one connection, with no retry.
    EXPECT_EQ(server_.Connections(), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, SilentPrintSystem,
                         ::testing::Values(SilentServer::Mode::AcceptsNeverAnswers, SilentServer::Mode::NeverAccepts),
                         [](const auto& info) {
                           // Gives the two parameter cases readable names in the test output.
                           return info.param == SilentServer::Mode::AcceptsNeverAnswers ? "AcceptsNeverAnswers"
                                                                                         : "NeverAccepts";
                         });

TEST(PrintSystemGivenByName, ANameTheResolverNeverAnswersForFailsWithinTheConnectBound) {
  ScopedPrintTimeouts timeouts;
  ScopedSilentResolver resolver;
  // The print server is given by name and port, so each call must resolve the name first.
  ScopedPrintServer scoped("printserver.lan:631");
  bool ok = true;
  RawSpooler::TQueueList queues;
  {
    Watchdog watchdog("a print system whose name is not answered for", 15000);
    ok = TAppPrinterManager::PrintToWindowsPrinter(QStringLiteral("Receipt_Bar"), Receipt(100));
    queues = TAppPrinterManager::InstalledPrinters();
  }
  EXPECT_FALSE(ok);
  EXPECT_EQ(queues.Result, RawSpooler::TQueueList::Status::NoAnswer);
  // The name was asked for twice, once for the job and once for the listing, so each call does its
  // own lookup.
  EXPECT_EQ(resolver.Asked(), (QByteArrayList{"printserver.lan", "printserver.lan"}));
}

TEST(PrintSystemGivenByName, IsReachedAtItsAddress) {
  SilentServer server(SilentServer::Mode::AcceptsNeverAnswers);
  // "localhost" plus the silent server's port: the spooler must resolve the name and reach that
  // server.
  ScopedPrintServer scoped("localhost:" + QByteArray::number(server.Port()));
  EXPECT_FALSE(TAppPrinterManager::PrintToWindowsPrinter(QStringLiteral("Receipt_Bar"), Receipt(100), {300, 500}));
  EXPECT_EQ(server.Connections(), 1);
  EXPECT_GT(server.BytesRead(), 0);
}

TEST(PrintSystemNotRunning, TheQueueListIsEmptyWithoutWaitingAndAJobFails) {
  // Nothing listens on that port, so the status is NotRunning instead of NoAnswer, and the list
  // comes back without waiting out a bound.
  ScopedPrintServer scoped("127.0.0.1:" + QByteArray::number(FakeTcpPrinter::UnusedPort()));
  const RawSpooler::TQueueList queues = TAppPrinterManager::InstalledPrinters();
  EXPECT_EQ(queues.Result, RawSpooler::TQueueList::Status::NotRunning);
  EXPECT_TRUE(queues.Names.isEmpty());
  EXPECT_FALSE(TAppPrinterManager::PrintToWindowsPrinter(QStringLiteral("Receipt_Bar"), Receipt(10)));
}

// ---- Serial, on a pseudo-terminal ----

TEST(PrintToComPort, WritesAllBytesAt8N1AndTheProfileBaud) {
  PtySerialPrinter pty;
  const QByteArray job = Receipt(256 * 1024);
  // A background reader drains the master until it has job.size() bytes.
  pty.StartReading(job.size());
  ASSERT_TRUE(TAppPrinterManager::PrintToComPort(pty.PortPath(), 19200, job));
  EXPECT_EQ(pty.Finish(), job);
  const termios& t = pty.LineSettings();
  // The line must be set to the baud passed in, with eight data bits, no parity and one stop bit.
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B19200));
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cflag & PARENB, 0u);
  EXPECT_EQ(t.c_cflag & CSTOPB, 0u);
}

TEST(PrintToComPort, ComTypeWithEmptyBaudUses9600) {
  PtySerialPrinter pty;
  const QByteArray job = Receipt(256 * 1024);
  pty.StartReading(job.size());
  // An empty second value means 9600 baud.
  ASSERT_TRUE(TAppPrinterManager::PrintToSetting(Setting(QStringLiteral("com"), pty.PortPath(), QString()), job));
  EXPECT_EQ(pty.Finish(), job);
  EXPECT_EQ(cfgetospeed(&pty.LineSettings()), static_cast<speed_t>(B9600));
}

TEST(PrintToComPort, PrinterThatStopsTakingBytesIsAFailure) {
  // Nobody reads the master: the terminal's buffer fills and the write cannot finish.
  PtySerialPrinter pty;
  // At 4 Mbaud the 64 KB job is allowed well under a second.
  EXPECT_FALSE(TAppPrinterManager::PrintToComPort(pty.PortPath(), 4000000, Receipt(64 * 1024), 50));
}

TEST(PrintToComPort, APortThatDrainsSlowlyHasOneDeadlineForTheWholeJob) {
  // About 100 KB/s taken where the job is allowed 1.5 s for its 256 KB.
  PtySerialPrinter pty;
  const QByteArray job = Receipt(256 * 1024);
  // Reads 512 bytes every 5 ms, so the 262144 bytes would need about 2.6 s.
  pty.StartReading(job.size(), 30000, 512, 5);
  bool ok = true;
  {
    Watchdog watchdog("a slowly drained serial job", 30000);
    ok = TAppPrinterManager::PrintToComPort(pty.PortPath(), 4000000, job, 200);
  }
  // Stop ends the reader early and returns what it took, since the job never completes.
  const QByteArray got = pty.Stop();
  EXPECT_FALSE(ok);
  EXPECT_GT(got.size(), 0);
  EXPECT_LT(got.size(), job.size());
  EXPECT_TRUE(job.startsWith(got));  // what went out went out in order
}

TEST(PrintToComPort, APortThatStopsDrainingFailsAtTheStallBoundWhateverTheJobsSize) {
  ScopedPrintTimeouts timeouts(ScopedPrintTimeouts::ShortStall());
  // At 9600 baud the line time alone is 49152 × 10 × 1000 / 9600 = 51200 ms, and the bound exceeds
  // 100 s, so only the stall bound can end the call within 15 s.
  ASSERT_GT(TAppPrinterManager::SerialWriteTimeoutMs(kBigJob, 9600), 100000);
  // Nobody reads the master: the terminal takes part of the job, then no more.
  PtySerialPrinter pty;
  bool ok = true;
  {
    Watchdog watchdog("a 48 KB job to a serial printer holding the line", 15000);
    ok = TAppPrinterManager::PrintToComPort(pty.PortPath(), 9600, Receipt(kBigJob));
  }
  EXPECT_FALSE(ok);
}

TEST(PrintToComPort, APortThatKeepsDrainingHasTheJobsWholeBound) {
  ScopedPrintTimeouts timeouts(ScopedPrintTimeouts::ShortStall());
  // 1 KB every 20 ms: never a pause near the stall bound, though the job as a
  // whole takes longer than it.
  PtySerialPrinter pty;
  const QByteArray job = Receipt(kBigJob);
  // 1 KB per 20 ms takes about 48 × 20 = 960 ms for the 48 KB job.
  pty.StartReading(job.size(), 30000, 1024, 20);
  ASSERT_TRUE(TAppPrinterManager::PrintToComPort(pty.PortPath(), 9600, job));
  EXPECT_EQ(pty.Finish(), job);
}

TEST(PrintToComPort, MissingPortOrEmptyNameIsFalse) {
  // A path to no device, an empty name and a bare "COM1" each return false.
  EXPECT_FALSE(TAppPrinterManager::PrintToComPort(QStringLiteral("/dev/ttyNoSuchPort9"), 9600, Receipt(10)));
  EXPECT_FALSE(TAppPrinterManager::PrintToComPort(QString(), 9600, Receipt(10)));
  EXPECT_FALSE(TAppPrinterManager::PrintToComPort(QStringLiteral("COM1"), 9600, Receipt(10)));
}

TEST(PrintToComPort, DeviceNames) {
  // The "\\.\" prefix is dropped, a bare name stays bare, and a /dev path is kept as given.
  EXPECT_EQ(TAppPrinterManager::SerialDeviceName(QStringLiteral("\\\\.\\ttyUSB0")), QStringLiteral("ttyUSB0"));
  EXPECT_EQ(TAppPrinterManager::SerialDeviceName(QStringLiteral("ttyUSB0")), QStringLiteral("ttyUSB0"));
  EXPECT_EQ(TAppPrinterManager::SerialDeviceName(QStringLiteral("/dev/ttyS1")), QStringLiteral("/dev/ttyS1"));
}

TEST(PrintToComPort, WriteTimeOutCoversTheTimeOnTheLine) {
  // A 2 KB receipt needs about 2.1 s at 9600 baud: the old fixed 500 ms cut it short.
  struct Case {
    qint64 bytes;
    int baud;
  } cases[] = {{0, 9600}, {480, 9600}, {2000, 9600}, {20000, 9600}, {2000, 115200}, {2000, 0}};
  for (const auto& c : cases) {
    // The test's own floor: 10 bit times per byte at the baud, with 9600 used where the baud is 0.
    // For example, 2000 bytes at 9600 give 2083 ms, so the bound must be at least 2583 ms.
    const qint64 lineMs = c.bytes * 10 * 1000 / (c.baud > 0 ? c.baud : 9600);
    const int timeout = TAppPrinterManager::SerialWriteTimeoutMs(c.bytes, c.baud);
    EXPECT_GE(timeout, 500 + lineMs) << c.bytes << " bytes at " << c.baud;
  }
  // The bound also grows strictly with size at a fixed baud.
  EXPECT_GT(TAppPrinterManager::SerialWriteTimeoutMs(20000, 9600), TAppPrinterManager::SerialWriteTimeoutMs(2000, 9600));
}

}  // namespace
