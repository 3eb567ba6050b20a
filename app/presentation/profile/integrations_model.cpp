/*
 * Turns the linked flags of the profile record and the key of the busy tool into display rows, and
 * a tap on a row into a connect or disconnect action. activate() chooses by the linked flag:
 * connecting goes to the chat hook for WhatsApp and to an installer address for Slack and Jira,
 * disconnecting goes to the disconnect hook. Opening an installer and disconnecting both run
 * through launch() and mark their tool with setBusy(). Neither changes a linked flag; setProfile()
 * does that, so a successful disconnect asks for a fresh profile and the row changes once that
 * record is handed in.
 */
#include "presentation/profile/integrations_model.h"

#include "ground/config/app_configuration.h"
#include "ground/utils/uri_components.h"
#include "presentation/ui_kit/mobile_theme.h"

#include <QColor>

namespace mirel {

namespace {

// These must equal the keys in kIntegrationTools. A table key without a match here would show as
// not linked, and a tap on its row would do nothing.
const QString kSlack = QStringLiteral("slack");
const QString kJira = QStringLiteral("jira");
const QString kWhatsApp = QStringLiteral("whatsapp");

// The pill at the end of a tool row.
struct Pill {
    QString label;
    QColor fill;
    QColor text;
    QColor border;
};

Pill pillFor(bool linked)
{
    const QColor accent = QColor::fromRgba(ui_kit::palette::accent);
    const QColor white = QColor::fromRgba(ui_kit::palette::surface);
    // The braces fill label, fill, text and border by position. The last three share a type, so
    // reordering the fields of Pill would swap colours without a compile error.
    if (linked)
        return {QStringLiteral("Disconnect"), white, accent, accent};
    return {QStringLiteral("Connect"), accent, white, accent};
}

} // namespace

QString integrationsReturnLink(const QString &webAppHost)
{
    return QStringLiteral("mirelapp://") + webAppHost + QStringLiteral("/profile");
}

QString integrationInstallerAddress(const QUrl &root, const QString &path, const QString &email,
                                    const QString &webAppHost)
{
    // Keeps scheme, host and port: a root with the path "/api" and the query "x=1" loses both. The
    // full encoding matters later, when openInstaller() converts the address to Latin-1 and parses
    // it strictly.
    const QString origin =
        root.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment).toString(QUrl::FullyEncoded);
    const QString state = email + QLatin1Char('|') + integrationsReturnLink(webAppHost);
    return origin + path + QStringLiteral("?state=") + encodeFormComponent(state);
}

IntegrationsModel::IntegrationsModel(const AppConfiguration &config, IntegrationsHooks hooks, ErrorSink errorSink,
                                     QObject *parent)
    : StateHolder(IntegrationsState{}, std::move(errorSink), parent),
      m_webAppHost(config.webAppHost),
      m_slackRoot(config.slackRoot),
      m_jiraRoot(config.jiraRoot),
      m_hooks(std::move(hooks))
{
}

void IntegrationsModel::setProfile(const std::optional<MeResponse> &profile)
{
    // Stored before the state goes out, so that a listener asking for an installer address already
    // gets the new record's e-mail. `next` starts as a copy of the state, which keeps busyKey: a
    // profile arriving during an action does not end its spinner.
    m_profile = profile;
    IntegrationsState next = state();
    const LinkedTools linked = profile ? profile->linked : LinkedTools{};
    next.whatsappLinked = linked.whatsapp;
    next.slackLinked = linked.slack;
    next.jiraLinked = linked.jira;
    emitState(next);
}

bool IntegrationsModel::isLinked(const QString &key) const
{
    if (key == kWhatsApp)
        return state().whatsappLinked;
    if (key == kSlack)
        return state().slackLinked;
    if (key == kJira)
        return state().jiraLinked;
    // An unknown key counts as not linked. activate() then passes it to connectTool(), where the
    // empty installer address ends the matter.
    return false;
}

