/*
 * Tests AppLocale: the language table and its out-of-range fallbacks, LocalText and the Text*
 * functions in several languages, the header clock, the table-word prefix check, and composed
 * confirmation messages. It also tests keeping the chosen language in the app_settings table. The
 * current language is process-wide, so tests change it under a LanguageGuard that puts Korean back
 * at scope exit. The DbTest cases write or delete the app_language row, then call
 * LoadAppLangFromDb or SaveAppLanguage. They also reopen the global database to stand for a
 * restart, and inject a COMMIT failure to see that a failed save leaves no row and no open
 * transaction.
 */
#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/app_translations.h"
#include "data/database.h"

#include "support/temp_env.h"

#include <QRegularExpression>
#include <QSet>

#include <functional>

namespace {

// Keeps the process-wide language from leaking between tests.
class LanguageGuard {
 public:
  // Sets the language for the guard's scope. The destructor resets to Korean, the starting
  // language these tests assume, and clears the translation fill hook. Blocks and loop bodies give
  // each case its own reset.
  explicit LanguageGuard(TAppLanguage language) { AppLocale::SetCurrentLanguage(language); }
  ~LanguageGuard() {
    AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
    AppTranslations::SetFillHookForTests({});
  }
};

// Decodes UTF-8 source literals, which hold Korean, Japanese and other non-ASCII text.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

TEST(AppLocaleTest, LocalTextPicksTheFormOfTheCurrentLanguage) {
  {
    LanguageGuard guard(TAppLanguage::Korean);
    // Korean returns the first argument itself, so a second argument that matches nothing changes
    // nothing.
    EXPECT_EQ(LocalText(U("저장"), QStringLiteral("no such key")), U("저장"));
  }
  {
    LanguageGuard guard(TAppLanguage::English);
    // English returns the second argument as given.
    EXPECT_EQ(LocalText(U("저장"), QStringLiteral("Save")), QStringLiteral("Save"));
  }
  struct Case {
    TAppLanguage language;
    const char* save;
  } cases[] = {{TAppLanguage::Japanese, "保存"},
               {TAppLanguage::Chinese, "保存"},
               {TAppLanguage::Vietnamese, "Lưu"},
               {TAppLanguage::Spanish, "Guardar"}};
  // Other languages get a translated form of the pair; Japanese and Chinese share the same
  // characters for this word.
  for (const Case& c : cases) {
    LanguageGuard guard(c.language);
    SCOPED_TRACE(AppLocale::LanguageCode(c.language).toStdString());
    EXPECT_EQ(LocalText(U("저장"), QStringLiteral("Save")), U(c.save));
    // Not in any table: English, never the Korean text.
    EXPECT_EQ(AppLocale::TextInvalidDiscountValue(),
              QStringLiteral("Enter the discount value as a number greater than or equal to 0."));
  }
}

TEST(AppLocaleTest, LanguageLookups) {
  // Six languages in enum order: ko, en, ja, zh, vi, es.
  EXPECT_EQ(AppLocale::LanguageCount(), 6);
  const char* codes[] = {"ko", "en", "ja", "zh", "vi", "es"};
  const char* names[] = {"한국어", "English", "日本語", "中文(简体)", "Tiếng Việt", "Español"};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(AppLocale::LanguageCode(static_cast<TAppLanguage>(i)), U(codes[i]));
    EXPECT_EQ(AppLocale::LanguageNativeName(static_cast<TAppLanguage>(i)), U(names[i]));
  }
  // A raw index past the table gives English for both code and native name. ClampLanguage instead
  // pins to the nearest end: -3 becomes Korean, 9 becomes Spanish, and 3 stays Chinese.
  EXPECT_EQ(AppLocale::LanguageCode(static_cast<TAppLanguage>(9)), QStringLiteral("en"));
  EXPECT_EQ(AppLocale::LanguageNativeName(static_cast<TAppLanguage>(9)), QStringLiteral("English"));
  EXPECT_EQ(AppLocale::ClampLanguage(-3), TAppLanguage::Korean);
  EXPECT_EQ(AppLocale::ClampLanguage(9), TAppLanguage::Spanish);
  EXPECT_EQ(AppLocale::ClampLanguage(3), TAppLanguage::Chinese);
}

