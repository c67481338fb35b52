#include "core/cp949_codec.h"
#include "printing/app_esc_pos_builder.h"
#include "support/escpos_tokenizer.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <utility>

namespace {

QByteArray Hex(const char* hex) { return QByteArray::fromHex(hex); }

QStringList Tokens(const TAppEscPosBuilder& b) {
  const EscPosDocument doc = TokenizeEscPos(b.GetBytes());
  EXPECT_EQ(doc.error, QString());
  return doc.Tokens();
}

TEST(Cp949Codec, ReplacementKeepsTheCountedColumns) {
  Cp949Codec codec;
  // U+0E01 (Thai) is one UTF-16 unit counted as two columns; the emoji is a
  // surrogate pair counted as four.
  const QString thai = QString(QChar(0x0E01));
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
  EXPECT_EQ(codec.Encode(QStringLiteral("a") + thai + QStringLiteral("b")), QByteArray("a??b"));
  EXPECT_EQ(codec.Encode(emoji), QByteArray("????"));
  EXPECT_EQ(codec.Encode(emoji).size(), TAppEscPosBuilder::DisplayWidth(emoji));
}

TEST(EscPosBuilder, CommandBytes) {
  struct Case {
    std::function<void(TAppEscPosBuilder&)> run;
    const char* hex;
  } cases[] = {
      {[](auto& b) { b.Initialize(); }, "1b40"},
      {[](auto& b) { b.Align(1); }, "1b6101"},
      {[](auto& b) { b.Align(2); }, "1b6102"},
      {[](auto& b) { b.Align(3); }, "1b6100"},
      {[](auto& b) { b.Align(-1); }, "1b6100"},
      {[](auto& b) { b.Bold(true); }, "1b4501"},
      {[](auto& b) { b.Bold(false); }, "1b4500"},
      {[](auto& b) { b.SetSize(true, true); }, "1d2111"},
      {[](auto& b) { b.SetSize(false, true); }, "1d2101"},
      {[](auto& b) { b.SetSize(true, false); }, "1d2110"},
      {[](auto& b) { b.SetSize(false, false); }, "1d2100"},
      {[](auto& b) { b.Cut(); }, "1b64041b69"},
      {[](auto& b) { b.Text(QString()); }, ""},
      {[](auto& b) { b.NewLine(0); }, ""},
      {[](auto& b) { b.NewLine(-2); }, ""},
      {[](auto& b) { b.TextLine(QStringLiteral("AB")); }, "41420a"},
      {[](auto& b) { b.Separator(3); }, "2d2d2d0a"},
  };
  for (const auto& c : cases) {
    TAppEscPosBuilder b;
    c.run(b);
    EXPECT_EQ(b.GetBytes().toHex(), QByteArray(c.hex));
  }
}

TEST(EscPosBuilder, EmptyTextLineWritesLineFeedButNoPreviewLine) {
  TAppEscPosBuilder b;
  b.TextLine(QString());
  EXPECT_EQ(b.GetBytes(), QByteArray("\n"));
  EXPECT_EQ(b.GetPreviewText(), QString());
}

TEST(EscPosBuilder, MultipleLineFeedsAddEmptyPreviewLines) {
  TAppEscPosBuilder b;
  b.Text(QStringLiteral("AB"));
  b.NewLine(3);
  EXPECT_EQ(b.GetBytes(), QByteArray("AB\n\n\n"));
  EXPECT_EQ(b.GetPreviewText(), QStringLiteral("AB\n\n\n"));
}

TEST(EscPosBuilder, NewLineZeroStillEndsThePendingLine) {
  TAppEscPosBuilder b;
  b.Text(QStringLiteral("A"));
  b.NewLine(0);
  b.Text(QStringLiteral("B"));
  EXPECT_EQ(b.GetBytes(), QByteArray("AB"));
  EXPECT_EQ(b.GetPreviewText(), QStringLiteral("A\nB\n"));
}

TEST(EscPosBuilder, CutEndsThePendingPreviewLine) {
  TAppEscPosBuilder b;
  b.Text(QStringLiteral("end"));
  b.Cut();
  b.Text(QStringLiteral("next"));
  EXPECT_EQ(b.GetPreviewText(), QStringLiteral("end\nnext\n"));
}

TEST(EscPosBuilder, GetBytesIsACopyAndWritingGoesOn) {
  TAppEscPosBuilder b;
  b.Text(QStringLiteral("A"));
  const QByteArray first = b.GetBytes();
  b.Text(QStringLiteral("B"));
  EXPECT_EQ(first, QByteArray("A"));
  EXPECT_EQ(b.GetBytes(), QByteArray("AB"));
}

TEST(EscPosBuilder, KoreanTextGoesOutInCp949) {
  TAppEscPosBuilder b;
  b.TextLine(QStringLiteral("합계 1,000원"));
  EXPECT_EQ(Tokens(b), (QStringList{QStringLiteral("TEXT 합계 1,000원"), QStringLiteral("LF")}));
  EXPECT_EQ(b.GetBytes().left(4), Hex("c7d5b0e8"));
}

TEST(EscPosBuilder, ControlCharactersInTextNeverReachThePrinterAsCommands) {
  TAppEscPosBuilder b;
  // ESC p 0 would open the cash drawer; the line feed would break the layout.
  QString text;
  for (char16_t u : {u'A', u'\x1b', u'p', u'\0', u'\x19', u'\n', u'B', u'\x7f', u'\x1d', u'V'})
    text.append(QChar(u));
  b.TextLine(text);
  EXPECT_EQ(Tokens(b), (QStringList{QStringLiteral("TEXT A p   B  V"), QStringLiteral("LF")}));
  EXPECT_EQ(b.GetPreviewText(), QStringLiteral("A p   B  V\n"));
}

TEST(EscPosBuilder, Code39UpperCasesFiltersAndCounts) {
  TAppEscPosBuilder b;
  b.Code39(QStringLiteral("a-0012#345x"));  // '#' dropped: ten characters kept
  EXPECT_EQ(b.GetBytes().left(4), Hex("1d6b450a"));
  EXPECT_EQ(Tokens(b), (QStringList{QStringLiteral("CODE39 A-0012345X"), QStringLiteral("LF")}));
  EXPECT_EQ(b.GetPreviewText(), QStringLiteral("[BARCODE:A-0012345X]\n"));
}

TEST(EscPosBuilder, Code39KeepsAtMost32Characters) {
  TAppEscPosBuilder b;
  b.Code39(QString(40, QLatin1Char('7')));
  EXPECT_EQ(Tokens(b), (QStringList{QStringLiteral("CODE39 ") + QString(32, QLatin1Char('7')), QStringLiteral("LF")}));
}

TEST(EscPosBuilder, Code39WithNothingValidDoesNothing) {
  TAppEscPosBuilder b;
  b.Text(QStringLiteral("pending"));
  b.Code39(QStringLiteral("#주문#"));
  EXPECT_EQ(b.GetBytes(), QByteArray("pending"));
  EXPECT_EQ(b.GetPreviewText(), QStringLiteral("pending\n"));
}

TEST(EscPosBuilder, Code39EndsThePendingLineFirst) {
  TAppEscPosBuilder b;
  b.Text(QStringLiteral("no"));
  b.Code39(QStringLiteral("12"));
  EXPECT_EQ(b.GetPreviewText(), QStringLiteral("no\n[BARCODE:12]\n"));
}

TEST(EscPosBuilder, DisplayWidthAndPadding) {
  EXPECT_EQ(TAppEscPosBuilder::DisplayWidth(QStringLiteral("가나다12")), 8);
  EXPECT_EQ(TAppEscPosBuilder::DisplayWidth(QString()), 0);
  EXPECT_EQ(TAppEscPosBuilder::PadRightTo(QStringLiteral("가1"), 6), QStringLiteral("가1   "));
  EXPECT_EQ(TAppEscPosBuilder::PadLeftTo(QStringLiteral("가1"), 6), QStringLiteral("   가1"));
  EXPECT_EQ(TAppEscPosBuilder::PadLeftTo(QStringLiteral("7"), 3, QLatin1Char('0')), QStringLiteral("007"));
  const QString thirty(30, QLatin1Char('x'));
  EXPECT_EQ(TAppEscPosBuilder::PadLeftTo(thirty, 14), thirty);
  EXPECT_EQ(TAppEscPosBuilder::PadRightTo(thirty, 14), thirty);
}

TEST(EscPosBuilder, WrapBreaksBetweenCharactersWithinTheWidth) {
  struct Case {
    QString text;
    int width;
    int indent;
    QStringList expected;
  };
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // a surrogate pair, four columns
  const Case cases[] = {
      {QStringLiteral("가나다"), 6, 2, {QStringLiteral("가나다")}},  // fits: unchanged
      {QStringLiteral("가나다라마"), 5, 2,
       {QStringLiteral("가나"), QStringLiteral("  다"), QStringLiteral("  라"), QStringLiteral("  마")}},
      {QStringLiteral("1 X 가나다라마바사아자차카타"), 21, 2,
       {QStringLiteral("1 X 가나다라마바사아"), QStringLiteral("  자차카타")}},
      // a blank in the second half of the line is the better place to break
      {QStringLiteral("The quick brown fox jumps"), 10, 2,
       {QStringLiteral("The quick"), QStringLiteral("  brown"), QStringLiteral("  fox"), QStringLiteral("  jumps")}},
      {QStringLiteral("ab") + emoji + QStringLiteral("cd"), 6, 2, {QStringLiteral("ab") + emoji, QStringLiteral("  cd")}},
      {QStringLiteral("ab") + emoji + QStringLiteral("cd"), 5, 0, {QStringLiteral("ab"), emoji + QStringLiteral("c"), QStringLiteral("d")}},
      // a name stored decomposed is measured and cut as the syllables it prints
      {QStringLiteral("한글한글").normalized(QString::NormalizationForm_D), 4, 0,
       {QStringLiteral("한글"), QStringLiteral("한글")}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TAppEscPosBuilder::WrapText(c.text, c.width, c.indent), c.expected) << c.text.toStdString();
}

TEST(EscPosBuilder, WrapOfMixedTextKeepsEveryCharacterAndEveryLineWithinTheWidth) {
  // Korean, Latin, blanks, an accented letter (printed as its base letter) and
  // a surrogate pair in random order, over widths down to two columns.
  const QStringList alphabet = {QStringLiteral("가"), QStringLiteral("a"), QStringLiteral(" "), QStringLiteral("é"),
                                QString::fromUtf8("\xF0\x9F\x98\x80"), QStringLiteral("1"), QStringLiteral("·")};
  std::mt19937 random(14);
  for (int round = 0; round < 400; ++round) {
    QString text;
    const int length = static_cast<int>(random() % 60);
    for (int i = 0; i < length; ++i) text += alphabet[static_cast<int>(random() % alphabet.size())];
    const int width = 2 + static_cast<int>(random() % 41);
    const int indent = static_cast<int>(random() % 5);
    const QStringList pieces = TAppEscPosBuilder::WrapText(text, width, indent);
    QString joined;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
      const QString& piece = pieces[i];
      const QString body = piece.trimmed();
      // only a lone character wider than the whole line may stand out
      if (TAppEscPosBuilder::DisplayWidth(piece) > width) {
        EXPECT_EQ(body, QString::fromUtf8("\xF0\x9F\x98\x80")) << text.toStdString() << " / " << width;
      }
      if (!body.isEmpty()) {
        EXPECT_FALSE(body.back().isHighSurrogate() || body.front().isLowSurrogate()) << text.toStdString();
      }
      joined += piece;
    }
    EXPECT_EQ(joined.remove(QLatin1Char(' ')), TAppEscPosBuilder::PrintableText(text).remove(QLatin1Char(' ')))
        << text.toStdString() << " / " << width;
  }
}

TEST(EscPosBuilder, TextLineBreaksAtThePrintWidthOfTheCurrentSize) {
  TAppEscPosBuilder b;
  b.TextLine(QString(43, QLatin1Char('a')));
  b.SetSize(true, true);
  b.TextLine(QStringLiteral("가나다라마바사아자차카"));  // 22 columns at double width
  b.Align(1);
  b.TextLine(QStringLiteral("가나다라마바사아자차카"));  // centred: the printer places it, no indent
  b.SetSize(false, true);  // double height only: the normal width
  b.Align(0);
  b.TextLine(QString(42, QLatin1Char('b')));
  EXPECT_EQ(Tokens(b), (QStringList{QStringLiteral("TEXT ") + QString(42, QLatin1Char('a')), QStringLiteral("LF"),
                                    QStringLiteral("TEXT   a"), QStringLiteral("LF"), QStringLiteral("SIZE 0x11"),
                                    QStringLiteral("TEXT 가나다라마바사아자차"), QStringLiteral("LF"),
                                    QStringLiteral("TEXT   카"), QStringLiteral("LF"), QStringLiteral("ALIGN 1"),
                                    QStringLiteral("TEXT 가나다라마바사아자차"), QStringLiteral("LF"),
                                    QStringLiteral("TEXT 카"), QStringLiteral("LF"), QStringLiteral("SIZE 0x01"),
                                    QStringLiteral("ALIGN 0"), QStringLiteral("TEXT ") + QString(42, QLatin1Char('b')),
                                    QStringLiteral("LF")}));
  EXPECT_TRUE(b.GetPreviewText().startsWith(QString(42, QLatin1Char('a')) + QStringLiteral("\n  a\n가나다라마바사아자차\n  카\n")));
}

TEST(EscPosBuilder, DecomposedHangulPrintsAsSyllablesAndC1ControlsAsBlanks) {
  TAppEscPosBuilder b;
  b.TextLine(QStringLiteral("아메리카노").normalized(QString::NormalizationForm_D) + QChar(0x85) + QStringLiteral("1"));
  EXPECT_EQ(Tokens(b), (QStringList{QStringLiteral("TEXT 아메리카노 1"), QStringLiteral("LF")}));
  EXPECT_FALSE(b.GetBytes().contains('?'));
}

// Accented Latin letters code page 949 does not hold print as their base
// letter, one column each, so a Spanish or Vietnamese name reads and lines up;
// Vietnamese Đ and đ print as D and d alike. Letters the code page holds
// print as themselves; others, Latin or not, as '?'.
TEST(EscPosBuilder, AccentedLatinLettersPrintAsTheirBaseLetter) {
  const struct {
    const char* text;
    const char* printed;  // as the tokenizer decodes the bytes
  } cases[] = {
      {"Café con leche", "Cafe con leche"},
      {"Cà phê sữa đá", "Ca phe sua da"},
      {"ĐẬU HŨ CHIÊN", "DAU HU CHIEN"},
      {"Ñandú · Łódź · Ørsted · Ħal · Ŧ", "Nandu · Łodz · Ørsted · Ħal · Ŧ"},
      {"Đà Nẵng, đậu", "Da Nang, dau"},
      {"Crème brûlée, Müsli, Ça", "Creme brulee, Musli, Ca"},
      {"Cafe\u0301", "Cafe"},  // stored decomposed
      {"Æbleskiver Straße", "Æbleskiver Straße"},  // whole letters of the code page
      {"café 아메리카노", "cafe 아메리카노"},
      {"ɛ ά ก", "?? ?? ??"},  // no base letter, not in the code page
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const QString text = QString::fromUtf8(c.text);
    TAppEscPosBuilder b;
    b.TextLine(text);
    EXPECT_EQ(Tokens(b), (QStringList{QStringLiteral("TEXT ") + QString::fromUtf8(c.printed), QStringLiteral("LF")}));
    // The layout counts what goes to paper: one column for each folded letter.
    const QString printable = TAppEscPosBuilder::PrintableText(text);
    Cp949Codec codec;
    EXPECT_EQ(codec.Encode(printable).size(), TAppEscPosBuilder::DisplayWidth(printable));
  }
}

// Each stroked letter code page 949 holds goes to paper as its own two bytes,
// not folded to a base letter.
TEST(EscPosBuilder, StrokedLettersTheCodePageHoldsAreNotFolded) {
  Cp949Codec codec;
  for (const char* letter : {"Ø", "ø", "Ł", "ł", "Ħ", "ħ", "Ŧ", "ŧ"}) {
    const QString s = QString::fromUtf8(letter);
    SCOPED_TRACE(letter);
    EXPECT_TRUE(codec.Holds(s));
    EXPECT_EQ(TAppEscPosBuilder::PrintableText(s), s);
    TAppEscPosBuilder b;
    b.Text(s);
    EXPECT_EQ(b.GetBytes(), codec.Encode(s));
    EXPECT_EQ(b.GetBytes().size(), 2);
  }
  EXPECT_FALSE(codec.Holds(QStringLiteral("é")));

  // Across the Latin blocks: every letter the code page holds prints as itself
  // (but Vietnamese đ, which goes with Đ), and what is folded is a plain letter.
  int folded = 0;
  for (const auto& [from, to] : {std::pair<char16_t, char16_t>{0x80, 0x24F}, {0x1E00, 0x1EFF}}) {
    for (char16_t u = from; u <= to; ++u) {
      const QString letter(QChar{u});
      if (!letter.at(0).isLetter() || letter.normalized(QString::NormalizationForm_C) != letter) continue;
      SCOPED_TRACE(letter.toStdString());
      const QString printed = TAppEscPosBuilder::PrintableText(letter);
      if (codec.Holds(letter) && u != 0x0111) {
        EXPECT_EQ(printed, letter);
      }
      if (printed != letter) {
        ++folded;
        ASSERT_EQ(printed.size(), 1);
        EXPECT_LT(printed.at(0).unicode(), 0x80);
      }
    }
  }
  EXPECT_GT(folded, 100);
}

TEST(EscPosTokenizer, RejectsStrayAndTruncatedCommands) {
  EXPECT_NE(TokenizeEscPos(Hex("4107")).error, QString());    // BEL
  EXPECT_NE(TokenizeEscPos(Hex("1b61")).error, QString());    // ESC a without n
  EXPECT_NE(TokenizeEscPos(Hex("1b7a00")).error, QString());  // unknown ESC z
  EXPECT_NE(TokenizeEscPos(Hex("1d6b4505414243")).error, QString());
  EXPECT_EQ(TokenizeEscPos(Hex("1b401b64041b69")).Tokens(),
            (QStringList{QStringLiteral("INIT"), QStringLiteral("FEED 4"), QStringLiteral("CUT")}));
}

}  // namespace
