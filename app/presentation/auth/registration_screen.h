#pragma once
// The view model of the registration form: first and last name, work e-mail, password and its
// confirmation. It owns the RegistrationCubit and reacts to every state it emits:
//   success: the code check for the registered address, on top of this page;
//   failure with a message: the error snack bar, then the message is cleared.
// The outside effects go through SignInScreenPorts so that the rules run without a window.
// Passwords are kept as typed (never trimmed) and never logged.

#include "presentation/auth/registration_cubit.h"
#include "presentation/auth/sign_in_screens.h"

#include <QColor>
#include <QObject>
#include <memory>

namespace mirel {

class RegistrationScreenModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject *cubit READ cubitObject CONSTANT)
    Q_PROPERTY(QString firstName READ firstName WRITE setFirstName NOTIFY formChanged)
    Q_PROPERTY(QString lastName READ lastName WRITE setLastName NOTIFY formChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY formChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY formChanged)
    Q_PROPERTY(QString confirmation READ confirmation WRITE setConfirmation NOTIFY formChanged)
    Q_PROPERTY(bool hidePassword READ hidePassword NOTIFY formChanged)
    Q_PROPERTY(bool hideConfirmation READ hideConfirmation NOTIFY formChanged)
    Q_PROPERTY(bool formValid READ formValid NOTIFY formChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY formChanged)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY formChanged)
    Q_PROPERTY(QColor buttonColor READ buttonColor NOTIFY formChanged)
public:
    static inline const QString kViewedEvent = QStringLiteral("registration_screen_viewed");
    static inline const QString kPasswordsDiffer = QStringLiteral("Passwords do not match.");

    RegistrationScreenModel(std::unique_ptr<RegistrationCubit> cubit, SignInScreenPorts ports,
                            QObject *parent = nullptr);
    ~RegistrationScreenModel() override;
    static RegistrationScreenModel *create(engine::Engine &engine, AppRouter &router);

    RegistrationCubit &cubit() { return *m_cubit; }
    QObject *cubitObject() { return m_cubit.get(); }

    QString firstName() const { return m_firstName; }
    void setFirstName(const QString &text) { setField(m_firstName, text); }
    QString lastName() const { return m_lastName; }
    void setLastName(const QString &text) { setField(m_lastName, text); }
    QString email() const { return m_email; }
    void setEmail(const QString &text) { setField(m_email, text); }
    QString password() const { return m_password; }
    void setPassword(const QString &text) { setField(m_password, text); }
    QString confirmation() const { return m_confirmation; }
    void setConfirmation(const QString &text) { setField(m_confirmation, text); }
    bool hidePassword() const { return m_hidePassword; }
    bool hideConfirmation() const { return m_hideConfirmation; }

    // Trimmed names not empty, trimmed address an e-mail, password passing the password rule,
    // confirmation not empty and equal to the password.
    bool formValid() const;
    bool loading() const { return m_cubit->state().isRegisterLoading; }
    bool canSubmit() const { return formValid() && !loading(); }
    // #15272D while the button is enabled; #D0D2D8 at 70 % while it is not.
    QColor buttonColor() const;

    Q_INVOKABLE void togglePasswordVisibility();
    Q_INVOKABLE void toggleConfirmationVisibility();
    // The "Create Account" button: only when it is enabled.
    Q_INVOKABLE void submit();
    // "Done" on the confirmation field: also with an invalid form (the checks then say what is
    // wrong), not while a registration runs.
    Q_INVOKABLE void submitFromKeyboard();
    // "Log In": the e-mail sign-in in place of this page.
    Q_INVOKABLE void logIn();

signals:
    void formChanged();

private:
    void setField(QString &field, const QString &text);
    void react();
    // Password rule, then the match, then the AI processing notice, then the cubit.
    QCoro::Task<> submitAfterChecks();

    std::unique_ptr<RegistrationCubit> m_cubit;
    SignInScreenPorts m_ports;
    QString m_firstName;
    QString m_lastName;
    QString m_email;
    QString m_password;
    QString m_confirmation;
    bool m_hidePassword = true;
    bool m_hideConfirmation = true;
    bool m_asking = false; // the notice is up
};

} // namespace mirel
