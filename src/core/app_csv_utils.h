#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// CSV fields of the menu catalog package: "," between fields, double quotes
// around a field that needs them, a quote inside written twice, rows ending
// with CR, LF or CR LF.
namespace AppCsvUtils {

QString QuoteCsvField(const QString& text);
QString JoinCsvRow(const QStringList& fields);  // no line end added
// Never fails. A quoted field left open runs to the end of the text; when
// `openQuoteLine` is given it receives the 1-based line where that quote
// opened (0 when every quote was closed), so a reader can refuse the file.
// `rowLines`, when given, receives the 1-based line on which each row starts.
QList<QStringList> ParseCsvText(const QString& text, int* openQuoteLine = nullptr, QList<int>* rowLines = nullptr);

}  // namespace AppCsvUtils
