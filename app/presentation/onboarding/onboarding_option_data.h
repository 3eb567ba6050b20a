#pragma once
// The onboarding questions and the answers being collected, one store per main engine (created
// on first use with all seven questions), shared by onboarding, the voice setup and the profile's
// meeting languages. Also the destination after a sign-in: onboarding for a user who has not
// completed it (with the service's language list fetched first), else the root.

#include "ground/records/auth_models.h"
#include "ground/records/profile_models.h"
#include "ground/wire/json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mirel {

namespace engine {
class Engine;
}
struct ApiContext;

// One question, one screen.
struct OnBoardingOptions {
    static constexpr int kNoLimit = -1;

    QString question;      // the title shown
    int maxSelections = 1; // 5, 1, or kNoLimit
    bool isOptional = false;
    QString subtitle;
    QStringList options;   // the answers offered
    QString icon;          // the banner image's name

    friend bool operator==(const OnBoardingOptions &, const OnBoardingOptions &) = default;
};

class OnboardingOptionData {
public:
    static constexpr int kLanguageStep = 0;
    static inline const QString kLanguagesQuestion = QStringLiteral("Your preferred meeting languages");

    OnboardingOptionData();

    // The engine's store, made on first use.
    static OnboardingOptionData &of(engine::Engine &engine);

    // The service's languages: each entry an object whose "english" is the English name, or a
    // plain value. Empty until fetched.
    Json onboardingLanguages = Json::array();
    // The voice-sample sentences, filled by the voice setup.
    QStringList onboardingVoicePrompts;
    // The seven questions in step order.
    QList<OnBoardingOptions> onboardingPreferences;
    // The answers, in the order the steps were completed.
    SelectedOnboardingOptions selectedOptions;
    // The meeting languages the profile last saved; absent until known.
    std::optional<QStringList> currentLanguages;

    // Appends one answer.
    void addPreferenceSelection(Profile answer) { selectedOptions.profile.append(std::move(answer)); }
    // Forgets what belongs to the signed-in user (the answers, the voice sentences, the saved
    // meeting languages) for the next account; the service's language list stays.
    void clearUserData();

    // The question of `step` (0 to 6); step 0 with its options rebuilt from the languages every
    // time. Throws std::out_of_range for another step.
    OnBoardingOptions optionsForStep(int step) const;

    // Keeps `answer` as the language list when it is an array, else an empty list.
    void setLanguagesFromAnswer(const Json &answer);

    // The seven questions as first made.
    static QList<OnBoardingOptions> defaultPreferences();
    // The English names of the language entries, in order.
    static QStringList languageNames(const Json &languages);
};

// Routes a sign-in can end on.
inline constexpr const char *kOnboardingRoute = "/onboarding/preferences";
inline constexpr const char *kRootRoute = "/";

// Answers the languages, or nothing when the request failed.
using OnboardingLanguagesFetch = std::function<QCoro::Task<std::optional<Json>>()>;
// The languages request of the API functions (getOnboardingLanguages) as such a fetch.
OnboardingLanguagesFetch onboardingLanguagesFetch(const ApiContext &api);

// Where a completed sign-in goes. A stored user who has not completed onboarding: the languages
// are fetched into `data` (a failed or odd answer leaves an empty list) and the answer is the
// onboarding route. No user, or onboarding completed: the root.
QCoro::Task<QString> destinationAfterSignIn(std::optional<UserDo> user, OnboardingOptionData &data,
                                            OnboardingLanguagesFetch fetchLanguages);
// The same for the main engine: its stored user, its store and the languages request.
QCoro::Task<QString> destinationAfterSignIn(engine::Engine &engine);

} // namespace mirel
