/*
 * Holds the models behind four settings pages: changing the password, deleting the account with a
 * one-time code, choosing meeting languages and setting meeting participation. The password and
 * participation pages pass requests to a ProfileBloc, and the deletion page to a
 * DeleteAccountCubit; each of the three listens to stateChanged and turns the new state into
 * messages, navigation and property updates in react(). The languages page has no such holder: it
 * edits a local selection and saves it through a callback. Dialogs, toasts and navigation go
 * through ProfilePorts, whose entries are mostly checked before use because they may be unset.
 */
#include "presentation/profile/account_settings_pages.h"

#include "data/datasource/remote/account_api.h"
#include "data/repositories/auth_repository.h"
#include "engine/async.h"
#include "engine/clock.h"
#include "engine/engine.h"
#include "ground/di/service_locator.h"
#include "ground/uncaught_errors.h"
#include "ground/utils/validators.h"
#include "presentation/navigation/app_router.h"
#include "presentation/onboarding/onboarding_option_data.h"
#include "presentation/ui_kit/widget_rules.h"

#include <QLoggingCategory>
#include <QQmlEngine>

namespace mirel {

namespace {
Q_LOGGING_CATEGORY(lcDeleteAccount, "mirel.delete_account")

const QString kVerificationFailed = QStringLiteral("Verification failed. Please try again.");
} // namespace

// ---- change password -----------------------------------------------------------------------

std::optional<QString> changePasswordProblem(const QString &newPassword, const QString &confirmation)
{
    // The first problem found is the one reported: empty fields, then the password rule, then the
    // comparison. A password that breaks the rule and also differs from its confirmation gets the
    // rule's message.
    if (newPassword.isEmpty() || confirmation.isEmpty())
        return QStringLiteral("Missing required fields.");
    if (std::optional<QString> rule = validatePassword(newPassword))
        return rule;
    if (newPassword != confirmation)
        return QStringLiteral("Passwords do not match.");
    return std::nullopt;
}

ChangePasswordScreenModel::ChangePasswordScreenModel(std::unique_ptr<ProfileBloc> bloc, ProfilePorts ports,
                                                     std::function<void()> completion, QObject *parent)
    : QObject(parent), m_bloc(std::move(bloc)), m_ports(std::move(ports)), m_completion(std::move(completion))
{
    // The unique_ptr owns the bloc; this keeps the QML engine from deleting it as well.
    QQmlEngine::setObjectOwnership(m_bloc.get(), QQmlEngine::CppOwnership);
    // Slots run in the order they were connected, so the views refresh their loading state before
    // react() shows a message or dialog.
    connect(m_bloc.get(), &StateHolderBase::stateChanged, this, &ChangePasswordScreenModel::formChanged);
    connect(m_bloc.get(), &StateHolderBase::stateChanged, this, &ChangePasswordScreenModel::react);
    m_ports.event(QStringLiteral("change_password_screen_viewed"));
}

ChangePasswordScreenModel::~ChangePasswordScreenModel()
{
    // Disconnected first, so nothing the bloc emits while closing reaches a model that is being
    // destroyed.
    disconnect(m_bloc.get(), nullptr, this, nullptr);
    m_bloc->close();
}

ChangePasswordScreenModel *ChangePasswordScreenModel::create(engine::Engine &engine, AppRouter &router)
{
    ProfilePorts ports = ProfilePorts::of(engine, router);
    auto pop = ports.pop;
    // `pop` is copied into the callback, so finishing the page does not depend on the local
    // `ports`.
    return new ChangePasswordScreenModel(ProfileBloc::create(engine), ports, [pop] {
        if (pop)
            pop(QVariant());
    });
}

bool ChangePasswordScreenModel::loading() const
{
    return m_bloc->state().kind == ProfileStateKind::ChangePasswordInProgress;
}

void ChangePasswordScreenModel::toggleHidden(int field)
{
    // Fields are numbered 0 to 2; another index would reach outside m_hidden.
    if (field < 0 || field > 2)
        return;
    m_hidden[field] = !m_hidden[field];
    emit formChanged();
}

void ChangePasswordScreenModel::submit()
{
    // Only the new password and its confirmation are checked here; the current one is passed on as
    // typed. The outcome comes back through react().
    if (const std::optional<QString> problem = changePasswordProblem(m_new, m_confirmation)) {
        if (m_ports.showSnackBar)
            m_ports.showSnackBar(*problem, false);
        return;
    }
    m_bloc->add(ChangePasswordRequested{m_current, m_new});
}

void ChangePasswordScreenModel::back()
{
    if (m_ports.pop)
        m_ports.pop(QVariant());
}

void ChangePasswordScreenModel::react()
{
    const ProfileState &s = m_bloc->state();
    if (s.kind == ProfileStateKind::ChangePasswordSuccess)
        spawn(confirmSuccess(), {});
    else if (s.kind == ProfileStateKind::ChangePasswordFailure && m_ports.showSnackBar)
        m_ports.showSnackBar(s.message, false);
}

QCoro::Task<> ChangePasswordScreenModel::confirmSuccess()
{
    // The page can be closed while the dialog is open, so the completion runs only if the model
    // still lives. The dialog's answer does not matter, and without a confirm port the completion
    // runs at once.
    auto alive = lifeGuard(this);
    if (m_ports.confirm) {
        ConfirmationRequest r{QStringLiteral("mirel_circle.svg"), QStringLiteral("Password updated successfully"),
                              QStringLiteral("Your password has been changed. You can now log in with your new credentials."),
                              QStringLiteral("Ok"), QString()};
        (void)co_await m_ports.confirm(r);
    }
    if (alive && m_completion)
        m_completion();
}

// ---- delete account ------------------------------------------------------------------------

DeleteAccountCubit::DeleteAccountCubit(AuthRepository &repository, std::function<void(QString)> logEvent, ErrorSink errors)
    : StateHolder(DeleteAccountState{}, std::move(errors)), m_repository(repository), m_logEvent(std::move(logEvent))
{
}

QCoro::Task<> DeleteAccountCubit::request(bool resend)
{
    // The ticket is taken before the wait and asked after it: an answer that arrives once it is
    // closed is dropped without touching the state. The repository is bound to a local for the
    // same reason, so the wait does not rely on the cubit.
    const RequestTicket ticket = currentRequest();
    emitState(state().copyWith(resend ? DeleteAccountStatus::resending : DeleteAccountStatus::loading));
    AuthRepository &repository = m_repository;
    const ApiResult<Json> result = co_await repository.requestDeletion();
    if (!ticket.isOpen())
        co_return;
    if (const Failure *f = result.failure()) {
        emitState(state().copyWith(DeleteAccountStatus::failure,
                                   f->exception.messageOr(kVerificationFailed)));
        co_return;
    }
    // The address is optional: a body that is no object, or whose "email" is not text, leaves it
    // unset, and the code still counts as sent.
    std::optional<QString> email;
    const Json &body = result.success()->data;
    if (body.is_object() && body.contains("email") && body["email"].is_string())
        email = QString::fromStdString(body["email"].get<std::string>());
    emitState(state().copyWith(resend ? DeleteAccountStatus::resent : DeleteAccountStatus::otpSent, std::nullopt, email));
}

QCoro::Task<> DeleteAccountCubit::verify(QString code)
{
    const QString trimmed = code.trimmed();
    // A code of blanks only fails here without a request; otherwise surrounding blanks are cut, so
    // " 123456 " is sent as "123456".
    if (trimmed.isEmpty()) {
        emitState(state().copyWith(DeleteAccountStatus::failure, QStringLiteral("Invalid code. Please try again.")));
        co_return;
    }
    const RequestTicket ticket = currentRequest();
    emitState(state().copyWith(DeleteAccountStatus::loading));
    Json body = Json::object();
    body["otp"] = trimmed.toStdString();
    AuthRepository &repository = m_repository;
    const ApiResult<Json> result = co_await repository.verifyDeletion(std::move(body));
    if (!ticket.isOpen())
        co_return;
    if (const Failure *f = result.failure()) {
        emitState(state().copyWith(DeleteAccountStatus::failure,
                                   f->exception.messageOr(kVerificationFailed)));
        co_return;
    }
    // Logged before the success state goes out, because that state makes the page start the
    // logout.
    if (m_logEvent)
        m_logEvent(QStringLiteral("delete_account_confirmed"));
    emitState(state().copyWith(DeleteAccountStatus::success));
}

QString maskedEmail(const QString &email)
{
    // Each character before the first @ becomes an x, so the length stays visible: "abc@d" gives
    // "xxx@d". With a second @ the text after it is dropped: "ab@c@d" has them at 2 and 4 and
    // gives "xx@c". A text without @ comes back unchanged.
    const int at = email.indexOf(QLatin1Char('@'));
    if (at < 0)
        return email;
    const int second = email.indexOf(QLatin1Char('@'), at + 1);
    const QString domain = second < 0 ? email.mid(at + 1) : email.mid(at + 1, second - at - 1);
    return QString(at, QLatin1Char('x')) + QLatin1Char('@') + domain;
}

DeleteAccountScreenModel::DeleteAccountScreenModel(std::unique_ptr<DeleteAccountCubit> cubit, ProfilePorts ports,
                                                   LogoutOperation logout, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_cubit(std::move(cubit))
    , m_ports(std::move(ports))
    , m_logout(std::move(logout))
    , m_countdown(clock, ResendCountdown::Ending::ShowZero, [this] { emit changed(); })
{
    QQmlEngine::setObjectOwnership(m_cubit.get(), QQmlEngine::CppOwnership);
    connect(m_cubit.get(), &StateHolderBase::stateChanged, this, &DeleteAccountScreenModel::react);
    m_ports.event(QStringLiteral("delete_account_screen_viewed"));
}

DeleteAccountScreenModel::~DeleteAccountScreenModel()
{
    // As on the password page, the connection is cut before closing, so no late state reaches
    // react().
    disconnect(m_cubit.get(), nullptr, this, nullptr);
    m_cubit->close();
}

DeleteAccountScreenModel *DeleteAccountScreenModel::create(engine::Engine &engine, AppRouter &router,
                                                           LogoutOperation logout)
{
    ProfilePorts ports = ProfilePorts::of(engine, router);
    auto log = ports.logEvent;
    // The cubit keeps the repository by reference, so the repository must outlive it.
    auto cubit = std::make_unique<DeleteAccountCubit>(
        ServiceLocator::of(engine).get<AuthRepository>(),
        [log](QString e) {
            if (log)
                log(e, Json{{"platform", "unknown"}});
        },
        uncaughtErrorSink(engine));
    return new DeleteAccountScreenModel(std::move(cubit), std::move(ports), std::move(logout), engine::clockOf(engine));
}

QStringList DeleteAccountScreenModel::boxes() const
{
    QStringList out;
    for (int i = 0; i < OtpCodeBoxes::boxCount; ++i)
        out << m_boxes.box(i);
    return out;
}

void DeleteAccountScreenModel::edit(int index, const QString &text)
{
    // The view is refreshed only when the boxes report that the edit took effect.
    if (m_boxes.edit(index, text))
        emit changed();
}

void DeleteAccountScreenModel::backspace(int index)
{
    if (m_boxes.backspace(index))
        emit changed();
}

void DeleteAccountScreenModel::setFocus(int index)
{
    m_boxes.setFocus(index);
    emit changed();
}

void DeleteAccountScreenModel::confirm()
{
    // An incomplete code is ignored without a message, and no request goes out.
    if (!m_boxes.isComplete())
        return;
    // The code itself is never logged.
    qCDebug(lcDeleteAccount) << "[DeleteAccountOTP] Verifying the code";
    m_cubit->verifyDeletion(m_boxes.code());
}

void DeleteAccountScreenModel::resend()
{
    // The countdown decides whether a new code may be asked for; when it refuses, no request is
    // sent.
    if (!m_countdown.claimResend())
        return;
    m_cubit->resendDeletionOtp();
    qCDebug(lcDeleteAccount).noquote() << "[DeleteAccountOTP] Resending OTP to " + masked();
    emit changed();
}

void DeleteAccountScreenModel::back()
{
    // From the code view, back resets the cubit instead of leaving the page; from the first view
    // it pops the page.
    if (codeView())
        m_cubit->resetState();
    else if (m_ports.pop)
        m_ports.pop(QVariant());
}

void DeleteAccountScreenModel::react()
{
    const DeleteAccountState &s = m_cubit->state();
    const bool nowCode = codeView();
    // Runs only on the change into the code view. While that view stays, a failure or a resend
    // leaves the digits already typed in place.
    if (nowCode && !m_wasCodeView) {
        m_countdown.start();
        m_ports.event(QStringLiteral("delete_account_otp_screen_viewed"));
        m_boxes = OtpCodeBoxes(OtpCodeBoxes::Input::Spread);
        m_boxes.setFocus(0);
    }
    m_wasCodeView = nowCode;
    const bool statusChanged = s.status != m_lastStatus;
    // Stored before the switch, so a react() that is triggered from inside it compares with this
    // status and does not repeat the message.
    m_lastStatus = s.status;
    // Messages depend on a change of status, not on each state. Two wrong codes in a row still
    // give two toasts, because verify() passes through loading between them.
    if (statusChanged) {
        switch (s.status) {
        case DeleteAccountStatus::success:
            if (m_ports.showToast)
                m_ports.showToast(QStringLiteral("Account deletion scheduled successfully"), 4000);
            if (m_logout)
                spawn(m_logout(false), {});
            break;
        case DeleteAccountStatus::failure:
            if (m_ports.showToast)
                m_ports.showToast(s.errorMessage.value_or(QStringLiteral("An error occurred")), 4000);
            break;
        case DeleteAccountStatus::resent:
            if (m_ports.showToast)
                m_ports.showToast(QStringLiteral("Code resent successfully."), 4000);
            break;
        default:
            break;
        }
    }
    // Emitted even when the status is the same, since other parts of the state may differ.
    emit changed();
}

// ---- meeting languages ---------------------------------------------------------------------

MeetingLanguageScreenModel::MeetingLanguageScreenModel(OnboardingOptionData &data, MeetingLanguagesArguments arguments,
                                                       SaveAnswers save, ProfilePorts ports, QObject *parent)
    : QObject(parent), m_data(data), m_arguments(std::move(arguments)), m_save(std::move(save)), m_ports(std::move(ports))
{
    // Starts from the languages the caller passed in; toggling changes only this copy until it is
    // saved.
    m_selection = m_arguments.currentLanguages;
    m_ports.event(QStringLiteral("meeting_language_screen_viewed"));
}

MeetingLanguageScreenModel *MeetingLanguageScreenModel::create(engine::Engine &engine, AppRouter &router,
                                                               MeetingLanguagesArguments arguments)
{
    OnboardingOptionData &data = OnboardingOptionData::of(engine);
    // The options are read through the reference at saving time, so they include the answer
    // setLanguages() has just added. The engine and the data must outlive the page.
    SaveAnswers save = [&engine, &data](std::function<void()> done) {
        updateUserPreference(apiContextOf(engine), [done](RecordOrFailure<Json>) { done(); }, data.selectedOptions);
    };
    return new MeetingLanguageScreenModel(data, std::move(arguments), std::move(save), ProfilePorts::of(engine, router));
}

QVariantList MeetingLanguageScreenModel::rows() const
{
    QVariantList out;
    if (!m_data.onboardingLanguages.is_array())
        return out;
    for (const Json &entry : m_data.onboardingLanguages) {
        QString key;
        // The key is what m_selection stores, so it must come out the same every time. {"english":
        // "German"} gives "German", the plain text "French" gives "French", and an entry with no
        // usable text, such as 7, gives its JSON form "7".
        if (entry.is_object() && entry.contains("english"))
            key = entry["english"].is_string() ? QString::fromStdString(entry["english"].get<std::string>())
                                               : QString::fromStdString(entry["english"].dump());
        else
            key = entry.is_string() ? QString::fromStdString(entry.get<std::string>()) : QString::fromStdString(entry.dump());
        // Only objects have a label of their own; for other entries the key is shown.
        const QString label = entry.is_object() ? ui::formatLanguageObject(entry) : key;
        out << QVariantMap{{QStringLiteral("key"), key}, {QStringLiteral("label"), label},
                           {QStringLiteral("selected"), m_selection.contains(key)}};
    }
    return out;
}

void MeetingLanguageScreenModel::setCurrentLanguages(const QStringList &languages)
{
    // Compared with the last languages passed in, not with the selection, so passing the same list
    // again keeps the user's toggles. After [A] and a toggle of B, another [A] leaves [A, B],
    // while [C] replaces it with [C].
    if (languages == m_arguments.currentLanguages)
        return;
    m_arguments.currentLanguages = languages;
    m_selection = languages;
    emit changed();
}

void MeetingLanguageScreenModel::toggle(const QString &key)
{
    // Removing is always possible; adding stops at kMaxLanguages, where a further key is ignored
    // and no change is signalled.
    if (m_selection.contains(key))
        m_selection.removeAll(key);
    else if (m_selection.size() < kMaxLanguages)
        m_selection.append(key);
    else
        return;
    emit changed();
}

void MeetingLanguageScreenModel::setLanguages()
{
    // An empty selection is not saved, and the page stays open.
    if (m_selection.isEmpty())
        return;
    // Each save adds its answer after the earlier ones; readers take the last answer to a question.
    m_data.addPreferenceSelection(Profile{OnboardingOptionData::kLanguagesQuestion, m_selection});
    m_ports.loading(true);
    QPointer<MeetingLanguageScreenModel> self(this);
    // A snapshot, so onSaved gets the languages that were sent even if the selection changes while
    // the save is running.
    const QStringList saved = m_selection;
    auto onSaved = m_arguments.onSaved;
    ProfilePorts ports = m_ports;
    // Uses copies only, as the page may be gone when the save ends. The overlay is hidden and the
    // caller informed in any case, but the pop needs a living page: otherwise it would close
    // whichever page is on top by then.
    auto done = [self, saved, onSaved, ports] {
        ports.loading(false);
        if (onSaved)
            onSaved(saved);
        if (self && ports.pop)
            ports.pop(QVariant());
    };
    if (m_save)
        m_save(done);
    else
        done();
}

void MeetingLanguageScreenModel::back()
{
    if (m_ports.pop)
        m_ports.pop(QVariant());
}

// ---- meeting participation -----------------------------------------------------------------

MeetingParticipationScreenModel::MeetingParticipationScreenModel(std::unique_ptr<ProfileBloc> bloc, ProfilePorts ports,
                                                                 QObject *parent)
    : QObject(parent), m_bloc(std::move(bloc)), m_ports(std::move(ports))
{
    QQmlEngine::setObjectOwnership(m_bloc.get(), QQmlEngine::CppOwnership);
    connect(m_bloc.get(), &StateHolderBase::stateChanged, this, &MeetingParticipationScreenModel::react);
    m_ports.event(QStringLiteral("meeting_participation_screen_viewed"));
    // The bloc may have reached a state before the connection was made, so the current one is
    // taken over by hand.
    react();
}

MeetingParticipationScreenModel::~MeetingParticipationScreenModel()
{
    disconnect(m_bloc.get(), nullptr, this, nullptr);
    m_bloc->close();
}

MeetingParticipationScreenModel *MeetingParticipationScreenModel::create(engine::Engine &engine, AppRouter &router)
{
    return new MeetingParticipationScreenModel(ProfileBloc::createFetching(engine), ProfilePorts::of(engine, router));
}

void MeetingParticipationScreenModel::react()
{
    const ProfileState &s = m_bloc->state();
    switch (s.kind) {
    case ProfileStateKind::ProfileLoadInProgress:
        // Lets the next loaded profile fill the fields again.
        m_filled = false;
        break;
    case ProfileStateKind::ProfileLoadSuccess:
        // Only the first profile after a load fills the fields; a later success state would
        // otherwise overwrite what the user has edited since.
        if (!m_filled && s.me) {
            m_autoJoin = s.me->defaultBotScheduling;
            // A profile without a bot name shows an empty field.
            m_botName = s.me->defaultBotName.value_or(QString());
            m_filled = true;
        }
        break;
    case ProfileStateKind::ProfileUpdateInProgress:
        m_saving = true;
        break;
    case ProfileStateKind::ProfileUpdateSuccess:
        m_saving = false;
        if (m_ports.pop)
            m_ports.pop(QVariant());
        break;
    case ProfileStateKind::ProfileLoadFailure:
        // Also ends a save in progress, so the page does not stay in its saving state after a
        // failure.
        m_saving = false;
        // A second failure replaces the first bar instead of waiting behind it.
        if (m_ports.hideSnackBar)
            m_ports.hideSnackBar();
        if (m_ports.showSnackBar)
            m_ports.showSnackBar(s.message, false);
        break;
    default:
        break;
    }
    emit changed();
}

void MeetingParticipationScreenModel::save()
{
    // Both fields are sent whether or not they were changed. m_saving is not set here: react()
    // sets it when the bloc reports the update in progress.
    UpdateUserRequest request;
    request.defaultBotScheduling = m_autoJoin;
    request.defaultBotName = m_botName;
    m_bloc->add(ProfileUpdateUserRequested{request});
}

void MeetingParticipationScreenModel::back()
{
    if (m_ports.pop)
        m_ports.pop(QVariant());
}

} // namespace mirel
