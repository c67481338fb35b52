/*
 * Builds API query strings by percent-encoding each key and value and joining the pairs in list
 * order; WithQuery appends the result to an address.
 */
#include "core/app_url_utils.h"

#include <QUrl>

namespace AppUrlUtils {

QString PercentEncode(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

QString QueryString(const QueryParams& params) {
  QString query;
  for (const auto& [key, value] : params) {
    if (!query.isEmpty()) query += QLatin1Char('&');
    query += PercentEncode(key) + QLatin1Char('=') + PercentEncode(value);
  }
  return query;
}

QString WithQuery(const QString& url, const QueryParams& params) {
  if (params.isEmpty()) return url;
  // For example, "a?x=1" with the pair y, 2 becomes "a?x=1&y=2".
  return url + (url.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) + QueryString(params);
}

}  // namespace AppUrlUtils