QVariantList IntegrationsModel::rows() const
{
    // Built anew from the state on each read, so there is no cached list to keep in step. An empty
    // busyKey marks no row, because every key in the table is non-empty.
    QVariantList out;
    for (const IntegrationTool &tool : kIntegrationTools) {
        const QString key = QLatin1String(tool.key);
        const bool linked = isLinked(key);
        const Pill pill = pillFor(linked);
        out << QVariantMap{
            {QStringLiteral("key"), key},
            {QStringLiteral("title"), QLatin1String(tool.title)},
            {QStringLiteral("icon"), QLatin1String(tool.icon)},
            {QStringLiteral("linked"), linked},
            {QStringLiteral("busy"), key == state().busyKey},
            {QStringLiteral("label"), pill.label},
            {QStringLiteral("fill"), pill.fill},
            {QStringLiteral("textColor"), pill.text},
            {QStringLiteral("borderColor"), pill.border},
        };
    }
    return out;
}

void IntegrationsModel::activate(const QString &key)
{
    // Only the busy tool itself is blocked. With busyKey "slack", a tap on "jira" passes and its
    // own setBusy() replaces the key.
    if (isClosed() || key == state().busyKey)
        return;
    if (isLinked(key))
        disconnectTool(key);
    else
        connectTool(key);
}

void IntegrationsModel::connectTool(const QString &key)
{
    if (isClosed())
        return;
    if (key == kWhatsApp) {
        if (m_hooks.openChat)
            m_hooks.openChat(QStringLiteral("/whatsapp"));
        return;
    }
    const QString address = installerAddress(key);
    if (!address.isEmpty())
        openInstaller(key, address);
}

void IntegrationsModel::disconnectTool(const QString &key)
{
    // Without the hook nothing starts. Calling the empty std::function would throw
    // std::bad_function_call, which runDisconnect() would show as a failed disconnect.
    if (isClosed() || !m_hooks.disconnect)
        return;
    launch(runDisconnect(key));
}

QString IntegrationsModel::installerAddress(const QString &key) const
{
    if (key == kSlack)
        return integrationInstallerAddress(m_slackRoot, QStringLiteral("/slack/oauth/install"), email(), m_webAppHost);
    if (key == kJira)
        return integrationInstallerAddress(m_jiraRoot, QStringLiteral("/jira/oauth/install"), email(), m_webAppHost);
    return {};
}

// The lambda captures nothing and takes its values as parameters, because a coroutine copies
// parameters into its frame while captures stay in the closure object. Keep it so if a wait is
// ever added to the body.
void IntegrationsModel::openInstaller(const QString &key, const QString &address)
{
    // A coroutine only so that an error of the opener reaches the error sink, after the busy
    // tool is cleared; it never suspends.
    launch([](IntegrationsModel *self, QString key, QString address) -> QCoro::Task<> {
        self->setBusy(key);
        try {
            if (self->m_hooks.openUrl)
                self->m_hooks.openUrl(QUrl::fromEncoded(address.toLatin1(), QUrl::StrictMode));
        } catch (...) {
            self->setBusy({});
            throw;
        }
        self->setBusy({});
        co_return;
    }(this, key, address));
}

QCoro::Task<> IntegrationsModel::runDisconnect(QString key)
{
    // Taken before the wait and tested after it: when the ticket is no longer open, the coroutine
    // returns without touching a member or calling a hook.
    const RequestTicket ticket = currentRequest();
    setBusy(key);
    RestCallback answer;
    try {
        answer = co_await m_hooks.disconnect(key);
    } catch (const std::exception &) {
        answer = RestCallback{}; // no answer: reported like a refusal
    }
    if (!ticket.isOpen())
        co_return;
    setBusy({});
    if (answer.success) {
        if (m_hooks.refreshProfile)
            m_hooks.refreshProfile();
    } else if (m_hooks.showError) {
        m_hooks.showError(QStringLiteral("Failed to disconnect"));
    }
}

void IntegrationsModel::setBusy(const QString &key)
{
    IntegrationsState next = state();
    next.busyKey = key;
    emitState(next);
}

QString IntegrationsModel::email() const
{
    // The profile record wins, even if its e-mail is an empty string; the stored one is asked for
    // only when the record or its e-mail is missing. With neither, the result is empty and the
    // installer's state begins with "|".
    if (m_profile && m_profile->email)
        return *m_profile->email;
    if (m_hooks.storedEmail)
        return m_hooks.storedEmail().value_or(QString());
    return {};
}

} // namespace mirel
