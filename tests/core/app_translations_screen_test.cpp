#include "core/app_locale.h"
#include "core/app_translations.h"
#include "core/app_translations_data.h"

#include <gtest/gtest.h>

namespace {

class ScreenTranslationTest : public ::testing::Test {
 protected:
  void TearDown() override { AppLocale::SetCurrentLanguage(TAppLanguage::Korean); }
};

// The batch of the screens' own texts is looked up like the others in each of
// the four translated languages, beside the main batches and without clashing
// with any of their keys (a key twice stops the whole table from loading).
TEST_F(ScreenTranslationTest, EveryRowIsFoundInItsLanguage) {
  using AppTranslations::Data::kScreenLanguageBatch;
  const struct {
    TAppLanguage language;
    const char* AppTranslations::Data::TranslationRow::*column;
  } languages[] = {
      {TAppLanguage::Japanese, &AppTranslations::Data::TranslationRow::Japanese},
      {TAppLanguage::Chinese, &AppTranslations::Data::TranslationRow::Chinese},
      {TAppLanguage::Vietnamese, &AppTranslations::Data::TranslationRow::Vietnamese},
      {TAppLanguage::Spanish, &AppTranslations::Data::TranslationRow::Spanish},
  };
  for (const auto& l : languages) {
    AppLocale::SetCurrentLanguage(l.language);
    for (const auto& row : kScreenLanguageBatch) {
      SCOPED_TRACE(std::string(row.English) + " / " + AppLocale::LanguageCode(l.language).toStdString());
      const QString text = QString::fromUtf8(row.*l.column);
      EXPECT_FALSE(text.trimmed().isEmpty());
      EXPECT_EQ(AppTranslations::TranslateText(QString::fromUtf8(row.English)), text);
    }
  }
}

}  // namespace
