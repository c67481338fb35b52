/*
 * Provides the test database fixture shared by the menu management tests. SetUp brings up the
 * program's store defaults in Korean and, unless seed_ is false, seeds a fixed café catalog
 * through TStoreContextService with known ids such as c-coffee, m-latte and g-size that the tests
 * look up directly. Helpers run raw SQL for counts and single texts, and one turns every terminal
 * into a non-master. The fixture owns a ScriptedMessageBoxes for the notices and the ScopedModals
 * that drive the dialogs.
 */
#pragma once

#include "../popups/popup_test_util.h"
#include "core/app_clock.h"
#include "core/app_locale.h"
#include "data/database.h"
#include "data/store_context_service.h"
#include "support/message_box_script.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

// A real database with the program's store and a small café catalog: two
// categories, three menus, a size group linked to the latte and a shot group with
// a hidden staff item that no menu links.
class MenuManagementDbTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
    const QString now = TAppClock::NowIsoText();
    // Written before EnsureLocalDefaults, which runs next, so the store defaults are in place
    // whether or not the catalog below is seeded.
    TStoreContextService::EnsureSettingDefault(QStringLiteral("starter_catalog_seeded"), QStringLiteral("1"),
                                               QStringLiteral("string"), now);
    TStoreContextService::EnsureLocalDefaults();
    // A derived fixture that sets seed_ to false before SetUp runs gets the store defaults with an
    // empty catalog.
    if (!seed_) return;
    TStoreContextService::SeedCategory(QStringLiteral("c-coffee"), QStringLiteral("COFFEE"), QStringLiteral("커피"), now, 10);
    TStoreContextService::SeedCategory(QStringLiteral("c-tea"), QStringLiteral("TEA"), QStringLiteral("차"), now, 20);
    TStoreContextService::SeedMenu(QStringLiteral("m-americano"), QStringLiteral("c-coffee"), QStringLiteral("AMR"),
                                   QStringLiteral("아메리카노"), 4500, 10, false, now);
    TStoreContextService::SeedMenu(QStringLiteral("m-latte"), QStringLiteral("c-coffee"), QStringLiteral("LAT"),
                                   QStringLiteral("Latte"), 5000, 20, false, now);
    TStoreContextService::SeedMenu(QStringLiteral("m-green"), QStringLiteral("c-tea"), QStringLiteral("GRN"),
                                   QStringLiteral("녹차"), 4000, 10, false, now);
    TStoreContextService::SeedOptionGroup(QStringLiteral("g-size"), QStringLiteral("SIZE"), QStringLiteral("사이즈"),
                                          QStringLiteral("single"), 1, 1, 10, now);
    // The regular size is passed true where the large size is passed false. The edit dialog test
    // expects the regular item to stay the group's default.
    TStoreContextService::SeedOptionItem(QStringLiteral("i-regular"), QStringLiteral("g-size"), QStringLiteral("R"),
                                         QStringLiteral("레귤러"), 0, 10, true, now);
    TStoreContextService::SeedOptionItem(QStringLiteral("i-large"), QStringLiteral("g-size"), QStringLiteral("L"),
                                         QStringLiteral("라지"), 500, 20, false, now);
    TStoreContextService::SeedMenuOptionLink(QStringLiteral("link-1"), QStringLiteral("m-latte"),
                                             QStringLiteral("g-size"), 10, now);
    TStoreContextService::SeedOptionGroup(QStringLiteral("g-shot"), QStringLiteral("SHOT"), QStringLiteral("샷"),
                                          QStringLiteral("multiple"), 0, 2, 20, now);
    TStoreContextService::SeedOptionItem(QStringLiteral("i-shot"), QStringLiteral("g-shot"), QStringLiteral("S1"),
                                         QStringLiteral("샷 추가"), 500, 10, false, now);
    TStoreContextService::SeedOptionItem(QStringLiteral("i-staff"), QStringLiteral("g-shot"), QStringLiteral("S2"),
                                         QStringLiteral("직원 샷"), 0, 20, false, now);
    // The hidden flag is set by SQL after seeding, so the shot group holds one visible item and
    // one hidden one.
    Db().ExecSql(QStringLiteral("UPDATE option_items SET is_hidden = 1 WHERE option_item_id = 'i-staff'"));
  }
  void TearDown() override {
    // Restores Korean because some tests switch to English and the next test's expectations are
    // Korean.
    AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
    DbTest::TearDown();
  }

  static void MakeSecondaryTerminal() {
    // Clears the master flag on every terminal row, not just one.
    Db().ExecSql(QStringLiteral("UPDATE terminals SET is_master = 0"));
  }
  static std::int64_t Count(const QString& sql) { return Db().ExecScalarInt64(sql); }
  // Returns the first column of the first row as text, or "<no row>" when the query yields
  // nothing, so a missing row shows up in a comparison instead of as an empty string.
  static QString Text(const QString& sql) {
    Statement q = Db().NewQuery(sql);
    return q.Step() ? q.Text(0) : QStringLiteral("<no row>");
  }
  QStringList Notices() const {
    QStringList out;
    for (const TMessageRequest& r : boxes_.Requests()) out << r.Text;
    return out;
  }

  bool seed_ = true;
  ScriptedMessageBoxes boxes_;
  PopupTest::ScopedModals modals_;
};