TEST(AppLocaleTest, HeaderClockText) {
  // 9:05:42 shows as 09:05: seconds are dropped and hours and minutes are zero-padded, while month
  // and day are not (1/4).
  const QDateTime thursday(QDate(2026, 12, 10), QTime(9, 5, 42));
  const QDateTime sunday(QDate(2026, 1, 4), QTime(23, 0));
  struct Case {
    TAppLanguage language;
    QDateTime at;
    const char* expected;
  } cases[] = {
      {TAppLanguage::Korean, thursday, "12/10(목) 09:05"},  {TAppLanguage::English, thursday, "12/10(Thu) 09:05"},
      {TAppLanguage::Vietnamese, thursday, "12/10(T5) 09:05"}, {TAppLanguage::Korean, sunday, "1/4(일) 23:00"},
      {TAppLanguage::Chinese, sunday, "1/4(日) 23:00"},       {TAppLanguage::Spanish, sunday, "1/4(Dom) 23:00"},
      {static_cast<TAppLanguage>(7), sunday, "1/4(Sun) 23:00"},
  };
  // Each language brings its own weekday abbreviation in parentheses; the out-of-range index 7
  // falls back to the English one.
  for (const Case& c : cases) {
    LanguageGuard guard(c.language);
    EXPECT_EQ(AppLocale::ShortDateTimeText(c.at), U(c.expected));
  }
}

TEST(AppLocaleTest, TableWordAtTheStartOfAName) {
  struct Case {
    const char* name;
    bool expected;
  } cases[] = {{"테이블 1", true}, {"  테이블", true}, {"TABLE 3", true}, {"tables", true}, {"Table", true},
               {"Tab", false},     {"1번", false},     {"", false},       {"   ", false},   {"창가 테이블", false}};
  // The table word must open the name after any leading spaces, in any letter case, and may run on
  // ("tables"). "Tab", blank names and names that only contain the word later are refused.
  for (const Case& c : cases) EXPECT_EQ(AppLocale::StartsWithTableWord(U(c.name)), c.expected) << c.name;
}

