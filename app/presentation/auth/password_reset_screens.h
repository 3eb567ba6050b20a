#pragma once
// The view models of the forgotten-password screen (the address a reset code goes to) and of the
// reset screen (the new password, set with the reset token), and the "password updated" dialog.
//
// Each screen owns its cubit and reacts to the states it emits:
//   forgotten password: success opens the code check for the trimmed address on top of it;
//   reset: success shows the dialog, whose "Okay" replaces the reset page with e-mail sign-in;
//   both: a failure with a message is shown in the error snack bar, then cleared.
// Outside effects go through SignInScreenPorts, as on the sign-in screens.

#include "presentation/auth/password_reset_cubits.h"
#include "presentation/auth/sign_in_screens.h"

#include <QColor>
#include <QObject>
#include <memory>

namespace mirel {

namespace engine {
class Engine;
}

class AppRouter;

// The reset's closing dialog in a kit dialog (at most 400 wide, no close button, not closed by a
// tap outside): completes with true once "Okay" closed it.
QCoro::Task<bool> showPasswordUpdatedDialog(engine::Engine &engine);

// The main buttons of both screens: #15272D enabled, #AEB0B7 at 70 % disabled.
QColor passwordScreenButtonColor(bool enabled);

class ForgotPasswordScreenModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject *cubit READ cubitObject CONSTANT)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY formChanged)
    Q_PROPERTY(bool formValid READ formValid NOTIFY formChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY formChanged)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY formChanged)
    Q_PROPERTY(QColor buttonColor READ buttonColor NOTIFY formChanged)
public:
    static inline const QString kAttemptEvent = QStringLiteral("forgot_password_attempt");

    ForgotPasswordScreenModel(std::unique_ptr<ForgotPasswordCubit> cubit, SignInScreenPorts ports,
                              QObject *parent = nullptr);
    ~ForgotPasswordScreenModel() override;
    static ForgotPasswordScreenModel *create(engine::Engine &engine, AppRouter &router);

    ForgotPasswordCubit &cubit() { return *m_cubit; }
    QObject *cubitObject() { return m_cubit.get(); }

    QString email() const { return m_email; }
    void setEmail(const QString &email);
    // The trimmed address passes the e-mail rule.
    bool formValid() const;
    bool loading() const;
    bool canSubmit() const { return formValid() && !loading(); }
    QColor buttonColor() const { return passwordScreenButtonColor(canSubmit()); }

    // "Continue" and "done" alike: only with a valid address and nothing running.
    Q_INVOKABLE void submit();
    // "Sign In" and the back arrow.
    Q_INVOKABLE void goBack();

signals:
    void formChanged();
    // The view drops the keyboard focus.
    void releaseFocus();

private:
    void react();

    std::unique_ptr<ForgotPasswordCubit> m_cubit;
    SignInScreenPorts m_ports;
    QString m_email;
    QString m_sentTo; // the trimmed address of the last request
};

class ResetPasswordScreenModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject *cubit READ cubitObject CONSTANT)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY formChanged)
    Q_PROPERTY(QString confirmation READ confirmation WRITE setConfirmation NOTIFY formChanged)
    Q_PROPERTY(bool hidePassword READ hidePassword NOTIFY formChanged)
    Q_PROPERTY(bool hideConfirmation READ hideConfirmation NOTIFY formChanged)
    Q_PROPERTY(QString matchHint READ matchHint NOTIFY formChanged)
    Q_PROPERTY(bool formValid READ formValid NOTIFY formChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY formChanged)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY formChanged)
    Q_PROPERTY(QColor buttonColor READ buttonColor NOTIFY formChanged)
public:
    static inline const QString kAttemptEvent = QStringLiteral("reset_password_attempt");
    static inline const QString kEmptyPassword = QStringLiteral("Please enter a password.");
    static inline const QString kMismatch = QStringLiteral("Passwords do not match.");
    static inline const QString kMatchHint = QStringLiteral("Both passwords must match to continue.");

    ResetPasswordScreenModel(std::unique_ptr<ResetPasswordCubit> cubit, SignInScreenPorts ports,
                             QObject *parent = nullptr);
    ~ResetPasswordScreenModel() override;
    // The page's `token` argument is a handle of the engine's ResetTokenHandover, redeemed here
    // (once); an unknown or used handle gives the empty token.
    static ResetPasswordScreenModel *create(engine::Engine &engine, AppRouter &router, const QString &tokenHandle);

    ResetPasswordCubit &cubit() { return *m_cubit; }
    QObject *cubitObject() { return m_cubit.get(); }

    QString password() const { return m_password; }
    void setPassword(const QString &password);
    QString confirmation() const { return m_confirmation; }
    void setConfirmation(const QString &confirmation);
    bool hidePassword() const { return m_hidePassword; }
    bool hideConfirmation() const { return m_hideConfirmation; }
    // kMatchHint while the confirmation is typed and differs; empty otherwise.
    QString matchHint() const;
    // The new password passes the password rule and the confirmation equals it.
    bool formValid() const;
    bool loading() const;
    bool canSubmit() const { return formValid() && !loading(); }
    QColor buttonColor() const { return passwordScreenButtonColor(canSubmit()); }

    Q_INVOKABLE void togglePasswordVisibility();
    Q_INVOKABLE void toggleConfirmationVisibility();
    // Runs the submit checks in order (analytics, empty, rule, match), each failing one shown in
    // the error snack bar; a passing form is sent. The button calls it only while enabled.
    Q_INVOKABLE void submit();
    // "Done" on the confirmation: only a valid form, nothing running.
    Q_INVOKABLE void submitFromKeyboard();
    Q_INVOKABLE void goBack();

    // Whether the success dialog is up.
    bool dialogShown() const { return m_dialogShown; }

signals:
    void formChanged();
    void releaseFocus();

private:
    void react();
    QCoro::Task<> confirmSuccess();

    std::unique_ptr<ResetPasswordCubit> m_cubit;
    SignInScreenPorts m_ports;
    QString m_password;
    QString m_confirmation;
    bool m_hidePassword = true;
    bool m_hideConfirmation = true;
    bool m_dialogShown = false;
};

} // namespace mirel
