// Writes a PNG of every screen and popup of the program in each of the six
// languages, on a store in the middle of a business day, at the window's
// 1024 x 768. For looking at the screens as a user would; run under Xvfb:
//   xvfb-run -a build/default/bin/pos_screenshots OUT_FOLDER
// It writes OUT_FOLDER/<language code>/<screen>.png and lists on standard
// output every text that a picture shows cut.
// The README's pictures are two of them: docs/sales-screen.png is
// en/02_sales_cart.png, docs/settings-screen.png en/18_settings_3_store.png.

#include "assistant/upstage_chat_provider.h"
#include "catalog/menu_catalog_import_service.h"
#include "catalog/menu_catalog_import_validator.h"
#include "core/app_clock.h"
#include "core/app_locale.h"
#include "data/app_settings_language_store.h"
#include "data/database.h"
#include "data/local_migration_runner.h"
#include "data/server_session_service.h"
#include "data/store_context_service.h"
#include "data/table_layout_repository.h"
#include "domain/cart_service.h"
#include "domain/refund_transaction_repository.h"
#include "domain/sales_flow_service.h"
#include "domain/table_order_repository.h"
#include "payment/van_provider_registry.h"
#include "support/fake_installer_server.h"
#include "support/fake_store_server.h"
#include "support/showcase_store.h"
#include "support/temp_env.h"
#include "sync/app_update_check_service.h"
#include "sync/app_update_download_service.h"
#include "ui/catalog/menu_catalog_import_preview.h"
#include "ui/assistant/sales_ai_assistant.h"
#include "ui/catalog/menu_edit_dialog.h"
#include "ui/catalog/menu_management_screen.h"
#include "ui/history/sales_history_model.h"
#include "ui/history/sales_history_screen.h"
#include "ui/kit/app_product_card.h"
#include "ui/kit/app_tile_button.h"
#include "ui/kit/app_ui_utils.h"
#include "ui/kit/message_boxes.h"
#include "ui/kit/pos_application.h"
#include "ui/main/hosted_screen.h"
#include "ui/history/sales_history_model.h"
#include "ui/history/sales_history_screen.h"
#include "ui/main/main_window.h"
#include "ui/main/server_login_dialog.h"
#include "ui/orders/orders_screen.h"
#include "ui/popups/modal_runner.h"
#include "ui/popups/receipt_preview.h"
#include "ui/popups/sales_more_options_dialog.h"
#include "ui/sales/dutch_pay_section.h"
#include "ui/sales/menu_option_selector.h"
#include "ui/sales/sales_main.h"
#include "ui/settings/printer_connection_dialog.h"
#include "ui/settings/settings_receipt_section.h"
#include "ui/settings/settings_screen.h"
#include "ui/tables/table_order_help.h"
#include "ui/tables/table_split_dialog.h"
#include "ui/tables/tables_screen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDialog>
#include <QMessageBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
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