// The rows whose Korean form other screens and documents rely on.
TEST(AppLocaleTest, BindingTextsInKoreanAndEnglish) {
  // Each case holds a callable, so the same text is built once under Korean and once under
  // English.
  struct Case {
    std::function<QString()> text;
    const char* korean;
    const char* english;
  } cases[] = {
      {[] { return AppLocale::TextDeleteTableGroupConfirm(U("홀")); }, "테이블 그룹 \"홀\"를 삭제하시겠습니까?",
       "Delete table group \"홀\"?"},
      {[] { return AppLocale::TextDeleteTableConfirm(QStringLiteral("A1")); }, "테이블 \"A1\"를 삭제하시겠습니까?",
       "Delete table \"A1\"?"},
      {[] { return AppLocale::TextSplitSelectDestination(QStringLiteral("3")); }, "\"3\" → 옮길 빈 테이블을 선택하세요.",
       "\"3\" → select an empty destination table."},
      {[] { return AppLocale::TextMoveSelectDestination(QStringLiteral("3")); }, "\"3\" → 이동할 빈 테이블을 선택하세요.",
       "\"3\" → select an empty destination table."},
      {[] { return AppLocale::TextMergeSelectSecond(QStringLiteral("3")); },
       "\"3\" → 합석할 두 번째 테이블을 선택하세요.", "\"3\" → select the second table to merge."},
      {[] { return AppLocale::TextTablesMerged(QStringLiteral("1")); }, "\"1\" 테이블로 합석했습니다.",
       "Tables merged into \"1\"."},
      {[] { return AppLocale::TextSplitOrderDone(QStringLiteral("1"), QStringLiteral("2")); },
       "\"1\"에서 \"2\"로 주문을 분리했습니다.", "Split order from \"1\" to \"2\"."},
      {[] { return AppLocale::TextTableMoved(QStringLiteral("2")); }, "\"2\" 테이블로 이동했습니다.",
       "Moved to table \"2\"."},
      {[] { return AppLocale::TextMoreCount(3); }, " 외 3건", " +3 more"},
      {[] { return AppLocale::TextGuestCount(4); }, "4명", "4"},
      {[] { return AppLocale::TextGuestCount(0); }, "", ""},
      {[] { return AppLocale::TextElapsedMinutes(7); }, "7분", "7m"},
      {[] { return AppLocale::TextElapsedHours(2); }, "2시간", "2h"},
      {[] { return AppLocale::TextElapsedHoursMinutes(1, 5); }, "1시간 5분", "1h 5m"},
      {[] { return AppLocale::TextOrdersInPreparationCount(2); }, "조리 중인 주문 2", "Orders in preparation 2"},
      {[] { return AppLocale::TextCompletedTodayCount(11); }, "오늘 완료된 주문 11", "Completed orders today 11"},
      {[] { return AppLocale::TextItemCount(5); }, "5개 상품", "5 items"},
      {[] { return AppLocale::TextDiscountAmount(QStringLiteral("1,000")); }, "할인: 1,000", "Discount: 1,000"},
      {[] { return AppLocale::TextTotalAmount(QStringLiteral("9,500")); }, "합계: 9,500", "Total: 9,500"},
      {[] { return AppLocale::TextSaveOrderStatusFailed(QStringLiteral("disk full")); },
       "주문 상태를 저장하지 못했습니다.\r\ndisk full", "Failed to save order status.\r\ndisk full"},
      {[] { return AppLocale::TextSaveOrderCancelFailed(QStringLiteral("x")); },
       "주문 취소 상태를 저장하지 못했습니다.\r\nx", "Failed to save order cancellation.\r\nx"},
      {AppLocale::TextMerge, "합석", "Merge"},
      {AppLocale::TextCancelMerge, "합석 취소", "Cancel Merge"},
      {AppLocale::TextSplitTable, "분리", "Split Table"},
      {AppLocale::TextDutchPayBadge, "더치", "Split"},
      {AppLocale::TextPrepaid, "선결제", "Prepaid"},
      {AppLocale::TextLanguage, "언어 (Language)", "Language"},
      {AppLocale::TextCancelOrderButton, "주문 취소", "Cancel"},
      {AppLocale::TextMainMenu, "기본 메뉴", "Main Menu"},
      {AppLocale::TextNavSalesHistory, "판매내역", "Sales History"},
      {AppLocale::TextNavMenuManagementHint, "판매상품 관리", "Manage Products"},
      {AppLocale::TextNavTableManagementHint, "그룹·테이블 배치", "Manage table layout"},
      {AppLocale::TextNavSettings, "환경 설정", "Settings"},
      {AppLocale::TextCategoryName, "분류명", "Category Name"},
      {AppLocale::TextTaxTreatment, "과세 구분", "Tax Treatment"},
      {AppLocale::TextTaxable, "과세", "Taxable"},
      {AppLocale::TextTaxExempt, "면세", "Tax Exempt"},
      {AppLocale::TextInterimBill, "중간 계산서", "Interim Bill"},
      {AppLocale::TextNoOrdersInPreparation, "조리 중인 주문이 없습니다", "No orders in preparation."},
      {AppLocale::TextNoCompletedOrders, "완료된 주문이 없습니다", "No completed orders."},
      {AppLocale::TextUnknown, "미상", "Unknown"},
      {AppLocale::TextAddCategoryFirst, "먼저 메뉴 분류를 추가해 주세요.", "Please add a category first."},
      {AppLocale::TextSelectPrintType, "출력 종류를 선택하세요", "Select a print type"},
      {AppLocale::TextInvalidPercentDiscount, "정률 할인은 0~100 사이로 입력해 주세요.",
       "Enter a percentage discount between 0 and 100."},
      {AppLocale::TextCannotMoveSameTable, "같은 테이블로는 이동할 수 없습니다.", "Cannot move to the same table."},
      {AppLocale::TextTableSplitFailed, "테이블 분리에 실패했습니다. 다시 시도해 주세요.",
       "Table split failed. Please try again."},
  };
  // SCOPED_TRACE names a failing case by its English text.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].english);
    {
      LanguageGuard guard(TAppLanguage::Korean);
      EXPECT_EQ(cases[i].text(), U(cases[i].korean));
    }
    {
      LanguageGuard guard(TAppLanguage::English);
      EXPECT_EQ(cases[i].text(), U(cases[i].english));
    }
  }
}

