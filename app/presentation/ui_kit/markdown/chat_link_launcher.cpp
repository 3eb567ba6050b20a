/*
 * Checks a tapped link, adjusts it if it is an integration's installer link, and passes it to the
 * URL facility. The host lists are kept in lower case because the rewrite lowers a link's host
 * before looking it up. With the default empty lists, no link is rewritten.
 */
#include "presentation/ui_kit/markdown/chat_link_launcher.h"

#include "engine/facilities/url_facility.h"
#include "ground/config/app_configuration.h"

#include <QUrl>
#include <QUrlQuery>

namespace mirel::markdown {

ChatLinkHosts ChatLinkHosts::from(const AppConfiguration &config)
{
    ChatLinkHosts hosts;
    for (const QUrl &root : {config.slackRoot, config.jiraRoot})
        if (!root.host().isEmpty())
            hosts.integrationHosts << root.host().toLower();
    for (const QString &host : {config.webAppHost, config.webAppStagingHost})
        if (!host.isEmpty())
            hosts.webAppHosts << host.toLower();
    return hosts;
}

bool isOpenableLink(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return false;
}

QUrl maybeRewriteOAuthRedirect(const QUrl &url, const ChatLinkHosts &hosts)
{
    if (!hosts.integrationHosts.contains(url.host().toLower()))
        return url;
    if (!url.path().contains(QLatin1String("/oauth/install")))
        return url;
    const QUrlQuery query(url);
    const auto items = query.queryItems(QUrl::FullyDecoded);
    QString state;
    bool hasState = false;
    // The first state parameter decides, even if its value is empty; later ones are not read here.
    for (const auto &[key, value] : items)
        if (key == u"state" && !hasState) {
            state = value;
            hasState = true;
        }
    const qsizetype bar = state.indexOf(u'|');
    if (state.isEmpty() || bar < 0)
        return url;
    QUrl back(state.mid(bar + 1), QUrl::StrictMode);
    if (!back.isValid() || back.scheme() != u"https" || !hosts.webAppHosts.contains(back.host().toLower()))
        return url;
    back.setScheme(QStringLiteral("mirelapp"));
    const QString newState = state.left(bar) + u'|' + back.toString(QUrl::FullyEncoded);

    QByteArray rebuilt;
    for (const auto &[key, value] : items) {
        if (!rebuilt.isEmpty())
            rebuilt += '&';
        // Encoding each key and value again keeps a decoded "&" or "=" from splitting a parameter,
        // and leaves pure ASCII for the Latin-1 conversion below.
        rebuilt += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(key == u"state" ? newState : value);
    }
    QUrl out(url);
    out.setQuery(QString::fromLatin1(rebuilt), QUrl::StrictMode);
    return out;
}

bool launchChatLink(const QString &link, engine::UrlFacility *urls, const ChatLinkHosts &hosts)
{
    const QUrl parsed(link.trimmed(), QUrl::StrictMode);
    // Checking before the rewrite is enough, since the rewrite changes only the query and leaves
    // the link's own scheme and host alone.
    if (!urls || !parsed.isValid() || !isOpenableLink(parsed))
        return false;
    return urls->openUrl(maybeRewriteOAuthRedirect(parsed, hosts));
}

} // namespace mirel::markdown
