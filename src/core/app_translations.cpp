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

bool IsTranslated(TAppLanguage language) { return Column(Data::kMainBatch[0], language) != nullptr; }

QHash<QString, QString>& Table() {
  if (!gTable) gTable = std::make_unique<QHash<QString, QString>>();
  return *gTable;
}

template <std::size_t N>
void AddBatch(const TranslationRow (&rows)[N], TAppLanguage language) {
  QHash<QString, QString>& table = Table();
  for (const TranslationRow& row : rows) {
    const QString key = QString::fromUtf8(row.English);
    // A key twice would silently let one translation shadow the other.
    if (table.contains(key)) throw AppError(QStringLiteral("Duplicate translation key: ") + key);
    table.insert(key, QString::fromUtf8(Column(row, language)));
  }
}

void FillMainAndTableBoard(TAppLanguage language) {
  AddBatch(Data::kMainBatch, language);
  AddBatch(Data::kRefundBatch, language);
  AddBatch(Data::kServerBatch, language);
  AddBatch(Data::kAssistantChatBatch, language);
  FillTableScreenTexts(language);
}

}  // namespace

void FillJapanese() { FillMainAndTableBoard(TAppLanguage::Japanese); }
void FillChinese() { FillMainAndTableBoard(TAppLanguage::Chinese); }
void FillVietnamese() { FillMainAndTableBoard(TAppLanguage::Vietnamese); }
void FillSpanish() { FillMainAndTableBoard(TAppLanguage::Spanish); }

void FillTableScreenTexts(TAppLanguage language) {
  if (!IsTranslated(language)) return;
  AddBatch(Data::kTableBoardBatch, language);
}

void EnsureTranslationTable() {
  const TAppLanguage language = AppLocale::CurrentLanguage();
  if (gTable && gTableLanguage == language) return;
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
    gTableLanguage = language;
  } catch (const std::exception& e) {
    gTableLanguage = TAppLanguage::Korean;
    if (gTable) gTable->clear();
    throw AppError(QStringLiteral("Failed to load translations for ") + AppLocale::LanguageCode(language) +
                   QStringLiteral(": ") + ExceptionMessage(e));
  }
}

QString TranslateText(const QString& english) {
  EnsureTranslationTable();
  if (gTable && !gTable->isEmpty()) {
    const auto it = gTable->constFind(english);
    if (it != gTable->constEnd()) return it.value();
  }
  return english;
}

std::vector<std::pair<QString, QString>> Pairs(TAppLanguage language) {
  std::vector<std::pair<QString, QString>> pairs;
  if (!IsTranslated(language)) return pairs;
  pairs.reserve(std::size(Data::kMainBatch) + std::size(Data::kTableBoardBatch) + std::size(Data::kRefundBatch) +
                std::size(Data::kServerBatch) + std::size(Data::kAssistantChatBatch));
  const auto append = [&](const auto& rows) {
    for (const TranslationRow& row : rows)
      pairs.emplace_back(QString::fromUtf8(row.English), QString::fromUtf8(Column(row, language)));
  };
  append(Data::kMainBatch);
  append(Data::kTableBoardBatch);
  append(Data::kRefundBatch);
  append(Data::kServerBatch);
  append(Data::kAssistantChatBatch);
  return pairs;
}

void SetFillHookForTests(std::function<void(TAppLanguage)> hook) {
  gFillHook = std::move(hook);
  // The next lookup builds again, so the hook takes effect.
  gTableLanguage = TAppLanguage::Korean;
  gTable.reset();
}

}  // namespace AppTranslations
