#include "support/year_database.h"

#include "app_bootstrap.h"
#include "core/app_clock.h"
#include "core/app_error.h"
#include "data/database.h"
#include "data/local_migration_runner.h"
#include "data/local_schema_manager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <optional>
#include <random>

namespace {

// Raise when the rows the generator writes change, so old caches are remade.
const char* const kGeneratorVersion = "year-v5";

struct Menu {
  QString id;
  QString name;
  std::int64_t price;
  int category;
};

struct Option {
  QString groupId;
  QString itemId;
  QString groupName;
  QString itemName;
  std::int64_t delta;
};

QString Id(const char* kind, std::int64_t n) {
  return QStringLiteral("%1-%2").arg(QLatin1String(kind)).arg(n, 10, 10, QLatin1Char('0'));
}

class Generator {
 public:
  Generator(TdmDatabase& db, const YearDatabase::Figures& figures) : db_(db), figures_(figures) {}

  void Run() {
    SeedCatalog();
    InsertYear();
    InsertShifts();
  }

 private:
  void SeedCatalog() {
    const char* const categories[] = {"커피", "논커피", "티", "에이드", "디저트", "베이커리"};
    for (int c = 0; c < 6; ++c)
      db_.NewQuery(QStringLiteral("INSERT OR IGNORE INTO menu_categories (category_id, store_profile_id, category_code, "
                                  "name, sort_order, created_at, updated_at) VALUES (:id, :store, :code, :name, :sort, "
                                  ":at, :at)"))
          .Bind("id", Id("bench-cat", c))
          .Bind("store", store_)
          .Bind("code", QStringLiteral("BC%1").arg(c))
          .Bind("name", QString::fromUtf8(categories[c]))
          .Bind("sort", c)
          .Bind("at", created_)
          .Exec();
    const char* const names[] = {"아메리카노", "카페라떼", "바닐라라떼", "카푸치노", "콜드브루", "카라멜마끼아또",
                                 "녹차라떼", "초코라떼", "딸기라떼", "얼그레이", "캐모마일", "유자차",
                                 "레몬에이드", "자몽에이드", "청포도에이드", "치즈케이크", "티라미수", "마카롱",
                                 "크루아상", "소금빵", "베이글", "스콘", "에그타르트", "휘낭시에"};
    for (int m = 0; m < 24; ++m) {
      Menu menu{Id("bench-menu", m), QString::fromUtf8(names[m]), 3000 + (m % 8) * 500, m / 4};
      menus_.push_back(menu);
      db_.NewQuery(QStringLiteral("INSERT OR IGNORE INTO menus (menu_id, store_profile_id, category_id, menu_code, "
                                  "name, base_price, sort_order, created_at, updated_at) VALUES (:id, :store, :cat, "
                                  ":code, :name, :price, :sort, :at, :at)"))
          .Bind("id", menu.id)
          .Bind("store", store_)
          .Bind("cat", Id("bench-cat", menu.category))
          .Bind("code", QStringLiteral("BM%1").arg(m))
          .Bind("name", menu.name)
          .Bind("price", menu.price)
          .Bind("sort", m)
          .Bind("at", created_)
          .Exec();
    }
    options_ = {{Id("bench-og", 1), Id("bench-oi", 1), QStringLiteral("샷"), QStringLiteral("샷 추가"), 500},
                {Id("bench-og", 2), Id("bench-oi", 2), QStringLiteral("사이즈"), QStringLiteral("라지"), 700},
                {Id("bench-og", 3), Id("bench-oi", 3), QStringLiteral("시럽"), QStringLiteral("바닐라 시럽"), 300},
                {Id("bench-og", 2), Id("bench-oi", 4), QStringLiteral("사이즈"), QStringLiteral("레귤러"), 0}};
  }

