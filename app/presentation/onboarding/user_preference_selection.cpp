/*
 * Runs a single onboarding question: toggling changes the selection, and the button either appends
 * the answer and pushes the next step or, on the last step, sends the collected answers and closes
 * onboarding. The selection belongs to the page's model, while answers and languages live in the
 * shared OnboardingOptionData, which must outlive the model. Requests, user storage and navigation
 * go through function objects, several of which may be left empty.
 */
#include "presentation/onboarding/user_preference_selection.h"

#include "data/datasource/local/app_model.h"
#include "data/datasource/remote/account_api.h"
#include "engine/async.h"
#include "engine/engine.h"
#include "ground/uncaught_errors.h"
#include "presentation/onboarding/onboarding_option_data.h"
#include "presentation/ui_kit/widget_rules.h"

#include <QPointer>

namespace mirel {

namespace {
// Takes the ports by value and uses nothing of the model, so the wait for the pushed page does not
// depend on the model staying alive.
QCoro::Task<> pushStep(ProfilePorts ports, int next)
{
    QVariantMap arguments;
    arguments.insert(QStringLiteral("step"), next);
    std::any payload;
    QString screen = QStringLiteral("UserPreferenceSelectionScreen");
    QCoro::Task<QVariant> push = ports.pushPage(screen, arguments, payload);
    (void)co_await std::move(push);
}
} // namespace

OnboardingServices OnboardingServices::of(engine::Engine &engine)
{
    OnboardingServices s;
    s.fetchLanguages = onboardingLanguagesFetch(apiContextOf(engine));
    OnboardingOptionData &data = OnboardingOptionData::of(engine);
    // The store is captured by reference, so the request carries the answers as they stand when it
    // is sent, not as they were when the services were made.
    s.sendAnswers = [&engine, &data](std::function<void()> done) {
        updateUserPreference(apiContextOf(engine), [done](RecordOrFailure<Json>) { done(); }, data.selectedOptions);
    };
    AppModel &model = AppModel::of(engine);
    s.storedUser = [&model] { return model.getUser(); };
    s.saveUser = [&model](UserDo u) -> QCoro::Task<> { co_await model.saveUser(std::move(u)); };
    s.errors = uncaughtErrorSink(engine);
    return s;
}

// A step out of range is clamped, 9 to 6 and -2 to 0, so that with the seven default questions
// optionsForStep() does not throw.
UserPreferenceSelectionModel::UserPreferenceSelectionModel(int step, OnboardingOptionData &data,
                                                           OnboardingServices services, ProfilePorts ports, QObject *parent)
    : QObject(parent), m_step(qBound(0, step, kLastStep)), m_data(data), m_services(std::move(services)), m_ports(std::move(ports))
{
    if (m_ports.logScreenView)
        m_ports.logScreenView(QStringLiteral("UserPreferenceSelectionScreen"), QStringLiteral("Onboarding_Preferences"));
    if (m_step == 0) {
        m_ports.event(QStringLiteral("onboarding_started"));
        spawn(fetchLanguagesIfNeeded(), m_services.errors);
    }
}

UserPreferenceSelectionModel *UserPreferenceSelectionModel::create(engine::Engine &engine, AppRouter &router, int step)
{
    return new UserPreferenceSelectionModel(step, OnboardingOptionData::of(engine), OnboardingServices::of(engine),
                                            ProfilePorts::of(engine, router));
}

QString UserPreferenceSelectionModel::question() const { return m_data.optionsForStep(m_step).question; }
QString UserPreferenceSelectionModel::subtitle() const { return m_data.optionsForStep(m_step).subtitle; }
QString UserPreferenceSelectionModel::icon() const { return m_data.optionsForStep(m_step).icon; }

QVariantList UserPreferenceSelectionModel::options() const
{
    QVariantList out;
    for (const QString &option : m_data.optionsForStep(m_step).options) {
        // Only the label is reformatted. The key stays the plain option, because toggle() and the
        // stored answer work with that text.
        const QString label = m_step == OnboardingOptionData::kLanguageStep
            ? ui::formatLanguageDisplay(option, m_data.onboardingLanguages)
            : option;
        out << QVariantMap{{QStringLiteral("key"), option}, {QStringLiteral("label"), label},
                           {QStringLiteral("selected"), m_selection.contains(option)}};
    }
    return out;
}

QString UserPreferenceSelectionModel::buttonTitle() const
{
    // The language step is required, so it reads "Next" even with nothing chosen.
    return m_data.optionsForStep(m_step).isOptional && m_selection.isEmpty() ? QStringLiteral("Skip") : QStringLiteral("Next");
}

QCoro::Task<> UserPreferenceSelectionModel::fetchLanguagesIfNeeded()
{
    // Nothing is asked while a request is running or once languages are known, so repeated retries
    // do not start a second request.
    if (m_step != 0 || m_loadingLanguages || !m_data.onboardingLanguages.empty() || !m_services.fetchLanguages)
        co_return;
    // The page can close during the request; the guard is taken before the wait and checked before
    // members are touched again.
    auto alive = lifeGuard(this);
    m_loadingLanguages = true;
    m_languagesFailed = false;
    emit changed();
    const std::optional<Json> answer = co_await m_services.fetchLanguages();
    if (!alive)
        co_return;
    m_data.setLanguagesFromAnswer(answer.value_or(Json()));
    m_loadingLanguages = false;
    m_languagesFailed = m_data.onboardingLanguages.empty();
    emit changed();
}

void UserPreferenceSelectionModel::retryLanguages()
{
    spawn(fetchLanguagesIfNeeded(), m_services.errors);
}

void UserPreferenceSelectionModel::toggle(const QString &option)
{
    const OnBoardingOptions q = m_data.optionsForStep(m_step);
    // On step 0 the options come from the fetched languages, so nothing can be chosen until they
    // have arrived.
    if (!q.options.contains(option))
        return;
    // For a single choice a new option replaces the old one, and choosing the same one again
    // clears it: "Manager / team lead" after "Executive" leaves only the former.
    if (q.maxSelections == 1) {
        if (m_selection.contains(option))
            m_selection.clear();
        else
            m_selection = QStringList{option};
    } else if (m_selection.contains(option)) {
        m_selection.removeAll(option);
    } else if (q.maxSelections == OnBoardingOptions::kNoLimit || m_selection.size() < q.maxSelections) {
        m_selection.append(option);
    } else {
        // The limit is reached: with 5 languages chosen a sixth is dropped without a signal, and
        // one has to be removed first.
        return;
    }
    emit changed();
}

void UserPreferenceSelectionModel::press()
{
    // The last step skips the check for a required answer below; its default question is optional.
    if (m_step == kLastStep) {
        finish();
        return;
    }
    const OnBoardingOptions q = m_data.optionsForStep(m_step);
    if (!q.isOptional) {
        if (m_selection.isEmpty() || (q.maxSelections == 1 && m_selection.size() != 1))
            return;
    }
    addPreferenceAndNavigate();
}

void UserPreferenceSelectionModel::addPreferenceAndNavigate()
{
    // A skipped question is recorded here with an empty selection, whereas finish() leaves it out.
    m_data.addPreferenceSelection(Profile{question(), m_selection});
    if (m_ports.pushPage)
        spawn(pushStep(m_ports, m_step + 1), m_services.errors);
}

void UserPreferenceSelectionModel::finish()
{
    m_ports.event(QStringLiteral("onboarding_completed"));
    if (!m_selection.isEmpty())
        m_data.addPreferenceSelection(Profile{question(), m_selection});
    m_ports.loading(true);
    QPointer<UserPreferenceSelectionModel> self(this);
    OnboardingServices services = m_services;
    ProfilePorts ports = m_ports;
    // Copies are captured instead of the model, so if the page closes before the service answers,
    // the user is still marked and the loading state still ends.
    auto done = [services, ports]() {
        // Captures nothing on purpose: a coroutine's parameters are kept in its own frame, while
        // captures would die with this lambda when done() returns.
        auto close = [](OnboardingServices s, ProfilePorts p) -> QCoro::Task<> {
            if (s.storedUser) {
                if (std::optional<UserDo> user = s.storedUser()) {
                    user->onboardingCompleted = true;
                    // Waited for before navigating, so the save has finished when "/" opens.
                    // Without a stored user this is skipped and the navigation still happens.
                    if (s.saveUser)
                        co_await s.saveUser(*user);
                }
            }
            p.loading(false);
            if (p.go)
                p.go(QStringLiteral("/"));
        };
        spawn(close(services, ports), services.errors);
    };
    if (m_services.sendAnswers)
        m_services.sendAnswers(done);
    else
        done();
}

void UserPreferenceSelectionModel::back()
{
    // The selection is not written to the store on the way back.
    if (m_ports.pop)
        m_ports.pop(QVariant());
}

} // namespace mirel
