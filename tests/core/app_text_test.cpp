#include "core/app_text.h"

#include <gtest/gtest.h>

namespace {

TEST(AppTextFill, PlaceholdersTakeTheArgumentsInOrder) {
  struct Case {
    const char* pattern;
    QStringList args;
    const char* expected;
  };
  const Case cases[] = {
      {"%d X %s", {QStringLiteral("3"), QStringLiteral("Latte")}, "3 X Latte"},
      {"%s(%s%%)", {QStringLiteral("부가세"), QStringLiteral("10")}, "부가세(10%)"},
      {"%u items", {QStringLiteral("7")}, "7 items"},
      // only the three placeholders take an argument: "%x" and a width are left
      // as written and the next "%s" still gets the first argument
      {"%x %s", {QStringLiteral("a")}, "%x a"},
      {"%5d|%d", {QStringLiteral("1")}, "%5d|1"},
      {"%d/%d", {QStringLiteral("1")}, "1/%d"},  // too few arguments
      {"100%", {}, "100%"},                     // a trailing percent sign
      // an argument is text, never a pattern of its own
      {"%s-%s", {QStringLiteral("%s"), QStringLiteral("%d%%")}, "%s-%d%%"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AppText::Fill(QString::fromUtf8(c.pattern), c.args), QString::fromUtf8(c.expected)) << c.pattern;
}

TEST(AppTextCharacterCount, CountsCodePointsNotUtf16Units) {
  const QString cake = QString::fromUcs4(U"\U0001F370", 1);
  const QChar high = cake.at(0), low = cake.at(1);
  struct Case {
    const char* name;
    QString text;
    qsizetype count;
  };
  const Case cases[] = {
      {"empty", QString(), 0},
      {"ascii and Hangul", QStringLiteral("라떼 Latte"), 8},
      {"41 emoji", cake.repeated(41), 41},
      {"emoji between letters", QStringLiteral("a") + cake + QStringLiteral("b"), 3},
      // a lone half of a pair is still one character each
      {"lone high surrogate at the end", QStringLiteral("a") + high, 2},
      {"lone low surrogate", QString(low) + QStringLiteral("a"), 2},
      {"reversed pair", QString(low) + high, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(AppText::CharacterCount(c.text), c.count) << c.name;
}

}  // namespace
