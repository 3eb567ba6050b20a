#pragma once
// launchChatLink, for now: a link tapped in an answer opens in the desktop's application only
// when it is a web address (http, https) or a mail address (mailto); anything else (file:,
// javascript:, custom schemes, text that is no address) opens nothing. The sign-in redirect
// rewrite of installer links is not here yet.

#include <QString>

class QUrl;

namespace mirel::engine {
class UrlFacility;
}

namespace mirel::markdown {

// Whether a link from outside data may be handed to the desktop.
bool isOpenableLink(const QUrl &url);

// Opens `link` through `urls` when it may be opened; answers whether it was handed on.
bool launchChatLink(const QString &link, engine::UrlFacility *urls);

} // namespace mirel::markdown
