#pragma once
// The "connect your tools" rows of the profile screen: WhatsApp, Slack and Jira, whether each is
// linked, and which one has an action running (at most one: starting another replaces it).
//
// Slack and Jira are linked on an installer page of their integration host, opened in the
// browser; the page sends the browser back through "mirelapp://<web app host>/profile". Its
// `state` query value carries the account's e-mail address, "|" and that return link, encoded as
// one query component. The installer pages take the e-mail from `state` as the account to link;
// `state` is not proof of anything, so the service has to tie the link to the signed-in account
// itself (its side; the address form stays as the installers expect it).
//
// WhatsApp is linked through the assistant chat: connecting opens a new global conversation that
// starts with "/whatsapp". Link flags only change through a new profile record (setLinked).

#include "data/network/rest_common.h"
#include "ground/records/profile_models.h"
#include "presentation/abstract/state_holder.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <functional>
#include <optional>

namespace mirel {

struct AppConfiguration;

struct IntegrationsState {
    Q_GADGET
    Q_PROPERTY(bool whatsappLinked MEMBER whatsappLinked)
    Q_PROPERTY(bool slackLinked MEMBER slackLinked)
    Q_PROPERTY(bool jiraLinked MEMBER jiraLinked)
    Q_PROPERTY(QString busyKey MEMBER busyKey)
public:
    bool whatsappLinked = false;
    bool slackLinked = false;
    bool jiraLinked = false;
    QString busyKey; // empty: none
    bool operator==(const IntegrationsState &) const = default;
};

// One row of the tool table, in display order.
struct IntegrationTool {
    const char *title;
    const char *icon;
    const char *key;
};
inline constexpr IntegrationTool kIntegrationTools[] = {
    {"WhatsApp", "assets/images/ic_whatsapp.svg", "whatsapp"},
    {"Slack", "assets/images/ic_slack.svg", "slack"},
    {"Jira", "assets/images/ic_jira.svg", "jira"},
};

// "mirelapp://<webAppHost>/profile".
QString integrationsReturnLink(const QString &webAppHost);
// The installer address on `root` (an origin; its path, query and fragment are ignored):
// root + `path` + "?state=" + (email + "|" + return link) encoded as one form query component.
QString integrationInstallerAddress(const QUrl &root, const QString &path, const QString &email,
                                    const QString &webAppHost);

struct IntegrationsHooks {
    // The URL facility: answers whether the desktop took the address; may throw.
    std::function<bool(const QUrl &)> openUrl;
    // DELETE of the link named by the key.
    std::function<QCoro::Task<RestCallback>(QString key)> disconnect;
    // Asks the profile screen's bloc for a fresh profile record.
    std::function<void()> refreshProfile;
    // Opens a new global chat that first sends `message`.
    std::function<void(QString message)> openChat;
    std::function<void(QString text)> showError;
    // The stored user's e-mail, used when the profile record (or its e-mail) is missing.
    std::function<std::optional<QString>()> storedEmail;
};

class IntegrationsModel : public StateHolder<IntegrationsState> {
    Q_OBJECT
    // What the tool rows show, one map per tool in table order: key, title, icon (asset name),
    // linked, busy (the pill gives way to a spinner), and the pill's label, fill, textColor and
    // borderColor: "Connect" on accent blue with white text while the tool is not linked,
    // "Disconnect" on white with accent-blue text once it is, an accent-blue border either way.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY stateChanged)
public:
    IntegrationsModel(const AppConfiguration &config, IntegrationsHooks hooks, ErrorSink errorSink = {},
                      QObject *parent = nullptr);

    // The profile record held by the screen; none (not loaded yet, or the first load failed)
    // shows every tool as not linked. A failed later load keeps the last record: don't call.
    void setProfile(const std::optional<MeResponse> &profile);

    bool isLinked(const QString &key) const;
    QVariantList rows() const;
    // A tap on the row or its pill: disconnects a linked tool, connects the others; nothing
    // while this tool is busy.
    Q_INVOKABLE void activate(const QString &key);

    Q_INVOKABLE void connectTool(const QString &key);
    Q_INVOKABLE void disconnectTool(const QString &key);

    // The installer address of "slack" or "jira" for the current e-mail; empty for other keys.
    QString installerAddress(const QString &key) const;

private:
    void openInstaller(const QString &key, const QString &address);
    QCoro::Task<> runDisconnect(QString key);
    void setBusy(const QString &key);
    QString email() const;

    QString m_webAppHost;
    QUrl m_slackRoot;
    QUrl m_jiraRoot;
    IntegrationsHooks m_hooks;
    std::optional<MeResponse> m_profile;
};

} // namespace mirel

Q_DECLARE_METATYPE(mirel::IntegrationsState)
