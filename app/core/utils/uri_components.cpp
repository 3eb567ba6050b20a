/*
 * Percent-encodes text as UTF-8; path segments also encode dots, so "a.b" becomes "a%2Eb", while
 * query components keep them.
 */
#include "core/utils/uri_components.h"

#include <QUrl>

namespace mirel {

QString encodePathSegment(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value, {}, QByteArrayLiteral(".")));
}

QString encodeQueryComponent(const QString &value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

} // namespace mirel
