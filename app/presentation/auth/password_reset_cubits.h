#pragma once
// The two requests of a forgotten password: asking the service to mail a reset code
// (ForgotPasswordCubit) and setting the new password with the reset token the code check gave
// (ResetPasswordCubit). Both hold the same small state: where the request stands and the user
// text of its last failure.
//
// A failure's text is the service's message when there is one, else the cubit's fixed text.
// Neither cubit logs the address, the token or the password.

#include "presentation/abstract/state_holder.h"

#include <QString>
#include <optional>

namespace mirel {

namespace engine {
class Engine;
}

class AuthRepository;
class ApiException;

struct PasswordRequestState {
    Q_GADGET
    Q_PROPERTY(Status status MEMBER status)
    Q_PROPERTY(QString errorMessage READ errorText)
    Q_PROPERTY(bool hasError READ hasError)
public:
    enum class Status { initial, loading, success, failure };
    Q_ENUM(Status)

    Status status = Status::initial;
    std::optional<QString> errorMessage;

    // Every copy names its status and replaces the message: leaving it out clears it.
    PasswordRequestState copyWith(Status next, std::optional<QString> message = std::nullopt) const
    {
        return PasswordRequestState{next, std::move(message)};
    }

    QString errorText() const { return errorMessage.value_or(QString()); }
    bool hasError() const { return errorMessage.has_value(); }

    bool operator==(const PasswordRequestState &) const = default;
};

using ForgotPasswordState = PasswordRequestState;
using ForgotPasswordStatus = PasswordRequestState::Status;
using ResetPasswordState = PasswordRequestState;
using ResetPasswordStatus = PasswordRequestState::Status;

// A refusal without a message reads as signing in's (LoginCubit::kSignInFailed).
class ForgotPasswordCubit : public StateHolder<ForgotPasswordState> {
    Q_OBJECT
public:
    explicit ForgotPasswordCubit(AuthRepository &repository, ErrorSink errorSink = {}, QObject *parent = nullptr);
    // The cubit of a screen of the main engine, over the registered repository.
    static std::unique_ptr<ForgotPasswordCubit> create(engine::Engine &engine, QObject *parent = nullptr);

    // Asks for a reset code for the address (blanks around it removed).
    Q_INVOKABLE void sendResetOtp(const QString &email);
    // After a failure has been shown: back to `initial`; nothing in any other state.
    Q_INVOKABLE void clearError();

private:
    QCoro::Task<> run(QString email);
    AuthRepository &m_repository;
};

class ResetPasswordCubit : public StateHolder<ResetPasswordState> {
    Q_OBJECT
public:
    static inline const QString kFailed = QStringLiteral("Password reset failed. Please try again.");

    // `resetToken` is sent as given, also when empty (the service then refuses it).
    ResetPasswordCubit(AuthRepository &repository, QString resetToken, ErrorSink errorSink = {},
                       QObject *parent = nullptr);
    static std::unique_ptr<ResetPasswordCubit> create(engine::Engine &engine, QString resetToken,
                                                      QObject *parent = nullptr);

    // Sets the new password, exactly as typed.
    Q_INVOKABLE void resetPassword(const QString &newPassword);
    Q_INVOKABLE void clearError();

private:
    QCoro::Task<> run(QString newPassword);
    AuthRepository &m_repository;
    QString m_resetToken;
};

} // namespace mirel
