#include "presentation/ui_kit/markdown/chat_link_launcher.h"

#include "engine/facilities/url_facility.h"

#include <QUrl>

namespace mirel::markdown {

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

bool launchChatLink(const QString &link, engine::UrlFacility *urls)
{
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    if (!urls || !isOpenableLink(url))
        return false;
    return urls->openUrl(url);
}

} // namespace mirel::markdown
