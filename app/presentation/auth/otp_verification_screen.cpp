/*
 * Drives the code page: box input goes to m_boxes, a complete code goes to m_cubit, and the
 * cubit's states come back through react(), which navigates or shows messages through m_ports. The
 * port functions called here may be empty, so each is tested first.
 */
#include "presentation/auth/otp_verification_screen.h"

#include "engine/clock.h"
#include "engine/engine.h"
#include "presentation/navigation/navigation.h"

#include <QPointer>
#include <QQmlEngine>

namespace mirel {

OtpVerificationScreenModel::OtpVerificationScreenModel(std::unique_ptr<OtpVerificationCubit> cubit,
                                                       SignInScreenPorts ports, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_cubit(std::move(cubit))
    , m_ports(std::move(ports))
    , m_countdown(clock, ResendCountdown::Ending::StopAtZero, [this] { emit countdownChanged(); })
{
    // The unique_ptr owns the cubit; without this the QML engine could take a parentless object
    // handed to it for its own and delete it as well.
    QQmlEngine::setObjectOwnership(m_cubit.get(), QQmlEngine::CppOwnership);
    // Connected before statusChanged, and Qt calls slots in connection order: by the time the view
    // is told, react() has already dealt with the state.
    connect(m_cubit.get(), &StateHolderBase::stateChanged, this, &OtpVerificationScreenModel::react);
    connect(m_cubit.get(), &StateHolderBase::stateChanged, this, &OtpVerificationScreenModel::statusChanged);
    m_countdown.start();
}

OtpVerificationScreenModel::~OtpVerificationScreenModel()
{
    disconnect(m_cubit.get(), nullptr, this, nullptr); // no reactions while going
    m_cubit->close();
}

OtpVerificationScreenModel *OtpVerificationScreenModel::create(engine::Engine &engine, AppRouter &router,
                                                               const QString &email, const QString &purpose)
{
    return new OtpVerificationScreenModel(OtpVerificationCubit::create(engine, email, otpPurposeFromName(purpose)),
                                          SignInScreenPorts::of(engine, router), engine::clockOf(engine));
}

QString OtpVerificationScreenModel::explanation() const
{
    return forgotPassword() ? QStringLiteral("Enter the 6-digit code sent to confirm it's really you.")
                            : QStringLiteral("Enter the 6-digit code sent to confirm\nit's really you.");
}

QStringList OtpVerificationScreenModel::digits() const
{
    QStringList all;
    for (int i = 0; i < OtpCodeBoxes::boxCount; ++i)
        all << m_boxes.box(i);
    return all;
}

QColor OtpVerificationScreenModel::buttonColor() const
{
    // fromRgbF takes parts from 0 to 1, so the byte 0xD0 becomes 208 / 255, about 0.82; the last
    // value, 0.7, is the opacity.
    if (!canVerify())
        return QColor::fromRgbF(0xD0 / 255.0, 0xD2 / 255.0, 0xD8 / 255.0, 0.7);
    return QColor(0x15, 0x27, 0x2D);
}

void OtpVerificationScreenModel::edit(int index, const QString &text)
{
    if (!m_boxes.edit(index, text)) {
        emit boxesChanged(); // the view shows the box's text again, without what was dropped
        return;
    }
    // Submitting comes before the signals, since it drops the focus that boxesChanged then shows.
    // Changing a digit of a full code submits again.
    if (m_boxes.isComplete())
        submit();
    emit boxesChanged();
    emit statusChanged(); // the button follows the code
}

bool OtpVerificationScreenModel::backspace(int index)
{
    if (!m_boxes.backspace(index))
        return false;
    emit boxesChanged();
    emit statusChanged();
    return true;
}

void OtpVerificationScreenModel::focusBox(int index)
{
    if (index == m_boxes.focus())
        return;
    m_boxes.setFocus(index);
    emit boxesChanged();
}

void OtpVerificationScreenModel::verify()
{
    if (!canVerify())
        return;
    submit();
    emit boxesChanged();
}

// Drops the focus without a signal of its own; both callers emit boxesChanged afterwards.
void OtpVerificationScreenModel::submit()
{
    if (m_ports.logEvent)
        m_ports.logEvent(kAttemptEvent);
    m_boxes.setFocus(OtpCodeBoxes::noFocus);
    m_cubit->verifyOtp(m_boxes.code());
}

void OtpVerificationScreenModel::resend()
{
    if (m_countdown.claimResend())
        m_cubit->resendOtp();
}

void OtpVerificationScreenModel::react()
{
    // A copy, because clearError() below puts a new state in the cubit while this one is in use.
    const OtpVerificationState state = m_cubit->state();
    switch (state.status) {
    case OtpVerificationStatus::success:
        // Stays set until the next check starts, so a repeated report of the same success opens no
        // second page.
        if (m_leaving)
            break;
        m_leaving = true;
        if (forgotPassword()) {
            // The path gets the handle that the port gave for the token, not the token itself;
            // without that port the handle is empty.
            const QString token = state.resetToken.value_or(QString());
            const QString handle = m_ports.handOverResetToken ? m_ports.handOverResetToken(token) : QString();
            if (m_ports.navigate)
                m_ports.navigate(resetPasswordPath(state.email, handle), true);
        } else {
            spawn(goToSignInDestination(m_ports, this), {});
        }
        break;
    case OtpVerificationStatus::failure:
        if (state.hasError()) {
            if (m_ports.showError)
                m_ports.showError(state.errorText());
            // Emits `initial`, which brings react() back in; that case does nothing, so it ends
            // there.
            m_cubit->clearError();
        }
        break;
    case OtpVerificationStatus::resent:
        if (m_ports.showInfo)
            m_ports.showInfo(kResent);
        break;
    case OtpVerificationStatus::loading:
        // A new check (the user came back from the page the last one opened): its success
        // leads on again.
        m_leaving = false;
        break;
    case OtpVerificationStatus::initial:
    case OtpVerificationStatus::resending:
        break;
    }
}

} // namespace mirel
