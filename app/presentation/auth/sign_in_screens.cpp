/*
 * Drives the sign-in pages on top of a LoginCubit. The landing and e-mail form models pass the
 * user's actions to the cubit, and their shared base turns the resulting states into the progress
 * dialog, error messages and the move to the next page. The models reach the router, dialogs and
 * analytics through SignInScreenPorts, a set of callbacks that may each be empty, so callers test
 * a port before using it. Steps that wait for an answer are coroutines, and they check that their
 * model still exists before going on.
 */
#include "presentation/auth/sign_in_screens.h"

#include "engine/clock.h"
#include "engine/engine.h"
#include "ground/analytics/app_analytics.h"
#include "ground/config/app_configuration.h"
#include "ground/uncaught_errors.h"
#include "ground/utils/validators.h"
#include "presentation/auth/password_reset_screens.h"
#include "presentation/auth/reset_token_handover.h"
#include "presentation/navigation/app_router.h"
#include "presentation/onboarding/onboarding_option_data.h"
#include "presentation/ui_kit/feedback/snack_bar_messenger.h"
#include "presentation/ui_kit/overlay_host.h"
#include "presentation/ui_kit/overlays/overlays.h"
#include "presentation/web_view/web_view_screen.h"

#include <QQmlEngine>

namespace mirel {

using namespace std::chrono_literals;

// --- ports --------------------------------------------------------------------------------------

SignInScreenPorts SignInScreenPorts::of(engine::Engine &engine, AppRouter &router)
{
    // The callbacks below capture the engine by reference, so it must outlive each copy of the
    // ports. The router is held through a QPointer instead, and navigation does nothing once it is
    // gone.
    SignInScreenPorts p;
    p.askAIConsent = [&engine]() -> QCoro::Task<bool> {
        const std::optional<bool> answer = co_await DialogUtil::showAIProcessingNotice(engine);
        // A notice closed without an answer counts as a refusal.
        co_return answer.value_or(false);
    };
    p.showLoggingIn = [&engine](std::function<void()> onCancel) {
        return showLoggingInDialog(engine, std::move(onCancel));
    };
    p.showError = [&engine](const QString &message) { showSnackBarError(engine, message); };
    p.destination = [&engine]() { return destinationAfterSignIn(engine); };
    QPointer<AppRouter> routerRef(&router);
    p.navigate = [routerRef, &engine](const QString &route, bool push) {
        if (!routerRef)
            return;
        if (!push) {
            routerRef->go(route);
            return;
        }
        // The router and route are parameters, not captures: a coroutine keeps its own copies of
        // by-value parameters, while captures would die with this lambda when the enclosing call
        // returns, possibly before the push has finished.
        auto open = [](QPointer<AppRouter> r, QString where) -> QCoro::Task<> {
            if (r)
                co_await r->push(where);
        };
        spawn(open(routerRef, route), uncaughtErrorSink(engine));
    };
    p.openWebPage = [&engine](const QString &address, const QString &title) {
        WebViewScreen(address, title).open(engine);
    };
    p.logScreenViewed = [&engine](const QString &event) {
        AppAnalytics::of(engine).logEvent(event, Json{{"platform", "unknown"}});
    };
    p.goBack = [routerRef] {
        if (routerRef)
            routerRef->pop();
    };
    p.replaceTop = [routerRef](const QString &route) {
        if (routerRef)
            routerRef->replaceTop(route);
    };
    p.logEvent = p.logScreenViewed;
    p.showPasswordUpdated = [&engine]() { return showPasswordUpdatedDialog(engine); };
    p.handOverResetToken = [&engine](const QString &resetToken) {
        return ResetTokenHandover::of(engine).deposit(resetToken);
    };
    p.showInfo = [&engine](const QString &message) { showSnackBarInfo(engine, message); };
    return p;
}

// --- the dialog ---------------------------------------------------------------------------------

AnimatedDotsModel::AnimatedDotsModel(engine::Engine &engine, QObject *parent)
    : QObject(parent)
{
    m_timer = engine::clockOf(engine).schedule(500ms, true, [this] {
        m_count = nextCount(m_count);
        emit textChanged();
    });
}

AnimatedDotsModel::~AnimatedDotsModel()
{
    // The tick captures this model, so it must not fire once the model is gone.
    if (m_timer)
        m_timer->cancel();
}

QString AnimatedDotsModel::dotsText(int count)
{
    // The result is padded to three characters so that its length stays the same while the dots
    // change: a count of 2 gives two dots and one space. The clamp also keeps 3 - n from going
    // negative.
    const int n = std::clamp(count, 0, 3);
    return QString(n, QLatin1Char('.')) + QString(3 - n, QLatin1Char(' '));
}

LoggingInDialogModel::LoggingInDialogModel(engine::Engine &engine, std::function<void()> onCancel, QObject *parent)
    : QObject(parent)
    , m_onCancel(std::move(onCancel))
    , m_dots(engine)
{
    // The dots model is a member, not a separate heap object, so a delete by the QML engine would
    // corrupt memory.
    QQmlEngine::setObjectOwnership(&m_dots, QQmlEngine::CppOwnership);
}

void LoggingInDialogModel::cancel()
{
    if (m_onCancel)
        m_onCancel();
}

std::function<void()> showLoggingInDialog(engine::Engine &engine, std::function<void()> onCancel)
{
    auto *model = new LoggingInDialogModel(engine, std::move(onCancel));
    QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
    OverlayContent content;
    content.component = QUrl(QStringLiteral("qrc:/Mirel/qml/pages/auth/LoggingInDialog.qml"));
    content.properties = {{QStringLiteral("model"), QVariant::fromValue<QObject *>(model)}};
    UIDialogOptions options;
    options.barrierDismissible = false;
    options.maxWidth = 340;
    options.showCloseButton = false;
    OverlayEntry *entry = openUIDialog(engine, content, options);
    model->setParent(entry); // leaves with the dialog
    QPointer<OverlayEntry> handle(entry);
    // The caller may keep this function longer than the dialog lives and may call it again. The
    // pointer turns null if the entry is destroyed, isFinished covers an entry that has ended but
    // still exists, and clearing the handle makes later calls do nothing.
    return [handle]() mutable {
        if (handle && !handle->isFinished())
            handle->dismiss();
        handle.clear();
    };
}

// --- the shared reactions -----------------------------------------------------------------------

SignInScreenModel::SignInScreenModel(std::unique_ptr<LoginCubit> cubit, SignInScreenPorts ports, QObject *parent)
    : QObject(parent)
    , m_cubit(std::move(cubit))
    , m_ports(std::move(ports))
{
    QQmlEngine::setObjectOwnership(m_cubit.get(), QQmlEngine::CppOwnership);
    connect(m_cubit.get(), &StateHolderBase::stateChanged, this, &SignInScreenModel::react);
}

SignInScreenModel::~SignInScreenModel()
{
    disconnect(m_cubit.get(), nullptr, this, nullptr); // no reactions while going
    // The dialog belongs to its overlay entry, not to this model, so it would stay on screen if it
    // were not closed here.
    closeDialog();
    m_cubit->close();
}

void SignInScreenModel::closeDialog()
{
    if (!m_closeDialog)
        return;
    // The member is emptied before the call, so anything that gets back here during the close
    // finds no dialog and returns.
    auto close = std::exchange(m_closeDialog, {});
    close();
    emit dialogShownChanged();
}

void SignInScreenModel::react()
{
    const LoginState state = m_cubit->state();
    const bool busy = isBusy(state);
    // m_closeDialog doubles as the sign that a dialog is open. The cubit can emit several busy
    // states in one attempt, and only the first opens a dialog.
    if (busy && !m_closeDialog && m_ports.showLoggingIn) {
        std::function<void()> onCancel;
        if (dialogCancels()) {
            // The dialog holds this callback independently of the model, so the cubit is
            // referenced weakly and a late cancel does nothing.
            QPointer<LoginCubit> cubit(m_cubit.get());
            onCancel = [cubit] {
                if (cubit)
                    cubit->cancelProviderSignIn();
            };
        }
        m_closeDialog = m_ports.showLoggingIn(std::move(onCancel));
        emit dialogShownChanged();
    } else if (!busy && m_closeDialog) {
        closeDialog();
    }

    // A new attempt (the user came back to this page after leaving it): its own success leads on
    // again. The cubit drops an earlier success when an attempt starts, so a cancelled attempt
    // ends without one and leaves the user here.
    const bool attempting = state.isEmailLoading || state.isProviderLoading();
    if (attempting)
        m_leaving = false;

    switch (state.status) {
    case LoginStatus::success:
        // The status can still be success when another state change arrives. m_leaving is set
        // before the coroutine starts, so two success states in a row lead to one navigation, not
        // two.
        if (!m_leaving && !attempting) {
            m_leaving = true;
            spawn(goToDestination(), {});
        }
        break;
    case LoginStatus::failure:
        if (state.hasError()) {
            if (m_ports.showError)
                m_ports.showError(state.errorText());
            // The message has been shown. Left in the state, it would appear again on the next
            // change that still carries the failure.
            m_cubit->clearError();
        }
        break;
    case LoginStatus::initial:
        break;
    }
}

QCoro::Task<> SignInScreenModel::goToDestination()
{
    return goToSignInDestination(m_ports, this);
}

// Taking the ports by value gives the coroutine its own copy, so they stay usable if the page that
// started it is destroyed during the wait. The second argument stands for that page: once it is
// null, the user is no longer sent anywhere.
QCoro::Task<> goToSignInDestination(SignInScreenPorts ports, QPointer<QObject> alive)
{
    // (g++ 12 mishandles co_await inside a conditional expression: keep it a statement.)
    QString route = QString::fromLatin1(kRootRoute);
    if (ports.destination)
        route = co_await ports.destination();
    if (!alive)
        co_return;
    // The root route replaces the current location, while another destination is pushed on top of
    // it. With no destination port the route stays the root.
    if (ports.navigate)
        ports.navigate(route, route != QLatin1String(kRootRoute));
}

// --- the landing --------------------------------------------------------------------------------

AuthLandingModel::AuthLandingModel(std::unique_ptr<LoginCubit> cubit, SignInScreenPorts ports, QString privacyAddress,
                                   QObject *parent)
    : SignInScreenModel(std::move(cubit), std::move(ports), parent)
    , m_privacyAddress(std::move(privacyAddress))
{
    // Here the bare names cubit and ports mean the constructor's parameters, which were already
    // moved from, so the accessors have to be called through this.
    connect(&this->cubit(), &StateHolderBase::stateChanged, this, &AuthLandingModel::flagsChanged);
    if (this->ports().logScreenViewed)
        this->ports().logScreenViewed(kViewedEvent);
}

AuthLandingModel *AuthLandingModel::create(engine::Engine &engine, AppRouter &router)
{
    // Serves when no configuration is registered with the engine. The address is turned into a
    // string before this local goes away.
    const AppConfiguration defaults;
    const AppConfiguration *config = engine.objects().find<AppConfiguration>();
    return new AuthLandingModel(LoginCubit::create(engine), SignInScreenPorts::of(engine, router),
                                (config ? config : &defaults)->privacyUrl.toString());
}

const LoginState &AuthLandingModel::cubitState() const
{
    // The cubit accessor is not const; the cast is used only to read the state.
    return const_cast<AuthLandingModel *>(this)->cubit().state();
}

void AuthLandingModel::continueWithGoogle()
{
    spawn(startAfterConsent(Provider::google), {});
}

void AuthLandingModel::continueWithMicrosoft()
{
    spawn(startAfterConsent(Provider::microsoft), {});
}

QCoro::Task<> AuthLandingModel::startAfterConsent(Provider provider)
{
    // A second tap is dropped both while the consent question is open and while a provider sign-in
    // runs. The first case needs its own flag, as the cubit knows nothing of the question yet.
    if (m_asking || cubitState().isProviderLoading())
        co_return;
    QPointer<AuthLandingModel> self(this);
    m_asking = true;
    bool agreed = false;
    if (ports().askAIConsent)
        agreed = co_await ports().askAIConsent();
    // m_asking belongs to the model, so it may be reset only after this test. It is reset for a
    // refusal too, which lets the user try again.
    if (!self)
        co_return;
    m_asking = false;
    // The state is read again because it may have changed while the question was open.
    if (!agreed || cubitState().isProviderLoading())
        co_return;
    if (provider == Provider::google)
        cubit().signInWithGoogle();
    else
        cubit().signInWithMicrosoft();
}

void AuthLandingModel::continueWithEmail()
{
    if (ports().navigate)
        ports().navigate(QStringLiteral("/login"), true);
}

void AuthLandingModel::openTerms()
{
    if (ports().openWebPage)
        ports().openWebPage(m_privacyAddress, QStringLiteral("Privacy Policy"));
}

// --- the e-mail form ----------------------------------------------------------------------------

LoginScreenModel::LoginScreenModel(std::unique_ptr<LoginCubit> cubit, SignInScreenPorts ports, QObject *parent)
    : SignInScreenModel(std::move(cubit), std::move(ports), parent)
{
    // loading and canSubmit follow the cubit's state, so the form has to be notified of its
    // changes as well as of edits.
    connect(&this->cubit(), &StateHolderBase::stateChanged, this, &LoginScreenModel::formChanged);
    if (this->ports().logScreenViewed)
        this->ports().logScreenViewed(kViewedEvent);
}

LoginScreenModel *LoginScreenModel::create(engine::Engine &engine, AppRouter &router)
{
    return new LoginScreenModel(LoginCubit::create(engine), SignInScreenPorts::of(engine, router));
}

void LoginScreenModel::setEmail(const QString &email)
{
    if (email == m_email)
        return;
    m_email = email;
    emit formChanged();
}

void LoginScreenModel::setPassword(const QString &password)
{
    if (password == m_password)
        return;
    m_password = password;
    emit formChanged();
}

bool LoginScreenModel::formValid() const
{
    // The password only has to be present here; the rule for new passwords is not applied when
    // signing in. It is not trimmed, so spaces count as typed.
    return isValidEmail(m_email.trimmed()) && !m_password.isEmpty();
}

bool LoginScreenModel::loading() const
{
    return const_cast<LoginScreenModel *>(this)->cubit().state().isEmailLoading;
}

QColor LoginScreenModel::buttonColor() const
{
    if (!canSubmit())
        return QColor::fromRgbF(0xAE / 255.0, 0xB0 / 255.0, 0xB7 / 255.0, 0.7);
    return QColor(0x15, 0x27, 0x2D);
}

void LoginScreenModel::togglePasswordVisibility()
{
    m_hidePassword = !m_hidePassword;
    emit formChanged();
}

void LoginScreenModel::submit()
{
    if (canSubmit())
        cubit().signInWithEmail(m_email.trimmed(), m_password);
}

void LoginScreenModel::submitFromKeyboard()
{
    // Unlike submit, this does not ask for a valid form: an empty password or malformed address
    // still goes to the cubit. Only a running e-mail sign-in holds it back.
    if (!loading())
        cubit().signInWithEmail(m_email.trimmed(), m_password);
}

void LoginScreenModel::forgotPassword()
{
    if (ports().navigate)
        ports().navigate(QStringLiteral("/forgot-password"), true);
}

void LoginScreenModel::signUp()
{
    if (ports().navigate)
        ports().navigate(QStringLiteral("/register"), true);
}

} // namespace mirel
