#pragma once

#include <QString>
#include <QStringList>

// The two text rules used all over the program: "trim" strips everything at or
// below U+0020 from both ends, and "ignoring case" folds ASCII letters only, so a
// Korean or Turkish text never changes meaning under a locale's case rules.
namespace AppText {

QString Trim(const QString& s);
bool IsBlank(const QString& s);
QString LowerAscii(const QString& s);
QString UpperAscii(const QString& s);
bool SameText(const QString& a, const QString& b);
bool ContainsText(const QString& haystack, const QString& needle);  // ASCII case-insensitive
bool StartsWithText(const QString& s, const QString& prefix);       // ASCII case-insensitive
// Length in characters (code points), as every text limit counts it: a letter
// outside the basic plane, an emoji, is one character, not two UTF-16 units.
qsizetype CharacterCount(const QString& s);

// Fills the program's message patterns, translated ones included: "%s", "%d"
// and "%u" each take the next argument as it is (callers format numbers
// themselves), "%%" is a percent sign. Any other "%" sequence ("%x", "%5d") is
// printed as written and takes no argument, so a pattern can never shift its
// arguments onto the wrong placeholders; a pattern with too few arguments leaves
// the rest as written. An argument is never read as a pattern.
QString Fill(const QString& pattern, const QStringList& args);

}  // namespace AppText