// Lists on standard output the texts the picture shows cut: labels whose text
// (one line, several lines, or word-wrapped into the label's width) does not fit
// the label, and buttons that had to end a text in "...".
void ReportCutTexts(QWidget* root, const QString& name) {
  const QString where = gFolder.section('/', -1) + QLatin1Char(' ') + name;
  for (QLabel* label : root->findChildren<QLabel*>()) {
    // A label shows a CR LF as one break.
    const QString text = QString(label->text()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (!label->isVisibleTo(root) || text.isEmpty()) continue;
    if (label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
      continue;
    const QRect room = label->contentsRect().adjusted(label->margin() + label->indent(), label->margin(),
                                                      -label->margin() - label->indent(), -label->margin());
    const QFontMetrics metrics = label->fontMetrics();
    // The font's line spacing is well above its letters: a label a little lower
    // than one line still shows it whole, and a second line needs most of a
    // line's height to be read.
    const int spacing = std::max(1, metrics.lineSpacing());
    const int roomLines = std::max(1, (room.height() + spacing / 4) / spacing);
    int needWidth = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) needWidth = std::max(needWidth, metrics.horizontalAdvance(line));
    int needLines = static_cast<int>(text.count(QLatin1Char('\n'))) + 1;
    bool cut = false;
    if (label->wordWrap()) {
      // Wrapped, the label's own layout says how high it must be: it is cut
      // when that is more than it has, whatever the lines round to.
      const int height = label->heightForWidth(label->width()) - (label->height() - room.height());
      needLines = std::max(1, (height + spacing / 2) / spacing);
      needWidth = 0;
      cut = height > room.height();
    } else {
      cut = needWidth > room.width() || needLines > roomLines;
    }
    if (cut)
      std::printf("%s: label \"%s\" needs %d lines of %d, has %d lines of %d\n", qPrintable(where),
                  qPrintable(QString(text).replace(QLatin1Char('\n'), QLatin1Char('|'))), needLines, needWidth,
                  roomLines, room.width());
  }
  for (TAppBaseButton* button : root->findChildren<TAppBaseButton*>())
    if (button->isVisibleTo(root) && !button->CutTextTip().isEmpty())
      std::printf("%s: button cut \"%s\"\n", qPrintable(where), qPrintable(button->CutTextTip()));
  // A list box shows its choice in the field beside its arrow: every entry
  // must fit there, as any may be the one chosen.
  for (QComboBox* combo : root->findChildren<QComboBox*>()) {
    if (!combo->isVisibleTo(root)) continue;
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    const QRect field =
        combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    const QFontMetrics metrics = combo->fontMetrics();
    for (int i = 0; i < combo->count(); ++i) {
      const QString text = combo->itemText(i);
      if (metrics.horizontalAdvance(text) > field.width())
        std::printf("%s: list entry \"%s\" needs %d, has %d\n", qPrintable(where), qPrintable(text),
                    metrics.horizontalAdvance(text), field.width());
    }
  }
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
    ++count_;
    const QString name = next_.isEmpty() ? QStringLiteral("msg_%1").arg(count_, 2, 10, QLatin1Char('0')) : next_;
    next_.clear();
    QTimer::singleShot(50, [this, name] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        Shot(box, name);
        QAbstractButton* yes = box->button(QMessageBox::Yes);
        QAbstractButton* chosen = nullptr;
        for (QAbstractButton* button : box->buttons())
          if (!answerChoice_.isEmpty() && button->text() == answerChoice_) chosen = button;
        if (chosen)
          chosen->click();
        else if (answerYes_ && yes)
          yes->click();
        else
          box->reject();
      }
    });
    return QtMessageBoxes::Show(request);
  }
  int count_ = 0;
  bool answerYes_ = false;
  QString answerChoice_;  // a box offering a button of this text is answered with it
  // The name of the next box's picture, when it is one the reader looks for.
  QString next_;
};

TShootingBoxes gBoxes;

void ShootMessageBox(QWidget* owner) {
  AppUIUtils::ShowMessageBox(owner, AppLocale::TextExitConfirm(), AppLocale::TextExitConfirmTitle(),
                             MsgFlags::YesNo | MsgFlags::IconQuestion);
}

// Takes a staged order and all it left behind out of the showcase again.
void Forget(const QString& orderId) {
  for (const char* table : {"refund_transactions", "payment_attempts", "order_payments", "order_tax_lines",
                            "order_item_options", "order_items", "orders"}) {
    const QString sql = QString::fromLatin1(table) == QLatin1String("order_item_options")
                            ? QStringLiteral("DELETE FROM order_item_options WHERE order_item_id IN (SELECT "
                                             "order_item_id FROM order_items WHERE order_id = :o)")
                            : QStringLiteral("DELETE FROM %1 WHERE order_id = :o").arg(QLatin1String(table));
    Db().NewQuery(sql).Bind("o", orderId).Exec();
  }
}

