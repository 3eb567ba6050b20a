#pragma once
// The settings pages behind the profile screen: change password, delete account (with its code
// view), meeting languages and meeting participation. Each view model keeps its rules here and
// reaches outside through ProfilePorts, so tests run them without a window.

#include "ground/records/auth_models.h"
#include "presentation/abstract/state_holder.h"
#include "presentation/auth/otp_code_boxes.h"
#include "presentation/auth/resend_countdown.h"
#include "presentation/profile/logout_sheet.h"
#include "presentation/profile/profile_bloc.h"
#include "presentation/profile/profile_ports.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>

namespace mirel {

namespace engine {
class Engine;
}
class AppRouter;
class AuthRepository;
class Clock;
class OnboardingOptionData;
struct ApiContext;

// ---- change password -----------------------------------------------------------------------

// The first failing check of "Change password", or nothing when the request may go out:
// "Missing required fields." (new password or confirmation empty), the password rule's message,
// "Passwords do not match.". The current password is not checked here.
std::optional<QString> changePasswordProblem(const QString &newPassword, const QString &confirmation);

class ChangePasswordScreenModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString currentPassword READ currentPassword WRITE setCurrentPassword NOTIFY formChanged)
    Q_PROPERTY(QString newPassword READ newPassword WRITE setNewPassword NOTIFY formChanged)
    Q_PROPERTY(QString confirmation READ confirmation WRITE setConfirmation NOTIFY formChanged)
    Q_PROPERTY(bool showMismatch READ showMismatch NOTIFY formChanged)
    Q_PROPERTY(QVariantList hidden READ hidden NOTIFY formChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY formChanged)
public:
    static inline const QString kHelp = QStringLiteral(
        "Must be at least 8 characters with 1 uppercase, 1 lowercase, 1 number, and 1 special character.");
    static inline const QString kMismatchWarning = QStringLiteral("Both passwords must match to continue.");

    // `completion` runs after the success sheet closed (the profile screen's closes this page).
    ChangePasswordScreenModel(std::unique_ptr<ProfileBloc> bloc, ProfilePorts ports, std::function<void()> completion,
                              QObject *parent = nullptr);
    ~ChangePasswordScreenModel() override;
    static ChangePasswordScreenModel *create(engine::Engine &engine, AppRouter &router);

    ProfileBloc &bloc() { return *m_bloc; }
    QString currentPassword() const { return m_current; }
    void setCurrentPassword(const QString &t) { m_current = t; emit formChanged(); }
    QString newPassword() const { return m_new; }
    void setNewPassword(const QString &t) { m_new = t; emit formChanged(); }
    QString confirmation() const { return m_confirmation; }
    void setConfirmation(const QString &t) { m_confirmation = t; emit formChanged(); }
    // The warning shows while the confirmation is typed and differs from the new password.
    bool showMismatch() const { return !m_confirmation.isEmpty() && m_confirmation != m_new; }
    QVariantList hidden() const { return {m_hidden[0], m_hidden[1], m_hidden[2]}; }
    bool loading() const;

    Q_INVOKABLE void toggleHidden(int field);
    Q_INVOKABLE void submit();
    Q_INVOKABLE void back();

signals:
    void formChanged();

private:
    void react();
    QCoro::Task<> confirmSuccess();

    std::unique_ptr<ProfileBloc> m_bloc;
    ProfilePorts m_ports;
    std::function<void()> m_completion;
    QString m_current, m_new, m_confirmation;
    bool m_hidden[3] = {true, true, true};
};

// ---- delete account ------------------------------------------------------------------------

class DeleteAccountStatuses {
    Q_GADGET
public:
    enum class Status { initial, loading, otpSent, resending, resent, success, failure };
    Q_ENUM(Status)
};
using DeleteAccountStatus = DeleteAccountStatuses::Status;

struct DeleteAccountState {
    Q_GADGET
    Q_PROPERTY(mirel::DeleteAccountStatuses::Status status MEMBER status)
    Q_PROPERTY(QString errorMessage READ errorText)
    Q_PROPERTY(QString email READ emailText)
public:
    DeleteAccountStatus status = DeleteAccountStatus::initial;
    std::optional<QString> errorMessage;
    std::optional<QString> email;

    // The new status; the message exactly as given (absent clears it); the e-mail only when given.
    DeleteAccountState copyWith(DeleteAccountStatus s, std::optional<QString> message = std::nullopt,
                                std::optional<QString> newEmail = std::nullopt) const
    {
        return {s, std::move(message), newEmail ? newEmail : email};
    }
    QString errorText() const { return errorMessage.value_or(QString()); }
    QString emailText() const { return email.value_or(QString()); }
    bool operator==(const DeleteAccountState &) const = default;
};

class DeleteAccountCubit : public StateHolder<DeleteAccountState> {
    Q_OBJECT
public:
    DeleteAccountCubit(AuthRepository &repository, std::function<void(QString event)> logEvent, ErrorSink errors = {});

    Q_INVOKABLE void requestDeletion() { launch(request(false)); }
    Q_INVOKABLE void resendDeletionOtp() { launch(request(true)); }
    Q_INVOKABLE void verifyDeletion(const QString &code) { launch(verify(code)); }
    Q_INVOKABLE void resetState() { emitState(DeleteAccountState{}); }

    QCoro::Task<> request(bool resend);
    QCoro::Task<> verify(QString code);

private:
    AuthRepository &m_repository;
    std::function<void(QString)> m_logEvent;
};

