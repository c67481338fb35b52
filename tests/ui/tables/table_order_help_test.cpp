/*
 * Tests the table-order help text. TfrmTableOrderHelp::PageText builds each page as lines joined
 * by "\r\n", and every translation must mirror the English page line for line. The tests switch
 * the current language through AppLocale, which changes what PageText returns, so the fixture puts
 * Korean back after each test.
 */
#include "core/app_locale.h"
#include "ui/tables/table_order_help.h"

#include <gtest/gtest.h>

namespace {

class TableOrderHelpTest : public ::testing::Test {
 protected:
  // Restores Korean so that a test which switched to English or another language does not leak
  // that language into later tests.
  void TearDown() override { AppLocale::SetCurrentLanguage(TAppLanguage::Korean); }
};

// The language is set before the page is read because the text depends on it. Splitting on "\r\n"
// means a page that ended with a break would give a trailing empty entry.
QStringList Lines(TAppLanguage language, int page) {
  AppLocale::SetCurrentLanguage(language);
  return TfrmTableOrderHelp::PageText(page).split(QStringLiteral("\r\n"));
}

TEST_F(TableOrderHelpTest, PagesAreJoinedByLineBreaksWithIndentedRowsAndNoBreakAtTheEnd) {
  AppLocale::SetCurrentLanguage(TAppLanguage::English);
  EXPECT_TRUE(TfrmTableOrderHelp::PageText(1).startsWith(
      QStringLiteral("■ Overview\r\nRegister and organize table groups and table names for your store.\r\nThis screen")));
  EXPECT_TRUE(TfrmTableOrderHelp::PageText(2).startsWith(QStringLiteral("■ Basic flow\r\n  1. Select a table on the board")));
  EXPECT_FALSE(TfrmTableOrderHelp::PageText(3).endsWith(QStringLiteral("\n")));
  // Page 7 is past the last page, and the test expects it to give the same text as page 0. The
  // title stays the same one.
  EXPECT_EQ(TfrmTableOrderHelp::PageText(7), TfrmTableOrderHelp::PageText(0));
  EXPECT_EQ(TfrmTableOrderHelp::PageTitle(7), QStringLiteral("Table Order Help"));
}

// In every translated language each line of every page is in that language, laid
// out as the English page is (same lines, same indents, same empty lines).
TEST_F(TableOrderHelpTest, EveryLineOfEveryPageIsTranslated) {
  // Pages 0 to 3 are checked, each against all four translations.
  for (int page = 0; page < 4; ++page) {
    const QStringList english = Lines(TAppLanguage::English, page);
    for (TAppLanguage language :
         {TAppLanguage::Japanese, TAppLanguage::Chinese, TAppLanguage::Vietnamese, TAppLanguage::Spanish}) {
      const QStringList lines = Lines(language, page);
      ASSERT_EQ(lines.size(), english.size()) << page;
      for (qsizetype i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(AppLocale::LanguageCode(language).toStdString() + " page " + std::to_string(page) + ": " +
                     english[i].toStdString());
        EXPECT_EQ(lines[i].isEmpty(), english[i].isEmpty());
        // Two leading spaces mark an indented row, such as a numbered step, so the indent must
        // match line by line.
        EXPECT_EQ(lines[i].startsWith(QStringLiteral("  ")), english[i].startsWith(QStringLiteral("  ")));
        if (!english[i].isEmpty()) {
          // A non-empty line equal to its English one counts as untranslated. Empty lines are
          // skipped because they are the same in every language.
          EXPECT_NE(lines[i], english[i]);
        }
      }
    }
  }
}

}  // namespace
