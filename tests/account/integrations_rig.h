#pragma once
// An IntegrationsModel with the profile screen's side faked: the browser, the disconnect request
// answered after a second on a manual clock, and a record of everything the model asks for.

#include "ground/config/app_configuration.h"
#include "presentation/profile/integrations_model.h"
#include "support/fake_url_facility.h"
#include "support/manual_clock.h"

#include <chrono>
#include <memory>

namespace mirel::test {

inline AppConfiguration integrationsConfiguration()
{
    AppConfiguration config;
    config.webAppHost = "app.mirel.example";
    config.slackRoot = QUrl("https://slack.integrations.mirel.example");
    config.jiraRoot = QUrl("https://jira.integrations.mirel.example");
    return config;
}

inline MeResponse profileWith(std::optional<QString> email, LinkedTools linked = {})
{
    MeResponse me;
    me.email = std::move(email);
    me.linked = linked;
    return me;
}

// The hooks' side of the screen: the browser, the disconnect request answered after a delay on
// the manual clock, and everything the model asks the screen to do.
struct IntegrationsScreen {
    test::ManualClock clock;
    test::FakeUrlFacility browser;
    QStringList busyWhileOpening;
    QStringList disconnected;
    QList<bool> answers; // success flag of each disconnect answer, in order; default true
    int refreshes = 0;
    QStringList errors;
    QStringList chats;
    std::optional<QString> storedEmail;
    std::function<void()> throwOnOpen;
    QList<std::exception_ptr> uncaught;

    std::unique_ptr<IntegrationsModel> model;

    explicit IntegrationsScreen(std::optional<MeResponse> profile = std::nullopt)
    {
        IntegrationsHooks hooks;
        hooks.openUrl = [this](const QUrl &url) {
            busyWhileOpening << model->state().busyKey;
            if (throwOnOpen)
                throwOnOpen();
            return browser.openUrl(url);
        };
        hooks.disconnect = [this](QString key) -> QCoro::Task<RestCallback> {
            const bool success = answers.size() > disconnected.size() ? answers[disconnected.size()] : true;
            disconnected << key;
            co_await delay(clock, std::chrono::seconds(1));
            RestCallback answer;
            answer.success = success;
            answer.statusCode = success ? 200 : 500;
            co_return answer;
        };
        hooks.refreshProfile = [this] { ++refreshes; };
        hooks.openChat = [this](QString message) { chats << message; };
        hooks.showError = [this](QString text) { errors << text; };
        hooks.storedEmail = [this] { return storedEmail; };
        model = std::make_unique<IntegrationsModel>(integrationsConfiguration(), std::move(hooks),
                                                    [this](std::exception_ptr e) { uncaught << e; });
        if (profile)
            model->setProfile(profile);
    }
};

} // namespace mirel::test
