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

// printf-like fill for the program's message patterns: "%s", "%d" (also "%u",
// "%x" read as decimal/hex of an integer argument) and "%%". Arguments are
// consumed in order; a pattern with too few arguments leaves the rest as written.
QString Fill(const QString& pattern, const QStringList& args);

}  // namespace AppText
