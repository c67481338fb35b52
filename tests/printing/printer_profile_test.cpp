/*
 * Tests TPrinterProfileRepository on the test database, together with the PrinterTypes helpers
 * that read a profile's connection fields. The repository stamps CreatedAt once and UpdatedAt on
 * each save from the scoped clock. It picks the receipt profile by sort order, then by creation,
 * and feeds TKitchenTicketService, which sends unrouted lines to the first enabled kitchen profile
 * with a complete connection. The PrinterTypes tests fix which types need which values, how type
 * names read in each language, and when two profiles count as the same connection.
 */
#include "core/app_clock.h"
#include "core/app_locale.h"
#include "data/database.h"
#include "printing/kitchen_ticket_service.h"
#include "printing/printer_profile_repository.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

namespace {

// Builds a profile with a code derived from the id and an 80 mm paper width, leaving the station
// and fallback fields empty.
TPrinterProfile Profile(const QString& id, const QString& role, int sort, const QString& type, const QString& v1,
                        const QString& v2, bool enabled = true) {
  TPrinterProfile p;
  p.PrinterId = id;
  p.PrinterRole = role;
  p.ProfileCode = id + QStringLiteral("_code");
  p.DisplayName = QStringLiteral("주방 ") + id;
  p.ConnectionType = type;
  p.ConnectionValue1 = v1;
  p.ConnectionValue2 = v2;
  p.PaperWidthMm = 80;
  p.IsEnabled = enabled;
  p.SortOrder = sort;
  return p;
}

class PrinterProfileRepositoryTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // Start-up seeds a first receipt profile; these tests lay out their own.
    Db().ExecSql(QStringLiteral("DELETE FROM printer_profiles"));
  }
  // Every save reads its time from this scoped clock, which tests move forward to order or stamp
  // records.
  ScopedClock clock_{QDateTime(QDate(2026, 3, 2), QTime(9, 0, 0))};
  TPrinterProfileRepository repo_;
};

TEST_F(PrinterProfileRepositoryTest, SaveInsertsThenUpdatesKeepingCreatedAt) {
  TPrinterProfile p = Profile(QStringLiteral("k1"), QStringLiteral("kitchen"), 1, QStringLiteral("tcp"),
                              QStringLiteral("10.0.0.5"), QStringLiteral("9100"));
  p.CreatedAt = QStringLiteral("1999-01-01T00:00:00");  // the record's own stamps are not used
  repo_.Save(p);
  // The clock moves so that the second save's UpdatedAt differs from its CreatedAt.
  clock_.Get().Set(QDateTime(QDate(2026, 3, 2), QTime(10, 30, 0)));
  p.DisplayName = QStringLiteral("바 프린터");
  p.IsEnabled = false;
  p.StationCode = QString();
  repo_.Save(p);

  const QList<TPrinterProfile> all = repo_.LoadKitchenProfiles();
  ASSERT_EQ(all.size(), 1);
  EXPECT_EQ(all[0].DisplayName, QStringLiteral("바 프린터"));
  EXPECT_FALSE(all[0].IsEnabled);
  // CreatedAt keeps the first save's clock time, not the record's own stamp, while UpdatedAt takes
  // the second save's time.
  EXPECT_EQ(all[0].CreatedAt, QStringLiteral("2026-03-02T09:00:00"));
  EXPECT_EQ(all[0].UpdatedAt, QStringLiteral("2026-03-02T10:30:00"));
  // Empty texts are stored as empty texts, not NULL.
  EXPECT_EQ(Db().ExecScalarInt64(QStringLiteral(
                "SELECT COUNT(*) FROM printer_profiles WHERE station_code = '' AND fallback_printer_id = ''")),
            1);
}

