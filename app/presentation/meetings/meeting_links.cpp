/*
 * Turns text into a QUrl only when it passes the http(s) checks, and hands only that checked URL
 * to the engine's URL facility, so openWebLink has no way to the browser that goes round
 * webLinkOf.
 */
#include "presentation/meetings/meeting_links.h"

#include "engine/engine.h"
#include "engine/facilities/url_facility.h"
#include "engine/facilities/window_facility.h"

namespace mirel {

std::optional<QUrl> webLinkOf(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QUrl url(trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // A bare word has no scheme or host and stops here; the scheme was lowered above, so HTTPS
    // passes like https.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return std::nullopt;
    return url;
}

bool openWebLink(engine::Engine &engine, const QString &text)
{
    const auto url = webLinkOf(text);
    if (!url)
        return false;
    auto *facilities = engine.objects().find<engine::PlatformFacilities>();
    if (!facilities || !facilities->urls)
        return false;
    return facilities->urls->openUrl(*url);
}

} // namespace mirel