// The address as the code view shows it: the part before the first "@" as that many "x", then
// "@" and the part up to a possible second "@"; without "@" unchanged.
QString maskedEmail(const QString &email);

class DeleteAccountScreenModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject *cubit READ cubitObject CONSTANT)
    Q_PROPERTY(bool codeView READ codeView NOTIFY changed)
    Q_PROPERTY(QString maskedEmail READ masked NOTIFY changed)
    Q_PROPERTY(QStringList boxes READ boxes NOTIFY changed)
    Q_PROPERTY(int focus READ focus NOTIFY changed)
    Q_PROPERTY(bool complete READ complete NOTIFY changed)
    Q_PROPERTY(int secondsLeft READ secondsLeft NOTIFY changed)
    Q_PROPERTY(bool canResend READ canResend NOTIFY changed)
public:
    static constexpr int kWideLayoutWidth = 834;

    DeleteAccountScreenModel(std::unique_ptr<DeleteAccountCubit> cubit, ProfilePorts ports, LogoutOperation logout,
                             Clock &clock, QObject *parent = nullptr);
    ~DeleteAccountScreenModel() override;
    static DeleteAccountScreenModel *create(engine::Engine &engine, AppRouter &router, LogoutOperation logout);

    DeleteAccountCubit &cubit() { return *m_cubit; }
    QObject *cubitObject() { return m_cubit.get(); }
    bool codeView() const { return !m_cubit->state().emailText().isEmpty(); }
    QString masked() const { return maskedEmail(m_cubit->state().emailText()); }
    QStringList boxes() const;
    int focus() const { return m_boxes.focus(); }
    bool complete() const { return m_boxes.isComplete(); }
    int secondsLeft() const { return m_countdown.secondsLeft(); }
    bool canResend() const { return m_countdown.canResend(); }

    Q_INVOKABLE void continueToVerify() { m_cubit->requestDeletion(); }
    Q_INVOKABLE void edit(int index, const QString &text);
    Q_INVOKABLE void backspace(int index);
    Q_INVOKABLE void setFocus(int index);
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void resend();
    // The app bar's back: from the code view back to the confirmation, else the page closes.
    Q_INVOKABLE void back();

signals:
    void changed();

private:
    void react();

    std::unique_ptr<DeleteAccountCubit> m_cubit;
    ProfilePorts m_ports;
    LogoutOperation m_logout;
    OtpCodeBoxes m_boxes{OtpCodeBoxes::Input::Spread};
    ResendCountdown m_countdown;
    bool m_wasCodeView = false;
    DeleteAccountStatus m_lastStatus = DeleteAccountStatus::initial;
};

// ---- meeting languages ---------------------------------------------------------------------

class MeetingLanguageScreenModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QStringList selection READ selection NOTIFY changed)
public:
    static constexpr int kMaxLanguages = 5;

    // `save` sends the answers (updateUserPreference) and calls back whatever the answer.
    using SaveAnswers = std::function<void(std::function<void()> done)>;
    MeetingLanguageScreenModel(OnboardingOptionData &data, MeetingLanguagesArguments arguments, SaveAnswers save,
                               ProfilePorts ports, QObject *parent = nullptr);
    static MeetingLanguageScreenModel *create(engine::Engine &engine, AppRouter &router,
                                              MeetingLanguagesArguments arguments);

    // One row per offered language: key (its English name), label, selected.
    QVariantList rows() const;
    QStringList selection() const { return m_selection; }
    // The screen rebuilt with other current languages (element-wise): the selection follows.
    void setCurrentLanguages(const QStringList &languages);

    Q_INVOKABLE void toggle(const QString &key);
    // "Set Languages": nothing while the selection is empty.
    Q_INVOKABLE void setLanguages();
    Q_INVOKABLE void back();

signals:
    void changed();

private:
    OnboardingOptionData &m_data;
    MeetingLanguagesArguments m_arguments;
    SaveAnswers m_save;
    ProfilePorts m_ports;
    QStringList m_selection;
};

// ---- meeting participation -----------------------------------------------------------------

class MeetingParticipationScreenModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString botName READ botName WRITE setBotName NOTIFY changed)
    Q_PROPERTY(bool autoJoin READ autoJoin WRITE setAutoJoin NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
public:
    MeetingParticipationScreenModel(std::unique_ptr<ProfileBloc> bloc, ProfilePorts ports, QObject *parent = nullptr);
    ~MeetingParticipationScreenModel() override;
    static MeetingParticipationScreenModel *create(engine::Engine &engine, AppRouter &router);

    ProfileBloc &bloc() { return *m_bloc; }
    QString botName() const { return m_botName; }
    void setBotName(const QString &name) { m_botName = name; emit changed(); }
    bool autoJoin() const { return m_autoJoin; }
    void setAutoJoin(bool on) { m_autoJoin = on; emit changed(); }
    bool saving() const { return m_saving; }
    bool filled() const { return m_filled; }

    Q_INVOKABLE void save();
    Q_INVOKABLE void back();

signals:
    void changed();

private:
    void react();

    std::unique_ptr<ProfileBloc> m_bloc;
    ProfilePorts m_ports;
    QString m_botName;
    bool m_autoJoin = false;
    bool m_filled = false;
    bool m_saving = false;
};

} // namespace mirel

Q_DECLARE_METATYPE(mirel::DeleteAccountState)