TEST_F(PrinterProfileRepositoryTest, ReceiptProfileIsFirstBySortThenCreationEnabledOrNot) {
  TPrinterProfile empty;
  // With no receipt profile stored, the target is left with an empty id and disabled.
  repo_.LoadReceiptProfile(empty);
  EXPECT_TRUE(empty.PrinterId.isEmpty());
  EXPECT_FALSE(empty.IsEnabled);

  repo_.Save(Profile(QStringLiteral("r2"), QStringLiteral("receipt"), 1, QStringLiteral("win"), QStringLiteral("B"), {}));
  // A second passes between saves so that the creation times differ.
  clock_.Get().AdvanceMs(1000);
  repo_.Save(Profile(QStringLiteral("r3"), QStringLiteral("receipt"), 0, QStringLiteral("win"), QStringLiteral("C"), {}, false));
  clock_.Get().AdvanceMs(1000);
  repo_.Save(Profile(QStringLiteral("r4"), QStringLiteral("receipt"), 0, QStringLiteral("win"), QStringLiteral("D"), {}));
  TPrinterProfile found;
  repo_.LoadReceiptProfile(found);
  // r3 and r4 share sort 0 and r3 was created first, so r3 wins over r4 and over r2 at sort 1,
  // even though r3 is disabled.
  EXPECT_EQ(found.PrinterId, QStringLiteral("r3"));
  EXPECT_FALSE(found.IsEnabled);
}

// A line without a route goes to the default kitchen printer: the first by sort
// order that is enabled and has a complete connection.
TEST_F(PrinterProfileRepositoryTest, AnUnroutedLineGoesToTheFirstUsableKitchenPrinter) {
  repo_.Save(Profile(QStringLiteral("k1"), QStringLiteral("kitchen"), 0, QStringLiteral("tcp"), QStringLiteral("10.0.0.1"),
                     QStringLiteral("9100"), false));
  // The port is left empty, so this tcp connection is incomplete and skipped, just like the
  // disabled k1.
  repo_.Save(Profile(QStringLiteral("k2"), QStringLiteral("kitchen"), 1, QStringLiteral("tcp"), QStringLiteral("10.0.0.2"), QString()));
  repo_.Save(Profile(QStringLiteral("k3"), QStringLiteral("kitchen"), 2, QStringLiteral("com"), QStringLiteral("ttyUSB0"),
                     QStringLiteral("9600")));
  repo_.Save(Profile(QStringLiteral("r1"), QStringLiteral("receipt"), 0, QStringLiteral("win"), QStringLiteral("A"), {}));
  TCartLine line;
  line.MenuId = QStringLiteral("m-unrouted");
  // k1 is disabled and k2 incomplete, so k3 at sort 2 is the first usable kitchen profile; r1 has
  // the receipt role and is never considered.
  std::vector<TKitchenTicketPlan> plans = TKitchenTicketService().PlanTickets({&line});
  ASSERT_EQ(plans.size(), 1u);
  EXPECT_EQ(plans[0].Printer.PrinterId, QStringLiteral("k3"));
  // The kitchen listing counts disabled and incomplete profiles, 3 in all, but leaves out the
  // receipt one.
  EXPECT_EQ(repo_.LoadKitchenProfiles().size(), 3);

  repo_.Delete(QStringLiteral("k3"));
  // With no usable kitchen printer left, the line produces no ticket at all.
  EXPECT_TRUE(TKitchenTicketService().PlanTickets({&line}).empty());
}

TEST_F(PrinterProfileRepositoryTest, FailedSaveRollsBackAndRaises) {
  TPrinterProfile p = Profile(QStringLiteral("k1"), QStringLiteral("kitchen"), 0, QStringLiteral("tcp"), {}, {});
  // Every INSERT throws, so Save fails while it writes.
  Db().SetFaultHook([](const QString& sql) {
    if (sql.startsWith(QStringLiteral("INSERT"))) throw DbError(QStringLiteral("disk full"), 13);
  });
  EXPECT_THROW(repo_.Save(p), DbError);
  Db().SetFaultHook(nullptr);
  // The failure leaves no open transaction and no row behind.
  EXPECT_FALSE(Db().GetInTransaction());
  EXPECT_TRUE(repo_.LoadKitchenProfiles().isEmpty());
}

