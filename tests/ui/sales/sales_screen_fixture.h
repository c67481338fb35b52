/*
 * Runs the sales screen against a real database seeded with two coffees (americano 4,500, latte
 * 5,000) and a size group whose large item adds 500, linked to the latte. Screen() builds the
 * screen on first use, and TearDown destroys it before DbTest::TearDown runs. A sale is driven by
 * queuing scripted handlers on modals_ and then tapping the button that opens the popups. Pay
 * queues the payment hands and, unless told otherwise, a receipt-preview handler that records the
 * preview text before closing it. PayCash, PayCard and PayMixed are the hands passed into the
 * payment popup.
 */
#pragma once

// The sales screen on a real database with a small coffee catalog, and the
// cashier's hands in the payment popup; shared by the sales screen tests.

#include "../popups/popup_test_util.h"
#include "core/app_clock.h"
#include "data/database.h"
#include "data/store_context_service.h"
#include "data/table_layout_repository.h"
#include "printing/printer_profile_repository.h"
#include "support/fake_tcp_printer.h"
#include "support/message_box_script.h"
#include "support/temp_env.h"
#include "ui/kit/app_product_card.h"
#include "ui/kit/app_tile_button.h"
#include "ui/popups/payment_popup.h"
#include "ui/popups/receipt_preview.h"
#include "ui/sales/sales_main.h"

#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using PopupTest::Drain;
using PopupTest::Tap;

inline std::int64_t Count(const QString& sql) { return Db().ExecScalarInt64(sql); }

class SalesScreenTest : public DbTest {
 protected:
  // Every sale, table order and payment record gone; menus and settings stay.
  static void ClearSales() {
    // Menus, categories, option groups and settings are not in this list, so the seeded catalog
    // outlives a clear.
    Db().ExecSql(QStringLiteral(
        "DELETE FROM table_order_settlements; DELETE FROM table_order_item_options; DELETE FROM table_order_items; "
        "DELETE FROM table_orders; DELETE FROM refund_transactions; DELETE FROM order_payments; "
        "DELETE FROM payment_attempts; DELETE FROM order_tax_lines; DELETE FROM order_item_options; "
        "DELETE FROM order_items; DELETE FROM order_status_logs; DELETE FROM orders"));
  }

