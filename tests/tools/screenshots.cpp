// Writes a PNG of every screen and popup of the program in each of the six
// languages, on a store in the middle of a business day, at the window's
// 1024 x 768. For looking at the screens as a user would; run under Xvfb:
//   xvfb-run -a build/default/bin/pos_screenshots OUT_FOLDER
// It writes OUT_FOLDER/<language code>/<screen>.png.

#include "assistant/upstage_chat_provider.h"
#include "catalog/menu_catalog_import_service.h"
#include "catalog/menu_catalog_import_validator.h"
#include "core/app_locale.h"
#include "data/database.h"
#include "core/app_clock.h"
#include "data/local_migration_runner.h"
#include "data/server_session_service.h"
#include "data/store_context_service.h"
#include "data/table_layout_repository.h"
#include "domain/cart_service.h"
#include "domain/refund_transaction_repository.h"
#include "domain/sales_flow_service.h"
#include "domain/table_order_repository.h"
#include "support/showcase_store.h"
#include "support/temp_env.h"
#include "ui/catalog/menu_catalog_import_preview.h"
#include "ui/assistant/sales_ai_assistant.h"
#include "ui/catalog/menu_management_screen.h"
#include "ui/kit/app_product_card.h"
#include "ui/kit/app_tile_button.h"
#include "ui/kit/app_ui_utils.h"
#include "ui/kit/message_boxes.h"
#include "ui/kit/pos_application.h"
#include "ui/main/hosted_screen.h"
#include "ui/main/main_window.h"
#include "ui/orders/orders_screen.h"
#include "ui/popups/modal_runner.h"
#include "ui/popups/receipt_preview.h"
#include "ui/sales/menu_option_selector.h"
#include "ui/sales/sales_main.h"
#include "ui/tables/table_split_dialog.h"
#include "ui/tables/tables_screen.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QMessageBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace {

QString gFolder;

void Drain() {
  for (int i = 0; i < 8; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
}

void Tap(QWidget* w) {
  if (!w) return;
  QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
  Drain();
}

// Lists on standard output the texts the picture shows cut: labels whose one
// line is wider than the label, and buttons that had to end a text in "...".
void ReportCutTexts(QWidget* root, const QString& name) {
  for (QLabel* label : root->findChildren<QLabel*>()) {
    if (!label->isVisibleTo(root) || label->wordWrap() || label->text().isEmpty() || label->text().contains('\n'))
      continue;
    const int need = label->fontMetrics().horizontalAdvance(label->text());
    const int have = label->contentsRect().width() - 2 * label->margin() - 2 * label->indent();
    if (need > have)
      std::printf("%s %s: label \"%s\" needs %d, has %d\n", qPrintable(gFolder.section('/', -1)), qPrintable(name),
                  qPrintable(label->text()), need, have);
  }
  for (TAppBaseButton* button : root->findChildren<TAppBaseButton*>())
    if (button->isVisibleTo(root) && !button->CutTextTip().isEmpty())
      std::printf("%s %s: button cut \"%s\"\n", qPrintable(gFolder.section('/', -1)), qPrintable(name),
                  qPrintable(button->CutTextTip()));
}

void Shot(QWidget* w, const QString& name) {
  Drain();
  const QString path = gFolder + QLatin1Char('/') + name + QStringLiteral(".png");
  if (!w->grab().save(path)) std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
  ReportCutTexts(w, name);
}

// The next popup that opens is photographed and closed.
void ShootNextDialog(const QString& step) {
  ModalRunner::Push([step](QDialog* d) {
    Shot(d, step + QLatin1Char('_') + QString::fromLatin1(d->metaObject()->className()));
    d->reject();
  });
}

// Every message box the screens raise on the way is a real one (Qt's, with Qt's
// buttons), photographed while it is shown and then closed.
class TShootingBoxes : public QtMessageBoxes {
 public:
  int Show(const TMessageRequest& request) override {
    const QString name = QStringLiteral("msg_%1").arg(++count_, 2, 10, QLatin1Char('0'));
    QTimer::singleShot(50, [name] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        Shot(box, name);
        box->reject();
      }
    });
    return QtMessageBoxes::Show(request);
  }
  int count_ = 0;
};

TShootingBoxes gBoxes;

void ShootMessageBox(QWidget* owner) {
  AppUIUtils::ShowMessageBox(owner, AppLocale::TextExitConfirm(), AppLocale::TextExitConfirmTitle(),
                             MsgFlags::YesNo | MsgFlags::IconQuestion);
}

