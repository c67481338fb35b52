#include "core/app_csv_utils.h"

namespace AppCsvUtils {

QString QuoteCsvField(const QString& text) {
  if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')) &&
      !text.contains(QLatin1Char('\r')))
    return text;
  QString quoted = text;
  quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString JoinCsvRow(const QStringList& fields) {
  // A row of one empty field would be an empty line, which reads back as no row.
  if (fields.size() == 1 && fields.front().isEmpty()) return QStringLiteral("\"\"");
  QStringList quoted;
  quoted.reserve(fields.size());
  for (const QString& field : fields) quoted.append(QuoteCsvField(field));
  return quoted.join(QLatin1Char(','));
}

QList<QStringList> ParseCsvText(const QString& text, int* openQuoteLine, QList<int>* rowLines) {
  QList<QStringList> rows;
  QStringList row;
  QString field;
  bool inQuotes = false;
  bool quoted = false;  // the current field had quotes, so it exists even when empty
  int line = 1;
  int rowLine = 1;
  int quoteLine = 0;
  if (rowLines) rowLines->clear();

  const auto endField = [&] {
    row.append(field);
    field.clear();
    quoted = false;
  };
  const auto endRow = [&] {
    endField();
    rows.append(row);
    row.clear();
    if (rowLines) rowLines->append(rowLine);
    rowLine = line;
  };

  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text[i];
    if (inQuotes) {
      if (c == QLatin1Char('"')) {
        if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
          field += QLatin1Char('"');
          ++i;
        } else {
          inQuotes = false;
        }
      } else {
        if (c == QLatin1Char('\n') || (c == QLatin1Char('\r') && !(i + 1 < n && text[i + 1] == QLatin1Char('\n'))))
          ++line;
        field += c;
      }
      continue;
    }
    if (c == QLatin1Char('"')) {
      inQuotes = true;
      quoted = true;
      quoteLine = line;
    } else if (c == QLatin1Char(',')) {
      endField();
    } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
      if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n')) ++i;
      ++line;
      endRow();
    } else {
      field += c;
    }
  }
  // A last row of one quoted empty field ("") is a row; only nothing at all after
  // the last line end is not.
  if (!field.isEmpty() || !row.isEmpty() || quoted) endRow();
  if (openQuoteLine) *openQuoteLine = inQuotes ? quoteLine : 0;
  return rows;
}

}  // namespace AppCsvUtils