TEST(PrinterTypes, ConnectionConfigured) {
  struct Case {
    const char* type;
    const char* v1;
    const char* v2;
    bool configured;
  } cases[] = {
      {"", "host", "9100", false},   {"  ", "host", "9100", false}, {"win", "Bar", "", true},
      {"WIN", " ", "x", false},      {"tcp", "host", "9100", true}, {"TCP", "host", " ", false},
      {"com", "ttyS0", "9600", true}, {"com", "ttyS0", "", false},  {"usb", "lp0", "", true},
      {"usb", "", "x", false},
  };
  // Type and values are trimmed and the type ignores case: tcp and com need both values, win and
  // usb need only the first, and a blank type is never configured.
  for (const auto& c : cases)
    EXPECT_EQ(PrinterTypes::IsConnectionConfigured(
                  {QString::fromUtf8(c.type), QString::fromUtf8(c.v1), QString::fromUtf8(c.v2)}),
              c.configured)
        << c.type << "/" << c.v1 << "/" << c.v2;
}

TEST(PrinterTypes, ConnectionTypeDisplayName) {
  const auto name = [](const char* type) { return PrinterTypes::ConnectionTypeDisplayName({QString::fromUtf8(type), {}, {}}); };
  AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
  EXPECT_EQ(name("TCP"), QStringLiteral("TCP/IP 방식"));
  EXPECT_EQ(name("win"), QStringLiteral("윈도우즈 프린터 방식"));
  EXPECT_EQ(name("com"), QStringLiteral("COM포트 방식"));
  // An unknown type falls back to the COM label, as the empty type does below.
  EXPECT_EQ(name("anything"), QStringLiteral("COM포트 방식"));
  AppLocale::SetCurrentLanguage(TAppLanguage::English);
  EXPECT_EQ(name("Win"), QStringLiteral("Windows Printer"));
  EXPECT_EQ(name(""), QStringLiteral("COM Port"));
  // Korean is set again, as at the start, for the tests that follow.
  AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
}

TEST(PrinterTypes, PrintResultVocabulary) {
  EXPECT_EQ(PrinterTypes::PrintResultText(true), QStringLiteral("success"));
  EXPECT_EQ(PrinterTypes::PrintResultText(false), QStringLiteral("failure"));
}

TEST(PrinterTypes, SameConnection) {
  const auto tcp = [](const char* host, const char* port, bool enabled = true) {
    return Profile(QStringLiteral("x"), QStringLiteral("kitchen"), 0, QStringLiteral("tcp"), QString::fromUtf8(host),
                   QString::fromUtf8(port), enabled);
  };
  // Hosts are compared trimmed and ignoring case, and an empty tcp port matches 9100.
  EXPECT_TRUE(PrinterTypes::SameConnection(tcp(" Printer.Local ", "9100"), tcp("printer.local", "")));
  // A disabled profile never matches, even at the same address.
  EXPECT_FALSE(PrinterTypes::SameConnection(tcp("printer.local", "9100"), tcp("printer.local", "", false)));
  EXPECT_FALSE(PrinterTypes::SameConnection(tcp("printer.local", "9100"), tcp("printer.local", "9101")));
  TPrinterProfile com1 = tcp("ttyUSB0", " 9600 ");
  com1.ConnectionType = QStringLiteral("COM");
  TPrinterProfile com2 = tcp("ttyusb0", "9600");
  com2.ConnectionType = QStringLiteral("com");
  // For com, the type and the device ignore case and the baud is trimmed.
  EXPECT_TRUE(PrinterTypes::SameConnection(com1, com2));
  com2.ConnectionValue2 = QStringLiteral("19200");
  EXPECT_FALSE(PrinterTypes::SameConnection(com1, com2));
  TPrinterProfile win = tcp("Bar", "");
  win.ConnectionType = QStringLiteral("win");
  // Profiles of different connection types never match.
  EXPECT_FALSE(PrinterTypes::SameConnection(win, com1));
  TPrinterProfile win2 = win;
  win2.ConnectionValue1 = QStringLiteral(" bar");
  win2.ConnectionValue2 = QStringLiteral("other");
  // For win only the first value counts, trimmed and compared ignoring case; the second value is
  // ignored.
  EXPECT_TRUE(PrinterTypes::SameConnection(win, win2));
}

}  // namespace
