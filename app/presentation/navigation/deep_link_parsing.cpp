/*
 * Reads a link into its parts and works out from them a share id or an app route. parseLink splits
 * the text once, and the extract functions look only at the resulting LinkParts. A fragment or a
 * "url" value that itself holds an address goes through parseLink again, one level deep.
 * extractShareIdFromUri tries the places a share id can stand in, while targetPathOf takes the
 * effective path and rebuilds a route with the path functions of navigation. Path and fragment
 * stay encoded until an id is cut out, so an encoded slash cannot split an id in two.
 */
#include "presentation/navigation/deep_link_parsing.h"

#include "ground/utils/uri_components.h"
#include "presentation/navigation/navigation.h"

#include <nlohmann/json.hpp>

namespace mirel::deeplink {

namespace {

QString decode(const QString &text) { return QUrl::fromPercentEncoding(text.toUtf8()); }

// The plus signs must be replaced before decoding: "a%2Bb+c" becomes "a+b c", while the other
// order would turn the encoded plus into a space too.
QString decodeQuery(QString text)
{
    text.replace(QLatin1Char('+'), QLatin1Char(' '));
    return decode(text);
}

std::optional<QString> nonEmpty(QString text)
{
    text = text.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// "share-id", else "share_id" (only when "share-id" is absent), trimmed, when not empty.
std::optional<QString> shareIdParameter(const LinkParts &link)
{
    // A "share-id" that is present but blank ends the search: "share-id=&share_id=x" gives
    // nothing.
    if (const auto dashed = link.queryParameter(QStringLiteral("share-id")))
        return nonEmpty(*dashed);
    if (const auto underscored = link.queryParameter(QStringLiteral("share_id")))
        return nonEmpty(*underscored);
    return std::nullopt;
}

} // namespace

std::optional<QString> LinkParts::queryParameter(const QString &key) const
{
    // Runs over the whole list without stopping, so for "a=1&a=2" the answer for "a" is "2".
    std::optional<QString> found;
    for (const auto &[k, v] : query)
        if (k == key)
            found = v;
    return found;
}

LinkParts parseLink(const QString &text)
{
    LinkParts parts;
    const QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid())
        return parts;
    parts.valid = true;
    parts.path = url.path(QUrl::FullyEncoded);
    // Splitting before decoding keeps "a%2Fb" as the one segment "a/b". The empty piece in front
    // of a leading slash is dropped, so "/share/x" gives "share" and "x".
    QStringList raw = parts.path.split(QLatin1Char('/'));
    if (parts.path.startsWith(QLatin1Char('/')))
        raw.removeFirst();
    // Splitting an empty text still gives one empty piece, which must not count as a segment.
    if (parts.path.isEmpty())
        raw.clear();
    for (const QString &segment : raw)
        parts.pathSegments << decode(segment);
    parts.fragment = url.fragment(QUrl::FullyEncoded);
    const QString query = url.query(QUrl::FullyEncoded);
    for (const QString &pair : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        // Only the first "=" separates: "a=b=c" is key "a" with value "b=c", and "flag" alone is a
        // key with an empty value.
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        parts.query.append({decodeQuery(eq < 0 ? pair : pair.left(eq)), eq < 0 ? QString() : decodeQuery(pair.mid(eq + 1))});
    }
    return parts;
}

// Takes the segment after the first one that is exactly "share": "/x/share/7/y" gives "7". Both
// "/share" and "/share/" give nothing.
std::optional<QString> extractShareIdFromPath(const QStringList &segments)
{
    const qsizetype at = segments.indexOf(QStringLiteral("share"));
    if (at < 0 || at + 1 >= segments.size())
        return std::nullopt;
    return nonEmpty(segments[at + 1]);
}

// Handles links such as "#/share/7?x=1": the fragment is parsed as a link of its own, so its query
// does not end up in the id.
std::optional<QString> extractShareIdFromFragmentPath(const LinkParts &link)
{
    const QString fragment = link.fragment.trimmed();
    if (!fragment.startsWith(QLatin1Char('/')))
        return std::nullopt;
    const LinkParts inner = parseLink(fragment);
    if (!inner.valid)
        return std::nullopt;
    return extractShareIdFromPath(inner.pathSegments);
}

std::optional<QString> extractShareIdFromFragmentQuery(const LinkParts &link)
{
    QString fragment = link.fragment.trimmed();
    if (fragment.isEmpty() || !fragment.contains(QLatin1Char('?')))
        return std::nullopt;
    // With a leading slash the text before the "?" reads as a path: "home?share-id=7" becomes
    // "/home?share-id=7".
    if (!fragment.startsWith(QLatin1Char('/')))
        fragment.prepend(QLatin1Char('/'));
    const LinkParts inner = parseLink(fragment);
    if (!inner.valid)
        return std::nullopt;
    return shareIdParameter(inner);
}

std::optional<QString> extractShareIdFromUri(const LinkParts &link)
{
    if (auto id = extractShareIdFromPath(link.pathSegments))
        return id;
    if (auto id = extractShareIdFromFragmentPath(link))
        return id;
    if (auto id = extractShareIdFromFragmentQuery(link))
        return id;
    if (auto id = shareIdParameter(link))
        return id;
    // The value is already decoded, so "url=%2Fshare%2F7" is parsed as "/share/7" and gives "7".
    // Only the path of that inner address is searched.
    if (const auto address = link.queryParameter(QStringLiteral("url"))) {
        const LinkParts inner = parseLink(address->trimmed());
        if (inner.valid)
            return extractShareIdFromPath(inner.pathSegments);
    }
    return std::nullopt;
}

// The link's own path wins unless it is empty or "/". Then a fragment starting with a slash stands
// in for it: "/#/chat/5?x=1" gives "/chat/5". The result is still encoded.
QString extractEffectivePath(const LinkParts &link)
{
    if (!link.path.isEmpty() && link.path != QLatin1String("/"))
        return link.path;
    const QString fragment = link.fragment.trimmed();
    if (!fragment.startsWith(QLatin1Char('/')))
        return link.path;
    const LinkParts inner = parseLink(fragment);
    if (inner.valid && !inner.path.isEmpty())
        return inner.path;
    // Reached when the fragment gives no path by parsing; its text up to the "?" is used instead.
    const qsizetype q = fragment.indexOf(QLatin1Char('?'));
    return q < 0 ? fragment : fragment.left(q);
}

// Empty pieces are skipped, so "/meetings/7/files" and "/meetings//7" both give "7".
std::optional<QString> extractMeetingIdFromPath(const QString &path)
{
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.size() < 2 || parts[0] != QLatin1String("meetings"))
        return std::nullopt;
    return nonEmpty(parts[1]);
}

