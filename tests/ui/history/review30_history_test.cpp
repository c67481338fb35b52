#include "core/app_locale.h"
#include "sync/sales_restore_sync_service.h"
#include "ui/history/sales_history_format.h"

#include <QDateTime>

#include <gtest/gtest.h>

// A payment restored from the server without a known type is stored as "other"
// by the program itself; the history names it in the screen's language like
// the two it knows, not as the code.
TEST(Review30History, ARestoredPaymentOfAnotherKindIsShownInWords) {
  AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
  const QString method =
      TSalesRestoreSyncService::RestoredPaymentMethod(SyncJson::json{{"paymentType", "계좌이체"}});
  ASSERT_EQ(method, QStringLiteral("other"));
  const QDateTime at;
  EXPECT_NE(SalesHistoryFormat::PaymentsText({{method, 1000, QString(), at}}, method), QStringLiteral("other"));
  AppLocale::SetCurrentLanguage(TAppLanguage::Spanish);
  EXPECT_NE(SalesHistoryFormat::PaymentsText({}, method), QStringLiteral("other"));
  AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
}
