/*
 * Builds a synthetic database of several years of a shop's sales once, caches it in a file marked
 * with the generator's figures, and gives each benchmark process a private copy of it.
 * EnsureCached does nothing when the cached file's mark matches. Otherwise it bootstraps the
 * application into a scratch folder, runs the Generator and writes the mark in one transaction,
 * and moves the result into place through a partial file. The Generator seeds the catalog, writes
 * each day's counter and table sales in time order through statements prepared once, then writes
 * one shift and one closing per day. BenchDataFolder copies the cached file into its own temporary
 * folder and points LOCALAPPDATA there until it is destroyed.
 */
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
#include <memory>
#include <optional>
#include <random>

namespace {

// Raise when the rows the generator writes or their schema change, so old
// caches are remade.
const char* const kGeneratorVersion = "year-v10";

// A catalog entry kept in memory, so generated lines reuse its id, name, price and category index
// without reading them back.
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

// Zero-pads the number to ten digits: Id("bench-order", 42) gives "bench-order-0000000042".
QString Id(const char* kind, std::int64_t n) {
  return QStringLiteral("%1-%2").arg(QLatin1String(kind)).arg(n, 10, 10, QLatin1Char('0'));
}

class Generator {
 public:
  // Holds the database by reference; the caller keeps it open and owns the transaction around Run.
  Generator(TdmDatabase& db, const YearDatabase::Figures& figures) : db_(db), figures_(figures) {}

  // The catalog comes first because DrawLines picks from menus_ and options_, which SeedCatalog
  // fills.
  void Run() {
    SeedCatalog();
    InsertYear();
    InsertShifts();
  }

 private:
  void SeedCatalog() {
    const char* const categories[] = {"커피", "논커피", "티", "에이드", "디저트", "베이커리"};
    // INSERT OR IGNORE keeps any category or menu already stored under the same id.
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
      // Prices step by 500 over each run of 8 menus, so menu 5 costs 3000 + 5 * 500 = 5500; m / 4
      // puts four menus in each of the six categories.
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
    // The second and fourth options share one group id, so they are two choices within the same
    // group.
    options_ = {{Id("bench-og", 1), Id("bench-oi", 1), QStringLiteral("샷"), QStringLiteral("샷 추가"), 500},
                {Id("bench-og", 2), Id("bench-oi", 2), QStringLiteral("사이즈"), QStringLiteral("라지"), 700},
                {Id("bench-og", 3), Id("bench-oi", 3), QStringLiteral("시럽"), QStringLiteral("바닐라 시럽"), 300},
                {Id("bench-og", 2), Id("bench-oi", 4), QStringLiteral("사이즈"), QStringLiteral("레귤러"), 0}};
  }

  struct Line {
    QString id;
    const Menu* menu;  // none: the line that names a part's payment
    int qty;
    std::int64_t amount;
    // Null when the line has no option; WriteOrder and the session loop then write no option row
    // for it.
    const Option* option;
    QString label;  // that payment's name
  };

  struct Tender {
    QString method;
    std::int64_t amount;
  };

  // One stored order: a counter sale, a table's own order or one paid part of a table.
  struct OrderRecord {
    QDateTime placed;
    QString type = QStringLiteral("dine_in");
    QString channel = QStringLiteral("pos");
    // Counter sales keep this status unless refunded; table orders overwrite it.
    QString status = QStringLiteral("PICKED_UP");
    QString payStatus = QStringLiteral("paid");
    QString method;
    std::int64_t total = 0;
    std::int64_t tax = 0;
    QString parent;  // the table session of a part
    // Settlement kind: each table part takes its part's kind, and every other order stays full.
    QString kind = QStringLiteral("full");
    std::vector<Line> lines;
    std::vector<Tender> tenders;
  };

  // Shared by every order written for one business day; seq numbers the day's orders from 1,
  // counting counter sales, session orders and parts alike.
  struct DayState {
    QDate date;
    QString bdate;
    // local_only on the last two days and synced before that; every row of the day is written with
    // it.
    QString sync;
    bool recent = false;
    int seq = 0;
  };

