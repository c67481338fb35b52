/*
 * Builds one English-keyed map for the current language from the compiled row batches and answers
 * lookups from it. TranslateText calls EnsureTranslationTable before every lookup. That call
 * rebuilds the map whenever the current language differs from the language the map was built for,
 * and the lookup falls back to the English text. Pairs and Batches give the same rows in kBatches
 * order without touching the map. The test hook runs inside each build, before the build counts as
 * done.
 */
#include "core/app_translations.h"

#include "core/app_error.h"
#include "core/app_translations_data.h"

#include <QHash>

#include <iterator>
#include <memory>

namespace AppTranslations {
namespace {

using Data::TranslationRow;

std::unique_ptr<QHash<QString, QString>> gTable;
// Because Korean is also a real language, a Korean session keeps its empty map after the first
// build and does not rebuild until the language changes.
TAppLanguage gTableLanguage = TAppLanguage::Korean;  // Korean: built for no language
std::function<void(TAppLanguage)> gFillHook;

const char* Column(const TranslationRow& row, TAppLanguage language) {
  switch (language) {
    case TAppLanguage::Japanese:
      return row.Japanese;
    case TAppLanguage::Chinese:
      return row.Chinese;
    case TAppLanguage::Vietnamese:
      return row.Vietnamese;
    case TAppLanguage::Spanish:
      return row.Spanish;
    default:
      return nullptr;
  }
}

// A language maps to the same column for every row, so the first main row decides for all batches.
bool IsTranslated(TAppLanguage language) { return Column(Data::kMainBatch[0], language) != nullptr; }

QHash<QString, QString>& Table() {
  if (!gTable) gTable = std::make_unique<QHash<QString, QString>>();
  return *gTable;
}

void AddBatch(const Data::TranslationBatch& batch, TAppLanguage language) {
  QHash<QString, QString>& table = Table();
  for (const TranslationRow& row : batch) {
    const QString key = QString::fromUtf8(row.English);
    // A key twice would silently let one translation shadow the other.
    if (table.contains(key)) throw AppError(QStringLiteral("Duplicate translation key: ") + key);
    table.insert(key, QString::fromUtf8(Column(row, language)));
  }
}

template <std::size_t N>
constexpr Data::TranslationBatch Of(const TranslationRow (&rows)[N]) {
  return {rows, N};
}

// Every batch, in the order Pairs lists them: the main one, the table board's,
// then one per screen or feature.
const Data::TranslationBatch kBatches[] = {
    Of(Data::kMainBatch),
    Of(Data::kTableBoardBatch),
    Of(Data::kRefundBatch),
    Of(Data::kScreenLanguageBatch),
    Of(Data::kCatalogCsvBatch),
    Of(Data::kPaymentCloseBatch),
    Of(Data::kServerBatch),
    Of(Data::kSettingsBatch),
    Of(Data::kHistoryLayoutBatch),
    Of(Data::kUpdateBatch),
    Of(Data::kSyncBatch),
    Of(Data::kAssistantChatBatch),
    Of(Data::kMenuManagementBatch),
    Of(Data::kTableHelpBatch),
};

void FillMainAndTableBoard(TAppLanguage language) {
  for (const Data::TranslationBatch& batch : kBatches)
    if (batch.Rows != Data::kTableBoardBatch) AddBatch(batch, language);
  FillTableScreenTexts(language);
}

}  // namespace

void FillJapanese() { FillMainAndTableBoard(TAppLanguage::Japanese); }
void FillChinese() { FillMainAndTableBoard(TAppLanguage::Chinese); }
void FillVietnamese() { FillMainAndTableBoard(TAppLanguage::Vietnamese); }
void FillSpanish() { FillMainAndTableBoard(TAppLanguage::Spanish); }

void FillTableScreenTexts(TAppLanguage language) {
  if (!IsTranslated(language)) return;
  AddBatch(Of(Data::kTableBoardBatch), language);
}

void EnsureTranslationTable() {
  const TAppLanguage language = AppLocale::CurrentLanguage();
  if (gTable && gTableLanguage == language) return;
  // The previous language's pairs are dropped before filling, so they cannot trip the
  // duplicate-key check.
  Table().clear();
  try {
    switch (language) {
      case TAppLanguage::Japanese:
        FillJapanese();
        break;
      case TAppLanguage::Chinese:
        FillChinese();
        break;
      case TAppLanguage::Vietnamese:
        FillVietnamese();
        break;
      case TAppLanguage::Spanish:
        FillSpanish();
        break;
      default:
        break;
    }
    if (gFillHook) gFillHook(language);
    // The language is marked only after the fill and the hook succeed, so a failed build is tried
    // again on the next lookup.
    gTableLanguage = language;
  } catch (const std::exception& e) {
    // A half-filled map is emptied and marked as built for no language, so no lookup ever sees
    // part of a language.
    gTableLanguage = TAppLanguage::Korean;
    if (gTable) gTable->clear();
    throw AppError(QStringLiteral("Failed to load translations for ") + AppLocale::LanguageCode(language) +
                   QStringLiteral(": ") + ExceptionMessage(e));
  }
}

QString TranslateText(const QString& english) {
  EnsureTranslationTable();
  // An empty map, as for Korean or English, skips the search and returns the English text.
  if (gTable && !gTable->isEmpty()) {
    const auto it = gTable->constFind(english);
    if (it != gTable->constEnd()) return it.value();
  }
  return english;
}

std::vector<std::pair<QString, QString>> Pairs(TAppLanguage language) {
  std::vector<std::pair<QString, QString>> pairs;
  if (!IsTranslated(language)) return pairs;
  for (const Data::TranslationBatch& batch : kBatches)
    for (const TranslationRow& row : batch)
      pairs.emplace_back(QString::fromUtf8(row.English), QString::fromUtf8(Column(row, language)));
  return pairs;
}

std::span<const Data::TranslationBatch> Batches() { return kBatches; }

void SetFillHookForTests(std::function<void(TAppLanguage)> hook) {
  gFillHook = std::move(hook);
  // The next lookup builds again, so the hook takes effect.
  gTableLanguage = TAppLanguage::Korean;
  gTable.reset();
}

}  // namespace AppTranslations
