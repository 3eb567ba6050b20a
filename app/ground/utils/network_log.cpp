/*
 * Turns JSON, free text and links into forms for log lines, with secret values swapped for a
 * marker. isSensitiveKey is the one judge of key names: the JSON walk, the text scan and the query
 * rewrite ask it. Links are taken apart with QUrl and rebuilt piece by piece, and links nested in
 * them go through the same functions with a depth count.
 */
#include "ground/utils/network_log.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <string>

Q_LOGGING_CATEGORY(lcMirelNetwork, "mirel.network")
Q_LOGGING_CATEGORY(lcMirelNetworkBody, "mirel.network.body", QtWarningMsg)

namespace mirel {

bool isSensitiveKey(std::string_view key)
{
    // Lower case and "_" for "-" first, so "X-Auth-Token" is tested as "x_auth_token". The lambda
    // takes unsigned char because std::tolower is undefined for negative values.
    std::string lower(key);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return c == '-' ? '_' : char(std::tolower(c)); });
    // Found anywhere in the key, so "accessToken" and "token_count" both count.
    for (const char *word : {"token", "secret", "password", "authorization", "verifier", "signature", "credential"})
        if (lower.find(word) != std::string::npos)
            return true;
    // One-time codes.
    if (lower == "otp" || lower.starts_with("otp_") || lower.ends_with("_otp"))
        return true;
    // A share id opens a meeting to whoever holds it.
    if (lower == "shareid" || lower == "share_id" || lower.ends_with("_share_id"))
        return true;
    // Has to precede the last test: "status_code" and "error_code" end in "_code" and would be
    // hidden by it.
    if (lower == "status_code" || lower == "statuscode" || lower == "error_code")
        return false;
    return lower == "code" || lower.ends_with("_code");
}

nlohmann::ordered_json redacted(const nlohmann::ordered_json &value)
{
    if (value.is_object()) {
        nlohmann::ordered_json out = nlohmann::ordered_json::object();
        // A sensitive key hides its whole value, objects and arrays included; other values are
        // descended into. {"user":{"otp":"1"}} becomes {"user":{"otp":"<redacted>"}}.
        for (auto it = value.begin(); it != value.end(); ++it)
            out[it.key()] = isSensitiveKey(it.key()) ? nlohmann::ordered_json("<redacted>") : redacted(it.value());
        return out;
    }
    if (value.is_array()) {
        nlohmann::ordered_json out = nlohmann::ordered_json::array();
        for (const auto &v : value)
            out.push_back(redacted(v));
        return out;
    }
    return value;
}

