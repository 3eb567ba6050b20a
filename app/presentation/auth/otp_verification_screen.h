#pragma once
// The view model of the one-time code check: six digit boxes (OtpCodeBoxes, first character
// kept), the "Verify" button, and the resend line with its 30-second wait (ResendCountdown on
// the engine's clock). It owns the OtpVerificationCubit and reacts to every state it emits:
//   success of a registration code: the sign-in destination (onboarding or the root);
//   success of a password-reset code: the reset screen, whose route carries a one-time handle
//     for the reset token (never the token);
//   failure with a message: the error snack bar, then the message is cleared;
//   resent: "Code resent successfully." in the information snack bar.
// The boxes are not cleared after a refused code: the sixth digit typed again submits again.

#include "presentation/auth/otp_code_boxes.h"
#include "presentation/auth/otp_verification_cubit.h"
#include "presentation/auth/resend_countdown.h"
#include "presentation/auth/sign_in_screens.h"

#include <QColor>
#include <QObject>
#include <QStringList>
#include <memory>

namespace mirel {

class Clock;

class OtpVerificationScreenModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject *cubit READ cubitObject CONSTANT)
    Q_PROPERTY(QString email READ email CONSTANT)
    Q_PROPERTY(bool forgotPassword READ forgotPassword CONSTANT)
    Q_PROPERTY(QString explanation READ explanation CONSTANT)
    Q_PROPERTY(QStringList digits READ digits NOTIFY boxesChanged)
    Q_PROPERTY(int focusIndex READ focusIndex NOTIFY boxesChanged)
    Q_PROPERTY(bool codeComplete READ codeComplete NOTIFY boxesChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY statusChanged)
    Q_PROPERTY(bool canVerify READ canVerify NOTIFY statusChanged)
    Q_PROPERTY(QColor buttonColor READ buttonColor NOTIFY statusChanged)
    Q_PROPERTY(int secondsLeft READ secondsLeft NOTIFY countdownChanged)
    Q_PROPERTY(bool canResend READ canResend NOTIFY countdownChanged)
public:
    static inline const QString kAttemptEvent = QStringLiteral("otp_verification_attempt");
    static inline const QString kResent = QStringLiteral("Code resent successfully.");

    // Starts the resend wait at once.
    OtpVerificationScreenModel(std::unique_ptr<OtpVerificationCubit> cubit, SignInScreenPorts ports, Clock &clock,
                               QObject *parent = nullptr);
    ~OtpVerificationScreenModel() override;
    // The route's `email` and `purpose` ("forgotPassword", else the registration).
    static OtpVerificationScreenModel *create(engine::Engine &engine, AppRouter &router, const QString &email,
                                              const QString &purpose);

    OtpVerificationCubit &cubit() { return *m_cubit; }
    QObject *cubitObject() { return m_cubit.get(); }

    QString email() const { return m_cubit->state().email; }
    bool forgotPassword() const { return m_cubit->purpose() == OtpPurpose::forgotPassword; }
    // The text under the title (two lines for a registration, one for a reset).
    QString explanation() const;
    QStringList digits() const;
    int focusIndex() const { return m_boxes.focus(); }
    bool codeComplete() const { return m_boxes.isComplete(); }
    bool loading() const { return m_cubit->state().status == OtpVerificationStatus::loading; }
    bool canVerify() const { return codeComplete() && !loading(); }
    // #15272D while the code is complete (and the button enabled); #D0D2D8 at 70 % while the
    // button is disabled.
    QColor buttonColor() const;
    int secondsLeft() const { return m_countdown.secondsLeft(); }
    bool canResend() const { return m_countdown.canResend(); }

    // Box `index` now holds `text` (typed or pasted): the box keeps its first digit, the focus
    // moves on, and a complete code is submitted.
    Q_INVOKABLE void edit(int index, const QString &text);
    // A Backspace key-down in box `index`; answers whether it cleared the previous box.
    Q_INVOKABLE bool backspace(int index);
    // The user put the focus on box `index`.
    Q_INVOKABLE void focusBox(int index);
    // The "Verify" button: only when it is enabled.
    Q_INVOKABLE void verify();
    // A tap on the resend line: nothing while waiting; otherwise a new code is asked for and the
    // wait starts again without waiting for the answer.
    Q_INVOKABLE void resend();

signals:
    void boxesChanged();
    void statusChanged();
    void countdownChanged();

private:
    void submit();
    void react();

    std::unique_ptr<OtpVerificationCubit> m_cubit;
    SignInScreenPorts m_ports;
    OtpCodeBoxes m_boxes{OtpCodeBoxes::Input::FirstCharacter};
    ResendCountdown m_countdown;
    bool m_leaving = false; // the destination is being picked or the reset screen opened
};

} // namespace mirel