  void InsertYear() {
    std::mt19937_64 random(20250301);
    const QDate lastDay = TAppClock::Now().date();
    const QDate firstDay = lastDay.addDays(-(figures_.days - 1));

    Statement order = db_.NewQuery(QStringLiteral(
        "INSERT INTO orders (order_id, order_no, store_profile_id, terminal_id, order_type, sales_channel, "
        "order_status, total_amount, placed_at, payment_status, payment_method, subtotal_amount, discount_amount, "
        "tax_amount, confirmed_at, completed_at, display_order_no, business_date, terminal_daily_sequence, "
        "terminal_code_snapshot, local_revision, sync_status, last_synced_at, created_at, updated_at, "
        "currency_code_snapshot, net_amount) VALUES (:id, :no, :store, :terminal, :type, 'pos', :status, :total, :at, :pay_status, "
        ":method, :total, 0, :tax, :at, :done, :display, :bdate, :seq, '01', 1, :sync, :synced, :at, :done, 'KRW', :net)"));
    Statement item = db_.NewQuery(QStringLiteral(
        "INSERT INTO order_items (order_item_id, order_id, menu_id, menu_name_snapshot, base_price_snapshot, quantity, "
        "line_total_amount, display_sort_order, sync_status, created_at, updated_at, net_amount, tax_amount) VALUES "
        "(:id, :order, :menu, :name, :price, :qty, :total, :sort, :sync, :at, :at, :net, :tax)"));
    Statement option = db_.NewQuery(QStringLiteral(
        "INSERT INTO order_item_options (order_item_option_id, order_item_id, option_group_id, option_item_id, "
        "option_group_name_snapshot, option_item_name_snapshot, price_delta_snapshot, quantity, sync_status, "
        "created_at, updated_at) VALUES (:id, :item, :group, :option, :gname, :oname, :delta, 1, :sync, :at, :at)"));
    Statement payment = db_.NewQuery(QStringLiteral(
        "INSERT INTO order_payments (order_payment_id, order_id, payment_method, amount, paid_at, approval_no, "
        "card_last4, sync_status, created_at, updated_at) VALUES (:id, :order, :method, :amount, :at, :approval, "
        ":last4, :sync, :at, :at)"));
    Statement attempt = db_.NewQuery(QStringLiteral(
        "INSERT INTO payment_attempts (payment_attempt_id, order_id, terminal_id, payment_method, amount, "
        "approval_status, finalization_status, approval_no, approved_at, finalized_at, sync_status, created_at, "
        "updated_at) VALUES (:id, :order, :terminal, 'card', :amount, 'approved', 'finalized', :approval, :at, :at, "
        ":sync, :at, :at)"));
    Statement taxLine = db_.NewQuery(QStringLiteral(
        "INSERT INTO order_tax_lines (order_tax_line_id, order_id, tax_code, tax_name, calc_mode, rate_bp, "
        "base_amount, tax_amount, sort_order, created_at) VALUES (:id, :order, 'VAT', '부가세', 'included', 1000, "
        ":base, :tax, 0, :at)"));
    Statement statusLog = db_.NewQuery(QStringLiteral(
        "INSERT INTO order_status_logs (order_status_log_id, order_id, from_status, to_status, "
        "changed_by_terminal_id, changed_at, sync_status, created_at, updated_at) VALUES (:id, :order, :from, :to, "
        ":terminal, :at, :sync, :at, :at)"));
    Statement refund = db_.NewQuery(QStringLiteral(
        "INSERT INTO refund_transactions (refund_transaction_id, order_id, refund_status, refund_method, "
        "refund_amount, refund_reason, refunded_at, sync_status, created_at, updated_at) VALUES (:id, :order, "
        "'completed', :method, :amount, '고객 요청', :at, :sync, :at, :at)"));

    std::int64_t orderN = 0, itemN = 0, optionN = 0, paymentN = 0, logN = 0;
    for (int day = 0; day < figures_.days; ++day) {
      const QDate date = firstDay.addDays(day);
      const int todays = figures_.orders / figures_.days + (day < figures_.orders % figures_.days ? 1 : 0);
      const bool recent = day >= figures_.days - 2;  // the last two days are not uploaded yet
      const QString sync = recent ? QStringLiteral("local_only") : QStringLiteral("synced");
      // Opening hours 08:00 to 22:00, orders in time order.
      std::vector<int> seconds(static_cast<size_t>(todays));
      for (int& s : seconds) s = 8 * 3600 + static_cast<int>(random() % (14 * 3600));
      std::sort(seconds.begin(), seconds.end());
      for (int k = 0; k < todays; ++k) {
        const QDateTime placed(date, QTime::fromMSecsSinceStartOfDay(seconds[static_cast<size_t>(k)] * 1000));
        const QString at = TAppClock::ToIsoText(placed);
        const QString done = TAppClock::ToIsoText(placed.addSecs(240));
        const QString orderId = Id("bench-order", ++orderN);

        // 1 to 5 lines, three on average.
        const int draw = static_cast<int>(random() % 100);
        const int lines = draw < 10 ? 1 : draw < 35 ? 2 : draw < 65 ? 3 : draw < 85 ? 4 : 5;
        std::int64_t total = 0;
        struct Line {
          QString id;
          const Menu* menu;
          int qty;
          std::int64_t amount;
          const Option* option;
        };
        std::vector<Line> made;
        for (int l = 0; l < lines; ++l) {
          const Menu& menu = menus_[random() % menus_.size()];
          const int qty = random() % 10 == 0 ? 2 : 1;
          const Option* opt = random() % 100 < 35 ? &options_[random() % options_.size()] : nullptr;
          const std::int64_t amount = (menu.price + (opt ? opt->delta : 0)) * qty;
          made.push_back({Id("bench-item", ++itemN), &menu, qty, amount, opt});
          total += amount;
        }
        const std::int64_t tax = (total + 5) / 11;  // VAT included, half up
        const int kind = static_cast<int>(random() % 100);
        const QString method = kind < 70 ? QStringLiteral("card") : kind < 95 ? QStringLiteral("cash") : QStringLiteral("mixed");
        const bool refunded = random() % 100 == 0;
        const QString displayNo = QStringLiteral("%1-01-%2")
                                      .arg(date.toString(QStringLiteral("yyyyMMdd")))
                                      .arg(k + 1, 4, 10, QLatin1Char('0'));

        order.Bind("id", orderId)
            .Bind("no", displayNo)
            .Bind("store", store_)
            .Bind("terminal", terminal_)
            .Bind("type", random() % 3 == 0 ? QStringLiteral("takeout") : QStringLiteral("dine_in"))
            .Bind("status", refunded ? QStringLiteral("REFUNDED") : QStringLiteral("PICKED_UP"))
            .Bind("total", total)
            .Bind("at", at)
            .Bind("pay_status", refunded ? QStringLiteral("refunded") : QStringLiteral("paid"))
            .Bind("method", method)
            .Bind("tax", tax)
            .Bind("net", total - tax)
            .Bind("done", done)
            .Bind("display", displayNo)
            .Bind("bdate", date.toString(QStringLiteral("yyyyMMdd")))
            .Bind("seq", k + 1)
            .Bind("sync", sync);
        if (recent)
          order.BindNull("synced");
        else
          order.Bind("synced", done);
        order.Exec();

        int sort = 0;
        for (const Line& line : made) {
          const std::int64_t lineTax = (line.amount + 5) / 11;
          item.Bind("id", line.id)
              .Bind("order", orderId)
              .Bind("menu", line.menu->id)
              .Bind("name", line.menu->name)
              .Bind("price", line.menu->price)
              .Bind("qty", line.qty)
              .Bind("total", line.amount)
              .Bind("sort", sort++)
              .Bind("sync", sync)
              .Bind("at", at)
              .Bind("net", line.amount - lineTax)
              .Bind("tax", lineTax)
              .Exec();
          if (line.option) {
            option.Bind("id", Id("bench-option", ++optionN))
                .Bind("item", line.id)
                .Bind("group", line.option->groupId)
                .Bind("option", line.option->itemId)
                .Bind("gname", line.option->groupName)
                .Bind("oname", line.option->itemName)
                .Bind("delta", line.option->delta)
                .Bind("sync", sync)
                .Bind("at", at)
                .Exec();
          }
        }

        const auto pay = [&](const QString& payMethod, std::int64_t amount) {
          const QString approval = payMethod == QLatin1String("card") ? QStringLiteral("%1").arg(10000000 + paymentN)
                                                                      : QString();
          payment.Bind("id", Id("bench-payment", ++paymentN))
              .Bind("order", orderId)
              .Bind("method", payMethod)
              .Bind("amount", amount)
              .Bind("at", done)
              .BindTextOrNull("approval", approval)
              .BindTextOrNull("last4", approval.isEmpty() ? QString() : QStringLiteral("1234"))
              .Bind("sync", sync)
              .Exec();
          if (!approval.isEmpty())
            attempt.Bind("id", Id("bench-attempt", paymentN))
                .Bind("order", orderId)
                .Bind("terminal", terminal_)
                .Bind("amount", amount)
                .Bind("approval", approval)
                .Bind("at", done)
                .Bind("sync", sync)
                .Exec();
        };
        if (method == QLatin1String("mixed")) {
          const std::int64_t cash = (total / 2 / 1000) * 1000;
          pay(QStringLiteral("cash"), cash);
          pay(QStringLiteral("card"), total - cash);
        } else {
          pay(method, total);
        }

        taxLine.Bind("id", Id("bench-tax", orderN))
            .Bind("order", orderId)
            .Bind("base", total - tax)
            .Bind("tax", tax)
            .Bind("at", at)
            .Exec();

        const auto log = [&](const QString& from, const QString& to, const QString& when) {
          statusLog.Bind("id", Id("bench-log", ++logN))
              .BindTextOrNull("from", from)
              .Bind("to", to)
              .Bind("order", orderId)
              .Bind("terminal", terminal_)
              .Bind("at", when)
              .Bind("sync", sync)
              .Exec();
        };
        log(QString(), QStringLiteral("CONFIRMED"), at);
        log(QStringLiteral("CONFIRMED"), QStringLiteral("PICKED_UP"), done);
        if (refunded) {
          const QString when = TAppClock::ToIsoText(placed.addSecs(1800));
          log(QStringLiteral("PICKED_UP"), QStringLiteral("REFUNDED"), when);
          refund.Bind("id", Id("bench-refund", orderN))
              .Bind("order", orderId)
              .Bind("method", method)
              .Bind("amount", total)
              .Bind("at", when)
              .Bind("sync", sync)
              .Exec();
        }
      }
    }
  }

