/*
 * Turns user input and cubit states into the behaviour of the two password-reset screens. A submit
 * checks the form and starts the cubit's request; each state the cubit emits then comes back
 * through formChanged, which refreshes the view, and react(), which navigates, opens the dialog or
 * shows an error. Navigation, messages, analytics and the dialog go through SignInScreenPorts,
 * whose functions are tested before each call, so a missing one skips its effect. A successful
 * reset continues in confirmSuccess(), a coroutine that has to cope with the model being destroyed
 * while the dialog is open.
 */
#include "presentation/auth/password_reset_screens.h"

#include "engine/async.h"
#include "engine/engine.h"
#include "ground/utils/validators.h"
#include "presentation/auth/reset_token_handover.h"
#include "presentation/navigation/app_router.h"
#include "presentation/navigation/navigation.h"
#include "presentation/ui_kit/overlays/overlays.h"

#include <QPointer>
#include <QQmlEngine>

namespace mirel {

using Status = PasswordRequestState::Status;

QCoro::Task<bool> showPasswordUpdatedDialog(engine::Engine &engine)
{
    OverlayContent content;
    content.component = QUrl(QStringLiteral("qrc:/Mirel/qml/pages/auth/PasswordUpdatedDialog.qml"));
    UIDialogOptions options;
    options.barrierDismissible = false;
    options.maxWidth = 400;
    options.showCloseButton = false;
    const std::optional<QVariant> answer = co_await showUIDialog(engine, content, options);
    // A dialog that closed without an answer counts as false, the same as an answer of false.
    co_return answer.has_value() && answer->toBool();
}

QColor passwordScreenButtonColor(bool enabled)
{
    // fromRgbF takes channels between 0 and 1, hence the division: 0xAE is 174, and 174 / 255
    // gives about 0.68. The last argument is the opacity.
    if (!enabled)
        return QColor::fromRgbF(0xAE / 255.0, 0xB0 / 255.0, 0xB7 / 255.0, 0.7);
    return QColor(0x15, 0x27, 0x2D);
}

// --- the forgotten password ---------------------------------------------------------------------

ForgotPasswordScreenModel::ForgotPasswordScreenModel(std::unique_ptr<ForgotPasswordCubit> cubit,
                                                     SignInScreenPorts ports, QObject *parent)
    : QObject(parent)
    , m_cubit(std::move(cubit))
    , m_ports(std::move(ports))
{
    // QML can reach the cubit through the `cubit` property, but the unique_ptr owns it. Explicit
    // C++ ownership keeps the QML engine from deleting it as well.
    QQmlEngine::setObjectOwnership(m_cubit.get(), QQmlEngine::CppOwnership);
    // Qt calls slots in the order they were connected, so the view is told of a new state before
    // react() acts on it and possibly emits the next one.
    connect(m_cubit.get(), &StateHolderBase::stateChanged, this, &ForgotPasswordScreenModel::formChanged);
    connect(m_cubit.get(), &StateHolderBase::stateChanged, this, &ForgotPasswordScreenModel::react);
}

ForgotPasswordScreenModel::~ForgotPasswordScreenModel()
{
    // Disconnected before close(), so that no state change from closing reaches a model that is
    // being destroyed.
    disconnect(m_cubit.get(), nullptr, this, nullptr);
    m_cubit->close();
}

ForgotPasswordScreenModel *ForgotPasswordScreenModel::create(engine::Engine &engine, AppRouter &router)
{
    return new ForgotPasswordScreenModel(ForgotPasswordCubit::create(engine), SignInScreenPorts::of(engine, router));
}

void ForgotPasswordScreenModel::setEmail(const QString &email)
{
    if (email == m_email)
        return;
    m_email = email;
    emit formChanged();
}

bool ForgotPasswordScreenModel::formValid() const { return isValidEmail(m_email.trimmed()); }

bool ForgotPasswordScreenModel::loading() const { return m_cubit->state().status == Status::loading; }

void ForgotPasswordScreenModel::submit()
{
    // Also drops a second press while the first request is running, since canSubmit() is false
    // during loading.
    if (!canSubmit())
        return;
    if (m_ports.logEvent)
        m_ports.logEvent(kAttemptEvent);
    emit releaseFocus();
    // The address is kept apart from m_email because the field can still be edited while the
    // request runs; the code check must open for the address the code was sent to.
    m_sentTo = m_email.trimmed();
    m_cubit->sendResetOtp(m_sentTo);
}

void ForgotPasswordScreenModel::goBack()
{
    if (m_ports.goBack)
        m_ports.goBack();
}

void ForgotPasswordScreenModel::react()
{
    // A copy, since clearError() below makes the cubit emit a new state while this one is still in
    // use.
    const ForgotPasswordState state = m_cubit->state();
    switch (state.status) {
    case Status::success:
        if (m_ports.navigate)
            m_ports.navigate(otpVerificationPath(m_sentTo, true), true);
        break;
    case Status::failure:
        if (state.hasError()) {
            if (m_ports.showError)
                m_ports.showError(state.errorText());
            // This emits initial, which react() ignores, so clearing does not loop.
            m_cubit->clearError();
        }
        break;
    case Status::initial:
    case Status::loading:
        break;
    }
}

// --- the new password ---------------------------------------------------------------------------

ResetPasswordScreenModel::ResetPasswordScreenModel(std::unique_ptr<ResetPasswordCubit> cubit,
                                                   SignInScreenPorts ports, QObject *parent)
    : QObject(parent)
    , m_cubit(std::move(cubit))
    , m_ports(std::move(ports))
{
    QQmlEngine::setObjectOwnership(m_cubit.get(), QQmlEngine::CppOwnership);
    connect(m_cubit.get(), &StateHolderBase::stateChanged, this, &ResetPasswordScreenModel::formChanged);
    connect(m_cubit.get(), &StateHolderBase::stateChanged, this, &ResetPasswordScreenModel::react);
}

ResetPasswordScreenModel::~ResetPasswordScreenModel()
{
    disconnect(m_cubit.get(), nullptr, this, nullptr);
    m_cubit->close();
}

ResetPasswordScreenModel *ResetPasswordScreenModel::create(engine::Engine &engine, AppRouter &router,
                                                           const QString &tokenHandle)
{
    // Redeeming uses the handle up. With an unknown handle the page still opens, and the empty
    // token goes out with the request.
    QString token = ResetTokenHandover::of(engine).redeem(tokenHandle).value_or(QString());
    return new ResetPasswordScreenModel(ResetPasswordCubit::create(engine, std::move(token)),
                                        SignInScreenPorts::of(engine, router));
}

void ResetPasswordScreenModel::setPassword(const QString &password)
{
    if (password == m_password)
        return;
    m_password = password;
    emit formChanged();
}

void ResetPasswordScreenModel::setConfirmation(const QString &confirmation)
{
    if (confirmation == m_confirmation)
        return;
    m_confirmation = confirmation;
    emit formChanged();
}

QString ResetPasswordScreenModel::matchHint() const
{
    // The hint already shows for a partly typed confirmation: with the password "abcd" and the
    // confirmation "ab" it is visible, and it goes away at "abcd" or when the field is emptied.
    return !m_confirmation.isEmpty() && m_confirmation != m_password ? kMatchHint : QString();
}

bool ResetPasswordScreenModel::formValid() const
{
    // validatePassword() returns the text of the broken rule, so no value means that the password
    // passes.
    return !validatePassword(m_password) && !m_confirmation.isEmpty() && m_confirmation == m_password;
}

bool ResetPasswordScreenModel::loading() const { return m_cubit->state().status == Status::loading; }

void ResetPasswordScreenModel::togglePasswordVisibility()
{
    m_hidePassword = !m_hidePassword;
    emit formChanged();
}

void ResetPasswordScreenModel::toggleConfirmationVisibility()
{
    m_hideConfirmation = !m_hideConfirmation;
    emit formChanged();
}

void ResetPasswordScreenModel::submit()
{
    // Only loading blocks here, not canSubmit(): an invalid form has to get through to the checks
    // below to receive its message. The attempt is therefore logged for refused forms too.
    if (loading())
        return;
    if (m_ports.logEvent)
        m_ports.logEvent(kAttemptEvent);
    auto refuse = [this](const QString &message) {
        if (m_ports.showError)
            m_ports.showError(message);
    };
    // Tested before the rule, so that an empty field gets its own text instead of the rule's.
    if (m_password.isEmpty())
        return refuse(kEmptyPassword);
    if (const std::optional<QString> broken = validatePassword(m_password))
        return refuse(*broken);
    if (m_password != m_confirmation)
        return refuse(kMismatch);
    emit releaseFocus();
    m_cubit->resetPassword(m_password);
}

void ResetPasswordScreenModel::submitFromKeyboard()
{
    // Unlike submit(), an invalid form is ignored here without a message or an analytics event.
    if (canSubmit())
        submit();
}

void ResetPasswordScreenModel::goBack()
{
    if (m_ports.goBack)
        m_ports.goBack();
}

void ResetPasswordScreenModel::react()
{
    const ResetPasswordState state = m_cubit->state();
    switch (state.status) {
    case Status::success:
        // Keeps a further success state from opening a second dialog while one is up.
        if (!m_dialogShown) {
            m_dialogShown = true;
            spawn(confirmSuccess(), {});
        }
        break;
    case Status::failure:
        if (state.hasError()) {
            if (m_ports.showError)
                m_ports.showError(state.errorText());
            m_cubit->clearError();
        }
        break;
    case Status::initial:
    case Status::loading:
        break;
    }
}

QCoro::Task<> ResetPasswordScreenModel::confirmSuccess()
{
    // The model can be destroyed while the dialog is awaited. The guarded pointer then becomes
    // null, and no member may be touched after the await until it has been tested.
    QPointer<ResetPasswordScreenModel> self(this);
    // Stays true when there is no dialog port, so the reset then goes straight on to sign-in.
    bool okay = true;
    if (m_ports.showPasswordUpdated)
        okay = co_await m_ports.showPasswordUpdated();
    if (!self)
        co_return;
    // Reset before the route changes, because replacing the page may end this model's life. If the
    // answer was false the page stays, and a later success can open the dialog again.
    m_dialogShown = false;
    if (okay && m_ports.replaceTop)
        m_ports.replaceTop(QStringLiteral("/login"));
}

} // namespace mirel
