/*
 * Runs a real IntegrationsModel on hooks that answer from three in-memory flags instead of a
 * server. Opening a page or a chat sets a flag, while a disconnect suspends until answered is
 * emitted and clears one on success. New flags reach the model through link(), which builds a
 * fresh profile record and delivers it from the event loop.
 */
#include "integrations_demo.h"

#include "ground/config/app_configuration.h"
#include "presentation/profile/integrations_model.h"
#include "presentation/ui_kit/feedback/snack_bar_messenger.h"

#include <QCoro/QCoroSignal>
#include <QTimer>
#include <iostream>

namespace mirel::kit {

namespace {

int toolIndex(const QString &key)
{
    // The index found here is also the position in m_linked, so the table's order has to match
    // that array. An unmatched key gives -1, which link() takes as "change no flag".
    for (int i = 0; i < int(std::size(kIntegrationTools)); ++i)
        if (key == QLatin1String(kIntegrationTools[i].key))
            return i;
    return -1;
}

} // namespace

IntegrationsDemo::IntegrationsDemo(engine::Engine &engine, QObject *parent) : QObject(parent), m_engine(engine)
{
    AppConfiguration config;
    config.webAppHost = QStringLiteral("app.mirel.example");
    config.slackRoot = QUrl(QStringLiteral("https://slack.integrations.mirel.example"));
    config.jiraRoot = QUrl(QStringLiteral("https://jira.integrations.mirel.example"));

    IntegrationsHooks hooks;
    hooks.openUrl = [this](const QUrl &url) {
        std::cout << "opened " << url.toEncoded().toStdString() << std::endl;
        // The hook receives only the URL, so the model's busy key tells which tool's flag to set.
        link(m_model->state().busyKey, true);
        return true;
    };
    hooks.disconnect = [this](QString key) -> QCoro::Task<RestCallback> {
        ++m_pending;
        emit pendingChanged();
        // One emission of answered resumes each coroutine waiting here, so a single answer()
        // settles them together; the count covers exactly the time suspended.
        const bool success = co_await qCoro(this, &IntegrationsDemo::answered);
        --m_pending;
        emit pendingChanged();
        if (success)
            m_linked[toolIndex(key)] = false;
        RestCallback answer;
        answer.success = success;
        answer.statusCode = success ? 200 : 500;
        co_return answer;
    };
    hooks.refreshProfile = [this] { link({}, false); };
    hooks.openChat = [this](QString message) {
        std::cout << "chat " << message.toStdString() << std::endl;
        link(QStringLiteral("whatsapp"), true);
    };
    hooks.showError = [this](QString text) { showSnackBarError(m_engine, text); };
    m_model = std::make_unique<IntegrationsModel>(config, std::move(hooks), [](std::exception_ptr) {});
    m_model->setProfile(profile());
    m_model->activate(QStringLiteral("jira"));
}

IntegrationsDemo::~IntegrationsDemo() = default;

QObject *IntegrationsDemo::model() const { return m_model.get(); }

void IntegrationsDemo::answer(bool success) { emit answered(success); }

MeResponse IntegrationsDemo::profile() const
{
    MeResponse me;
    me.email = QStringLiteral("dana@demo.mirel.example");
    me.linked = LinkedTools{m_linked[0], m_linked[1], m_linked[2]};
    return me;
}

// Sets the flag of `key` (none: no change) and hands the model a new profile record on the next
// turn of the event loop, as a fetch would.
void IntegrationsDemo::link(const QString &key, bool linked)
{
    if (const int i = toolIndex(key); i >= 0)
        m_linked[i] = linked;
    // The record is captured now, so later flag changes don't alter it. With the model as context
    // object, Qt drops the call if the model is destroyed first.
    QTimer::singleShot(0, m_model.get(), [model = m_model.get(), me = profile()] { model->setProfile(me); });
}

} // namespace mirel::kit
