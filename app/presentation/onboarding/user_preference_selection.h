#pragma once
// One onboarding question per page (steps 0 to 6 of OnboardingOptionData). Step 0 asks the
// service for the languages while none are known; when that brings none, it says so and offers
// to ask again, since the required step cannot be passed without them. A single-choice question
// keeps one answer, a multiple-choice one up to its limit. The button reads "Skip" for an
// optional question with nothing chosen, "Next" otherwise; a required question needs a choice.
// Each step appends its answer and opens the next step; the last sends all answers, marks the
// stored user onboarded whatever the service answered, and goes to "/".

#include "engine/async.h"
#include "ground/records/auth_models.h"
#include "presentation/profile/profile_ports.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <optional>

namespace mirel {

namespace engine {
class Engine;
}
class AppRouter;
class OnboardingOptionData;

struct OnboardingServices {
    // GET /authentication/onboarding-languages; nothing on failure.
    std::function<QCoro::Task<std::optional<Json>>()> fetchLanguages;
    // PUT /authentication/update with the answers; `done` runs whatever the answer.
    std::function<void(std::function<void()> done)> sendAnswers;
    std::function<std::optional<UserDo>()> storedUser;
    std::function<QCoro::Task<>(UserDo)> saveUser;
    ErrorSink errors;

    static OnboardingServices of(engine::Engine &engine);
};

class UserPreferenceSelectionModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(int step READ step CONSTANT)
    Q_PROPERTY(QString question READ question CONSTANT)
    Q_PROPERTY(QString subtitle READ subtitle CONSTANT)
    Q_PROPERTY(QString icon READ icon CONSTANT)
    Q_PROPERTY(QVariantList options READ options NOTIFY changed)
    Q_PROPERTY(QString buttonTitle READ buttonTitle NOTIFY changed)
    Q_PROPERTY(bool loadingLanguages READ loadingLanguages NOTIFY changed)
    Q_PROPERTY(bool languagesFailed READ languagesFailed NOTIFY changed)
public:
    static constexpr int kLastStep = 6;

    UserPreferenceSelectionModel(int step, OnboardingOptionData &data, OnboardingServices services, ProfilePorts ports,
                                 QObject *parent = nullptr);
    static UserPreferenceSelectionModel *create(engine::Engine &engine, AppRouter &router, int step);

    int step() const { return m_step; }
    QString question() const;
    QString subtitle() const;
    QString icon() const;
    // One row per option: key, label (step 0: with the native name), selected.
    QVariantList options() const;
    QStringList selection() const { return m_selection; }
    QString buttonTitle() const;
    bool loadingLanguages() const { return m_loadingLanguages; }
    // Step 0 asked for the languages and has none to offer (the request failed, or its answer
    // held none): the page says so and offers retryLanguages.
    bool languagesFailed() const { return m_languagesFailed; }

    Q_INVOKABLE void toggle(const QString &option);
    Q_INVOKABLE void press();
    Q_INVOKABLE void back();
    // Asks for the languages again (step 0, after a failure).
    Q_INVOKABLE void retryLanguages();

signals:
    void changed();

private:
    QCoro::Task<> fetchLanguagesIfNeeded();
    void addPreferenceAndNavigate();
    void finish();

    int m_step;
    OnboardingOptionData &m_data;
    OnboardingServices m_services;
    ProfilePorts m_ports;
    QStringList m_selection;
    bool m_loadingLanguages = false;
    bool m_languagesFailed = false;
};

} // namespace mirel
