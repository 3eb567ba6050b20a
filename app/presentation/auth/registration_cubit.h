#pragma once
// Creating an account with name, work e-mail and password. The cubit checks the names and the
// address once more, then sends the registration; the service mails a verification code and the
// screen goes on to the code check for the registered address. Registering does not sign in.
//
// Failures become a `failure` state with a user text; nothing is thrown to the screen. The
// password is sent exactly as typed and never reaches a log or an analytics event.

#include "presentation/abstract/state_holder.h"

#include <QString>
#include <optional>

namespace mirel {

namespace engine {
class Engine;
}

class ApiException;
class AppAnalytics;
class AuthRepository;

struct RegistrationState {
    Q_GADGET
    Q_PROPERTY(Status status MEMBER status)
    Q_PROPERTY(QString errorMessage READ errorText)
    Q_PROPERTY(bool hasError READ hasError)
    Q_PROPERTY(QString registeredEmail READ registeredEmailText)
    Q_PROPERTY(bool isRegisterLoading MEMBER isRegisterLoading)
public:
    enum class Status { initial, loading, success, failure };
    Q_ENUM(Status)

    Status status = Status::initial;
    std::optional<QString> errorMessage;    // the user text of the last failure
    std::optional<QString> registeredEmail; // the address the account was created for
    bool isRegisterLoading = false;

    // A copy always names its status. errorMessage is replaced by every copy (left out: cleared);
    // registeredEmail and isRegisterLoading keep their values when left out.
    struct Changes {
        Status status = Status::initial;
        std::optional<QString> errorMessage;
        std::optional<QString> registeredEmail;
        std::optional<bool> isRegisterLoading;
    };
    RegistrationState copyWith(const Changes &changes) const;

    QString errorText() const { return errorMessage.value_or(QString()); }
    bool hasError() const { return errorMessage.has_value(); }
    QString registeredEmailText() const { return registeredEmail.value_or(QString()); }

    bool operator==(const RegistrationState &) const = default;
};

using RegistrationStatus = RegistrationState::Status;

class RegistrationCubit : public StateHolder<RegistrationState> {
    Q_OBJECT
public:
    static inline const QString kEmptyName = QStringLiteral("Please enter your name.");
    static inline const QString kInvalidEmail = QStringLiteral("Please enter a valid email address.");
    static inline const QString kAlreadyRegistered = QStringLiteral("A user with this email already exists.");
    static inline const QString kRegistrationFailed = QStringLiteral("Registration failed. Please try again.");

    // `analytics` may be absent (no events then).
    RegistrationCubit(AuthRepository &repository, AppAnalytics *analytics, ErrorSink errorSink = {},
                      QObject *parent = nullptr);
    ~RegistrationCubit() override;

    // The cubit of a screen of the main engine: its registered repository and analytics.
    static std::unique_ptr<RegistrationCubit> create(engine::Engine &engine, QObject *parent = nullptr);

    // Names and address are trimmed here; the password is sent as given.
    Q_INVOKABLE void registerWithEmail(const QString &firstName, const QString &lastName, const QString &email,
                                       const QString &password);
    // After a failure has been shown: back to `initial` (which clears the message).
    Q_INVOKABLE void clearError();

    // The user text of a refused registration: the service's message when it gave one, else a
    // fixed text by kind.
    static QString failureText(const ApiException &exception);

private:
    QCoro::Task<> run(QString firstName, QString lastName, QString email, QString password);
    void fail(const QString &text);

    AuthRepository &m_repository;
    AppAnalytics *m_analytics;
};

} // namespace mirel
