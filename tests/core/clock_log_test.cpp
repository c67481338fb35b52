/*
 * Tests the id source, the ISO time texts and the daily log file. TAppId::NewId and the clock can
 * be replaced for a test through SetSource and ScopedClock, which makes ids and times predictable.
 * AppLog writes each line, stamped with the clock's time, into a file named after the clock's day
 * under the data folder's logs folder. After a failed append it moves to a per-process fallback
 * file. WriteLog does not throw when the logs folder cannot be written.
 */
#include "core/app_clock.h"
#include "core/app_log.h"
#include "core/app_paths.h"

#include "support/scoped_env.h"
#include "support/temp_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <set>
#include <thread>
#include <vector>

namespace {

// 2000 ids must each match the lower-case 8-4-4-4-12 hex form without braces, and all of them must
// differ.
TEST(AppId, IsLowerCaseGuidWithoutBraces) {
  static const QRegularExpression kForm(
      QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
  std::set<QString> seen;
  for (int i = 0; i < 2000; ++i) {
    const QString id = TAppId::NewId();
    ASSERT_TRUE(kForm.match(id).hasMatch()) << id.toStdString();
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 2000u);
}

// SetSource replaces the generator. An empty source restores the built-in one, whose ids are 36
// characters: 32 hex digits and 4 hyphens.
TEST(AppId, TestsCanMakeIdsDeterministic) {
  int n = 0;
  TAppId::SetSource([&] { return QStringLiteral("id-%1").arg(++n); });
  EXPECT_EQ(TAppId::NewId(), QStringLiteral("id-1"));
  EXPECT_EQ(TAppId::NewId(), QStringLiteral("id-2"));
  TAppId::SetSource({});
  EXPECT_EQ(TAppId::NewId().size(), 36);
}

TEST(AppClock, IsoTextRoundTripsAndParsesBothSeparators) {
  const QDateTime at(QDate(2025, 3, 1), QTime(9, 5, 7));
  EXPECT_EQ(TAppClock::ToIsoText(at), QStringLiteral("2025-03-01T09:05:07"));

  struct Case {
    const char* text;
    bool ok;
  };
  // Both 'T' and a blank may separate date and time, and surrounding whitespace and line ends are
  // ignored. Empty text, blank-only text, a month of 13 and free text all fail.
  for (const Case& c : {Case{"2025-03-01T09:05:07", true}, Case{"2025-03-01 09:05:07", true},
                        Case{"  2025-03-01T09:05:07\r\n", true}, Case{"", false}, Case{"   ", false},
                        Case{"2025-13-01T09:05:07", false}, Case{"yesterday", false}}) {
    QDateTime parsed;
    EXPECT_EQ(TAppClock::TryParseIsoText(QString::fromLatin1(c.text), parsed), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(parsed, at) << c.text;
    }
  }
  // ScopedClock fixes the time NowIsoText reads for the rest of the scope.
  ScopedClock clock(at);
  EXPECT_EQ(TAppClock::NowIsoText(), QStringLiteral("2025-03-01T09:05:07"));
}

// Each test gets its own temporary data folder and a clock at 23:59:58.250, two seconds before
// midnight, so one AdvanceMs(2000) moves writing into the next day's file.
class LogTest : public ::testing::Test {
 protected:
  TempAppData env_;
  ScopedClock clock_{QDateTime(QDate(2025, 3, 1), QTime(23, 59, 58, 250))};
  QString LogFolder() const { return env_.DataFolder() + QStringLiteral("/logs"); }
};

TEST_F(LogTest, LinesGoToTheDailyFileAndRollOverAtMidnight) {
  EXPECT_EQ(AppLog::LogDirectory(), LogFolder());
  // The daily name carries the clock's date as yyyyMMdd. The fallback name adds the process id, so
  // processes running at once get different fallback files.
  EXPECT_EQ(AppLog::DailyLogFilePath(), LogFolder() + QStringLiteral("/ruzezeru-ri-20250301.log"));
  EXPECT_EQ(AppLog::FallbackLogFilePath(),
            LogFolder() + QStringLiteral("/ruzezeru-ri-20250301-%1.log").arg(QCoreApplication::applicationPid()));

  AppLog::WriteLog(QStringLiteral("first 한글"));
  clock_.Get().AdvanceMs(2000);  // 00:00:00.250 next day
  AppLog::WriteLog(QStringLiteral("second"));

  QFile first(LogFolder() + QStringLiteral("/ruzezeru-ri-20250301.log"));
  ASSERT_TRUE(first.open(QIODevice::ReadOnly));
  const QByteArray bytes = first.readAll();
  // Each line is the time to the millisecond, one blank, the message and CRLF.
  EXPECT_EQ(bytes, QByteArray("2025-03-01 23:59:58.250 first \xED\x95\x9C\xEA\xB8\x80\r\n"));  // UTF-8, no BOM
  EXPECT_EQ(ReadTextFile(LogFolder() + QStringLiteral("/ruzezeru-ri-20250302.log")),
            QStringLiteral("2025-03-02 00:00:00.250 second\r\n"));
  // After the write, the current path has followed the clock into the new day.
  EXPECT_EQ(AppLog::CurrentLogFilePath(), LogFolder() + QStringLiteral("/ruzezeru-ri-20250302.log"));
}

// The time texts of the line and of the file name, whatever the hour.
TEST_F(LogTest, EveryLineCarriesItsTimeAndGoesToItsDaysFile) {
  // These times cover the zero padding of both texts: midnight, single-digit month, day and time
  // fields, the last millisecond of a day, and 40 ms, which must print as ".040".
  const QDateTime times[] = {
      QDateTime(QDate(2025, 1, 9), QTime(0, 0, 0, 0)), QDateTime(QDate(2025, 10, 31), QTime(9, 7, 5, 5)),
      QDateTime(QDate(2026, 12, 1), QTime(23, 59, 59, 999)), QDateTime(QDate(2030, 6, 15), QTime(12, 30, 0, 40))};
  for (const QDateTime& at : times) {
    ScopedClock clock(at);
    AppLog::WriteLog(QStringLiteral("at"));
    const QString file = LogFolder() + QStringLiteral("/ruzezeru-ri-") + at.toString(QStringLiteral("yyyyMMdd")) +
                         QStringLiteral(".log");
    EXPECT_EQ(AppLog::DailyLogFilePath(), file);
    EXPECT_EQ(ReadTextFile(file), at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + QStringLiteral(" at\r\n"));
  }
}

TEST_F(LogTest, MessageWithLineBreaksIsWrittenAsIs) {
  // Line breaks inside the message are neither escaped nor split; the file only gains the closing
  // CRLF.
  AppLog::WriteLog(QStringLiteral("a\r\nb"));
  EXPECT_EQ(ReadTextFile(AppLog::DailyLogFilePath()), QStringLiteral("2025-03-01 23:59:58.250 a\r\nb\r\n"));
}

TEST_F(LogTest, ElapsedTimeIsAppendedInMilliseconds) {
  // The start tick comes from the same replaceable clock, so advancing it by 120 ms gives exactly
  // "(120 ms)" after the message.
  const std::uint64_t start = Clock::Current().TickMs();
  clock_.Get().AdvanceMs(120);
  AppLog::LogElapsed(QStringLiteral("Sale saved"), start);
  EXPECT_TRUE(ReadTextFile(AppLog::DailyLogFilePath()).endsWith(QStringLiteral(" Sale saved (120 ms)\r\n")));
}

TEST_F(LogTest, AFailedAppendMovesTheRestOfTheProcessToTheFallbackFile) {
  // A folder where the daily file should be: the append fails, whoever runs the test.
  QDir().mkpath(AppLog::DailyLogFilePath());
  // After one failed append, CurrentLogFilePath is the fallback.
  AppLog::WriteLog(QStringLiteral("one"));
  const QString fallback = AppLog::FallbackLogFilePath();
  EXPECT_EQ(AppLog::CurrentLogFilePath(), fallback);
  QDir(AppLog::DailyLogFilePath()).removeRecursively();  // writable again
  AppLog::WriteLog(QStringLiteral("two"));
  // Once moved, the process stays on the fallback even though the daily path is free again. Both
  // lines end up there, and the daily file is never created.
  EXPECT_EQ(AppLog::CurrentLogFilePath(), fallback);
  EXPECT_EQ(ReadTextFile(fallback),
            QStringLiteral("2025-03-01 23:59:58.250 one\r\n2025-03-01 23:59:58.250 two\r\n"));
  EXPECT_FALSE(QFile::exists(LogFolder() + QStringLiteral("/ruzezeru-ri-20250301.log")));
}

TEST_F(LogTest, LogFolderThatCannotBeWrittenLosesLinesQuietly) {
  // A file where the log folder should be.
  QDir().mkpath(env_.DataFolder());
  // A plain file named logs makes the folder impossible to create, and with it both the daily and
  // the fallback file, since both live inside it.
  QFile blocker(LogFolder());
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // WriteLog swallows the failure, while AppendLineToFile reports it as false. AppendLineToFile
  // also returns false for an empty path, and for an empty line even under a writable folder.
  EXPECT_NO_THROW(AppLog::WriteLog(QStringLiteral("nowhere to go")));
  EXPECT_FALSE(AppLog::AppendLineToFile(AppLog::DailyLogFilePath(), QStringLiteral("x")));
  EXPECT_FALSE(AppLog::AppendLineToFile(QString(), QStringLiteral("x")));
  EXPECT_FALSE(AppLog::AppendLineToFile(env_.Root() + QStringLiteral("/ok.log"), QString()));
}

TEST_F(LogTest, ConcurrentWritersProduceWholeLines) {
  // 8 threads each write 200 lines of over 300 characters at the same time. The file must then
  // hold exactly 1600 lines, each matching the whole expected form, so no line was cut or
  // interleaved with another.
  constexpr int kThreads = 8;
  constexpr int kLines = 200;
  const QString payload(300, QLatin1Char('x'));
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kLines; ++i) AppLog::WriteLog(QStringLiteral("T%1 L%2 %3 end").arg(t).arg(i).arg(payload));
    });
  for (auto& thread : threads) thread.join();

  const QStringList lines = ReadTextFile(AppLog::DailyLogFilePath()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), kThreads * kLines);
  static const QRegularExpression kLine(
      QStringLiteral("^2025-03-01 23:59:58\\.250 T\\d L\\d+ x{300} end$"));
  for (const QString& line : lines) ASSERT_TRUE(kLine.match(line).hasMatch()) << line.left(80).toStdString();
}

}  // namespace