  // The generator's statements, prepared once.
  struct Statements {
    // All twelve statements are prepared when InsertYear starts and are reused for every row; each
    // use calls Reset before binding.
    explicit Statements(TdmDatabase& db)
        : order(db.NewQuery(QStringLiteral(
              "INSERT INTO orders (order_id, order_no, store_profile_id, terminal_id, order_type, sales_channel, "
              "order_status, total_amount, placed_at, payment_status, payment_method, subtotal_amount, "
              "discount_amount, tax_amount, confirmed_at, completed_at, display_order_no, business_date, "
              "terminal_daily_sequence, terminal_code_snapshot, local_revision, sync_status, last_synced_at, "
              "created_at, updated_at, currency_code_snapshot, net_amount, parent_table_order_id, settlement_kind) "
              "VALUES (:id, :no, :store, :terminal, :type, :channel, :status, :total, :at, :pay_status, :method, "
              ":total, 0, :tax, :at, :done, :display, :bdate, :seq, '01', 1, :sync, :synced, :at, :done, 'KRW', "
              ":net, :parent, :kind)"))),
          item(db.NewQuery(QStringLiteral(
              "INSERT INTO order_items (order_item_id, order_id, menu_id, menu_name_snapshot, base_price_snapshot, "
              "quantity, line_total_amount, display_sort_order, sync_status, created_at, updated_at, net_amount, "
              "tax_amount) VALUES (:id, :order, :menu, :name, :price, :qty, :total, :sort, :sync, :at, :at, :net, "
              ":tax)"))),
          option(db.NewQuery(QStringLiteral(
              "INSERT INTO order_item_options (order_item_option_id, order_item_id, option_group_id, option_item_id, "
              "option_group_name_snapshot, option_item_name_snapshot, price_delta_snapshot, quantity, sync_status, "
              "created_at, updated_at) VALUES (:id, :item, :group, :option, :gname, :oname, :delta, 1, :sync, :at, "
              ":at)"))),
          payment(db.NewQuery(QStringLiteral(
              "INSERT INTO order_payments (order_payment_id, order_id, payment_method, amount, paid_at, approval_no, "
              "card_last4, sync_status, created_at, updated_at) VALUES (:id, :order, :method, :amount, :at, :approval, "
              ":last4, :sync, :at, :at)"))),
          attempt(db.NewQuery(QStringLiteral(
              "INSERT INTO payment_attempts (payment_attempt_id, order_id, terminal_id, payment_method, amount, "
              "approval_status, finalization_status, approval_no, approved_at, finalized_at, sync_status, created_at, "
              "updated_at) VALUES (:id, :order, :terminal, 'card', :amount, 'approved', 'finalized', :approval, :at, "
              ":at, "
              ":sync, :at, :at)"))),
          taxLine(db.NewQuery(QStringLiteral(
              "INSERT INTO order_tax_lines (order_tax_line_id, order_id, tax_code, tax_name, calc_mode, rate_bp, "
              "base_amount, tax_amount, sort_order, created_at) VALUES (:id, :order, 'VAT', '부가세', 'included', "
              "1000, "
              ":base, :tax, 0, :at)"))),
          statusLog(db.NewQuery(
              QStringLiteral("INSERT INTO order_status_logs (order_status_log_id, order_id, from_status, to_status, "
                             "changed_by_terminal_id, changed_at, sync_status, created_at, updated_at) VALUES (:id, "
                             ":order, :from, :to, "
                             ":terminal, :at, :sync, :at, :at)"))),
          refund(db.NewQuery(QStringLiteral(
              "INSERT INTO refund_transactions (refund_transaction_id, order_id, refund_status, refund_method, "
              "refund_amount, refund_reason, refunded_at, sync_status, created_at, updated_at) VALUES (:id, :order, "
              "'completed', :method, :amount, '고객 요청', :at, :sync, :at, :at)"))),
          session(db.NewQuery(QStringLiteral(
              "INSERT INTO table_orders (table_order_id, table_id, store_profile_id, order_id, guest_count, status, "
              "total_amount, created_at, closed_at, updated_at) VALUES (:id, :table, :store, :order, :guests, "
              "'closed', "
              ":total, :at, :closed, :closed)"))),
          sessionItem(db.NewQuery(QStringLiteral("INSERT INTO table_order_items (table_order_item_id, table_order_id, "
                                                 "menu_id, menu_name_snapshot, quantity, "
                                                 "paid_quantity, price_snapshot, created_at, updated_at) VALUES (:id, "
                                                 ":session, :menu, :name, :qty, :paid, "
                                                 ":price, :at, :at)"))),
          sessionOption(db.NewQuery(QStringLiteral(
              "INSERT INTO table_order_item_options (table_order_item_option_id, table_order_item_id, option_group_id, "
              "option_item_id, option_group_name_snapshot, option_item_name_snapshot, price_delta_snapshot, quantity, "
              "display_sort_order, created_at, updated_at) VALUES (:id, :item, :group, :option, :gname, :oname, "
              ":delta, 1, "
              "0, :at, :at)"))),
          settlement(db.NewQuery(QStringLiteral(
              "INSERT INTO table_order_settlements (settlement_id, table_order_id, order_id, payment_attempt_id, "
              "settlement_kind, guest_count, share_count, quoted_amount, meta_json, refund_status, created_at) VALUES "
              "(:id, :session, :order, :attempt, :kind, :guests, :shares, :amount, :meta, 'none', :at)"))) {}
    Statement order, item, option, payment, attempt, taxLine, statusLog, refund, session, sessionItem, sessionOption,
        settlement;
  };