// The recovery badge and its two questions: a card approved in the payment
// popup whose sale was never stored, then a refund's card void in doubt. Each
// question is photographed and closed (answered "later"); the rows go again.
void ShootRecovery(TfrmMain& window) {
  const QString store = TStoreContextService::CurrentStoreProfileId();
  TSalesFlowService flow;
  flow.TerminalId = TStoreContextService::CurrentTerminalId();
  flow.Cart().AddLine(QStringLiteral("menu-recovery"), QStringLiteral("아메리카노"), TTaxTreatment::ttTaxable, 2, {},
                      4'500);
  // Numbers of their own: the showcase's orders were not numbered by the counter.
  flow.DisplayOrderNo = QStringLiteral("20260302-01-0031");
  flow.BeginExternalPayment(store, QStringLiteral("card"),
                            {{QStringLiteral("card"), 4'000, QStringLiteral("30001234"), TAppClock::Now()}});
  const QString approvalOrder = flow.OrderId;
  window.ShowSalesScreen();
  window.RefreshRecoveryBadge();
  Shot(&window, QStringLiteral("18_recovery_badge"));
  window.HandleRecoveryBadgeClick();

  flow.StartNewOrder();
  flow.Cart().AddLine(QStringLiteral("menu-recovery"), QStringLiteral("카페라떼"), TTaxTreatment::ttTaxable, 2, {},
                      5'000);
  flow.DisplayOrderNo = QStringLiteral("20260302-01-0032");
  const TOrderPaymentEntry card{QStringLiteral("card"), 10'000, QStringLiteral("30005678"), TAppClock::Now()};
  const TPaymentAttemptDraft attempt = flow.BeginExternalPayment(store, QStringLiteral("card"), {card});
  flow.FinalizeExternal(attempt.PaymentAttemptId, QStringLiteral("card"), {card});
  {
    DbTransaction tx(Db());
    TRefundTransactionRepository().InsertPendingVoid(flow.OrderId, {QString(), card}, attempt.PaymentAttemptId,
                                                     QStringLiteral("User refund from sales history"));
    tx.Commit();
  }
  window.RefreshRecoveryBadge();
  window.HandleRecoveryBadgeClick();

  for (const char* table : {"refund_transactions", "payment_attempts", "order_payments", "order_tax_lines",
                            "order_item_options", "order_items", "orders"}) {
    const QString sql = QString::fromLatin1(table) == QLatin1String("order_item_options")
                            ? QStringLiteral("DELETE FROM order_item_options WHERE order_item_id IN (SELECT "
                                             "order_item_id FROM order_items WHERE order_id IN (:a, :b))")
                            : QStringLiteral("DELETE FROM %1 WHERE order_id IN (:a, :b)").arg(QLatin1String(table));
    Db().NewQuery(sql).Bind("a", approvalOrder).Bind("b", flow.OrderId).Exec();
  }
  window.RefreshRecoveryBadge();
}

// The import preview of a package with a few faulty cells and a menu routed to
// a kitchen printer that is switched off.
void ShootImportPreview(QWidget* owner) {
  using namespace MenuCatalogImportTypes;
  TMenuCatalogImportPackage p;
  p.Manifest = {1, "2026-12-01T10:00:00", "other-store", "카페", "KRW", 0, 0, "merge_upsert"};
  p.Categories.push_back({{kCategoriesFile, 2}, "COFFEE", "커피", "1", "Y", "", ""});
  TMenuCatalogImportMenuRow menu;
  menu.RowRef = {kMenusFile, 2};
  menu.MenuCode = "LATTE";
  menu.Name = "카페라떼";
  menu.CategoryCode = "COFFEE";
  menu.BasePrice = "4.5";
  menu.KitchenPrinterProfileCode = "OFF1";
  p.Menus.push_back(menu);
  const TMenuCatalogImportValidationResult validation =
      TMenuCatalogImportValidator({"KIT1"}, {"OFF1"}).Validate(p, {"store-1", "KRW", 0});
  TMenuCatalogImportService service;
  ShootNextDialog(QStringLiteral("17_popup"));
  TfrmMenuCatalogImportPreview::Execute(owner, service, validation, QStringLiteral("store-1"), p);
}

void ShootLanguage(TAppLanguage language) {
  AppLocale::SetCurrentLanguage(language);
  SaveAppLanguage();
  gFolder = QDir(QCoreApplication::arguments().value(1, QStringLiteral("screenshots")))
                .filePath(AppLocale::LanguageCode(language));
  QDir().mkpath(gFolder);
  gBoxes.count_ = 0;
  ModalRunner::Arm();

  TfrmMain window;
  window.show();
  window.setFixedSize(1024, 768);
  Drain();
  Shot(&window, QStringLiteral("01_sales_empty"));

  auto* sales = window.findChild<TfrmSalesMain*>();
  const auto cards = sales->ProductCards();
  for (std::size_t i = 0; i < cards.size() && i < 4; ++i) {
    Tap(cards[i]);
    if (sales->OptionSelector() && !sales->OptionSelector()->isHidden()) {
      Shot(&window, QStringLiteral("02_sales_options_%1").arg(i));
      // The first item of every group; each tap rebuilds the cards, so the box
      // is looked up again for every group.
      for (int g = 0; QCheckBox* box = sales->OptionSelector()->ItemBox(g, 0); ++g) Tap(box);
      Tap(sales->OptionSelector()->ConfirmButton());
      if (!sales->OptionSelector()->isHidden()) Tap(sales->OptionSelector()->CancelButton());
    }
  }
  Shot(&window, QStringLiteral("02_sales_cart"));
  ShootNextDialog(QStringLiteral("04_popup"));
  Tap(sales->DiscountButton());
  ShootNextDialog(QStringLiteral("05_popup"));
  Tap(sales->PayButton());

  window.ShowSidebar();
  Shot(&window, QStringLiteral("06_sidebar"));
  window.HideSidebar();

  window.HandleTablesNavClick();
  Shot(&window, QStringLiteral("07_tables"));
  auto* tables = window.findChild<TfrmTablesMain*>();
  for (const TTableInfo& table : tables->Tables())
    if (table.HasActiveOrder) {
      window.HandleTableOpenOrder(table);
      Shot(&window, QStringLiteral("07_sales_table"));
      ShootNextDialog(QStringLiteral("07_popup"));
      Tap(sales->MoreButton());
      break;
    }

  window.ShowOrdersScreen();
  auto* orders = window.findChild<TfrmOrdersMain*>();
  orders->SelectOrderById(QStringLiteral("o3"));
  Shot(&window, QStringLiteral("08_orders"));
  orders->SetCompletedExpanded(true);
  orders->SelectOrderById(QStringLiteral("s-h2"));
  Shot(&window, QStringLiteral("09_orders_table_session"));
  ShootNextDialog(QStringLiteral("10_popup"));
  Tap(orders->HelpButton());
  ShootNextDialog(QStringLiteral("11_popup"));
  Tap(orders->OrderSheetButton());

  ShootNextDialog(QStringLiteral("12_popup"));
  TfrmReceiptPreview::Execute(&window, QStringLiteral("R E C E I P T\n아메리카노 x2   9,000"), QByteArray());

  std::vector<TTableOrderLineSnapshot> lines(2);
  lines[0].TableOrderItemId = QStringLiteral("i1");
  lines[0].MenuNameSnapshot = QStringLiteral("김치찌개");
  lines[0].PriceSnapshot = 9000;
  lines[0].Quantity = 2;
  lines[1].TableOrderItemId = QStringLiteral("i2");
  lines[1].MenuNameSnapshot = QStringLiteral("바닐라 빈 크림 프라푸치노 (시즌 한정)");
  lines[1].PriceSnapshot = 6500;
  lines[1].Quantity = 1;
  std::int64_t amount = 0;
  std::vector<TSplitItemInput> items;
  TfrmTableSplitDialog split(&window);
  ShootNextDialog(QStringLiteral("13_popup"));
  split.Execute(&window, QStringLiteral("2"), amount, items, lines);

  window.ShowMenuManagement();
  Shot(&window, QStringLiteral("14_menu_management"));
  if (auto* menus = window.findChild<TfrmMenuManagement*>()) {
    ShootNextDialog(QStringLiteral("15_popup"));
    menus->EditMenu();
    ShootNextDialog(QStringLiteral("16_popup"));
    menus->AddCategory();
  }
  ShootImportPreview(&window);

  // A typed question while the AI service cannot be reached: the answer the
  // tools give by themselves.
  window.ShowAiAssistant();
  if (auto* assistant = window.findChild<TfrmSalesAiAssistant*>()) {
    assistant->QuestionEdit()->setText(QStringLiteral("오늘 매출이랑 결제 비율 알려줘"));
    assistant->HandleSendClick();
    QElapsedTimer waited;
    waited.start();
    while (assistant->QueryRunning() && waited.elapsed() < 20000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      QThread::msleep(5);
    }
    Shot(&window, QStringLiteral("19_assistant_without_ai"));
  }

  ShootRecovery(window);
  ShootMessageBox(&window);
  window.hide();
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("TZ", "Asia/Seoul");
  qputenv("LC_ALL", "C.UTF-8");
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  tzset();
  TPosApplication app(argc, argv);
  TempAppData data;
  TdmDatabase::EnsureGlobal();
  TLocalMigrationRunner::Run();
  TTableLayoutRepository().EnsureSchema();
  ScopedClock clock(ShowcaseStore::ShowcaseNow());
  ShowcaseStore::Seed();
  RegisterAppScreens();
  // The start-up update check would stand in front of the first screens.
  TMainWindowServices::SetUpdateGateEnabled(false);
  // The assistant is on, with a key, but nothing answers at the AI's address.
  TServerSessionService::EnsureDefaults();
  TServerSessionService::WriteSetting(QStringLiteral("upstage_ai_enabled"), QStringLiteral("true"));
  TServerSessionService::WriteSetting(QStringLiteral("upstage_api_key"), QStringLiteral("screenshot-key"));
  TServerSessionService::SetAiConnectionMode(false);
  TUpstageChatProvider::OverrideApiBaseUrlForTests(QStringLiteral("http://127.0.0.1:1"));
  MessageBoxes::Install(&gBoxes);
  for (int i = 0; i < AppLocale::LanguageCount(); ++i) ShootLanguage(AppLocale::ClampLanguage(i));
  ModalRunner::Disarm();
  MessageBoxes::Install(nullptr);
  TdmDatabase::FreeGlobal();
  return 0;
}