// The guest line appears only when the count is above zero. The move question puts a blank line
// after its first sentence; the merge question does not.
TEST(AppLocaleTest, ComposedQuestionsAddTheGuestLineOnlyForGuests) {
  LanguageGuard guard(TAppLanguage::English);
  EXPECT_EQ(AppLocale::TextMoveOrderConfirm(QStringLiteral("1"), QStringLiteral("2"), 0, QStringLiteral("9,000")),
            QStringLiteral("Move order from \"1\" to \"2\"?\r\n\r\nCurrent total: 9,000\r\n"
                           "Prepay and Dutch pay history will move too."));
  EXPECT_EQ(AppLocale::TextMoveOrderConfirm(QStringLiteral("1"), QStringLiteral("2"), 3, QStringLiteral("9,000")),
            QStringLiteral("Move order from \"1\" to \"2\"?\r\n\r\nGuests: 3\r\nCurrent total: 9,000\r\n"
                           "Prepay and Dutch pay history will move too."));
  EXPECT_EQ(AppLocale::TextMergeTablesConfirm(QStringLiteral("A"), QStringLiteral("B"), 5, QStringLiteral("20,000")),
            QStringLiteral("Merge \"A\" with \"B\"?\r\nTotal guests: 5\r\nCombined total: 20,000"));
  EXPECT_EQ(AppLocale::TextMergeTablesConfirm(QStringLiteral("A"), QStringLiteral("B"), 0, QStringLiteral("0")),
            QStringLiteral("Merge \"A\" with \"B\"?\r\nCombined total: 0"));
  EXPECT_EQ(AppLocale::TextSplitOrderConfirm(QStringLiteral("1"), QStringLiteral("4"), 2, QStringLiteral("7,000")),
            QStringLiteral("Split order from \"1\" to \"4\"?\r\n\r\nSelected lines: 2\r\nMove amount: 7,000"));

  // The guard above still resets Korean when the test ends.
  AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
  EXPECT_EQ(AppLocale::TextMoveOrderConfirm(U("창가"), QStringLiteral("2"), 2, U("9,000원")),
            U("\"창가\" → \"2\"로 주문을 이동할까요?\r\n\r\n인원: 2명\r\n현재 금액: 9,000원\r\n"
              "선결제·더치페이 이력도 함께 이동됩니다."));
  // Korean counts gain the 명 unit, and the 와(과) particle is written to fit either ending of the
  // first name.
  EXPECT_EQ(AppLocale::TextMergeTablesConfirm(QStringLiteral("1"), QStringLiteral("2"), 5, U("20,000원")),
            U("\"1\"와(과) \"2\" 테이블을 합석하시겠습니까?\r\n합계 인원: 5명\r\n합계 금액: 20,000원"));

  // A name that looks like a placeholder is text, not a pattern.
  EXPECT_EQ(AppLocale::TextTableMoved(QStringLiteral("%s%d")), U("\"%s%d\" 테이블로 이동했습니다."));

  // Translated patterns are filled after the lookup.
  AppLocale::SetCurrentLanguage(TAppLanguage::Japanese);
  EXPECT_EQ(AppLocale::TextMergeTablesConfirm(QStringLiteral("1"), QStringLiteral("2"), 4, QStringLiteral("8,000")),
            U("\"1\"と\"2\"を合席しますか？\r\n合計人数: 4名\r\n合計金額: 8,000"));
  AppLocale::SetCurrentLanguage(TAppLanguage::Vietnamese);
  EXPECT_EQ(AppLocale::TextOrdersInPreparationCount(3), U("Đơn đang chuẩn bị 3"));
}

// No database is open in this plain TEST, so both calls raise AppError, and the language set
// before stays.
TEST(AppLocaleTest, WithoutALanguageStoreLoadAndSaveRaiseAndKeepTheLanguage) {
  LanguageGuard guard(TAppLanguage::Spanish);
  EXPECT_THROW(LoadAppLangFromDb(), AppError);
  EXPECT_THROW(SaveAppLanguage(), AppError);
  EXPECT_EQ(AppLocale::CurrentLanguage(), TAppLanguage::Spanish);
}

