/*
 * Holds what the user types into the registration form and turns a submit into a call on the
 * cubit. Both ways of submitting run submitAfterChecks, a coroutine that may pause at the consent
 * question, and the outcome comes back through the cubit's stateChanged signal into react. Edits
 * and cubit state changes both emit formChanged, on which QML reads the derived values again, such
 * as canSubmit and the button colour.
 */
#include "presentation/auth/registration_screen.h"

#include "ground/utils/validators.h"
#include "presentation/navigation/navigation.h"

#include <QPointer>
#include <QQmlEngine>

namespace mirel {

RegistrationScreenModel::RegistrationScreenModel(std::unique_ptr<RegistrationCubit> cubit, SignInScreenPorts ports,
                                                 QObject *parent)
    : QObject(parent)
    , m_cubit(std::move(cubit))
    , m_ports(std::move(ports))
{
    // The unique_ptr owns the cubit, so the QML engine must not delete it when QML reads it
    // through the property.
    QQmlEngine::setObjectOwnership(m_cubit.get(), QQmlEngine::CppOwnership);
    connect(m_cubit.get(), &StateHolderBase::stateChanged, this, &RegistrationScreenModel::react);
    // loading, canSubmit and buttonColor depend on the cubit's state as well as on the fields, so
    // a state change has to notify them too.
    connect(m_cubit.get(), &StateHolderBase::stateChanged, this, &RegistrationScreenModel::formChanged);
    if (m_ports.logScreenViewed)
        m_ports.logScreenViewed(kViewedEvent);
}

RegistrationScreenModel::~RegistrationScreenModel()
{
    disconnect(m_cubit.get(), nullptr, this, nullptr); // no reactions while going
    m_cubit->close();
}

RegistrationScreenModel *RegistrationScreenModel::create(engine::Engine &engine, AppRouter &router)
{
    return new RegistrationScreenModel(RegistrationCubit::create(engine), SignInScreenPorts::of(engine, router));
}

void RegistrationScreenModel::setField(QString &field, const QString &text)
{
    // Writing back the same text emits nothing, which keeps a two-way QML binding from going round
    // in circles.
    if (field == text)
        return;
    field = text;
    emit formChanged();
}

bool RegistrationScreenModel::formValid() const
{
    // validatePassword answers a message for a broken rule, so an empty result means the password
    // passes. Names and address are judged trimmed because submitAfterChecks sends them trimmed.
    return !m_firstName.trimmed().isEmpty() && !m_lastName.trimmed().isEmpty() && isValidEmail(m_email.trimmed())
        && !validatePassword(m_password) && !m_confirmation.isEmpty() && m_password == m_confirmation;
}

QColor RegistrationScreenModel::buttonColor() const
{
    if (!canSubmit())
        return QColor::fromRgbF(0xD0 / 255.0, 0xD2 / 255.0, 0xD8 / 255.0, 0.7);
    return QColor(0x15, 0x27, 0x2D);
}

void RegistrationScreenModel::togglePasswordVisibility()
{
    m_hidePassword = !m_hidePassword;
    emit formChanged();
}

void RegistrationScreenModel::toggleConfirmationVisibility()
{
    m_hideConfirmation = !m_hideConfirmation;
    emit formChanged();
}

void RegistrationScreenModel::submit()
{
    if (canSubmit())
        spawn(submitAfterChecks(), {});
}

void RegistrationScreenModel::submitFromKeyboard()
{
    if (!loading())
        spawn(submitAfterChecks(), {});
}

QCoro::Task<> RegistrationScreenModel::submitAfterChecks()
{
    // While the consent question is open loading() can still be false, so this flag is what keeps
    // a second submit from asking again.
    if (m_asking)
        co_return;
    if (const std::optional<QString> rule = validatePassword(m_password)) {
        if (m_ports.showError)
            m_ports.showError(*rule);
        co_return;
    }
    if (m_password != m_confirmation) {
        if (m_ports.showError)
            m_ports.showError(kPasswordsDiffer);
        co_return;
    }
    // The model may be destroyed during the wait. This pointer lives in the coroutine and turns
    // null then, so it must be tested before a member is touched.
    QPointer<RegistrationScreenModel> self(this);
    m_asking = true;
    bool agreed = false;
    // Without this port the answer stays false and nothing is registered.
    if (m_ports.askAIConsent)
        agreed = co_await m_ports.askAIConsent();
    if (!self)
        co_return;
    m_asking = false;
    if (!agreed || loading())
        co_return;
    m_cubit->registerWithEmail(m_firstName.trimmed(), m_lastName.trimmed(), m_email.trimmed(), m_password);
}

void RegistrationScreenModel::logIn()
{
    if (m_ports.replaceTop)
        m_ports.replaceTop(QStringLiteral("/login"));
}

void RegistrationScreenModel::react()
{
    const RegistrationState state = m_cubit->state();
    switch (state.status) {
    case RegistrationStatus::success:
        if (m_ports.navigate)
            m_ports.navigate(otpVerificationPath(state.registeredEmailText()), true);
        break;
    case RegistrationStatus::failure:
        if (state.hasError()) {
            if (m_ports.showError)
                m_ports.showError(state.errorText());
            // Without this, the next state change could show the same message again.
            m_cubit->clearError();
        }
        break;
    case RegistrationStatus::initial:
    case RegistrationStatus::loading:
        break;
    }
}

} // namespace mirel