std::optional<QString> targetPathOf(const LinkParts &link)
{
    const QString path = extractEffectivePath(link);
    // Ids are taken as they appear in the path, decoded once, and encoded again as one segment.
    if (const auto meetingId = extractMeetingIdFromPath(path))
        return meetingDetailPath(decode(*meetingId));
    // The split keeps the empty piece before the leading slash, so in "/chat/5" the id is at index
    // 2. An empty piece there, as in "/chat//x", counts as no id.
    const auto thirdPart = [&path]() -> std::optional<QString> {
        const QStringList parts = path.split(QLatin1Char('/'));
        if (parts.size() < 3 || parts[2].isEmpty())
            return std::nullopt;
        return decode(parts[2]);
    };
    if (path.startsWith(QLatin1String("/spaces/"))) {
        if (const auto spaceId = thirdPart())
            return spaceDetailsPath(*spaceId);
        return std::nullopt;
    }
    if (path == QLatin1String("/chat"))
        return std::nullopt;
    if (path.startsWith(QLatin1String("/chat/"))) {
        if (const auto chatId = thirdPart())
            return chatPath(*chatId);
        return std::nullopt;
    }
    if (path == QLatin1String("/profile") || path.startsWith(QLatin1String("/profile/"))) {
        const auto section = link.queryParameter(QStringLiteral("section"));
        return profilePath(section && !section->isEmpty() ? section : std::nullopt);
    }
    return std::nullopt;
}

// A missing or null "meeting_id" falls through to "meetingId", but one of another type does not:
// {"meeting_id": 5, "meetingId": "7"} gives nothing.
std::optional<QString> extractMeetingId(const nlohmann::ordered_json &data)
{
    if (!data.is_object())
        return std::nullopt;
    auto value = data.find("meeting_id");
    if (value == data.end() || value->is_null())
        value = data.find("meetingId");
    if (value == data.end() || !value->is_string())
        return std::nullopt;
    return nonEmpty(QString::fromStdString(value->get<std::string>()));
}

QString buildShareUrl(const QString &shareHost, const QString &shareId)
{
    // The id comes from the service: encoded as one segment, so that no character of it can
    // change the address's path, query or fragment (the link's reader decodes it back).
    return QStringLiteral("https://") + shareHost + QStringLiteral("/share/") + encodePathSegment(shareId);
}

} // namespace mirel::deeplink
