/*
 * Keeps the current interface language and turns every fixed and filled user text into it. Each
 * routine picks its Korean or English pattern through LocalText, which looks up the English one
 * for the other four languages. Filling routines then pass that chosen pattern and their arguments
 * to AppText::Fill, so the translation tables see the pattern with its marks, never the filled
 * text. The language lives in an atomic. LoadAppLangFromDb and SaveAppLanguage move its code
 * through the store that SetLanguageStore installs, which must be done first.
 */
#include "core/app_locale.h"

#include "core/app_error.h"
#include "core/app_language_store.h"
#include "core/app_text.h"
#include "core/app_translations.h"

#include <atomic>

namespace AppLocale {
namespace {

// Atomic because money texts read it from the assistant's worker thread too.
std::atomic<TAppLanguage> gLanguage{TAppLanguage::Korean};

// Not owned here. It stays null until start-up installs the data layer's store.
IAppLanguageStore* gStore = nullptr;

// Both loading and saving go through this, so a missing store raises instead of dereferencing
// null.
IAppLanguageStore& Store() {
  if (!gStore) throw AppError(QStringLiteral("No language store is installed."));
  return *gStore;
}

// Line breaks inside the composed dialog texts are always CR LF, matching the CR LF already inside
// some patterns.
const QString kCrLf = QStringLiteral("\r\n");

struct LanguageInfo {
  const char* code;
  const char* nativeName;
  const char* weekdays[7];  // Sunday first
};

// Indexed by the TAppLanguage value, so the order of rows must follow the enum: row 0 is Korean,
// row 5 is Spanish.
constexpr LanguageInfo kLanguages[] = {
    {"ko", "한국어", {"일", "월", "화", "수", "목", "금", "토"}},
    {"en", "English", {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}},
    {"ja", "日本語", {"日", "月", "火", "水", "木", "金", "土"}},
    {"zh", "中文(简体)", {"日", "一", "二", "三", "四", "五", "六"}},
    {"vi", "Tiếng Việt", {"CN", "T2", "T3", "T4", "T5", "T6", "T7"}},
    {"es", "Español", {"Dom", "Lun", "Mar", "Mié", "Jue", "Vie", "Sáb"}},
};

// An out-of-range value falls back to row 1, English. For example, a stored byte of 9 gives code
// "en" and English weekdays.
const LanguageInfo& Info(TAppLanguage language) {
  const auto index = static_cast<std::size_t>(language);
  return index < std::size(kLanguages) ? kLanguages[index] : kLanguages[1];
}

// The literals are UTF-8 bytes, so both are decoded before the choice. A Korean pattern is
// returned as written.
QString Pattern(const char* korean, const char* english) {
  return LocalText(QString::fromUtf8(korean), QString::fromUtf8(english));
}

QString FillText(const char* korean, const char* english, const QStringList& args) {
  return AppText::Fill(Pattern(korean, english), args);
}

// A count is turned into decimal text and fills the single mark of the pattern.
QString FillCount(const char* korean, const char* english, int count) {
  return FillText(korean, english, {QString::number(count)});
}

}  // namespace

TAppLanguage CurrentLanguage() { return gLanguage; }

void SetCurrentLanguage(TAppLanguage language) { gLanguage = language; }

QString LanguageCode(TAppLanguage language) { return QString::fromUtf8(Info(language).code); }

QString LanguageNativeName(TAppLanguage language) { return QString::fromUtf8(Info(language).nativeName); }

int LanguageCount() { return static_cast<int>(std::size(kLanguages)); }

// Clamps instead of wrapping. For example, -3 gives Korean and 8 gives Spanish, the last of the
// six rows.
TAppLanguage ClampLanguage(int value) {
  if (value < 0) return TAppLanguage::Korean;
  if (value >= LanguageCount()) return static_cast<TAppLanguage>(LanguageCount() - 1);
  return static_cast<TAppLanguage>(value);
}

// gLanguage is read once, so a change made on another thread cannot mix two languages within one
// call.
QString LocalText(const QString& korean, const QString& english) {
  switch (gLanguage.load()) {
    case TAppLanguage::Korean:
      return korean;
    case TAppLanguage::English:
      return english;
    default:
      return AppTranslations::TranslateText(english);
  }
}

void SetLanguageStore(IAppLanguageStore* store) { gStore = store; }

void LoadAppLangFromDb() {
  // Not trimmed: " en" is not a code and gives Korean like any unknown value.
  const QString value = Store().ReadLanguageCode();
  TAppLanguage language = TAppLanguage::Korean;
  // The search starts at row 1: Korean is already the default, and every unmatched value,
  // including an empty one, stays Korean.
  for (int i = 1; i < LanguageCount(); ++i) {
    if (AppText::SameText(value, QString::fromUtf8(kLanguages[i].code))) {
      language = static_cast<TAppLanguage>(i);
      break;
    }
  }
  gLanguage = language;
}

// Saves the code, not the enum number, so the stored value is the same text that LoadAppLangFromDb
// matches.
void SaveAppLanguage() { Store().SaveLanguageCode(LanguageCode(gLanguage.load())); }

// dayOfWeek runs from Monday 1 to Sunday 7, and the modulo moves Sunday to 0. Example: Thursday 10
// December at 09:05 gives index 4, "목" in Korean, and so "12/10(목) 09:05". The month and day are
// not zero-padded.
QString ShortDateTimeText(const QDateTime& value) {
  // The slash is fixed: the header must not change with the system's date settings.
  const int sundayFirst = value.date().dayOfWeek() % 7;
  const QString weekday = QString::fromUtf8(Info(gLanguage.load()).weekdays[sundayFirst]);
  return QStringLiteral("%1/%2(%3) %4")
      .arg(value.date().month())
      .arg(value.date().day())
      .arg(weekday, value.time().toString(QStringLiteral("HH:mm")));
}

// The Korean word is three characters and is compared exactly. The English word is the first five
// characters, compared through SameText, and names shorter than five characters never match it.
bool StartsWithTableWord(const QString& name) {
  const QString trimmed = AppText::Trim(name);
  if (trimmed.isEmpty()) return false;
  if (trimmed.left(3) == QStringLiteral("테이블")) return true;
  return trimmed.size() >= 5 && AppText::SameText(trimmed.left(5), QStringLiteral("Table"));
}

// Each entry of the included list becomes a routine that returns its pair through Pattern. The
// header expands the same list into declarations, so both stay in step.
#define APP_TEXT(name, korean, english) \
  QString name() { return Pattern(korean, english); }
#include "core/app_locale_texts.inc"
#undef APP_TEXT

QString TextDeleteTableGroupConfirm(const QString& groupName) {
  return FillText("테이블 그룹 \"%s\"를 삭제하시겠습니까?", "Delete table group \"%s\"?", {groupName});
}

QString TextDeleteTableConfirm(const QString& tableName) {
  return FillText("테이블 \"%s\"를 삭제하시겠습니까?", "Delete table \"%s\"?", {tableName});
}

QString TextSplitSelectDestination(const QString& sourceName) {
  return FillText("\"%s\" → 옮길 빈 테이블을 선택하세요.", "\"%s\" → select an empty destination table.",
                  {sourceName});
}

QString TextMoveSelectDestination(const QString& sourceName) {
  return FillText("\"%s\" → 이동할 빈 테이블을 선택하세요.", "\"%s\" → select an empty destination table.",
                  {sourceName});
}

QString TextMergeSelectSecond(const QString& firstName) {
  return FillText("\"%s\" → 합석할 두 번째 테이블을 선택하세요.", "\"%s\" → select the second table to merge.",
                  {firstName});
}

// When there are no guests the middle mark is filled with an empty text, so the total line follows
// the question directly. With 4 guests, "Total guests: 4" and a CR LF come first.
QString TextMergeTablesConfirm(const QString& primaryName, const QString& secondName, int totalGuests,
                               const QString& combinedTotalText) {
  const QString guestLine =
      totalGuests >= 1 ? FillCount("합계 인원: %d명", "Total guests: %d", totalGuests) + kCrLf : QString();
  return FillText("\"%s\"와(과) \"%s\" 테이블을 합석하시겠습니까?\r\n%s합계 금액: %s",
                  "Merge \"%s\" with \"%s\"?\r\n%sCombined total: %s",
                  {primaryName, secondName, guestLine, combinedTotalText});
}

QString TextTablesMerged(const QString& targetName) {
  return FillText("\"%s\" 테이블로 합석했습니다.", "Tables merged into \"%s\".", {targetName});
}

// Three separately filled pieces are joined, with a blank line after the question. Each piece is
// translated on its own.
QString TextSplitOrderConfirm(const QString& sourceName, const QString& targetName, int selectedLineCount,
                              const QString& moveAmountText) {
  return FillText("\"%s\" → \"%s\"로 주문을 분리할까요?", "Split order from \"%s\" to \"%s\"?",
                  {sourceName, targetName}) +
         kCrLf + kCrLf + FillCount("선택 품목 수: %d", "Selected lines: %d", selectedLineCount) + kCrLf +
         FillText("이동 금액: %s", "Move amount: %s", {moveAmountText});
}

QString TextSplitOrderDone(const QString& sourceName, const QString& targetName) {
  return FillText("\"%s\"에서 \"%s\"로 주문을 분리했습니다.", "Split order from \"%s\" to \"%s\".",
                  {sourceName, targetName});
}

// The guest line is left out for fewer than one guest. The prepay note always ends the text.
QString TextMoveOrderConfirm(const QString& sourceName, const QString& targetName, int guestCount,
                             const QString& currentTotalText) {
  QString text = FillText("\"%s\" → \"%s\"로 주문을 이동할까요?", "Move order from \"%s\" to \"%s\"?",
                          {sourceName, targetName}) +
                 kCrLf + kCrLf;
  if (guestCount >= 1) text += FillCount("인원: %d명", "Guests: %d", guestCount) + kCrLf;
  return text + FillText("현재 금액: %s", "Current total: %s", {currentTotalText}) + kCrLf +
         Pattern("선결제·더치페이 이력도 함께 이동됩니다.", "Prepay and Dutch pay history will move too.");
}

QString TextTableMoved(const QString& targetName) {
  return FillText("\"%s\" 테이블로 이동했습니다.", "Moved to table \"%s\".", {targetName});
}

QString TextMoreCount(int count) { return FillCount(" 외 %d건", " +%d more", count); }

// The English pattern is just the number. Zero or a negative count gives an empty text, so nothing
// is shown.
QString TextGuestCount(int count) {
  if (count <= 0) return QString();
  return FillCount("%d명", "%d", count);
}

QString TextElapsedMinutes(int minutes) { return FillCount("%d분", "%dm", minutes); }

QString TextElapsedHours(int hours) { return FillCount("%d시간", "%dh", hours); }

QString TextElapsedHoursMinutes(int hours, int minutes) {
  return FillText("%d시간 %d분", "%dh %dm", {QString::number(hours), QString::number(minutes)});
}

QString TextOrdersInPreparationCount(int count) {
  return FillCount("조리 중인 주문 %d", "Orders in preparation %d", count);
}

QString TextCompletedTodayCount(int count) { return FillCount("오늘 완료된 주문 %d", "Completed orders today %d", count); }

QString TextItemCount(int count) { return FillCount("%d개 상품", "%d items", count); }

QString TextDiscountAmount(const QString& amountText) { return FillText("할인: %s", "Discount: %s", {amountText}); }

QString TextTotalAmount(const QString& amountText) { return FillText("합계: %s", "Total: %s", {amountText}); }

QString TextSaveOrderStatusFailed(const QString& detail) {
  return Pattern("주문 상태를 저장하지 못했습니다.", "Failed to save order status.") + kCrLf + detail;
}

QString TextSaveOrderCancelFailed(const QString& detail) {
  return Pattern("주문 취소 상태를 저장하지 못했습니다.", "Failed to save order cancellation.") + kCrLf + detail;
}

}  // namespace AppLocale