  // 1 to 5 lines, three on average.
  std::vector<Line> DrawLines() {
    // Line counts: 10% one, 25% two, 30% three, 20% four and 15% five, about 3.05 on average.
    const int draw = static_cast<int>(random_() % 100);
    const int count = draw < 10 ? 1 : draw < 35 ? 2 : draw < 65 ? 3 : draw < 85 ? 4 : 5;
    std::vector<Line> lines;
    for (int l = 0; l < count; ++l) {
      const Menu& menu = menus_[random_() % menus_.size()];
      // One line in ten is for two units, and 35% of lines carry a random option whose delta is
      // added to the unit price before multiplying by the quantity.
      const int qty = random_() % 10 == 0 ? 2 : 1;
      const Option* opt = random_() % 100 < 35 ? &options_[random_() % options_.size()] : nullptr;
      // A 5500 menu with the 700 option and a quantity of 2 gives an amount of (5500 + 700) * 2 =
      // 12400.
      lines.push_back({Id("bench-item", ++itemN_), &menu, qty, (menu.price + (opt ? opt->delta : 0)) * qty, opt, {}});
    }
    return lines;
  }

  // An option row of the line, in the order's or in the session's table.
  Statement& BindOption(Statement& q, const Line& line, const QString& at) {
    // Resets first so the shared statement can be rebound; the caller binds any further columns,
    // such as sync, and executes.
    q.Reset();
    return q.Bind("id", Id("bench-option", ++optionN_))
        .Bind("item", line.id)
        .Bind("group", line.option->groupId)
        .Bind("option", line.option->itemId)
        .Bind("gname", line.option->groupName)
        .Bind("oname", line.option->itemName)
        .Bind("delta", line.option->delta)
        .Bind("at", at);
  }

  // Card or cash, now and then a mixed payment of both.
  std::vector<Tender> DrawTenders(std::int64_t amount, QString& method) {
    const int kind = static_cast<int>(random_() % 100);
    // 70% card, 25% cash and 5% mixed; the method is passed back through the reference for the
    // order row.
    method = kind < 70 ? QStringLiteral("card") : kind < 95 ? QStringLiteral("cash") : QStringLiteral("mixed");
    if (method != QLatin1String("mixed")) return {{method, amount}};
    // The cash half is rounded down to a thousand and the card takes the rest: 13500 splits into
    // 6000 cash and 7500 card.
    const std::int64_t cash = (amount / 2 / 1000) * 1000;
    return {{QStringLiteral("cash"), cash}, {QStringLiteral("card"), amount - cash}};
  }

  // The tax inside a price that includes 10%, rounded half up: 5000 gives 5005 / 11 = 455.
  static std::int64_t Vat(std::int64_t amount) { return (amount + 5) / 11; }  // VAT included, half up

