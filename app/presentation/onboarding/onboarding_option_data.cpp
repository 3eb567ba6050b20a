/*
 * Holds the built-in question table and the answer store, and works out where a sign-in leads. The
 * languages request reports by callback, so it is wrapped for a coroutine to wait on: its answer
 * and its error handler both end in one shared wait object, and the first to arrive counts. The
 * language options are not part of the table but are merged in from the fetched list when step 0
 * is read.
 */
#include "presentation/onboarding/onboarding_option_data.h"

#include "data/datasource/local/app_model.h"
#include "data/datasource/remote/account_api.h"
#include "engine/engine.h"

#include <QCoreApplication>
#include <QPointer>
#include <coroutine>
#include <memory>
#include <stdexcept>

namespace mirel {

namespace {
// A string comes out without its quotes and null as an empty string; other values give their JSON
// text, so the number 7 becomes "7".
QString textOf(const Json &value)
{
    if (value.is_null())
        return {};
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

// Turns the callback of the languages request into something a coroutine can wait for. The
// waiting coroutine resumes from the event loop, never inside the callback.
struct LanguagesWait {
    std::optional<Json> answer;
    bool done = false;
    std::coroutine_handle<> waiter;

    void finish(std::optional<Json> value)
    {
        // The answer callback and the error handler can both get here. A second call must not
        // replace the first answer or resume the coroutine again.
        if (done)
            return;
        done = true;
        answer = std::move(value);
        // Taking the handle out leaves waiter empty. If the callback ran before the coroutine
        // suspended, there is no handle yet and nothing is queued; await_ready() then sees done
        // and the coroutine goes straight on.
        if (auto h = std::exchange(waiter, {}))
            QMetaObject::invokeMethod(QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
    }
};

// There is room for one waiter: a second coroutine waiting on the same object would overwrite the
// handle of the first, which would then never resume.
struct AwaitLanguages {
    std::shared_ptr<LanguagesWait> wait;
    bool await_ready() const { return wait->done; }
    void await_suspend(std::coroutine_handle<> h) { wait->waiter = h; }
    std::optional<Json> await_resume() const { return wait->answer; }
};
} // namespace

OnboardingOptionData::OnboardingOptionData() : onboardingPreferences(defaultPreferences()) {}

void OnboardingOptionData::clearUserData()
{
    onboardingVoicePrompts.clear();
    onboardingPreferences = defaultPreferences();
    selectedOptions = SelectedOnboardingOptions();
    currentLanguages.reset();
}

OnboardingOptionData &OnboardingOptionData::of(engine::Engine &engine)
{
    // The factory hands the new store over to the engine's objects; callers get a reference and do
    // not own it.
    return *engine.objects().getOrCreate<OnboardingOptionData>([] { return std::make_unique<OnboardingOptionData>(); });
}

// The position in the list is the step number, so the languages question has to stay first to
// match kLanguageStep, and adding or removing a question also means changing kLastStep of
// UserPreferenceSelectionModel. The initialisers are positional and must follow the member order
// of OnBoardingOptions.
QList<OnBoardingOptions> OnboardingOptionData::defaultPreferences()
{
    const int any = OnBoardingOptions::kNoLimit;
    const QString all = QStringLiteral("Select all that apply");
    return {
        {kLanguagesQuestion, 5, false, QStringLiteral("Select up to 5 languages"), {},
         QStringLiteral("onboarding_icon_language")},
        {QStringLiteral("What best describes your role?"), 1, true, QStringLiteral("Select one"),
         {QStringLiteral("Executive"), QStringLiteral("Manager / team lead"), QStringLiteral("Individual contributor"),
          QStringLiteral("Freelance / consultant / sales"), QStringLiteral("Founder / small business owner")},
         QStringLiteral("onboarding_icon_describe_role")},
        {QStringLiteral("How do you usually work with others?"), any, true, all,
         {QStringLiteral("With a team"), QStringLiteral("Across multiple teams"), QStringLiteral("I work alone")},
         QStringLiteral("onboarding_icon_work_with_others")},
        {QStringLiteral("What meetings fill your calendar?"), any, true, all,
         {QStringLiteral("Team updates / reviews"), QStringLiteral("Client calls"), QStringLiteral("1:1s"),
          QStringLiteral("Workshops"), QStringLiteral("Working sessions")},
         QStringLiteral("onboarding_icon_meeting")},
        {QStringLiteral("How do you capture meetings?"), any, true, all,
         {QStringLiteral("Write in a doc"), QStringLiteral("AI notetaker"), QStringLiteral("Old-school pen and paper"),
          QStringLiteral("I don\u2019t usually document"), QStringLiteral("Assistant / chief of staff")},
         QStringLiteral("onboarding_icon_capture_meeting")},
        {QStringLiteral("Where would you like mirel to step in?"), any, true, all,
         {QStringLiteral("Capture meeting notes"), QStringLiteral("Keep meetings on track"),
          QStringLiteral("Sharpen team alignment"), QStringLiteral("Highlight risks & opportunities"),
          QStringLiteral("Summarize and synthesize"), QStringLiteral("Save time")},
         QStringLiteral("onboarding_icon_mirel_step_in")},
        {QStringLiteral("How will you use mirel notes?"), any, true, all,
         {QStringLiteral("For my own record"), QStringLiteral("Share with my team"),
          QStringLiteral("Share with clients/partners"), QStringLiteral("Share with my boss"),
          QStringLiteral("Share with my stakeholder")},
         QStringLiteral("onboarding_icon_mirel_notes")},
    };
}

QStringList OnboardingOptionData::languageNames(const Json &languages)
{
    QStringList names;
    if (!languages.is_array())
        return names;
    // An object without "english" yields an empty name instead of being skipped, so the names keep
    // the positions of their entries.
    for (const Json &entry : languages)
        names << (entry.is_object() ? textOf(entry.value("english", Json())) : textOf(entry));
    return names;
}

OnBoardingOptions OnboardingOptionData::optionsForStep(int step) const
{
    if (step < 0 || step >= onboardingPreferences.size())
        throw std::out_of_range("no onboarding step " + std::to_string(step));
    // Works on a copy: the stored language question keeps its empty option list, and newly fetched
    // languages show at the next call.
    OnBoardingOptions options = onboardingPreferences.at(step);
    if (step == kLanguageStep)
        options.options = languageNames(onboardingLanguages);
    return options;
}

void OnboardingOptionData::setLanguagesFromAnswer(const Json &answer)
{
    onboardingLanguages = answer.is_array() ? answer : Json::array();
}

// The coroutine keeps a reference to data across its wait, so the caller must keep that object
// alive until the task ends. The user and the fetch function are parameters by value and live in
// the coroutine itself.
QCoro::Task<QString> destinationAfterSignIn(std::optional<UserDo> user, OnboardingOptionData &data,
                                            OnboardingLanguagesFetch fetchLanguages)
{
    if (!user || user->onboardingCompleted)
        co_return QString::fromLatin1(kRootRoute);
    std::optional<Json> answer;
    if (fetchLanguages) {
        try {
            answer = co_await fetchLanguages();
        } catch (...) {
            // A failed request still leads to onboarding, with no languages offered.
        }
    }
    // Runs after a failure too: the missing answer becomes null and then an empty array, so
    // languages from an earlier fetch do not linger.
    data.setLanguagesFromAnswer(answer.value_or(Json()));
    co_return QString::fromLatin1(kOnboardingRoute);
}

OnboardingLanguagesFetch onboardingLanguagesFetch(const ApiContext &api)
{
    // The captured context is read only before the wait. After it the coroutine uses nothing but
    // its own locals, so the function object may already be gone by then.
    return [api]() -> QCoro::Task<std::optional<Json>> {
        // Owned jointly by both callbacks and the coroutine, so a callback that comes late still
        // finds a live object.
        auto wait = std::make_shared<LanguagesWait>();
        ApiContext context = api;
        // A request that ends in the error handler ends the wait too.
        context.uncaught = [wait, sink = api.uncaught](std::exception_ptr e) {
            // The wait ends before the error is passed on, so a sink that throws cannot leave the
            // coroutine suspended.
            wait->finish(std::nullopt);
            if (sink)
                sink(e);
        };
        getOnboardingLanguages(context, [wait](RecordOrFailure<Json> answer) {
            if (const Json *list = std::get_if<Json>(&answer))
                wait->finish(*list);
            else
                wait->finish(std::nullopt);
        });
        co_return co_await AwaitLanguages{wait};
    };
}

QCoro::Task<QString> destinationAfterSignIn(engine::Engine &engine)
{
    const std::optional<UserDo> user = AppModel::of(engine).getUser();
    // Needed although the call below makes the same check: without it the root case would go on to
    // the write at the end and replace the engine's languages with the empty list in fetched.
    if (!user || user->onboardingCompleted)
        co_return QString::fromLatin1(kRootRoute);
    QPointer<engine::Engine> alive(&engine);
    // The engine's store is written only if the engine outlived the request.
    OnboardingOptionData fetched;
    const QString route = co_await destinationAfterSignIn(user, fetched, onboardingLanguagesFetch(apiContextOf(engine)));
    // Only the language list is copied over; answers already collected in the engine's store stay
    // as they are.
    if (alive)
        OnboardingOptionData::of(*alive).onboardingLanguages = fetched.onboardingLanguages;
    co_return route;
}

} // namespace mirel
