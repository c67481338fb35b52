/*
 * Checks the table card two ways: the pure text and colour helpers of AppTableCardText, and the
 * painted TAppTableCard widget. The text tests switch the language with a scoped guard and compare
 * results case by case. The widget tests grab the card into an image and read single pixels, and
 * they record the card's signals while simulated taps go in. The age chip takes its time from the
 * shared app clock, which ScopedClock pins, so moving that clock and grabbing again repaints the
 * chip without new data.
 */
#include "core/app_clock.h"
#include "core/app_locale.h"
#include "support/temp_env.h"
#include "ui/kit/app_table_card.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Sets the app language for one scope and puts back the previous language on destruction, so a
// failed expectation cannot leak the language into later tests.
struct Lang {
  explicit Lang(TAppLanguage l) : old(AppLocale::CurrentLanguage()) { AppLocale::SetCurrentLanguage(l); }
  ~Lang() { AppLocale::SetCurrentLanguage(old); }
  TAppLanguage old;
};

// Flushes the posted-event queue three times, because handlers run during one pass can post
// further events that only a later pass delivers.
void Drain() {
  for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents();
}

// Renders the widget off screen with grab() and reads one pixel, so the test needs no visible
// window and no screenshot of the desktop.
QColor At(QWidget& w, int x, int y) { return QColor(w.grab().toImage().pixel(x, y)); }

}  // namespace

