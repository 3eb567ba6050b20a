#pragma once
// The link facility: links that the desktop hands to the application, at launch or while it runs.
// The host feeds it (the launch argument, a link relayed by a second launch over the
// single-instance socket); the logic reads the launch link once and listens for the rest.
//
// Two kinds arrive apart:
// - application links (`mirelapp:` links and https links on the share host) on linkReceived;
// - the Microsoft sign-in return ("mirel://oauth-callback?...") on signInCallbackReceived. It
//   carries a one-time code: nobody prints it.
// The host has already refused anything else, so the logic sees only these two kinds.

#include <QObject>
#include <QString>
#include <optional>

namespace mirel::engine {

class LinkFacility : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The link the application was launched with, if any. Stays readable after it is taken.
    std::optional<QString> initialLink() const { return m_initialLink; }
    void setInitialLink(std::optional<QString> link) { m_initialLink = std::move(link); }

    // Hands a link to the listeners (queued through the signal's receivers as they connect).
    void deliverLink(const QString &link) { emit linkReceived(link); }
    void deliverSignInCallback(const QString &link) { emit signInCallbackReceived(link); }

signals:
    void linkReceived(const QString &link);
    void signInCallbackReceived(const QString &link);

private:
    std::optional<QString> m_initialLink;
};

} // namespace mirel::engine
