/*
 * Sorts links by scheme and passes the accepted ones to the link facility. Checks on length and
 * characters come before parsing, then each scheme has its own rule: application links by scheme
 * alone, https links by share host, sign-in returns by their exact authority and path. Whatever
 * matches none of these is refused, so a new kind of link needs a branch of its own.
 */
#include "host/links.h"

#include "app/ground/config/app_configuration.h"
#include "engine/facilities/link_facility.h"
#include "host/host_context.h"

#include <QUrl>

#include <stdexcept>

namespace mirel::host {

namespace {

bool hasControlOrSpace(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f)
            return true;
    }
    return false;
}

bool isOnShareHost(const QUrl &url, const QString &shareHost)
{
    // An empty user ("https://@host/") reads back as no user info, hence the look at the authority.
    if (shareHost.isEmpty() || url.host().isEmpty() || !url.userInfo().isEmpty()
        || url.authority().contains(QLatin1Char('@')))
        return false;
    // "host" or "host:port": a port in the link is accepted only when the share host names it.
    const qsizetype colon = shareHost.lastIndexOf(QLatin1Char(':'));
    // With "host:8443" the link must name port 8443. With plain "host" the expected port stays -1,
    // QUrl's value for no port, so even an explicit ":443" is refused. A share host whose port is
    // not a number matches no link.
    const QString host = colon < 0 ? shareHost : shareHost.left(colon);
    int port = -1;
    if (colon >= 0) {
        bool ok = false;
        port = shareHost.mid(colon + 1).toInt(&ok);
        if (!ok)
            return false;
    }
    return url.host().compare(host, Qt::CaseInsensitive) == 0 && url.port() == port;
}

bool isSignInCallback(const QUrl &url)
{
    // Compares the whole authority rather than the host, so a user name or port makes the link
    // fail. The query is not examined here.
    return url.authority() == QLatin1String("oauth-callback")
        && (url.path().isEmpty() || url.path() == QLatin1String("/"));
}

} // namespace

LinkKind classifyLink(const QString &link, const QString &shareHost)
{
    // The first size test counts UTF-16 units, each at least one byte in UTF-8, so an overlong
    // link is refused without converting it. The second catches the rest: 1500 two-byte characters
    // pass the first but make 3000 bytes.
    if (link.isEmpty() || link.size() > kMaxLinkBytes || link.toUtf8().size() > kMaxLinkBytes
        || hasControlOrSpace(link))
        return LinkKind::Refused;
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid())
        return LinkKind::Refused;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("mirelapp"))
        return LinkKind::AppLink;
    if (scheme == QLatin1String("https"))
        return isOnShareHost(url, shareHost) ? LinkKind::AppLink : LinkKind::Refused;
    if (scheme == QLatin1String("mirel"))
        return isSignInCallback(url) ? LinkKind::SignInCallback : LinkKind::Refused;
    return LinkKind::Refused;
}

QString shareHostForLinks()
{
    try {
        // Only an invalid configuration is caught; other exceptions reach the caller. The empty
        // result turns off https links alone, as the other two schemes do not use the share host.
        return AppConfiguration::load().shareHost;
    } catch (const std::invalid_argument &) {
        qWarning("[Mirel] the configuration is not valid; https links are not taken as Mirel links");
        return {};
    }
}

std::optional<QString> launchLinkArgument(const QStringList &arguments)
{
    // Starts at 1 to pass over the program name. The argument is returned unchecked; classifyLink
    // decides what it is.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (!arguments[i].startsWith(QLatin1Char('-')))
            return arguments[i];
    }
    return std::nullopt;
}

void logRefusedLink()
{
    MIREL_HOST_LOG << "refused a link of an unknown kind";
}

LinkKind passLink(engine::LinkFacility &links, const QString &link, const QString &shareHost)
{
    const LinkKind kind = classifyLink(link, shareHost);
    switch (kind) {
    case LinkKind::AppLink:
        MIREL_HOST_LOG << "passed a link to the main engine";
        links.deliverLink(link);
        break;
    case LinkKind::SignInCallback:
        MIREL_HOST_LOG << "passed a sign-in callback to the main engine";
        links.deliverSignInCallback(link);
        break;
    case LinkKind::Refused:
        logRefusedLink();
        break;
    }
    return kind;
}

} // namespace mirel::host