  // Writes the order, its lines, tenders with their card attempts, tax line and
  // status logs. Returns the order id and the first card attempt id.
  QString WriteOrder(DayState& day, const OrderRecord& record, QString* cardAttempt = nullptr) {
    // The order number also feeds the tax-line and refund ids, which ties both to their order.
    const QString orderId = Id("bench-order", ++orderN_);
    const QString at = TAppClock::ToIsoText(record.placed);
    // Completion, payment and update times are four minutes after placement.
    const QString done = TAppClock::ToIsoText(record.placed.addSecs(240));
    // The display number is the business date, terminal code 01 and the day's sequence padded to
    // four digits, so the 7th order of a day ends in -01-0007.
    const QString displayNo =
        QStringLiteral("%1-01-%2").arg(day.bdate).arg(++day.seq, 4, 10, QLatin1Char('0'));
    st_->order.Reset();
    st_->order.Bind("id", orderId)
        .Bind("no", displayNo)
        .Bind("store", store_)
        .Bind("terminal", terminal_)
        .Bind("type", record.type)
        .Bind("channel", record.channel)
        .Bind("status", record.status)
        .Bind("total", record.total)
        .Bind("at", at)
        .Bind("pay_status", record.payStatus)
        .Bind("method", record.method)
        .Bind("tax", record.tax)
        .Bind("net", record.total - record.tax)
        .Bind("done", done)
        .Bind("display", displayNo)
        .Bind("bdate", day.bdate)
        .Bind("seq", day.seq)
        .Bind("sync", day.sync)
        .BindTextOrNull("parent", record.parent)
        .Bind("kind", record.kind);
    // Orders of the last two days carry no last-synced time.
    if (day.recent)
      st_->order.BindNull("synced");
    else
      st_->order.Bind("synced", done);
    st_->order.Exec();

    int sort = 0;
    for (const Line& line : record.lines) {
      // Each line's tax comes from its own amount, so the line taxes may not add up exactly to the
      // order's tax.
      const std::int64_t lineTax = Vat(line.amount);
      st_->item.Reset();
      // A payment line with no menu is written with menu id dutch_pay, its label as the name and
      // its amount as the price.
      st_->item.Bind("id", line.id)
          .Bind("order", orderId)
          .Bind("menu", line.menu ? line.menu->id : QStringLiteral("dutch_pay"))
          .Bind("name", line.menu ? line.menu->name : line.label)
          .Bind("price", line.menu ? line.menu->price : line.amount)
          .Bind("qty", line.qty)
          .Bind("total", line.amount)
          .Bind("sort", sort++)
          .Bind("sync", day.sync)
          .Bind("at", at)
          .Bind("net", line.amount - lineTax)
          .Bind("tax", lineTax)
          .Exec();
      if (line.option) BindOption(st_->option, line, at).Bind("sync", day.sync).Exec();
    }

    for (const Tender& tender : record.tenders) {
      const bool card = tender.method == QLatin1String("card");
      // The approval number uses paymentN_ before the increment below, while the payment and
      // attempt ids use the value after it.
      const QString approval = card ? QString::number(10000000 + paymentN_) : QString();
      st_->payment.Reset();
      st_->payment.Bind("id", Id("bench-payment", ++paymentN_))
          .Bind("order", orderId)
          .Bind("method", tender.method)
          .Bind("amount", tender.amount)
          .Bind("at", done)
          .BindTextOrNull("approval", approval)
          .BindTextOrNull("last4", card ? QStringLiteral("1234") : QString())
          .Bind("sync", day.sync)
          .Exec();
      // Only card tenders get a payment attempt.
      if (!card) continue;
      const QString attemptId = Id("bench-attempt", paymentN_);
      // Only the first card tender's attempt id is passed back, for the settlement row.
      if (cardAttempt && cardAttempt->isEmpty()) *cardAttempt = attemptId;
      st_->attempt.Reset();
      st_->attempt.Bind("id", attemptId)
          .Bind("order", orderId)
          .Bind("terminal", terminal_)
          .Bind("amount", tender.amount)
          .Bind("approval", approval)
          .Bind("at", done)
          .Bind("sync", day.sync)
          .Exec();
    }

    // No tax line is written for a zero-tax order, such as one with a zero total.
    if (record.tax > 0) {
      st_->taxLine.Reset();
      st_->taxLine.Bind("id", Id("bench-tax", orderN_))
          .Bind("order", orderId)
          .Bind("base", record.total - record.tax)
          .Bind("tax", record.tax)
          .Bind("at", at)
          .Exec();
    }

    const auto log = [&](const QString& from, const QString& to, const QString& when) {
      st_->statusLog.Reset();
      st_->statusLog.Bind("id", Id("bench-log", ++logN_))
          .BindTextOrNull("from", from)
          .Bind("to", to)
          .Bind("order", orderId)
          .Bind("terminal", terminal_)
          .Bind("at", when)
          .Bind("sync", day.sync)
          .Exec();
    };
    // Every order gets a first log into CONFIRMED at placement. Unless its final status is
    // CONFIRMED, a second log moves it to that status at completion.
    log(QString(), QStringLiteral("CONFIRMED"), at);
    if (record.status != QLatin1String("CONFIRMED")) log(QStringLiteral("CONFIRMED"), record.status, done);
    // A refund covers the whole total, by the order's method, 30 minutes after placement.
    if (record.status == QLatin1String("REFUNDED")) {
      st_->refund.Reset();
      st_->refund.Bind("id", Id("bench-refund", orderN_))
          .Bind("order", orderId)
          .Bind("method", record.method)
          .Bind("amount", record.total)
          .Bind("at", TAppClock::ToIsoText(record.placed.addSecs(1800)))
          .Bind("sync", day.sync)
          .Exec();
    }
    return orderId;
  }

