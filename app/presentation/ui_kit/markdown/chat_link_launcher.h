#pragma once
// launchChatLink: a link tapped in an answer opens in the desktop's application only when it is a
// web address (http, https) or a mail address (mailto); anything else (file:, javascript:, custom
// schemes, text that is no address) opens nothing and says nothing.
//
// Installer links of the Slack and Jira integrations carry a `state` of "<e-mail>|<return link>"
// whose return link points at the web application; opened from here, the return must come back
// to this application, so such a link is rewritten first: the return link's scheme becomes
// "mirelapp" (host, path and query kept) and the link is rebuilt with its parameters in order.

#include <QString>
#include <QStringList>

class QUrl;

namespace mirel {
struct AppConfiguration;
}

namespace mirel::engine {
class UrlFacility;
}

namespace mirel::markdown {

// The hosts the rewrite looks at.
struct ChatLinkHosts {
    QStringList integrationHosts; // the Slack and Jira installer hosts
    QStringList webAppHosts;      // where an installer's return link may point (production, staging)

    static ChatLinkHosts from(const AppConfiguration &config);
};

// Whether a link from outside data may be handed to the desktop.
bool isOpenableLink(const QUrl &url);

// The installer link with its return target switched to the application's scheme; any link that
// does not qualify comes back unchanged.
QUrl maybeRewriteOAuthRedirect(const QUrl &url, const ChatLinkHosts &hosts);

// Opens `link` (rewritten when it is an installer link) through `urls` when it may be opened;
// answers whether it was handed on.
bool launchChatLink(const QString &link, engine::UrlFacility *urls, const ChatLinkHosts &hosts = {});

} // namespace mirel::markdown
