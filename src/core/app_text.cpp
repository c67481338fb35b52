/*
 * Implements the program's text rules directly on UTF-16 code units, without locale or Unicode
 * case tables, and Fill as a small hand-written placeholder scanner.
 */
#include "core/app_text.h"

namespace AppText {

QString Trim(const QString& s) {
  qsizetype begin = 0;
  qsizetype end = s.size();
  while (begin < end && s.at(begin).unicode() <= 0x20) ++begin;
  while (end > begin && s.at(end - 1).unicode() <= 0x20) --end;
  return s.mid(begin, end - begin);
}

bool IsBlank(const QString& s) { return Trim(s).isEmpty(); }

QString LowerAscii(const QString& s) {
  QString out = s;
  for (QChar& c : out)
    if (c.unicode() >= 'A' && c.unicode() <= 'Z') c = QChar(c.unicode() + 32);
  return out;
}

QString UpperAscii(const QString& s) {
  QString out = s;
  for (QChar& c : out)
    if (c.unicode() >= 'a' && c.unicode() <= 'z') c = QChar(c.unicode() - 32);
  return out;
}

bool SameText(const QString& a, const QString& b) {
  return a.size() == b.size() && LowerAscii(a) == LowerAscii(b);
}

bool ContainsText(const QString& haystack, const QString& needle) {
  return LowerAscii(haystack).contains(LowerAscii(needle));
}

bool StartsWithText(const QString& s, const QString& prefix) {
  return LowerAscii(s).startsWith(LowerAscii(prefix));
}

qsizetype CharacterCount(const QString& s) {
  qsizetype count = s.size();
  for (qsizetype i = 0; i + 1 < s.size(); ++i)
    if (s.at(i).isHighSurrogate() && s.at(i + 1).isLowSurrogate()) --count, ++i;
  return count;
}

QString Fill(const QString& pattern, const QStringList& args) {
  QString out;
  out.reserve(pattern.size() + 16);
  qsizetype next = 0;
  for (qsizetype i = 0; i < pattern.size(); ++i) {
    const QChar c = pattern.at(i);
    if (c != QLatin1Char('%') || i + 1 >= pattern.size()) {
      out.append(c);
      continue;
    }
    const QChar conversion = pattern.at(i + 1);
    if (conversion == QLatin1Char('%')) {
      out.append(QLatin1Char('%'));
      ++i;
    } else if ((conversion == QLatin1Char('s') || conversion == QLatin1Char('d') || conversion == QLatin1Char('u')) &&
               next < args.size()) {
      // The argument is appended verbatim and never scanned again, so a "%s" inside it stays
      // literal.
      out.append(args.at(next++));
      ++i;
    } else {
      // Only the "%" is copied here, and the next character is handled on the next pass, so "%x"
      // comes out unchanged and "%s" with no argument left stays "%s".
      out.append(c);
    }
  }
  return out;
}

}  // namespace AppText
