#pragma once
// Checking a mailed six-digit code, for a new account (the code signs the user in, exactly as a
// password sign-in does: sign_in_completion.h) or before a password reset (the code yields the
// reset token, which the screen hands to the reset screen). Also asks for a new code.
//
// Failures become a `failure` state with a user text; nothing is thrown to the screen. Codes and
// reset tokens never reach a log.

#include "presentation/abstract/state_holder.h"
#include "presentation/auth/sign_in_completion.h"

#include <QString>
#include <optional>

namespace mirel {

class ApiException;
class AuthRepository;

enum class OtpPurpose { registration, forgotPassword };

// "forgotPassword" names the reset; any other text, or none, the registration.
OtpPurpose otpPurposeFromName(const QString &name);

struct OtpVerificationState {
    Q_GADGET
    Q_PROPERTY(Status status MEMBER status)
    Q_PROPERTY(QString errorMessage READ errorText)
    Q_PROPERTY(bool hasError READ hasError)
    Q_PROPERTY(QString email MEMBER email)
public:
    enum class Status { initial, loading, success, failure, resending, resent };
    Q_ENUM(Status)

    Status status = Status::initial;
    std::optional<QString> errorMessage; // the user text of the last failure
    QString email;                       // where the code was sent; fixed for the cubit's life
    std::optional<QString> resetToken;   // from a verified password-reset code

    // A copy always names its status and keeps the address. errorMessage is replaced by every
    // copy (left out: cleared); resetToken keeps its value when left out.
    struct Changes {
        Status status = Status::initial;
        std::optional<QString> errorMessage;
        std::optional<QString> resetToken;
    };
    OtpVerificationState copyWith(const Changes &changes) const;

    QString errorText() const { return errorMessage.value_or(QString()); }
    bool hasError() const { return errorMessage.has_value(); }

    bool operator==(const OtpVerificationState &) const = default;
};

using OtpVerificationStatus = OtpVerificationState::Status;

class OtpVerificationCubit : public StateHolder<OtpVerificationState> {
    Q_OBJECT
public:
    static inline const QString kEmptyCode = QStringLiteral("Invalid code. Please try again.");
    static inline const QString kVerificationFailed = QStringLiteral("Verification failed. Please try again.");

    // `services` store and complete a registration's sign-in (unused for a reset).
    OtpVerificationCubit(QString email, OtpPurpose purpose, AuthRepository &repository, SignInServices services,
                         ErrorSink errorSink = {}, QObject *parent = nullptr);
    ~OtpVerificationCubit() override;

    // The cubit of a screen of the main engine. Its after-sign-in duties leave out the analytics
    // user property, which only the other sign-in flows set.
    static std::unique_ptr<OtpVerificationCubit> create(engine::Engine &engine, QString email, OtpPurpose purpose,
                                                        QObject *parent = nullptr);

    OtpPurpose purpose() const { return m_purpose; }

    // Checks `code` (trimmed) for the cubit's address and purpose.
    Q_INVOKABLE void verifyOtp(const QString &code);
    // Asks for a new code: the registration's resend, or a new forgotten-password request.
    Q_INVOKABLE void resendOtp();
    // After a failure has been shown: back to `initial` (which clears the message).
    Q_INVOKABLE void clearError();

    // The user text of a refused request: the service's message when it gave one, else the fixed
    // text.
    static QString failureText(const ApiException &exception);

private:
    enum Lane { verifyLane, resendLane };
    QCoro::Task<> runVerify(QString code);
    QCoro::Task<> runResend();
    void fail(const QString &text);
    void succeed(std::optional<QString> resetToken = std::nullopt);

    OtpPurpose m_purpose;
    AuthRepository &m_repository;
    SignInServices m_services;
};

} // namespace mirel
