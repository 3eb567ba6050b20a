#pragma once
// Links the desktop hands to Mirel: sorted before anything reaches the logic. Application links
// and the sign-in return go to the main engine's link facility; everything else is refused and
// logged without the link itself. The sign-in return carries a one-time code and is never printed.

#include <QString>
#include <QStringList>
#include <optional>

namespace mirel::engine {
class LinkFacility;
}

namespace mirel::host {

enum class LinkKind {
    AppLink,        // any "mirelapp:" link; an https link on the share host
    SignInCallback, // "mirel://oauth-callback?..."
    Refused,        // anything else, and anything longer than kMaxLinkBytes
};

// The longest link accepted, in UTF-8 bytes.
inline constexpr qsizetype kMaxLinkBytes = 2048;

// `shareHost` is a plain host name with an optional ":port" (AppConfiguration::shareHost); empty
// means no https link is the application's own.
LinkKind classifyLink(const QString &link, const QString &shareHost);

// The share host from AppConfiguration::load(); empty (and one warning without values) when the
// configuration is not valid.
QString shareHostForLinks();

// The first argument after the program name that does not start with "-": the link the desktop
// started Mirel with ("Exec=Mirel %u").
std::optional<QString> launchLinkArgument(const QStringList &arguments);

// The one log line for a refused link; it never names the link.
void logRefusedLink();

// Classifies `link` and hands it to `links`: deliverLink for an application link,
// deliverSignInCallback for the sign-in return; a refused link is logged without its text.
// Returns the kind it found.
LinkKind passLink(engine::LinkFacility &links, const QString &link, const QString &shareHost);

} // namespace mirel::host
