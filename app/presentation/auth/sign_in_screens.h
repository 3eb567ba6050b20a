#pragma once
// The view models of the sign-in landing and the e-mail sign-in screen, and the logging-in
// dialog they share.
//
// Each screen owns its LoginCubit and reacts to every state it emits, in this order:
//   1. busy (the landing: a provider flow; the e-mail screen: the e-mail flow) and no dialog
//      shown: show the logging-in dialog; not busy and a dialog shown: close it;
//   2. success: pick the destination (onboarding or the root) once and go there;
//      failure with a message: show it in the error snack bar, then clear it.
// The outside effects go through SignInScreenPorts so that the rules run without a window.

#include "presentation/auth/login_cubit.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

namespace mirel {

namespace engine {
class Engine;
}

class AppRouter;
class ClockTimer;

struct SignInScreenPorts {
    // The AI processing notice: true only when the user agreed.
    std::function<QCoro::Task<bool>()> askAIConsent;
    // Shows the logging-in dialog and answers its closing function. `onCancel` set: the dialog
    // offers "Cancel", which calls it.
    std::function<std::function<void()>(std::function<void()> onCancel)> showLoggingIn;
    std::function<void(const QString &message)> showError;
    // Where a completed sign-in goes (a route).
    std::function<QCoro::Task<QString>()> destination;
    // Opens a route: on top of the current page (push) or in place of the stack (go).
    std::function<void(const QString &route, bool push)> navigate;
    // Opens a web page (the browser).
    std::function<void(const QString &address, const QString &title)> openWebPage;
    std::function<void(const QString &event)> logScreenViewed;
    // Back to the previous page; the current page replaced by a route; an analytics event with
    // platform "unknown" (as logScreenViewed sends it).
    std::function<void()> goBack;
    std::function<void(const QString &route)> replaceTop;
    std::function<void(const QString &event)> logEvent;
    // The information snack bar.
    std::function<void(const QString &message)> showInfo;
    // The "password updated" dialog, which answers true when its "Okay" closed it.
    std::function<QCoro::Task<bool>()> showPasswordUpdated;
    // Keeps a password-reset token for the reset screen and answers the one-time handle that
    // stands for it in the reset route.
    std::function<QString(const QString &resetToken)> handOverResetToken;

    // The main engine's: the kit's notice, dialog and snack bar, its router, its analytics.
    static SignInScreenPorts of(engine::Engine &engine, AppRouter &router);
};

// After a completed sign-in: picks the destination (`ports.destination`, the root without one)
// and opens it, on top of the current page for onboarding, in place of the stack for the root.
// Nothing is opened once `alive` is gone.
QCoro::Task<> goToSignInDestination(SignInScreenPorts ports, QPointer<QObject> alive);

// Shows the logging-in dialog: "Logging you in" and the animated dots in a kit dialog at most
// 340 wide, without close button, not closed by a tap outside; "Cancel" under it when `onCancel`
// is given. Answers the closing function: it closes the dialog once, later calls do nothing.
std::function<void()> showLoggingInDialog(engine::Engine &engine, std::function<void()> onCancel);

// The dots after "Logging you in": 1, 2, 3, 1, ... every 500 ms on the engine's clock, as that
// many "." padded with blanks to three characters.
class AnimatedDotsModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
public:
    explicit AnimatedDotsModel(engine::Engine &engine, QObject *parent = nullptr);
    ~AnimatedDotsModel() override;
    // The text for a dot count of 1 to 3.
    static QString dotsText(int count);
    // The count after `count`.
    static int nextCount(int count) { return count % 3 + 1; }
    QString text() const { return dotsText(m_count); }
signals:
    void textChanged();
private:
    int m_count = 1;
    std::unique_ptr<ClockTimer> m_timer;
};

// The dialog's content reaches the screen's cancel through this (parented to the dialog's entry).
class LoggingInDialogModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool cancellable READ cancellable CONSTANT)
    Q_PROPERTY(QObject *dots READ dots CONSTANT)
public:
    LoggingInDialogModel(engine::Engine &engine, std::function<void()> onCancel, QObject *parent = nullptr);
    bool cancellable() const { return bool(m_onCancel); }
    QObject *dots() { return &m_dots; }
    Q_INVOKABLE void cancel();
private:
    std::function<void()> m_onCancel;
    AnimatedDotsModel m_dots;
};

class SignInScreenModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject *cubit READ cubitObject CONSTANT)
    Q_PROPERTY(bool dialogShown READ dialogShown NOTIFY dialogShownChanged)
