#pragma once
// The state of signing in and the three sign-in flows: e-mail and password, Google and
// Microsoft. Each flow ends the same way: the service's login answer is stored, the after-sign-in
// duties run (sign_in_completion.h) and the state says success; the screen that owns the cubit
// then picks the destination (onboarding_option_data.h).
//
// Failures become a `failure` state with a user text; nothing is thrown to the screen. A provider
// step that yields nothing (cancelled, refused, timed out) clears its flag and shows no message.
// A new attempt drops the status of an earlier success, so `success` always means the last
// attempt succeeded.
// One flow at a time is the screens' business (they disable their buttons while a flag is set).
// Results that arrive after close() are dropped, and closing ends a pending browser flow.
//
// Passwords are never trimmed, and no password, code, verifier or token reaches a log or an
// analytics event.

#include "data/services/auth/provider_sign_in.h"
#include "presentation/abstract/state_holder.h"
#include "presentation/auth/sign_in_completion.h"

#include <QString>
#include <optional>

namespace mirel {

class AuthRepository;
class ApiException;

struct LoginState {
    Q_GADGET
    Q_PROPERTY(Status status MEMBER status)
    Q_PROPERTY(QString errorMessage READ errorText)
    Q_PROPERTY(bool hasError READ hasError)
    Q_PROPERTY(bool isEmailLoading MEMBER isEmailLoading)
    Q_PROPERTY(bool isGoogleLoading MEMBER isGoogleLoading)
    Q_PROPERTY(bool isMicrosoftLoading MEMBER isMicrosoftLoading)
    Q_PROPERTY(bool isAppleLoading MEMBER isAppleLoading)
    Q_PROPERTY(bool isProviderLoading READ isProviderLoading)
public:
    enum class Status { initial, success, failure };
    Q_ENUM(Status)

    Status status = Status::initial;
    std::optional<QString> errorMessage; // the user text of the last failure
    bool isEmailLoading = false;
    bool isGoogleLoading = false;
    bool isMicrosoftLoading = false;
    bool isAppleLoading = false; // never set: no flow of this cubit uses it

    // The fields a copy changes. A field left out keeps its value, except errorMessage, which
    // every copy replaces: a copy that does not name it clears it.
    struct Changes {
        std::optional<Status> status;
        std::optional<QString> errorMessage;
        std::optional<bool> isEmailLoading;
        std::optional<bool> isGoogleLoading;
        std::optional<bool> isMicrosoftLoading;
        std::optional<bool> isAppleLoading;
    };
    LoginState copyWith(const Changes &changes) const;

    QString errorText() const { return errorMessage.value_or(QString()); }
    bool hasError() const { return errorMessage.has_value(); }
    // A provider flow runs (what the landing calls busy).
    bool isProviderLoading() const { return isGoogleLoading || isMicrosoftLoading || isAppleLoading; }

    bool operator==(const LoginState &) const = default;
};

using LoginStatus = LoginState::Status;

class LoginCubit : public StateHolder<LoginState> {
    Q_OBJECT
public:
    // The user texts of the cubit.
    static inline const QString kInvalidEmail = QStringLiteral("Please enter a valid email address.");
    static inline const QString kEmptyPassword = QStringLiteral("Please enter your password.");
    static inline const QString kInvalidCredentials = QStringLiteral("Invalid email or password.");
    static inline const QString kMissingFields = QStringLiteral("Missing required fields.");
    static inline const QString kSignInFailed = QStringLiteral("Sign in failed. Please try again.");

    // The providers may be absent (no flow then: the button's flow ends as cancelled).
    LoginCubit(AuthRepository &repository, SignInServices services, GoogleAuthService *google,
               MicrosoftAuthService *microsoft, ErrorSink errorSink = {}, QObject *parent = nullptr);
    ~LoginCubit() override;

    // The cubit of a screen of the main engine: the registered repository, providers and
    // services.
    static std::unique_ptr<LoginCubit> create(engine::Engine &engine, QObject *parent = nullptr);

    Q_INVOKABLE void signInWithEmail(const QString &email, const QString &password);
    Q_INVOKABLE void signInWithGoogle();
    Q_INVOKABLE void signInWithMicrosoft();
    // Ends a pending browser flow as cancelled (the logging-in dialog's "Cancel").
    Q_INVOKABLE void cancelProviderSignIn();
    // After a failure has been shown: back to `initial` (which clears the message).
    Q_INVOKABLE void clearError();

    // The user text of a failed request: the service's message when it gave one, else a fixed
    // text by kind (ApiException::messageOr).
    static QString failureText(const ApiException &exception);

protected:
    void onClose() override;

private:
    enum class Flow { email, google, microsoft };
    static const char *methodName(Flow flow);
    static LoginState withFlag(const LoginState &state, Flow flow, bool on, LoginState::Changes changes = {});

    QCoro::Task<> runEmail(QString email, QString password);
    QCoro::Task<> runGoogle();
    QCoro::Task<> runMicrosoft();
    // Sends the envelope and ends the flow: success after storing and the duties, else failure.
    QCoro::Task<> sendAndFinish(Flow flow, Json envelope, RequestTicket ticket);
    void fail(Flow flow, const QString &text, bool logFailure);
    void logEvent(std::string_view name, Flow flow, const std::optional<QString> &errorMessage = std::nullopt);

    AuthRepository &m_repository;
    SignInServices m_services;
    GoogleAuthService *m_google;
    MicrosoftAuthService *m_microsoft;
};

} // namespace mirel