  void InsertCounterSale(DayState& day, const QDateTime& placed) {
    OrderRecord record;
    record.placed = placed;
    record.lines = DrawLines();
    for (const Line& line : record.lines) record.total += line.amount;
    // The order's tax is taken from the total, not summed from the line taxes.
    record.tax = Vat(record.total);
    // One counter sale in three is takeout.
    record.type = random_() % 3 == 0 ? QStringLiteral("takeout") : QStringLiteral("dine_in");
    record.tenders = DrawTenders(record.total, record.method);
    // About one counter sale in 100 is refunded.
    if (random_() % 100 == 0) {
      record.status = QStringLiteral("REFUNDED");
      record.payStatus = QStringLiteral("refunded");
    }
    WriteOrder(day, record);
  }

  // A table, paid on one of the program's roads: whole, in advance and the
  // balance, by amount, by equal shares or by items. The session's own order
  // stays pending when the table is paid in parts, as the sales flow leaves it;
  // each part is an order of its own with its settlement row.
  void InsertTableSale(DayState& day, const QDateTime& opened) {
    std::vector<Line> lines = DrawLines();
    std::int64_t total = 0;
    for (const Line& line : lines) total += line.amount;
    const std::int64_t tax = Vat(total);
    // Two to four guests, at one of the tables numbered 1 to 4.
    const int guests = 2 + static_cast<int>(random_() % 3);
    const QString sessionId = Id("bench-session", ++sessionN_);
    const QString tableId = QStringLiteral("local-hall-table-%1").arg(1 + random_() % 4);

    struct Part {
      QString kind;
      QString label;  // the payment line's name; empty: the part pays its items
      std::int64_t amount;
      int shares = 0;
    };
    std::vector<Part> parts;
    // Roads by draw: 0-39 whole, 40-54 advance and balance, 55-69 by amount, 70-84 equal shares,
    // 85-99 by items. A by-items draw with only one line takes the by-amount road, because its
    // balance would otherwise be zero.
    const int road = static_cast<int>(random_() % 100);
    if (road < 40) {
      // Paid whole: the session's own order is the sale.
    } else if (road < 55) {
      // The advance is half, rounded down, and the balance gets the odd unit: 13501 gives 6750 and
      // 6751.
      const std::int64_t pre = total / 2;
      parts = {{QStringLiteral("pre_payment"), QStringLiteral("선결제"), pre},
               {QStringLiteral("balance_pay"), QStringLiteral("잔액 결제"), total - pre}};
    } else if (road < 70 || (road >= 85 && lines.size() < 2)) {
      // The first payer's amount is half the total rounded down to a thousand: 13500 gives 6000
      // and a 7500 balance.
      const std::int64_t first = total / 2 / 1000 * 1000;
      parts = {{QStringLiteral("amount_split"), QStringLiteral("더치페이 (금액)"), first},
               {QStringLiteral("full"), QStringLiteral("더치페이 (잔액)"), total - first}};
    } else if (road < 85) {
      for (int k = 1; k <= guests; ++k) {
        // The first total % guests shares take one extra unit: 10001 for 3 guests gives 3334, 3334
        // and 3333. The last share is of kind full, and each share counts as one.
        const std::int64_t share = total / guests + (k <= total % guests ? 1 : 0);
        parts.push_back({k < guests ? QStringLiteral("equal_split") : QStringLiteral("full"),
                         QStringLiteral("더치페이 (1/%1인분)").arg(guests), share, 1});
      }
    } else {
      // The first part pays the first line's items and has an empty label; that empty label later
      // marks the line as paid and copies it into the part's order.
      parts = {{QStringLiteral("item_split"), QString(), lines.front().amount},
               {QStringLiteral("full"), QStringLiteral("더치페이 (잔액)"), total - lines.front().amount}};
    }

    // The session and its items, with the units that item payments took.
    const QDateTime closed = opened.addSecs(60 * (30 + 10 * static_cast<int>(parts.size())));
    const QString at = TAppClock::ToIsoText(opened);
    OrderRecord main;
    main.placed = opened;
    main.type = QStringLiteral("table");
    main.channel = QStringLiteral("pos_table");
    main.total = total;
    main.tax = tax;
    // Paid whole, the session's order carries the tenders and can be refunded like a counter sale.
    // Paid in parts, it stays pending with no tenders.
    if (parts.empty()) {
      main.status = QStringLiteral("completed");
      main.tenders = DrawTenders(total, main.method);
      if (random_() % 100 == 0) {
        main.status = QStringLiteral("REFUNDED");
        main.payStatus = QStringLiteral("refunded");
      }
    } else {
      main.status = QStringLiteral("PENDING");
      main.payStatus = QStringLiteral("pending");
    }
    main.lines = lines;
    // The session's order is written before the session row, which stores its id.
    const QString mainId = WriteOrder(day, main);
    st_->session.Reset();
    st_->session.Bind("id", sessionId)
        .Bind("table", tableId)
        .Bind("store", store_)
        .Bind("order", mainId)
        .Bind("guests", guests)
        .Bind("total", total)
        .Bind("at", at)
        .Bind("closed", TAppClock::ToIsoText(closed))
        .Exec();
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const Line& line = lines[i];
      // On the by-items road, all units of the first line count as paid.
      const bool paidByItem = !parts.empty() && parts.front().label.isEmpty() && i == 0;
      st_->sessionItem.Reset();
      st_->sessionItem.Bind("id", line.id)
          .Bind("session", sessionId)
          .Bind("menu", line.menu->id)
          .Bind("name", line.menu->name)
          .Bind("qty", line.qty)
          .Bind("paid", paidByItem ? line.qty : 0)
          .Bind("price", line.menu->price)
          .Bind("at", at)
          .Exec();
      // Session options are bound without a sync column, unlike order options.
      if (line.option) BindOption(st_->sessionOption, line, at).Exec();
    }

