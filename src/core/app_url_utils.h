#pragma once

#include <QList>
#include <QString>

#include <utility>

// Query strings of the store server's API. Every key and value is
// percent-encoded as UTF-8 (only RFC 3986's unreserved characters stay as
// they are), so a store id or a search text holding "&", "=", "+", "#" or
// Korean text reaches the server as the same text.
namespace AppUrlUtils {

using QueryParams = QList<std::pair<QString, QString>>;

QString PercentEncode(const QString& text);
// "key=value&key=value" in the given order; empty for no parameters.
QString QueryString(const QueryParams& params);
// The address with the parameters appended after "?" (or "&" when it already
// has a query); unchanged for no parameters.
QString WithQuery(const QString& url, const QueryParams& params);

}  // namespace AppUrlUtils
