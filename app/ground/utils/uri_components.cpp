#include "ground/utils/uri_components.h"

#include <QUrl>

namespace mirel {

QString encodePathSegment(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value, {}, QByteArrayLiteral(".")));
}

QString encodeQueryComponent(const QString &value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

QString encodeFormComponent(const QString &value)
{
    // Every "%" of the encoding starts a triplet, so "%20" can only be an encoded space.
    return encodeQueryComponent(value).replace(QLatin1String("%20"), QLatin1String("+"));
}

} // namespace mirel
