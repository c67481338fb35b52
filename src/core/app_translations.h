#pragma once

#include "core/app_locale.h"

#include <QString>

#include <functional>
#include <span>
#include <utility>
#include <vector>

// English-keyed translations into Japanese, Chinese, Vietnamese and Spanish,
// compiled into the program. One map of one language exists at a time; it is
// built on the first lookup after a language change. Main thread only.
namespace AppTranslations {

namespace Data {
struct TranslationBatch;
}

// The translation of the English text in the current language, or the text itself.
// Raises "Failed to load translations for <code>: <message>" when the map cannot be built.
QString TranslateText(const QString& english);

// Makes the map hold the pairs of the current language.
void EnsureTranslationTable();

// Each adds the language's main batch, then its table-board batch. Adding a key
// that the map already holds raises.
void FillJapanese();
void FillChinese();
void FillVietnamese();
void FillSpanish();
// The table-board batch of Japanese, Chinese, Vietnamese or Spanish; any other
// language adds nothing.
void FillTableScreenTexts(TAppLanguage language);

// Every (English, translation) pair of a language in table order, main batch
// first; empty for Korean, English and unknown values.
std::vector<std::pair<QString, QString>> Pairs(TAppLanguage language);
// Every batch of rows, in the order Pairs lists them.
std::span<const Data::TranslationBatch> Batches();

// Tests: called after the map was filled and before it is marked as built;
// throwing from it makes the build fail. An empty function removes it.
void SetFillHookForTests(std::function<void(TAppLanguage)> hook);

}  // namespace AppTranslations

using AppTranslations::TranslateText;