    // The parts, each with its share of the table's tax (the last takes the rest).
    std::int64_t taxLeft = tax;
    for (std::size_t p = 0; p < parts.size(); ++p) {
      const Part& part = parts[p];
      OrderRecord record;
      record.placed = opened.addSecs(60 * (30 + 10 * static_cast<int>(p)));
      record.type = QStringLiteral("table");
      record.channel = QStringLiteral("pos_table");
      record.status = QStringLiteral("completed");
      record.parent = sessionId;
      record.kind = part.kind;
      record.total = part.amount;
      // Each part's tax is its proportional share, rounded half up, and the last part takes what
      // is left, so the parts add up to the table's tax. With a total of 13500, tax 1227 and two
      // 6750 parts: (6750 * 1227 + 6750) / 13500 = 614, and the last part gets 613.
      record.tax = p + 1 == parts.size() ? taxLeft : (total > 0 ? (part.amount * tax + total / 2) / total : 0);
      taxLeft -= record.tax;
      if (part.label.isEmpty()) {
        Line clone = lines.front();
        clone.id = Id("bench-item", ++itemN_);
        // An item part copies the first line under a new item id, so the line's option goes with
        // it.
        record.lines = {clone};
      } else {
        // Every other part has one payment line with no menu and no option, named by the part's
        // label.
        record.lines = {{Id("bench-item", ++itemN_), nullptr, 1, part.amount, nullptr, part.label}};
      }
      record.tenders = DrawTenders(part.amount, record.method);
      QString attemptId;
      // attemptId stays empty when the part has no card tender.
      const QString partId = WriteOrder(day, record, &attemptId);
      st_->settlement.Reset();
      st_->settlement.Bind("id", Id("bench-settlement", ++settlementN_))
          .Bind("session", sessionId)
          .Bind("order", partId)
          .BindTextOrNull("attempt", attemptId)
          .Bind("kind", part.kind)
          .Bind("guests", guests)
          .Bind("shares", part.shares)
          .Bind("amount", part.amount)
          .BindTextOrNull("meta", QString())
          .Bind("at", TAppClock::ToIsoText(record.placed))
          .Exec();
    }
  }

  void InsertYear() {
    // The statements are prepared here, after SeedCatalog, and live as long as the Generator.
    st_ = std::make_unique<Statements>(db_);
    // The range ends on today's date, so the dates move with the clock while the random draws
    // repeat.
    const QDate lastDay = TAppClock::Now().date();
    const QDate firstDay = lastDay.addDays(-(figures_.days - 1));
    for (int dayIndex = 0; dayIndex < figures_.days; ++dayIndex) {
      DayState day;
      day.date = firstDay.addDays(dayIndex);
      day.bdate = day.date.toString(QStringLiteral("yyyyMMdd"));
      day.recent = dayIndex >= figures_.days - 2;  // the last two days are not uploaded yet
      day.sync = day.recent ? QStringLiteral("local_only") : QStringLiteral("synced");
      // Orders are spread evenly and the first days take the remainder: 1,000 orders over 7 days
      // give 143 on each of the first six days and 142 on the seventh.
      const int todays = figures_.orders / figures_.days + (dayIndex < figures_.orders % figures_.days ? 1 : 0);
      // Opening hours 08:00 to 22:00, sales in time order; about one in eight
      // is a table.
      std::vector<int> seconds(static_cast<size_t>(todays));
      // Times are drawn uniformly over the 14 hours from 08:00 and then sorted, so each day's
      // sequence numbers follow placement time.
      for (int& s : seconds) s = 8 * 3600 + static_cast<int>(random_() % (14 * 3600));
      std::sort(seconds.begin(), seconds.end());
      for (int k = 0; k < todays; ++k) {
        const QDateTime placed(day.date, QTime::fromMSecsSinceStartOfDay(seconds[static_cast<size_t>(k)] * 1000));
        // On average one sale in eight is a table.
        if (random_() % 8 == 0)
          InsertTableSale(day, placed);
        else
          InsertCounterSale(day, placed);
      }
    }
  }