// A bare name such as "5" or "창가" gets the table word in front, while a name that already starts
// with it ("테이블 7" or "Table 3") is kept as is. A blank or whitespace-only name becomes the table
// word alone. The guest count is added only for an active table with guests: ("5", true, 3) gives
// "테이블 5 · 3명", but ("5", false, 3) and ("  ", true, 0) add no count.
TEST(TableCardText, HeaderPutsTheTableWordInFrontOfABareNameAndGuestsWhenOccupied) {
  Lang ko(TAppLanguage::Korean);
  struct Case {
    QString name;
    bool active;
    int guests;
    QString expected;
  } cases[] = {
      {"5", true, 3, "테이블 5 · 3명"},   {"5", false, 3, "테이블 5"},          {"", false, 0, "테이블"},
      {"  ", true, 0, "테이블"},            {"테이블 7", true, 0, "테이블 7"}, {"Table 3", true, 2, "Table 3 · 2명"},
      {"창가", true, 0, "테이블 창가"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AppTableCardText::HeaderText(c.name, c.active, c.guests), c.expected) << c.name.toStdString();
  // In English the count is appended as the bare number, with no unit.
  Lang en(TAppLanguage::English);
  EXPECT_EQ(AppTableCardText::HeaderText("5", true, 3), "Table 5 · 3");
}

// With now at 13:00, a start of 11:45 gives 75 minutes and "1시간 15분", and a start of 12:01:30
// written with a space instead of 'T' is still parsed and gives 58, because the half minute is
// dropped. A start in the future and text that cannot be parsed both give 0, shown as "방금". The
// chip text colour changes at 30 minutes (29 and 30 differ) and again somewhere between 58 and 75.
TEST(TableCardText, ElapsedTextAndChipColoursFollowTheAgeOfTheOrder) {
  Lang ko(TAppLanguage::Korean);
  const QDateTime now(QDate(2026, 3, 1), QTime(13, 0, 0));
  struct Case {
    QString started;
    int minutes;
    QString text;
    QColor chipText;
  } cases[] = {
      {"2026-03-01T11:45:00", 75, "1시간 15분", QColor(0xEF4444)},
      {"2026-03-01T11:00:00", 120, "2시간", QColor(0xEF4444)},
      {"2026-03-01T12:31:00", 29, "29분", QColor(0x3B82F6)},
      {"2026-03-01T12:30:00", 30, "30분", QColor(0x0B9EF5)},
      {"2026-03-01 12:01:30", 58, "58분", QColor(0x0B9EF5)},
      {"2026-03-01T13:10:00", 0, "방금", QColor(0x3B82F6)},  // in the future
      {"not a time", 0, "방금", QColor(0x3B82F6)},
  };
  for (const Case& c : cases) {
    const int minutes = AppTableCardText::ElapsedMinutes(c.started, now);
    EXPECT_EQ(minutes, c.minutes) << c.started.toStdString();
    EXPECT_EQ(AppTableCardText::ElapsedText(minutes), c.text);
    QColor bg, text;
    AppTableCardText::ElapsedChipColors(true, minutes, bg, text);
    EXPECT_EQ(text, c.chipText) << c.started.toStdString();
  }
  Lang en(TAppLanguage::English);
  EXPECT_EQ(AppTableCardText::ElapsedText(75), "1h 15m");
}

// Pieces are trimmed and blank ones dropped, so "아메리카노, 라떼, ,케이크" leaves three items. At most two
// lines are shown, and the second line counts whatever is left over: with three items that is one,
// with a,b,c,d it is two.
TEST(TableCardText, ItemLinesDropBlankPiecesAndCountTheRest) {
  Lang ko(TAppLanguage::Korean);
  EXPECT_EQ(AppTableCardText::ItemLines("아메리카노, 라떼, ,케이크"), QStringList({"• 아메리카노", "• 라떼 외 1건"}));
  EXPECT_EQ(AppTableCardText::ItemLines(" 라떼 "), QStringList({"• 라떼"}));
  EXPECT_TRUE(AppTableCardText::ItemLines(" , ").isEmpty());
  Lang en(TAppLanguage::English);
  EXPECT_EQ(AppTableCardText::ItemLines("a,b,c,d"), QStringList({"• a", "• b +2 more"}));
  // From these three cases: a height below 112 fits no item line, 112 up to 137 fits one, and 138
  // fits two.
  EXPECT_EQ(AppTableCardText::ItemLineCapacity(137, 138, 112), 1);
  EXPECT_EQ(AppTableCardText::ItemLineCapacity(138, 138, 112), 2);
  EXPECT_EQ(AppTableCardText::ItemLineCapacity(111, 138, 112), 0);
}

// HideStatus leaves a card with only its header, and selection fills the body and colours the top
// edge, which the pixel at y=0 reads.
TEST(TableCard, HeaderOnlySelectedCardIsFilledBlueWithABlueBorder) {
  TAppTableCard card;
  card.resize(190, 168);
  card.SetTableName("1");
  card.HideStatus = true;
  card.SetSelected(true);
  EXPECT_EQ(At(card, 95, 120), QColor(0xEFF6FF));
  EXPECT_EQ(At(card, 95, 0), QColor(0x3B82F6));
  card.SetSelected(false);
  EXPECT_EQ(At(card, 95, 120), QColor(0xFFFFFF));
}

TEST(TableCard, OccupiedCardPaintsTheAgeChipInTheColourOfItsAge) {
  // Pins the app clock that the card reads when it paints, so the chip's age depends on this value
  // and not on the wall clock.
  ScopedClock clock(QDateTime(QDate(2026, 3, 1), QTime(13, 0, 0)));
  TAppTableCard card;
  card.resize(190, 168);
  // The order started at 11:45 and the clock reads 13:00, so the order is 75 minutes old, which is
  // the oldest band in the text test.
  card.SetTableData("3", "active", "2026-03-01T11:45:00", "라떼", 2, 9000, true, false, false, false);
  // The chip starts 14 px in, just under the header.
  const QImage image = card.grab().toImage();
  bool sawRedChip = false;
  for (int y = 0; y < 80 && !sawRedChip; ++y)
    if (QColor(image.pixel(16, y)) == QColor(0xECEDFD)) sawRedChip = true;
  EXPECT_TRUE(sawRedChip);
  // Thirty minutes later the repaint shows the next colour band without new data.
  clock.Get().Set(QDateTime(QDate(2026, 3, 1), QTime(12, 0, 0)));
  const QImage younger = card.grab().toImage();
  bool sawBlue = false;
  for (int y = 0; y < 80 && !sawBlue; ++y)
    if (QColor(younger.pixel(16, y)) == QColor(0xEFF6FF)) sawBlue = true;
  EXPECT_TRUE(sawBlue);
}

// Checks that a tap on the menu button is taken by the menu alone and leaves no pressed state
// behind that would swallow the next tap on the body.
TEST(TableCard, MenuButtonTapRaisesOnlyTheMenuEventAndTheNextBodyTapClicks) {
  TAppTableCard card;
  card.resize(190, 168);
  card.SetShowMenuButton(true);
  card.show();
  QSignalSpy clicks(&card, &TAppTableCard::OnClick);
  QSignalSpy menu(&card, &TAppTableCard::OnMenuClick);
  const QPoint onMenu = card.MenuButtonRect().center();
  // The tap position comes from the card's own MenuButtonRect, so the test follows the layout if
  // the button moves.
  QTest::mouseClick(&card, Qt::LeftButton, {}, onMenu);
  Drain();
  EXPECT_EQ(menu.count(), 1);
  EXPECT_EQ(clicks.count(), 0);
  // A point in the body well away from the menu button, which must now raise a plain click.
  QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(95, 120));
  Drain();
  EXPECT_EQ(clicks.count(), 1);
  EXPECT_EQ(menu.count(), 1);
}
