/*
 * Turns the cubit's state into the rows, tiles and toasts of the calendar page and runs its two
 * tap flows. A tap passes a guard in connectCalendar or disconnectCalendar, then a coroutine asks
 * on a confirmation sheet, awaits the cubit and toasts a success. Failures take another path: the
 * cubit emits a state, and react toasts its message if it differs from the last one seen. Toasts,
 * navigation, analytics and the sheet are reached through SyncCalendarPorts, and a port left empty
 * is skipped.
 */
#include "presentation/profile/sync_calendar_screen.h"

#include "engine/async.h"
#include "engine/engine.h"
#include "ground/analytics/analytics_events.h"
#include "ground/analytics/app_analytics.h"
#include "ground/uncaught_errors.h"
#include "presentation/navigation/app_router.h"
#include "presentation/ui_kit/feedback/custom_toast.h"
#include "presentation/ui_kit/overlays/overlays.h"

#include <QQmlEngine>

namespace mirel {

namespace {
const QString kGoogleIcon = QStringLiteral("assets/images/ic_calendar.webp");
const QString kOutlookIcon = QStringLiteral("assets/images/outlook.webp");

bool isGoogle(const QString &provider) { return provider == QLatin1String(calendar_provider::kGoogle); }
bool isMicrosoft(const QString &provider) { return provider == QLatin1String(calendar_provider::kMicrosoft); }
// Whatever is not Google counts as Outlook here and in providerIcon, so unknown names have to be
// turned away earlier.
QString providerTitle(const QString &provider)
{
    return isGoogle(provider) ? QStringLiteral("Google Calendar") : QStringLiteral("Outlook Calendar");
}
QString providerIcon(const QString &provider) { return isGoogle(provider) ? kGoogleIcon : kOutlookIcon; }

// The sheet itself; a named coroutine, so nothing it needs lives in the port's function object.
QCoro::Task<bool> askOnConfirmationSheet(engine::Engine *engine, CalendarDialogRequest r)
{
    ConfirmationIcon icon{r.icon, QSizeF(48, 48), Qt::transparent};
    std::optional<OverlayContent> body;
    // Only a request with abilities gets the permission box; the disconnect sheet passes an empty
    // list and shows none.
    if (!r.abilities.isEmpty())
        body = OverlayContent{QUrl(QStringLiteral("qrc:/Mirel/qml/pages/profile/CalendarPermissionBox.qml")),
                              {{QStringLiteral("lines"), r.abilities}}};
    std::optional<QString> secondary;
    if (!r.secondaryText.isEmpty())
        secondary = r.secondaryText;
    auto task = showConfirmationOverlay(*engine, icon, r.confirmText, r.title, std::nullopt, body, secondary);
    const std::optional<bool> answer = co_await std::move(task);
    // A sheet that ends without an answer counts as a refusal.
    co_return answer.value_or(false);
}
} // namespace

// The fields are filled by position: icon, title, confirm text, secondary text, abilities. The
// first four are all strings, so a swapped pair would still compile.
CalendarDialogRequest connectCalendarDialog(const QString &provider)
{
    return CalendarDialogRequest{providerIcon(provider),
                                 isGoogle(provider) ? QStringLiteral("Connect Google Calendar")
                                                    : QStringLiteral("Connect Outlook Calendar"),
                                 QStringLiteral("Allow & Sync"),
                                 QStringLiteral("Cancel"),
                                 {QStringLiteral("Read your meeting titles and times"),
                                  QStringLiteral("Capture meeting notes and insights"),
                                  QStringLiteral("Sync updates automatically")}};
}

CalendarDialogRequest disconnectCalendarDialog(const QString &provider)
{
    return CalendarDialogRequest{providerIcon(provider),
                                 isGoogle(provider) ? QStringLiteral("Disconnect Google Calendar")
                                                    : QStringLiteral("Disconnect Outlook Calendar"),
                                 QStringLiteral("Disconnect"),
                                 QStringLiteral("Not Yet"),
                                 {}};
}

// The toast, analytics and sheet functions hold the engine by reference, so it must outlive these
// ports.
SyncCalendarPorts SyncCalendarPorts::of(engine::Engine &engine, AppRouter &router)
{
    SyncCalendarPorts p;
    p.showToast = [&engine](const QString &message, int ms) {
        CustomToast::of(engine).show(message, std::chrono::milliseconds(ms));
    };
    // The router is held weakly: once it is gone, close does nothing.
    QPointer<AppRouter> routerRef(&router);
    p.close = [routerRef] {
        if (routerRef)
            routerRef->pop();
    };
    p.logEvent = [&engine](QString event) { AppAnalytics::of(engine).logEvent(event, Json{{"platform", "unknown"}}); };
    p.confirm = [&engine](CalendarDialogRequest r) { return askOnConfirmationSheet(&engine, std::move(r)); };
    return p;
}

SyncCalendarScreenModel::SyncCalendarScreenModel(std::unique_ptr<SyncCalendarCubit> cubit, SyncCalendarPorts ports,
                                                 ErrorSink errors, QObject *parent)
    : QObject(parent), m_cubit(std::move(cubit)), m_ports(std::move(ports)), m_errors(std::move(errors))
{
    // The unique_ptr owns the cubit while QML sees it through the cubit property. Explicit C++
    // ownership keeps the QML garbage collector from deleting it.
    QQmlEngine::setObjectOwnership(m_cubit.get(), QQmlEngine::CppOwnership);
    connect(m_cubit.get(), &StateHolderBase::stateChanged, this, &SyncCalendarScreenModel::react);
    if (m_ports.logEvent)
        m_ports.logEvent(QString::fromLatin1(analytics_events::kSyncCalendarScreenViewed.data()));
    // Started after the connect above, so that no state the load emits is missed by react.
    spawn(m_cubit->loadLinkedAccounts(), m_errors);
}

SyncCalendarScreenModel::~SyncCalendarScreenModel()
{
    // Disconnecting first keeps a state change made during close from calling react on a model
    // that is being destroyed. The cubit itself is deleted afterwards, with the members.
    disconnect(m_cubit.get(), nullptr, this, nullptr);
    m_cubit->close();
}

// The model has no parent, so the caller takes over its ownership.
SyncCalendarScreenModel *SyncCalendarScreenModel::create(engine::Engine &engine, AppRouter &router)
{
    return new SyncCalendarScreenModel(SyncCalendarCubit::create(engine), SyncCalendarPorts::of(engine, router),
                                       uncaughtErrorSink(engine));
}

QVariantList SyncCalendarScreenModel::connected() const
{
    const SyncCalendarState &s = m_cubit->state();
    QVariantList out;
    // The provider in the key keeps equal ids apart: id "42" gives "google_42" in one list and
    // "microsoft_42" in the other. For busy, an absent unlinkingAccountId equals no id, not even
    // an empty one.
    const auto add = [&](const QList<LinkedAccount> &accounts, const QString &provider) {
        for (const LinkedAccount &a : accounts)
            out << QVariantMap{{QStringLiteral("key"), provider + QLatin1Char('_') + a.id},
                               {QStringLiteral("provider"), provider},
                               {QStringLiteral("title"), providerTitle(provider)},
                               {QStringLiteral("email"), a.email},
                               {QStringLiteral("accountId"), a.id},
                               {QStringLiteral("icon"), providerIcon(provider)},
                               {QStringLiteral("busy"), s.unlinkingAccountId == a.id}};
    };
    add(s.accounts.google, QString::fromLatin1(calendar_provider::kGoogle));
    add(s.accounts.microsoft, QString::fromLatin1(calendar_provider::kMicrosoft));
    return out;
}

// Reads no state, so the list stays the same for the model's life, as its CONSTANT property
// requires.
QVariantList SyncCalendarScreenModel::providers() const
{
    QVariantList out;
    for (const char *p : {calendar_provider::kGoogle, calendar_provider::kMicrosoft}) {
        const QString provider = QString::fromLatin1(p);
        out << QVariantMap{{QStringLiteral("key"), provider},
                           {QStringLiteral("provider"), provider},
                           {QStringLiteral("title"), providerTitle(provider)},
                           {QStringLiteral("icon"), providerIcon(provider)}};
    }
    return out;
}

void SyncCalendarScreenModel::back()
{
    if (m_ports.close)
        m_ports.close();
}

void SyncCalendarScreenModel::connectCalendar(const QString &provider)
{
    // Unknown names stop here because the code behind this point treats everything but Google as
    // Microsoft.
    if ((!isGoogle(provider) && !isMicrosoft(provider)) || m_cubit->state().isLinking)
        return;
    spawn(runConnect(provider), m_errors);
}

void SyncCalendarScreenModel::disconnectCalendar(const QString &provider, const QString &accountId)
{
    // Only the account already being removed is blocked: while "7" is under way, another tap on
    // "7" is ignored but one on "8" goes on.
    if ((!isGoogle(provider) && !isMicrosoft(provider)) || m_cubit->state().unlinkingAccountId == accountId)
        return;
    spawn(runDisconnect(provider, accountId), m_errors);
}

// The provider is taken by value, since a reference to the caller's string could dangle once the
// coroutine waits.
QCoro::Task<> SyncCalendarScreenModel::runConnect(QString provider)
{
    // The model can be destroyed while the sheet or the sign-in is open. This pointer lives in the
    // coroutine's frame, so it can be tested after each wait before any member is touched.
    QPointer<SyncCalendarScreenModel> self(this);
    // Stays false without a confirm port, so nothing is linked unasked.
    bool confirmed = false;
    if (m_ports.confirm) {
        auto asking = m_ports.confirm(connectCalendarDialog(provider));
        confirmed = co_await std::move(asking);
    }
    if (!self || !confirmed)
        co_return;
    QCoro::Task<bool> linking = isGoogle(provider) ? m_cubit->linkGoogleCalendarMobile()
                                                   : m_cubit->linkMicrosoftCalendarMobile();
    const bool linked = co_await std::move(linking);
    // No toast for false: a failure's text is shown by react, and a cancelled sign-in ends
    // silently.
    if (!self || !linked)
        co_return;
    if (m_ports.showToast)
        m_ports.showToast(QStringLiteral("Calendar connected"), kSuccessToastMs);
}

// Built like runConnect, with the same check of self after each wait. accountId is a copy because
// it is needed again after the sheet closes.
QCoro::Task<> SyncCalendarScreenModel::runDisconnect(QString provider, QString accountId)
{
    QPointer<SyncCalendarScreenModel> self(this);
    bool confirmed = false;
    if (m_ports.confirm) {
        auto asking = m_ports.confirm(disconnectCalendarDialog(provider));
        confirmed = co_await std::move(asking);
    }
    // A refusal leaves no trace in the state, because the cubit marks the account only once
    // unlinking starts.
    if (!self || !confirmed)
        co_return;
    QCoro::Task<bool> unlinking = isGoogle(provider) ? m_cubit->unlinkGoogleCalendar(accountId)
                                                     : m_cubit->unlinkMicrosoftCalendar(accountId);
    const bool removed = co_await std::move(unlinking);
    if (!self || !removed)
        co_return;
    if (m_ports.showToast)
        m_ports.showToast(QStringLiteral("Calendar disconnected"), kSuccessToastMs);
}

void SyncCalendarScreenModel::react()
{
    // A toast for every change of the message to a text: the next attempt clears it, so the same
    // failure twice shows twice.
    const std::optional<QString> &message = m_cubit->state().errorMessage;
    if (message && !message->isEmpty() && message != m_shownError && m_ports.showToast)
        m_ports.showToast(*message, kErrorToastMs);
    // Recorded even when there is no message: "x", none, "x" gives two toasts, while "x" in two
    // states in a row gives one.
    m_shownError = message;
    // The loading, linking, hasConnected and connected properties share this signal, so QML
    // bindings to them are evaluated again on every state change.
    emit changed();
}

} // namespace mirel