using AppLocaleDbTest = DbTest;

// Only ASCII letter case is ignored: a leading space, an unknown code, an empty value or no row
// all fall back to Korean. Each case starts in English, so the fallback visibly changes the
// language.
TEST_F(AppLocaleDbTest, StoredLanguageCodeIsReadIgnoringAsciiCaseOnly) {
  struct Case {
    const char* stored;  // nullptr: no row
    TAppLanguage expected;
  } cases[] = {
      {nullptr, TAppLanguage::Korean}, {"EN", TAppLanguage::English}, {"Es", TAppLanguage::Spanish},
      {"ja", TAppLanguage::Japanese},  {"zh", TAppLanguage::Chinese}, {"VI", TAppLanguage::Vietnamese},
      {" en", TAppLanguage::Korean},   {"fr", TAppLanguage::Korean},  {"", TAppLanguage::Korean},
      {"ko", TAppLanguage::Korean},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "(no row)");
    LanguageGuard guard(TAppLanguage::English);
    // Removes the row so each case begins with no stored language.
    Db().ExecSql(QStringLiteral("DELETE FROM app_settings WHERE setting_key = 'app_language'"));
    if (c.stored)
      Db().NewQuery(QStringLiteral("INSERT INTO app_settings (setting_key, setting_value) VALUES ('app_language', :v)"))
          .Bind("v", U(c.stored))
          .Exec();
    LoadAppLangFromDb();
    EXPECT_EQ(AppLocale::CurrentLanguage(), c.expected);
  }
}

TEST_F(AppLocaleDbTest, SavedLanguageSurvivesARestart) {
  // A fixed clock makes updated_at a known ISO timestamp with seconds.
  ScopedClock clock(QDateTime(QDate(2026, 3, 1), QTime(8, 30, 0)));
  {
    LanguageGuard guard(TAppLanguage::Vietnamese);
    // The save runs inside a guard that then resets the in-memory language, so only the stored row
    // can carry Vietnamese forward.
    SaveAppLanguage();
  }
  Statement q = Db().NewQuery(QStringLiteral(
      "SELECT setting_value, value_type, updated_at FROM app_settings WHERE setting_key = 'app_language'"));
  ASSERT_TRUE(q.Step());
  // The language is stored as its code, with value_type string.
  EXPECT_EQ(q.Text(0), QStringLiteral("vi"));
  EXPECT_EQ(q.Text(1), QStringLiteral("string"));
  EXPECT_EQ(q.Text(2), QStringLiteral("2026-03-01T08:30:00"));

  // Closing and reopening the global database stands for a restart. The guard then sets Korean, so
  // the load must change it.
  TdmDatabase::FreeGlobal();
  TdmDatabase::EnsureGlobal();
  LanguageGuard guard(TAppLanguage::Korean);
  LoadAppLangFromDb();
  EXPECT_EQ(AppLocale::CurrentLanguage(), TAppLanguage::Vietnamese);
}

TEST_F(AppLocaleDbTest, AFailedSaveRaisesAndKeepsTheLanguageInMemory) {
  LanguageGuard guard(TAppLanguage::Spanish);
  // Throws a database error only on COMMIT, after the write statements have run inside the
  // transaction.
  Db().SetFaultHook([](const QString& sql) {
    if (sql == QLatin1String("COMMIT")) throw DbError(QStringLiteral("disk I/O error"), 10);
  });
  // The failure reaches the caller as a DbError.
  EXPECT_THROW(SaveAppLanguage(), DbError);
  Db().SetFaultHook({});
  // No transaction is left open, no row is kept, and the in-memory language is untouched.
  EXPECT_FALSE(Db().GetInTransaction());
  EXPECT_EQ(AppLocale::CurrentLanguage(), TAppLanguage::Spanish);
  EXPECT_EQ(Db().ExecScalarInt64(QStringLiteral("SELECT COUNT(*) FROM app_settings WHERE setting_key = 'app_language'")),
            0);
}

}  // namespace