  // One shift a day from opening to closing with its drawer events, and the
  // day's closing record, as a shop that closes its till every night has.
  void InsertShifts() {
    const QDate lastDay = TAppClock::Now().date();
    const QDate firstDay = lastDay.addDays(-(figures_.days - 1));
    Statement shift = db_.NewQuery(QStringLiteral(
        "INSERT INTO shift_sessions (shift_session_id, store_profile_id, shift_status, opened_at, closed_at, "
        "opening_cash_amount, expected_cash_amount, actual_cash_amount) VALUES (:id, :store, :status, :opened, "
        ":closed, 100000, :expected, :actual)"));
    Statement event = db_.NewQuery(QStringLiteral(
        "INSERT INTO cash_drawer_events (cash_drawer_event_id, shift_session_id, event_type, occurred_at) VALUES "
        "(:id, :shift, :type, :at)"));
    Statement closing = db_.NewQuery(QStringLiteral(
        "INSERT INTO daily_closings (daily_closing_id, store_profile_id, business_date, total_sales_amount, "
        "total_refund_amount, order_count, closed_at) SELECT :id, :store, :bdate, "
        "COALESCE(SUM(CASE WHEN order_status <> 'REFUNDED' THEN total_amount ELSE 0 END), 0), "
        "COALESCE(SUM(CASE WHEN order_status = 'REFUNDED' THEN total_amount ELSE 0 END), 0), COUNT(*), :at "
        "FROM orders WHERE store_profile_id = :store AND business_date = :bdate"));
    const char* const events[] = {"opening", "cash_in", "no_sale", "cash_out", "no_sale", "closing"};
    std::int64_t eventN = 0;
    for (int day = 0; day < figures_.days; ++day) {
      const QDate date = firstDay.addDays(day);
      const bool today = day == figures_.days - 1;
      const QString opened = TAppClock::ToIsoText(QDateTime(date, QTime(7, 30)));
      const QString closed = TAppClock::ToIsoText(QDateTime(date, QTime(22, 30)));
      const QString shiftId = Id("bench-shift", day);
      shift.Bind("id", shiftId)
          .Bind("store", store_)
          .Bind("status", today ? QStringLiteral("open") : QStringLiteral("closed"))
          .Bind("opened", opened)
          .BindTextOrNull("closed", today ? QString() : closed)
          .Bind("expected", static_cast<std::int64_t>(400000 + day * 10))
          .BindInt64OrNull("actual", today ? std::nullopt
                                           : std::optional<std::int64_t>(400000 + day * 10 - (day % 9 == 0 ? 1000 : 0)))
          .Exec();
      for (int e = 0; e < 6; ++e)
        event.Bind("id", Id("bench-drawer", ++eventN))
            .Bind("shift", shiftId)
            .Bind("type", events[e])
            .Bind("at", TAppClock::ToIsoText(QDateTime(date, QTime(7 + e * 3, 30))))
            .Exec();
      if (!today)
        closing.Bind("id", Id("bench-closing", day))
            .Bind("store", store_)
            .Bind("bdate", date.toString(QStringLiteral("yyyyMMdd")))
            .Bind("at", closed)
            .Exec();
    }
  }