// The recovery badge and its questions: a card approved in the payment
// popup whose sale was never stored, a card request whose answer was lost,
// then a refund's card void in doubt. Each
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
  Forget(approvalOrder);

  // A card request whose answer was lost: the question, then the approval
  // number the owner types from the terminal's list (closed unanswered).
  flow.StartNewOrder();
  flow.Cart().AddLine(QStringLiteral("menu-recovery"), QStringLiteral("아메리카노"), TTaxTreatment::ttTaxable, 2, {},
                      4'500);
  flow.DisplayOrderNo = QStringLiteral("20260302-01-0033");
  flow.BeginExternalPayment(store, QStringLiteral("card"), {},
                            TOrderPaymentEntry{QStringLiteral("card"), 9'000, QString(), TAppClock::Now(), 818});
  const QString requestOrder = flow.OrderId;
  window.RefreshRecoveryBadge();
  gBoxes.answerChoice_ = LocalText(QStringLiteral("승인됨"), QStringLiteral("Approved"));
  ShootNextDialog(QStringLiteral("18_popup"));
  window.HandleRecoveryBadgeClick();
  gBoxes.answerChoice_.clear();
  Forget(requestOrder);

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
  Forget(flow.OrderId);

  // A refund stopped with one of its two cards voided: a refund to finish.
  flow.StartNewOrder();
  flow.Cart().AddLine(QStringLiteral("menu-recovery"), QStringLiteral("카페라떼"), TTaxTreatment::ttTaxable, 2, {},
                      5'000);
  flow.DisplayOrderNo = QStringLiteral("20260302-01-0034");
  const std::vector<TOrderPaymentEntry> cards{
      {QStringLiteral("card"), 6'000, QStringLiteral("30007001"), TAppClock::Now()},
      {QStringLiteral("card"), 4'000, QStringLiteral("30007002"), TAppClock::Now()}};
  const TPaymentAttemptDraft twoCards = flow.BeginExternalPayment(store, QStringLiteral("card"), cards);
  flow.FinalizeExternal(twoCards.PaymentAttemptId, QStringLiteral("card"), cards);
  {
    DbTransaction tx(Db());
    TRefundTransactionRepository refunds;
    const QString row = refunds.InsertPendingVoid(flow.OrderId, {QString(), cards[0]}, twoCards.PaymentAttemptId,
                                                  QStringLiteral("User refund from sales history"));
    refunds.FinishVoid(row, RefundVoidStatus::kCompleted, QStringLiteral("0000"), QStringLiteral("OK"));
    tx.Commit();
  }
  window.RefreshRecoveryBadge();
  Shot(&window, QStringLiteral("18_recovery_badge_refund"));
  gBoxes.next_ = QStringLiteral("18_recovery_refund_to_finish");
  window.HandleRecoveryBadgeClick();

  Forget(flow.OrderId);
  window.RefreshRecoveryBadge();
}

// The sales history with one sale the store server refused, chosen, so both
// its marks show: on its list row and in its detail; then a refunded sale, its
// refund tile off.
void ShootSalesHistory(TfrmMain& window) {
  Db().ExecSql(QStringLiteral("UPDATE orders SET sync_status = 'sync_error' WHERE order_id = 'o5'"));
  window.ShowSalesHistory();
  if (auto* history = window.findChild<TfrmSalesHistory*>()) {
    history->ReloadData();
    const auto select = [history](const char* orderId) {
      const auto& sales = history->Model().Sales();
      for (std::size_t i = 0; i < sales.size(); ++i)
        if (sales[i].OrderId == QLatin1String(orderId)) history->SelectSale(static_cast<int>(i));
    };
    select("o5");
    Shot(&window, QStringLiteral("17_sales_history"));
    // A sale whose card was taken back before it was stored: cancelled,
    // nothing to refund.
    select("o6");
    Shot(&window, QStringLiteral("17_sales_history_cancelled"));
  }
  Db().ExecSql(QStringLiteral("UPDATE orders SET sync_status = 'local_only' WHERE order_id = 'o5'"));
}

// The option area of the menu dialog in its other states: another group, a
// group without items, and no group at all.
void ShootMenuDialogStates(TfrmMenuEditDialog* dialog) {
  QListWidget* groups = dialog->GroupList();
  if (groups->count() > 1) {
    groups->setCurrentRow(1);
    emit groups->itemClicked(groups->currentItem());
    Shot(dialog, QStringLiteral("15_menu_dialog_group2"));
  }
  groups->setCurrentRow(0);
  emit groups->itemClicked(groups->currentItem());
  const int items = dialog->ItemList()->count();
  for (int i = 0; i < items; ++i) {
    dialog->ItemList()->setCurrentRow(0);
    emit dialog->ItemList()->itemClicked(dialog->ItemList()->currentItem());
    dialog->DeleteOptionItem();
  }
  Shot(dialog, QStringLiteral("15_menu_dialog_no_items"));
  while (!dialog->WorkingLinks().empty()) dialog->UnlinkOptionGroup();
  Shot(dialog, QStringLiteral("15_menu_dialog_no_groups"));
}

// The table's "More" choice, then a dutch pay of a typed amount up to the
// payment window, which is photographed and closed without paying.
void ShootDutchPay(TfrmMain& window, TfrmSalesMain* sales) {
  ModalRunner::Push([](QDialog* d) {
    Shot(d, QStringLiteral("07_popup_TfrmSalesMoreOptions"));
    if (auto* more = qobject_cast<TfrmSalesMoreOptions*>(d)) Tap(more->DutchPayButton());
  });
  Tap(sales->MoreButton());
  TfraDutchPaySection* dutch = sales->DutchPaySection();
  if (!dutch || dutch->isHidden()) return;
  for (int tag : {7, 5, 10, 10}) Tap(dutch->KeypadButton(tag));  // 8 6 0 0
  Shot(&window, QStringLiteral("07_dutch_pay_amount"));
  Tap(dutch->EqualTab());
  Shot(&window, QStringLiteral("07_dutch_pay_equal"));
  Tap(dutch->AmountTab());
  ShootNextDialog(QStringLiteral("07_dutch_pay"));
  Tap(dutch->ProceedButton());
  Tap(dutch->CancelButton());
}

// The store server and the download site of program updates, on 127.0.0.1.
struct TUpdateSites {
  FakeStoreServer store;
  FakeInstallerServer files;
  QByteArray installer = FakeInstallerServer::ScriptInstaller(300000);

  void Offer(const char* mode) {
    store.UpdateManifest = FakeStoreServer::json{
        {"schemaVersion", 1},
        {"release",
         {{"id", "77"},
          {"version", "0.7.0"},
          {"downloadUrl", files.Url().toStdString()},
          {"packageSize", installer.size()},
          {"sha256", QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex().toStdString()}}},
        {"policy", {{"updateMode", mode}}}};
  }
  void ServeInstaller(qint64 stallAfter = -1) {
    FakeHttpReply reply{200, {}, installer};
    reply.StallAfterBytes = stallAfter;
    files.Serve(reply);
  }
};

TUpdateSites* gSites = nullptr;
ManualClock* gClock = nullptr;

// Steps the window's one-second tick (100 ms of the showcase clock each) until
// `done`, at most 20 s of real time.
bool TickUntil(TfrmMain& window, const char* step, const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > 20000) {
      std::fprintf(stderr, "update step \"%s\" did not come within 20 s\n", step);
      return false;
    }
    gClock->AdvanceMs(100);
    window.HandleTick();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(5);
  }
  return true;
}

void StopUpdateServices() {
  TAppUpdateDownloadService::Shutdown(3000);
  TAppUpdateCheckService::Shutdown(3000);
}

// A window whose start-up gate runs against the update sites.
std::unique_ptr<TfrmMain> GateWindow() {
  auto window = std::make_unique<TfrmMain>();
  window->show();
  window->setFixedSize(1024, 768);
  Drain();
  return window;
}

// The start-up update gate at each of its steps, and the header with the
// update badge in each of its states beside the recovery badge, which leave the
// clock the least room.
void ShootUpdates() {
  TUpdateSites& sites = *gSites;
  TMainWindowServices::SetUpdateGateEnabled(true);
  {
    // The check has not answered yet.
    FakeHttpReply stall;
    stall.Stall = true;
    sites.store.Script(QStringLiteral("/api/pos-updates/check"), stall);
    auto window = GateWindow();
    Shot(window.get(), QStringLiteral("19_update_gate_checking"));
    StopUpdateServices();
    // Later an optional release is offered by the background check.
    TickUntil(*window, "gate over", [&] { return !window->UpdateGateActive(); });
    sites.Offer("optional");
    TAppUpdateCheckService::Start(TServerSessionService::GetServerBaseUrl(), {}, 2, false);
    TickUntil(*window, "badge offered", [&] { return window->UpdateBadgeState() == 1; });
    Shot(window.get(), QStringLiteral("20_header_update_available"));
  }
  StopUpdateServices();
  sites.Offer("required");
  {
    // A required release halfway down.
    sites.ServeInstaller(sites.installer.size() / 2);
    auto window = GateWindow();
    TickUntil(*window, "download progress", [&] { return window->UpdateGateProgress() > 0; });
    Shot(window.get(), QStringLiteral("19_update_gate_downloading"));
  }
  StopUpdateServices();
  {
    // Its download fails, is tried once more and fails again: the sales screen
    // opens with the badge that offers it again, beside a payment to recover.
    sites.files.Serve(FakeHttpReply::Json(404, "{}"));
    auto window = GateWindow();
    // The download's status names the version in every language; the retry's does not.
    const QString version = QStringLiteral("0.7.0");
    TickUntil(*window, "download started", [&] { return window->UpdateGateStatus().contains(version); });
    TickUntil(*window, "retry", [&] { return !window->UpdateGateStatus().contains(version); });
    Shot(window.get(), QStringLiteral("19_update_gate_retrying"));
    TickUntil(*window, "gate over after retry", [&] { return !window->UpdateGateActive(); });
    Db().ExecSql(QStringLiteral(
        "PRAGMA foreign_keys = OFF; INSERT INTO payment_attempts (payment_attempt_id, order_id, payment_method, amount, "
        "approval_status, finalization_status, created_at, updated_at) VALUES ('shot-a1', 'o1', 'card', 4500, "
        "'approved', 'pending', 'x', 'x'); PRAGMA foreign_keys = ON;"));
    window->RefreshRecoveryBadge();
    Shot(window.get(), QStringLiteral("20_header_update_failed"));
    // Offered again and taken: downloading (until the next tick takes the
    // result), then ready to install.
    sites.ServeInstaller();
    gBoxes.answerYes_ = true;
    window->HandleUpdateBadgeClick();
    gBoxes.answerYes_ = false;
    Shot(window.get(), QStringLiteral("20_header_update_downloading"));
    TickUntil(*window, "ready", [&] { return window->UpdateBadgeState() == 3; });
    Shot(window.get(), QStringLiteral("20_header_update_ready"));
    Db().ExecSql(QStringLiteral("DELETE FROM payment_attempts WHERE payment_attempt_id = 'shot-a1'"));
  }
  StopUpdateServices();
  {
    // Downloaded whole: the installer starts and the program is about to close.
    sites.ServeInstaller();
    auto window = GateWindow();
    TickUntil(*window, "installer started", [&] { return window->QuitRequested(); });
    Shot(window.get(), QStringLiteral("19_update_gate_installing"));
  }
  StopUpdateServices();
  TMainWindowServices::SetUpdateGateEnabled(false);
  sites.store.UpdateManifest = nullptr;
  gClock->Set(ShowcaseStore::ShowcaseNow());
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

// The receipt printer's connection dialog; a printer chosen there and not
// saved, and the question leaving the section then asks (answered "stay").
void ShootPrinterDialog(TfrmSettings* settings) {
  settings->ShowSection(TfrmSettings::Receipt);
  auto* receipt = qobject_cast<TfraSettingsReceiptSection*>(settings->SectionFrame(TfrmSettings::Receipt));
  if (!receipt) return;
  TfrmPrinterConnectionDialog::SetExecuteHookForTesting([](TfrmPrinterConnectionDialog& d) {
    d.show();
    Drain();
    Shot(&d, QStringLiteral("22_printer_dialog"));
    d.SelectCard(TfrmPrinterConnectionDialog::Card::Tcp);
    d.IpAddressEdit()->setText(QStringLiteral("192.168.0.120"));
    d.hide();
    return true;
  });
  receipt->HandleConnectionCardClick();
  TfrmPrinterConnectionDialog::SetExecuteHookForTesting(nullptr);
  gBoxes.next_ = QStringLiteral("23_settings_leave_question");
  Tap(settings->SectionButton(TfrmSettings::Kitchen));
  settings->ReloadData();  // the edit is dropped
}

// The login dialog with the message beside each empty field.
void ShootLogin(TfrmMain& window) {
  TfrmServerLoginDialog login(&window);
  login.show();
  login.StoreIdBox()->clear();
  Tap(login.LoginButton());
  Shot(&login, QStringLiteral("24_login_empty_store"));
  login.StoreIdBox()->setText(QStringLiteral("store-1"));
  Tap(login.LoginButton());
  Shot(&login, QStringLiteral("24_login_empty_password"));
  login.reject();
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
      ShootDutchPay(window, sales);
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
  for (int page : {0, 1, 2}) {
    ShootNextDialog(QStringLiteral("10_help_page%1").arg(page));
    TfrmTableOrderHelp::Execute(&window, page);
  }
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
    ModalRunner::Push([](QDialog* d) {
      Shot(d, QStringLiteral("15_popup_TfrmMenuEditDialog"));
      auto* dialog = qobject_cast<TfrmMenuEditDialog*>(d);
      if (dialog) ShootMenuDialogStates(dialog);
      d->reject();
    });
    menus->EditMenu();
    ShootNextDialog(QStringLiteral("16_popup"));
    menus->AddCategory();
  }
  ShootImportPreview(&window);

  ShootSalesHistory(window);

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
    Shot(&window, QStringLiteral("21_assistant_without_ai"));
  }

  ShootRecovery(window);
  window.ShowSettings();
  if (auto* settings = window.findChild<TfrmSettings*>()) {
    const char* names[TfrmSettings::kSectionCount] = {"receipt", "kitchen", "van", "store", "order_print", "integration"};
    for (int section = 0; section < TfrmSettings::kSectionCount; ++section) {
      settings->ShowSection(section);
      Shot(&window, QStringLiteral("18_settings_%1_%2").arg(section).arg(QLatin1String(names[section])));
    }
    ShootPrinterDialog(settings);
  }
  ShootLogin(window);
  ShootMessageBox(&window);
  window.hide();
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // the cut texts in order among the log's lines
  qputenv("TZ", "Asia/Seoul");
  qputenv("LC_ALL", "C.UTF-8");
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  tzset();
  TPosApplication app(argc, argv);
  TempAppData data;
  TdmDatabase::EnsureGlobal();
  TLocalMigrationRunner::Run();
  TTableLayoutRepository().EnsureSchema();
  TAppSettingsLanguageStore::Install();
  ScopedClock clock(ShowcaseStore::ShowcaseNow());
  gClock = &clock.Get();
  ShowcaseStore::Seed();
  TUpdateSites sites;
  if (!sites.store.Start() || !sites.files.Start()) {
    std::fprintf(stderr, "cannot start the update sites\n");
    return 1;
  }
  gSites = &sites;
  TServerSessionService::OverrideOfficialEndpoints(sites.store.BaseUrl(), QStringLiteral("http://127.0.0.1:1/admin"));
  TServerSessionService::EnsureDefaults();
  RegisterAppScreens();
  TVanBootstrap::RegisterProviders();  // as start-up does
  // The start-up update check would stand in front of the first screens.
  TMainWindowServices::SetUpdateGateEnabled(false);
  // The assistant is on, with a key, but nothing answers at the AI's address.
  TServerSessionService::EnsureDefaults();
  TServerSessionService::WriteSetting(QStringLiteral("upstage_ai_enabled"), QStringLiteral("true"));
  TServerSessionService::WriteSetting(QStringLiteral("upstage_api_key"), QStringLiteral("screenshot-key"));
  TServerSessionService::SetAiConnectionMode(false);
  TUpstageChatProvider::OverrideApiBaseUrlForTests(QStringLiteral("http://127.0.0.1:1"));
  MessageBoxes::Install(&gBoxes);
  for (int i = 0; i < AppLocale::LanguageCount(); ++i) {
    ShootLanguage(AppLocale::ClampLanguage(i));
    // With the language's window gone: its clock would take the update results.
    ShootUpdates();
  }
  ModalRunner::Disarm();
  MessageBoxes::Install(nullptr);
  StopUpdateServices();
  TServerSessionService::OverrideOfficialEndpoints({}, {});
  sites.store.Stop();
  sites.files.Stop();
  TdmDatabase::FreeGlobal();
  return 0;
}