  // One shift a day from opening to closing with its drawer events, and the
  // day's closing record, as a shop that closes its till every night has.
  void InsertShifts() {
    const QDate lastDay = TAppClock::Now().date();
    const QDate firstDay = lastDay.addDays(-(figures_.days - 1));
    // Every shift opens with 100000 in cash.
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
      // Today's shift is still open, so it has no close time, no counted cash and no daily
      // closing.
      const bool today = day == figures_.days - 1;
      const QString opened = TAppClock::ToIsoText(QDateTime(date, QTime(7, 30)));
      const QString closed = TAppClock::ToIsoText(QDateTime(date, QTime(22, 30)));
      const QString shiftId = Id("bench-shift", day);
      // Expected cash starts at 400000 and grows by 10 a day; counted cash falls 1000 short on
      // every ninth day, day 0 included.
      shift.Bind("id", shiftId)
          .Bind("store", store_)
          .Bind("status", today ? QStringLiteral("open") : QStringLiteral("closed"))
          .Bind("opened", opened)
          .BindTextOrNull("closed", today ? QString() : closed)
          .Bind("expected", static_cast<std::int64_t>(400000 + day * 10))
          .BindInt64OrNull("actual", today ? std::nullopt
                                           : std::optional<std::int64_t>(400000 + day * 10 - (day % 9 == 0 ? 1000 : 0)))
          .Exec();
      // Six drawer events, three hours apart, from 07:30 to 22:30.
      for (int e = 0; e < 6; ++e)
        event.Bind("id", Id("bench-drawer", ++eventN))
            .Bind("shift", shiftId)
            .Bind("type", events[e])
            .Bind("at", TAppClock::ToIsoText(QDateTime(date, QTime(7 + e * 3, 30))))
            .Exec();
      // The closing sums the day's non-refunded and refunded totals and counts its orders from the
      // rows already written, so InsertYear must run first.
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
  // A fixed seed, so the draws repeat from run to run for the same figures.
  std::mt19937_64 random_{20250301};
  // Running counters behind the ids; they only ever increase, so ids stay unique across the whole
  // run.
  std::int64_t orderN_ = 0, itemN_ = 0, optionN_ = 0, paymentN_ = 0, logN_ = 0, sessionN_ = 0, settlementN_ = 0;
  std::unique_ptr<Statements> st_;
};

// Points LOCALAPPDATA at a folder for the object's lifetime, then restores the old value, or
// unsets it if there was none, which keeps unset and empty apart.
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

// Reads the generator's mark from a cached file. A missing file, a failed open and a failed query
// all give an empty mark, which never equals a real mark, so the database is then rebuilt.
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
    // The handle is closed even when the query throws, because that inner error is swallowed
    // first.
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
  // POS_BENCH_YEARS accepts 1 to 20; an empty, non-numeric or out-of-range value gives 1.
  return ok && years >= 1 && years <= 20 ? years : 1;
}

Figures DefaultFigures() {
  Figures figures;
  // Days and orders are scaled together, so the orders per day stay the same.
  figures.days *= Years();
  figures.orders *= Years();
  return figures;
}

QString CachedPath() {
  const QString env = qEnvironmentVariable("POS_BENCH_DB");
  // A database of several years sits beside the one-year one, so the two can be
  // compared without making either again.
  const QString suffix = Years() == 1 ? QString() : QStringLiteral("-%1y").arg(Years());
  // With POS_BENCH_DB set, the suffix goes before the extension: bench.db for three years becomes
  // bench-3y.db in the same folder.
  if (!env.trimmed().isEmpty()) {
    const QFileInfo info(env);
    if (suffix.isEmpty()) return info.absoluteFilePath();
    return info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + suffix +
           (info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix());
  }
  // Without it, the cache lives in a fixed folder under the system's temporary folder.
  return QDir::tempPath() + QStringLiteral("/velto-pos-bench/year") + suffix + QStringLiteral(".db");
}