public:
    ~SignInScreenModel() override;
    LoginCubit &cubit() { return *m_cubit; }
    QObject *cubitObject() { return m_cubit.get(); }
    bool dialogShown() const { return bool(m_closeDialog); }

signals:
    void dialogShownChanged();

protected:
    SignInScreenModel(std::unique_ptr<LoginCubit> cubit, SignInScreenPorts ports, QObject *parent);
    virtual bool isBusy(const LoginState &state) const = 0;
    // Whether the logging-in dialog offers "Cancel".
    virtual bool dialogCancels() const = 0;
    SignInScreenPorts &ports() { return m_ports; }

private:
    void react();
    QCoro::Task<> goToDestination();
    void closeDialog();

    std::unique_ptr<LoginCubit> m_cubit;
    SignInScreenPorts m_ports;
    std::function<void()> m_closeDialog;
    bool m_leaving = false; // the destination is being picked
};

// The sign-in landing: the provider buttons (after the AI processing notice), the e-mail button
// and the terms link.
class AuthLandingModel : public SignInScreenModel {
    Q_OBJECT
    Q_PROPERTY(bool googleLoading READ googleLoading NOTIFY flagsChanged)
    Q_PROPERTY(bool microsoftLoading READ microsoftLoading NOTIFY flagsChanged)
public:
    static inline const QString kViewedEvent = QStringLiteral("auth_landing_screen_viewed");

    AuthLandingModel(std::unique_ptr<LoginCubit> cubit, SignInScreenPorts ports, QString privacyAddress,
                     QObject *parent = nullptr);
    static AuthLandingModel *create(engine::Engine &engine, AppRouter &router);

    bool googleLoading() const { return cubitState().isGoogleLoading; }
    bool microsoftLoading() const { return cubitState().isMicrosoftLoading; }

    Q_INVOKABLE void continueWithGoogle();
    Q_INVOKABLE void continueWithMicrosoft();
    Q_INVOKABLE void continueWithEmail();
    Q_INVOKABLE void openTerms();

signals:
    void flagsChanged();

protected:
    bool isBusy(const LoginState &state) const override { return state.isProviderLoading(); }
    bool dialogCancels() const override { return true; }

private:
    enum class Provider { google, microsoft };
    const LoginState &cubitState() const;
    QCoro::Task<> startAfterConsent(Provider provider);

    QString m_privacyAddress;
    bool m_asking = false; // the notice is up
};

// The e-mail sign-in form.
class LoginScreenModel : public SignInScreenModel {
    Q_OBJECT
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY formChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY formChanged)
    Q_PROPERTY(bool hidePassword READ hidePassword NOTIFY formChanged)
    Q_PROPERTY(bool formValid READ formValid NOTIFY formChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY formChanged)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY formChanged)
    Q_PROPERTY(QColor buttonColor READ buttonColor NOTIFY formChanged)
public:
    static inline const QString kViewedEvent = QStringLiteral("login_screen_viewed");

    LoginScreenModel(std::unique_ptr<LoginCubit> cubit, SignInScreenPorts ports, QObject *parent = nullptr);
    static LoginScreenModel *create(engine::Engine &engine, AppRouter &router);

    QString email() const { return m_email; }
    void setEmail(const QString &email);
    QString password() const { return m_password; }
    void setPassword(const QString &password);
    bool hidePassword() const { return m_hidePassword; }
    // The trimmed address passes the e-mail rule and the password is not empty.
    bool formValid() const;
    bool loading() const;
    bool canSubmit() const { return formValid() && !loading(); }
    // #15272D valid, #AEB0B7 not; disabled: #AEB0B7 at 70 %.
    QColor buttonColor() const;

    Q_INVOKABLE void togglePasswordVisibility();
    // The "Sign In" button: only when it is enabled.
    Q_INVOKABLE void submit();
    // "Done" on the password field: also with an invalid form (the cubit then says what is
    // missing), not while the e-mail flow runs.
    Q_INVOKABLE void submitFromKeyboard();
    Q_INVOKABLE void forgotPassword();
    Q_INVOKABLE void signUp();

signals:
    void formChanged();

protected:
    bool isBusy(const LoginState &state) const override { return state.isEmailLoading; }
    bool dialogCancels() const override { return false; }

private:
    QString m_email;
    QString m_password;
    bool m_hidePassword = true;
};

} // namespace mirel