  TdmDatabase& db_;
  YearDatabase::Figures figures_;
  const QString store_ = QStringLiteral("local-default-store");
  const QString terminal_ = QStringLiteral("local-default-terminal");
  const QString created_ = TAppClock::NowIsoText();
  std::vector<Menu> menus_;
  std::vector<Option> options_;
};

class ScopedAppData {
 public:
  explicit ScopedAppData(const QString& root)
      : had_(qEnvironmentVariableIsSet("LOCALAPPDATA")), old_(qgetenv("LOCALAPPDATA")) {
    qputenv("LOCALAPPDATA", QFile::encodeName(root));
  }
  ~ScopedAppData() {
    if (had_)
      qputenv("LOCALAPPDATA", old_);
    else
      qunsetenv("LOCALAPPDATA");
  }

 private:
  bool had_;
  QByteArray old_;
};

QString GeneratorMark(const QString& path) {
  if (!QFileInfo(path).isFile()) return {};
  try {
    sqlite3* handle = TLocalSchemaManager::OpenReadOnlyHandle(path);
    QString mark;
    try {
      mark = TLocalSchemaManager::QueryRawText(handle,
                                               QStringLiteral("SELECT value FROM schema_meta WHERE key = 'bench_year_db'"));
    } catch (...) {
    }
    TLocalSchemaManager::CloseHandle(handle);
    return mark;
  } catch (...) {
    return {};
  }
}

}  // namespace