void EnsureCached(const Figures& figures) {
  const QString target = CachedPath();
  // The mark ties the cache to the generator version and both figures; changing any of them forces
  // a rebuild.
  const QString mark = QStringLiteral("%1/%2/%3").arg(QLatin1String(kGeneratorVersion)).arg(figures.orders).arg(figures.days);
  if (GeneratorMark(target) == mark) return;

  std::fprintf(stderr, "Generating the %d-day database (%d orders) at %s ...\n", figures.days, figures.orders,
               qPrintable(target));
  // The database is built in a scratch folder and copied out; the folder is removed when this
  // function returns or throws.
  QTemporaryDir work;
  {
    // The override ends with the inner scope, before the copy.
    ScopedAppData appData(work.path());
    // A first start makes the schema, the store's rows and its settings.
    QString error;
    // A bootstrap failure is thrown as an AppError that carries its message.
    if (!TAppBootstrap::Run(error)) throw AppError(error);
    try {
      TdmDatabase& db = Db();
      // Bulk load: durability per row does not matter until the file is renamed.
      db.ExecSql(QStringLiteral("PRAGMA synchronous = OFF"));
      // One transaction covers all generated rows and the mark, so the mark is committed only
      // together with the rows it describes.
      const bool started = db.BeginTransaction();
      Generator(db, figures).Run();
      db.ExecSql(QStringLiteral("INSERT OR REPLACE INTO schema_meta (key, value, updated_at) VALUES "
                                "('bench_year_db', '%1', datetime('now'))")
                     .arg(mark));
      db.CommitTransaction(started);
      // ANALYZE runs after the commit, so the cached file carries planner statistics for the whole
      // data set.
      db.ExecSql(QStringLiteral("ANALYZE"));
    } catch (...) {
      // The global connection is also freed on failure, before rethrowing.
      TdmDatabase::FreeGlobal();
      throw;
    }
    // Freed before the copy, so the connection is closed when the file is read.
    TdmDatabase::FreeGlobal();
  }
  const QString made = work.path() + QStringLiteral("/RovivIzaAI/ruzezeru-ri.db");
  QDir().mkpath(QFileInfo(target).absolutePath());
  // Copying to a side file and then renaming it means a failed copy never leaves a partial file
  // under the target's name. The old target is removed first because QFile::rename does not
  // replace an existing file.
  const QString partial = target + QStringLiteral(".partial");
  QFile::remove(partial);
  if (!QFile::copy(made, partial)) throw AppError(QStringLiteral("Cannot write %1").arg(partial));
  QFile::remove(target);
  if (!QFile::rename(partial, target)) throw AppError(QStringLiteral("Cannot write %1").arg(target));
  std::fprintf(stderr, "... done (%lld bytes)\n", static_cast<long long>(QFileInfo(target).size()));
}

}  // namespace YearDatabase

BenchDataFolder::BenchDataFolder() {
  // Makes sure the cache exists before the copy below.
  YearDatabase::EnsureCached();
  // The old LOCALAPPDATA is saved so the destructor can restore it; the new value stays in force
  // for the folder's whole life.
  had_old_ = qEnvironmentVariableIsSet("LOCALAPPDATA");
  old_ = qgetenv("LOCALAPPDATA");
  qputenv("LOCALAPPDATA", QFile::encodeName(dir_.path()));
  QDir().mkpath(dir_.path() + QStringLiteral("/RovivIzaAI"));
  // Each process works on its own copy, so benchmark writes do not reach the cached file.
  if (!QFile::copy(YearDatabase::CachedPath(), DatabasePath()))
    throw AppError(QStringLiteral("Cannot copy the year database to %1").arg(DatabasePath()));
}

BenchDataFolder::~BenchDataFolder() {
  // The global connection is freed here, before the temporary folder member is destroyed with the
  // object.
  TdmDatabase::FreeGlobal();
  if (had_old_)
    qputenv("LOCALAPPDATA", old_);
  else
    qunsetenv("LOCALAPPDATA");
}

// The same relative path under which EnsureCached finds the bootstrapped database in its scratch
// folder.
QString BenchDataFolder::DatabasePath() const { return dir_.path() + QStringLiteral("/RovivIzaAI/ruzezeru-ri.db"); }

BenchDataFolder& BenchDataFolder::Shared() {
  // Built on first use and destroyed at program exit, so the copy is made at most once per
  // process.
  static BenchDataFolder folder;
  return folder;
}