QString bodyForLog(const nlohmann::ordered_json &value, bool isText)
{
    // With isText set, value must hold a JSON string; get<std::string>() throws on another type.
    if (isText)
        return QStringLiteral("<text, %1 characters>").arg(QString::fromStdString(value.get<std::string>()).size());
    // The replace handler matters: by default dump() throws on invalid UTF-8, and a log line would
    // then fail its caller.
    return QString::fromStdString(redacted(value).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

QString redactedText(const QString &text)
{
    const std::string utf8 = text.toStdString();
    // The false turns exceptions off, so bad JSON comes back as a discarded value. A lone number
    // or quoted string parses too, but goes on to the text scan below.
    const auto parsed = nlohmann::ordered_json::parse(utf8, nullptr, false);
    if (!parsed.is_discarded() && (parsed.is_object() || parsed.is_array()))
        return QString::fromStdString(redacted(parsed).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));

    static const QRegularExpression bearer(QStringLiteral("(Bearer\\s+)[^\\s\"',;]+"),
                                           QRegularExpression::CaseInsensitiveOption);
    // A key and its separator (":" or "=", with quotes around either); the value follows.
    static const QRegularExpression keyed(
        QStringLiteral("[\"']?([A-Za-z_][A-Za-z0-9_-]*)[\"']?\\s*[:=]\\s*[\"']?"));
    static const QRegularExpression valueEnd(QStringLiteral("[\\s\"'&,;}\\]]"));
    QString out = text;
    // Runs before the key scan. In "Authorization: Bearer abc" that scan would end the value at
    // the space after "Bearer" and leave "abc" standing.
    out.replace(bearer, QStringLiteral("\\1<redacted>"));
    QString result;
    qsizetype last = 0;
    // Offsets refer to out, which stays unchanged from here on; the new text grows separately in
    // result.
    auto it = keyed.globalMatch(out);
    while (it.hasNext()) {
        const auto m = it.next();
        const qsizetype from = m.capturedEnd(0);
        // A match that ends before last lies inside a value already replaced: in "token=code:b"
        // the match "code:" is skipped.
        if (from < last || !isSensitiveKey(m.captured(1).toStdString()))
            continue;
        if (out.mid(from).startsWith(QLatin1String("Bearer "), Qt::CaseInsensitive))
            continue; // already taken out
        qsizetype to = out.indexOf(valueEnd, from);
        if (to < 0)
            to = out.size();
        if (to == from)
            continue;
        // Copies what lies between the previous value and this one, key and separator included,
        // then the marker. "id=4 token=ab end" gives "id=4 token=<redacted> end".
        result += out.mid(last, from - last) + QStringLiteral("<redacted>");
        last = to;
    }
    result += out.mid(last);
    return result;
}

namespace {
const QString kRedacted = QStringLiteral("<redacted>");

bool looksLikeLink(const QString &value)
{
    return value.contains(QLatin1String("://")) || value.startsWith(QLatin1Char('/')) || value.contains(QLatin1Char('?'));
}

// Turns "/share/abc/x" into "/share/<redacted>/x". The segment before is decoded for the
// comparison, so "%73hare" counts as well.
QString redactedPath(const QString &encodedPath)
{
    QStringList segments = encodedPath.split(QLatin1Char('/'));
    for (qsizetype i = 1; i < segments.size(); ++i) {
        if (QUrl::fromPercentEncoding(segments[i - 1].toUtf8()).compare(QLatin1String("share"), Qt::CaseInsensitive) == 0
            && !segments[i].isEmpty())
            segments[i] = kRedacted;
    }
    return segments.join(QLatin1Char('/'));
}

QString redactedQuery(const QString &encodedQuery, int depth);

// Copies scheme, host, port, path, query and fragment one at a time, so user info is dropped
// simply by not being copied. redactedLink starts at depth 0 and each nested link adds 1; at depth
// 4 the marker replaces the link.
QString redactedLinkAt(const QString &link, int depth)
{
    if (depth > 3)
        return kRedacted; // links in links in links: nothing of it is worth the risk
    const QUrl url(link, QUrl::TolerantMode);
    if (!url.isValid())
        return QStringLiteral("<link, %1 characters>").arg(link.size());
    QString out;
    if (!url.scheme().isEmpty())
        out += url.scheme() + QLatin1Char(':');
    if (!url.host().isEmpty() || link.contains(QLatin1String("//"))) {
        out += QLatin1String("//") + url.host(QUrl::FullyEncoded);
        if (url.port() >= 0)
            out += QLatin1Char(':') + QString::number(url.port());
    }
    out += redactedPath(url.path(QUrl::FullyEncoded));
    if (url.hasQuery())
        out += QLatin1Char('?') + redactedQuery(url.query(QUrl::FullyEncoded), depth);
    if (url.hasFragment()) {
        const QString fragment = url.fragment(QUrl::FullyDecoded);
        out += QLatin1Char('#');
        // A fragment such as "view?token=x" gets a "/" in front so that it parses as path and
        // query; it comes out as "#/view?token=<redacted>".
        if (looksLikeLink(fragment))
            out += redactedLinkAt(fragment.startsWith(QLatin1Char('/')) || fragment.contains(QLatin1String("://"))
                                      ? fragment
                                      : QLatin1Char('/') + fragment,
                                  depth + 1);
        else
            out += url.fragment(QUrl::FullyEncoded);
    }
    return out;
}

// Keys are decoded just for the test and written back as they came, so "access%5Ftoken=x" is
// recognised and keeps its spelling.
QString redactedQuery(const QString &encodedQuery, int depth)
{
    QStringList pairs = encodedQuery.split(QLatin1Char('&'));
    for (QString &pair : pairs) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        const QString rawKey = eq < 0 ? pair : pair.left(eq);
        QString key = rawKey;
        // "+" becomes a space before percent-decoding; the other way round, a real plus sent as
        // "%2B" would turn into a space too.
        key.replace(QLatin1Char('+'), QLatin1Char(' '));
        key = QUrl::fromPercentEncoding(key.toUtf8());
        if (eq < 0) {
            // A bare value: a secret as often as a flag.
            if (isSensitiveKey(key.toStdString()) || key.size() > 16)
                pair = kRedacted;
            continue;
        }
        // The decoded value serves to spot a nested link. Such a link is written back without its
        // outer encoding, so the result is for reading, not for opening.
        QString value = pair.mid(eq + 1);
        value.replace(QLatin1Char('+'), QLatin1Char(' '));
        value = QUrl::fromPercentEncoding(value.toUtf8());
        if (isSensitiveKey(key.toStdString()))
            pair = rawKey + QLatin1Char('=') + kRedacted;
        else if (looksLikeLink(value))
            pair = rawKey + QLatin1Char('=') + redactedLinkAt(value, depth + 1);
    }
    return pairs.join(QLatin1Char('&'));
}
} // namespace

QString redactedLink(const QString &link) { return redactedLinkAt(link.trimmed(), 0); }

} // namespace mirel
