/*
 * Percent-encodes values for addresses and detects ids and paths that would step elsewhere in the
 * route. isOnePathSegment looks at a raw id before encoding, hasPathSteps at a path already put
 * together.
 */
#include "ground/utils/uri_components.h"

#include <QStringList>
#include <QUrl>

namespace mirel {

QString encodePathSegment(const QString &value)
{
    // toPercentEncoding leaves dots alone unless they are listed in its third argument. Its output
    // is ASCII, so fromLatin1 loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(value, {}, QByteArrayLiteral(".")));
}

bool isOnePathSegment(const QString &id)
{
    return !id.isEmpty() && id != QLatin1String(".") && id != QLatin1String("..");
}

bool hasPathSteps(const QString &encodedPath)
{
    QString path = encodedPath;
    // The query goes first, so a "://" or "/../" in a query value is not taken for part of the
    // path.
    if (const qsizetype query = path.indexOf(QLatin1Char('?')); query >= 0)
        path.truncate(query);
    if (const qsizetype scheme = path.indexOf(QLatin1String("://")); scheme >= 0) {
        const qsizetype pathStart = path.indexOf(QLatin1Char('/'), scheme + 3);
        path = pathStart < 0 ? QString() : path.mid(pathStart);
    }
    const QStringList segments = path.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < segments.size(); ++i) {
        // Decoded after the split, so "%2E%2E" is caught while "%2F" adds no segment.
        const QString segment = QUrl::fromPercentEncoding(segments[i].toUtf8());
        if (segment == QLatin1String(".") || segment == QLatin1String(".."))
            return true;
        // "a//b": the leading "/" and a closing one ("/meetings/") are part of the route.
        if (segment.isEmpty() && i > 0 && i + 1 < segments.size())
            return true;
    }
    return false;
}

QString unusableIdMessage() { return QStringLiteral("This item's id is not valid, so nothing was sent."); }

QString encodeQueryComponent(const QString &value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

QString encodeFormComponent(const QString &value)
{
    // Every "%" of the encoding starts a triplet, so "%20" can only be an encoded space.
    return encodeQueryComponent(value).replace(QLatin1String("%20"), QLatin1String("+"));
}

} // namespace mirel
