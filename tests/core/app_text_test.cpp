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

}  // namespace
