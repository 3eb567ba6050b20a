/*
 * Hands the page's address to the platform's URL facility once it passes the web-address test. The
 * overload taking an engine only looks the facility up and delegates, so a missing facility and a
 * refused address both answer false.
 */
#include "presentation/web_view/web_view_screen.h"

#include "engine/engine.h"
#include "engine/facilities/url_facility.h"
#include "engine/facilities/window_facility.h"

#include <QUrl>

namespace mirel {

bool WebViewScreen::isWebAddress(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") || scheme == QLatin1String("http");
}

bool WebViewScreen::open(engine::UrlFacility *urls) const
{
    // Strict mode leaves a malformed address invalid instead of repairing it, so the test below
    // refuses it.
    const QUrl url(m_address.trimmed(), QUrl::StrictMode);
    if (!urls || !isWebAddress(url))
        return false;
    return urls->openUrl(url);
}

bool WebViewScreen::open(engine::Engine &engine) const
{
    auto *facilities = engine.objects().find<engine::PlatformFacilities>();
    return open(facilities ? facilities->urls.get() : nullptr);
}

} // namespace mirel