  void SetUp() override {
    DbTest::SetUp();
    const QString now = TAppClock::NowIsoText();
    TStoreContextService::EnsureSettingDefault(QStringLiteral("starter_catalog_seeded"), QStringLiteral("1"),
                                               QStringLiteral("string"), now);
    TStoreContextService::EnsureLocalDefaults();
    TStoreContextService::SeedCategory(QStringLiteral("c-coffee"), QStringLiteral("COFFEE"), QStringLiteral("커피"), now, 10);
    // Prices are in whole won: a latte with the large item is 5,000 + 500 = 5,500, the total the
    // option-row test expects.
    TStoreContextService::SeedMenu(QStringLiteral("m-americano"), QStringLiteral("c-coffee"), QStringLiteral("AMR"),
                                   QStringLiteral("아메리카노"), 4500, 10, false, now);
    TStoreContextService::SeedMenu(QStringLiteral("m-latte"), QStringLiteral("c-coffee"), QStringLiteral("LAT"),
                                   QStringLiteral("카페라떼"), 5000, 20, false, now);
    TStoreContextService::SeedOptionGroup(QStringLiteral("g-size"), QStringLiteral("SIZE"), QStringLiteral("사이즈"),
                                          QStringLiteral("single"), 1, 1, 10, now);
    TStoreContextService::SeedOptionItem(QStringLiteral("i-regular"), QStringLiteral("g-size"), QStringLiteral("R"),
                                         QStringLiteral("레귤러"), 0, 10, false, now);
    TStoreContextService::SeedOptionItem(QStringLiteral("i-large"), QStringLiteral("g-size"), QStringLiteral("L"),
                                         QStringLiteral("라지"), 500, 20, false, now);
    TStoreContextService::SeedMenuOptionLink(QStringLiteral("link-1"), QStringLiteral("m-latte"),
                                             QStringLiteral("g-size"), 10, now);
    // A settle time of zero lets scripted keypad taps take effect at once; TearDown sets it back
    // to -1.
    TfrmPaymentPopup::SetInputSettleMsForTesting(0);
  }
  void TearDown() override {
    // The screen goes first, while the settle setting and the database it uses are still in place.
    screen_.reset();
    TfrmPaymentPopup::SetInputSettleMsForTesting(-1);
    DbTest::TearDown();
  }
  void SavePrinter(const QString& id, const QString& role, int port) { SaveLocalTcpPrinter(id, role, port); }
  // A table of the hall "홀" (the hall made on first use), for two guests.
  TTableInfo AddTable(const QString& name) {
    TTableLayoutRepository layouts;
    // The hall is made on the first table of a test and cached in hallId_, so every later table of
    // that test shares it.
    if (hallId_.isEmpty()) {
      TTableLayoutInfo hall;
      layouts.AddLayout(TStoreContextService::CurrentStoreProfileId(), QStringLiteral("홀"), hall, 10);
      hallId_ = hall.LayoutId;
    }
    TTableInfo table;
    layouts.AddTable(hallId_, name, table, 10);
    // Set after AddTable returns, so the guest count is only in the returned TTableInfo.
    table.GuestCount = 2;
    return table;
  }
  // The table with two americanos sent to the kitchen, open again on the screen.
  TTableInfo OpenTableWithSentOrder(const QString& name) {
    TTableInfo table = AddTable(name);
    Screen().OpenEntry(SalesFlowTypes::MakeTableEntryContext(table));
    Tap(Card(QStringLiteral("아메리카노")));
    Tap(Card(QStringLiteral("아메리카노")));
    Tap(Screen().OrderCompleteButton());
    // The first OpenEntry saw an empty table; with HasActiveOrder set, the second one reopens the
    // order just sent.
    table.HasActiveOrder = true;
    Screen().OpenEntry(SalesFlowTypes::MakeTableEntryContext(table));
    return table;
  }
  TfrmSalesMain& Screen() {
    // Built on first call, so a test decides when the screen reads its catalog; the price test
    // calls Screen() before saving settings for that reason.
    if (!screen_) {
      screen_ = std::make_unique<TfrmSalesMain>();
      screen_->resize(1024, 708);
      screen_->show();
      Drain();
    }
    return *screen_;
  }
  TAppProductCard* Card(const QString& name) {
    for (TAppProductCard* c : Screen().ProductCards())
      if (c->MenuName() == name) return c;
    // Records a non-fatal failure and returns nullptr, so the test carries on.
    ADD_FAILURE() << "no card " << name.toStdString();
    return nullptr;
  }
  void Pay(std::function<void(TfrmPaymentPopup*)> inPopup, bool expectPreview = true) {
    modals_.Push<TfrmPaymentPopup>(inPopup);
    // Pass false for sales that end without a receipt preview, otherwise the queued preview
    // handler would be left waiting.
    if (expectPreview)
      modals_.Push<TfrmReceiptPreview>([this](TfrmReceiptPreview* p) {
        previewText_ = p->Preview()->toPlainText();
        // Lets a test tell which message boxes came before the preview; it stays -1 when no
        // preview opened.
        messagesAtPreview_ = static_cast<int>(boxes_.Requests().size());
        Tap(p->CloseButton());
      });
    Tap(Screen().PayButton());
  }

  std::unique_ptr<TfrmSalesMain> screen_;
  QString hallId_;
  ScriptedMessageBoxes boxes_;
  PopupTest::ScopedModals modals_;
  QString previewText_;
  int messagesAtPreview_ = -1;
};

inline void PayCash(TfrmPaymentPopup* p) {
  // No tender button is tapped, so the tender the popup starts on is charged.
  Tap(p->ActionButton());
  Tap(p->CompleteConfirmButton());
}

inline void PayCard(TfrmPaymentPopup* p) {
  Tap(p->CardButton());
  Tap(p->ActionButton());
  Tap(p->CompleteConfirmButton());
}

// Needs an amount due above 5,000 so that cash has a remainder to cover.
inline void PayMixed(TfrmPaymentPopup* p) {
  Tap(p->CardButton());
  Tap(p->KeypadButton(4));   // 5
  Tap(p->KeypadButton(10));  // 0
  Tap(p->KeypadButton(10));
  Tap(p->KeypadButton(10));
  Tap(p->ActionButton());  // card 5,000
  Tap(p->CashButton());
  Tap(p->ActionButton());  // cash for the rest
  Tap(p->CompleteConfirmButton());
}
