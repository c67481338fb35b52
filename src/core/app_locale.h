#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>

class IAppLanguageStore;

// The user-interface language. Stored as one byte; a value outside 0..5 is read
// as English by the code, name and weekday lookups.
enum class TAppLanguage : std::uint8_t {
  Korean = 0,
  English = 1,
  Japanese = 2,
  Chinese = 3,
  Vietnamese = 4,
  Spanish = 5,
};

// Every user-visible text is written as a (Korean, English) pair and goes through
// LocalText: Korean and English are shown as written, the other four languages
// look the English text up in the translation tables. Main thread only.
namespace AppLocale {

TAppLanguage CurrentLanguage();
// Sets the language in memory only: saves nothing and tells nobody.
void SetCurrentLanguage(TAppLanguage language);
QString LanguageCode(TAppLanguage language);        // "ko", "en", "ja", "zh", "vi", "es"
QString LanguageNativeName(TAppLanguage language);  // "한국어", "English", ...
int LanguageCount();
TAppLanguage ClampLanguage(int value);

// The text of the pair for the current language. For Japanese, Chinese,
// Vietnamese and Spanish a translation-table error is raised to the caller.
QString LocalText(const QString& korean, const QString& english);

// Where the language is kept between runs; start-up installs the data layer's
// store (nullptr: none). Loading or saving without a store raises.
void SetLanguageStore(IAppLanguageStore* store);
// Reads the stored code into the current language (Korean when absent or
// unknown). Errors of the store reach the caller.
void LoadAppLangFromDb();
// Stores the current language's code; the store's error is raised again.
void SaveAppLanguage();

// The header clock: "12/10(목) 09:05" (month/day, weekday of the language, 24-hour time).
QString ShortDateTimeText(const QDateTime& value);

// Whether a table's own name already begins with the word for "table".
bool StartsWithTableWord(const QString& name);

// The fixed text pairs, one routine each.
#define APP_TEXT(name, korean, english) QString name();
#include "core/app_locale_texts.inc"
#undef APP_TEXT

// The routines that fill their pattern with arguments (names, counts, amount texts).
QString TextDeleteTableGroupConfirm(const QString& groupName);
QString TextDeleteTableConfirm(const QString& tableName);
QString TextSplitSelectDestination(const QString& sourceName);
QString TextMoveSelectDestination(const QString& sourceName);
QString TextMergeSelectSecond(const QString& firstName);
QString TextMergeTablesConfirm(const QString& primaryName, const QString& secondName, int totalGuests,
                               const QString& combinedTotalText);
QString TextTablesMerged(const QString& targetName);
QString TextSplitOrderConfirm(const QString& sourceName, const QString& targetName, int selectedLineCount,
                              const QString& moveAmountText);
QString TextSplitOrderDone(const QString& sourceName, const QString& targetName);
QString TextMoveOrderConfirm(const QString& sourceName, const QString& targetName, int guestCount,
                             const QString& currentTotalText);
QString TextTableMoved(const QString& targetName);
QString TextMoreCount(int count);
QString TextGuestCount(int count);  // empty for 0 or less
QString TextElapsedMinutes(int minutes);
QString TextElapsedHours(int hours);
QString TextElapsedHoursMinutes(int hours, int minutes);
QString TextOrdersInPreparationCount(int count);
QString TextCompletedTodayCount(int count);
QString TextItemCount(int count);
QString TextDiscountAmount(const QString& amountText);
QString TextTotalAmount(const QString& amountText);
QString TextSaveOrderStatusFailed(const QString& detail);
QString TextSaveOrderCancelFailed(const QString& detail);

}  // namespace AppLocale

// The three routines the rest of the program calls without the module name.
using AppLocale::LoadAppLangFromDb;
using AppLocale::LocalText;
using AppLocale::SaveAppLanguage;
