#pragma once
// Fake sign-in providers for tests and the demo: a Microsoft authority and a Google provider on a
// FakeService of their own (another host than the API, as in real life).
//
// Each authorisation page checks the request (client, redirect address, response type, S256
// challenge, `state`), issues a one-time code and shows two links: "Continue" goes to the
// redirect address with the code and the `state`, "Cancel" with error=access_denied and the
// `state`. There is no browser here: a test or `curl` fetches the page and follows a link
// (linkOnPage), handing the redirect to the app's listener or link receiver.
//
// The token endpoints redeem a code once, with the same redirect address and client, and only
// with the verifier whose S256 challenge the page recorded. The API's login route, which
// redeems Microsoft codes on the service's side, checks them with redeemMicrosoftCode(); Google
// access tokens issued here are told apart with googleAccountOf().

#include "fake_service.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>
#include <optional>

namespace mirel::fake {

class FakeProviders : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString microsoftClientId = QStringLiteral("fake-microsoft-client");
        QString googleClientId = QStringLiteral("fake-google-client.apps.example");
        QString googleClientSecret; // empty: the token endpoint asks for none
        QString email = QStringLiteral("dana@demo.mirel.example");
    };

    // Serves the providers on `service` (which must be started, and serve nothing else).
    explicit FakeProviders(FakeService &service, Options options);
    explicit FakeProviders(FakeService &service) : FakeProviders(service, Options{}) {}

    const Options &options() const { return m_options; }
    QUrl microsoftAuthority() const;   // <base>/  (the page is at common/oauth2/v2.0/authorize)
    QUrl googleAuthorizeUrl() const;   // <base>/google/authorize
    QUrl googleTokenUrl() const;       // <base>/google/token
    // The app's settings for these providers, as environment variables (MIREL_..., value).
    QList<QPair<QByteArray, QString>> environment() const;

    // For the login route: whether `code` was issued by the Microsoft page to this redirect
    // address and `verifier` matches the challenge recorded with it. A code is spent by its
    // first redemption, right or wrong.
    bool redeemMicrosoftCode(const QString &code, const QString &verifier,
                             const QString &redirectUri = QStringLiteral("mirel://oauth-callback"));
    // The account of a Google access token issued by the token endpoint.
    std::optional<QString> googleAccountOf(const QString &accessToken) const;

    // The address of the link labelled `label` ("Continue", "Cancel") on an authorisation page.
    static QUrl linkOnPage(const QByteArray &html, const QString &label);

private:
    struct Grant {
        QString provider; // "google" or "microsoft"
        QString clientId;
        QString redirectUri;
        QString challenge;
    };
    std::optional<Answer> route(const RecordedRequest &request);
    Answer authorizePage(const RecordedRequest &request, const QString &provider);
    Answer token(const RecordedRequest &request, const QString &provider);
    // Takes the grant of `code` (spent from then on) and checks it.
    bool redeem(const QString &provider, const QString &code, const QString &clientId,
                const QString &redirectUri, const QString &verifier);

    FakeService &m_service;
    Options m_options;
    QHash<QString, Grant> m_grants;          // by code
    QHash<QString, QString> m_googleTokens;  // access token -> e-mail
    int m_counter = 0;
};

} // namespace mirel::fake