namespace YearDatabase {

int Years() {
  bool ok = false;
  const int years = qEnvironmentVariable("POS_BENCH_YEARS").trimmed().toInt(&ok);
  return ok && years >= 1 && years <= 20 ? years : 1;
}

Figures DefaultFigures() {
  Figures figures;
  figures.days *= Years();
  figures.orders *= Years();
  return figures;
}

QString CachedPath() {
  const QString env = qEnvironmentVariable("POS_BENCH_DB");
  // A database of several years sits beside the one-year one, so the two can be
  // compared without making either again.
  const QString suffix = Years() == 1 ? QString() : QStringLiteral("-%1y").arg(Years());
  if (!env.trimmed().isEmpty()) {
    const QFileInfo info(env);
    if (suffix.isEmpty()) return info.absoluteFilePath();
    return info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + suffix +
           (info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix());
  }
  return QDir::tempPath() + QStringLiteral("/velto-pos-bench/year") + suffix + QStringLiteral(".db");
}

void EnsureCached(const Figures& figures) {
  const QString target = CachedPath();
  const QString mark = QStringLiteral("%1/%2/%3").arg(QLatin1String(kGeneratorVersion)).arg(figures.orders).arg(figures.days);
  if (GeneratorMark(target) == mark) return;

  std::fprintf(stderr, "Generating the %d-day database (%d orders) at %s ...\n", figures.days, figures.orders,
               qPrintable(target));
  QTemporaryDir work;
  {
    ScopedAppData appData(work.path());
    // A first start makes the schema, the store's rows and its settings.
    QString error;
    if (!TAppBootstrap::Run(error)) throw AppError(error);
    try {
      TdmDatabase& db = Db();
      // Bulk load: durability per row does not matter until the file is renamed.
      db.ExecSql(QStringLiteral("PRAGMA synchronous = OFF"));
      const bool started = db.BeginTransaction();
      Generator(db, figures).Run();
      db.ExecSql(QStringLiteral("INSERT OR REPLACE INTO schema_meta (key, value, updated_at) VALUES "
                                "('bench_year_db', '%1', datetime('now'))")
                     .arg(mark));
      db.CommitTransaction(started);
      db.ExecSql(QStringLiteral("ANALYZE"));
    } catch (...) {
      TdmDatabase::FreeGlobal();
      throw;
    }
    TdmDatabase::FreeGlobal();
  }
  const QString made = work.path() + QStringLiteral("/RovivIzaAI/ruzezeru-ri.db");
  QDir().mkpath(QFileInfo(target).absolutePath());
  const QString partial = target + QStringLiteral(".partial");
  QFile::remove(partial);
  if (!QFile::copy(made, partial)) throw AppError(QStringLiteral("Cannot write %1").arg(partial));
  QFile::remove(target);
  if (!QFile::rename(partial, target)) throw AppError(QStringLiteral("Cannot write %1").arg(target));
  std::fprintf(stderr, "... done (%lld bytes)\n", static_cast<long long>(QFileInfo(target).size()));
}

}  // namespace YearDatabase

BenchDataFolder::BenchDataFolder() {
  YearDatabase::EnsureCached();
  had_old_ = qEnvironmentVariableIsSet("LOCALAPPDATA");
  old_ = qgetenv("LOCALAPPDATA");
  qputenv("LOCALAPPDATA", QFile::encodeName(dir_.path()));
  QDir().mkpath(dir_.path() + QStringLiteral("/RovivIzaAI"));
  if (!QFile::copy(YearDatabase::CachedPath(), DatabasePath()))
    throw AppError(QStringLiteral("Cannot copy the year database to %1").arg(DatabasePath()));
}

BenchDataFolder::~BenchDataFolder() {
  TdmDatabase::FreeGlobal();
  if (had_old_)
    qputenv("LOCALAPPDATA", old_);
  else
    qunsetenv("LOCALAPPDATA");
}

QString BenchDataFolder::DatabasePath() const { return dir_.path() + QStringLiteral("/RovivIzaAI/ruzezeru-ri.db"); }

BenchDataFolder& BenchDataFolder::Shared() {
  static BenchDataFolder folder;
  return folder;
}
