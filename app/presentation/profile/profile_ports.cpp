/*
 * Binds what the profile pages do outside themselves to one engine and one router.
 * ProfilePorts::of fills the struct with lambdas that look up the engine's service at call time,
 * so building the ports touches none of those services. The two helpers skip a function that was
 * left empty.
 */
#include "presentation/profile/profile_ports.h"

#include "engine/async.h"
#include "engine/engine.h"
#include "ground/analytics/app_analytics.h"
#include "ground/uncaught_errors.h"
#include "presentation/navigation/app_router.h"
#include "presentation/ui_kit/feedback/activity_indicator.h"
#include "presentation/ui_kit/feedback/custom_toast.h"
#include "presentation/ui_kit/feedback/snack_bar_messenger.h"
#include "presentation/ui_kit/overlays/overlays.h"
#include "presentation/web_view/web_view_screen.h"

#include <QPointer>

namespace mirel {

void ProfilePorts::event(const QString &name) const
{
    if (logEvent)
        logEvent(name, Json{{"platform", "unknown"}});
}

void ProfilePorts::loading(bool on) const
{
    if (on && showLoading)
        showLoading();
    if (!on && hideLoading)
        hideLoading();
}

ProfilePorts ProfilePorts::of(engine::Engine &engine, AppRouter &router)
{
    ProfilePorts p;
    // The engine is captured by reference here and below, so copies of these functions must not be
    // called after it is gone.
    p.showLoading = [&engine] { ActivityIndicator::of(engine).showLoading(); };
    p.hideLoading = [&engine] { ActivityIndicator::of(engine).hideLoading(); };
    // The account pages' messages are floating bars of 4 s.
    p.showSnackBar = [&engine](const QString &message, bool error) {
        SnackBarMessenger::of(engine).showFloating(message, error);
    };
    p.hideSnackBar = [&engine] { SnackBarMessenger::of(engine).hideCurrent(); };
    p.showToast = [&engine](const QString &message, int ms) {
        CustomToast::of(engine).show(message, std::chrono::milliseconds(ms));
    };
    // Held weakly, since a page may still hold a copy of the ports when the router has gone.
    QPointer<AppRouter> routerRef(&router);
    p.pushPage = [routerRef](QString screen, QVariantMap arguments, std::any payload) -> QCoro::Task<QVariant> {
        // The invalid QVariant reads as false, so editProfileTask takes it as an edit that was not
        // saved.
        if (!routerRef)
            co_return QVariant();
        co_return co_await routerRef->pushPage(screen, std::move(arguments), std::move(payload));
    };
    p.pop = [routerRef](QVariant value) {
        if (routerRef)
            routerRef->pop(value);
    };
    p.go = [routerRef](QString route) {
        if (routerRef)
            routerRef->go(route);
    };
    p.openWebPage = [&engine](QString address, QString title) { WebViewScreen(address, title).open(engine); };
    p.logEvent = [&engine](QString event, Json parameters) {
        // A null Json, as the delete-account row passes, becomes no parameters at all.
        AppAnalytics::of(engine).logEvent(event, parameters.is_null() ? std::nullopt : std::optional<Json>(parameters));
    };
    p.logScreenView = [&engine](QString screenName, QString screenClass) {
        AppAnalytics::of(engine).logScreenView(screenName, screenClass);
    };
    p.confirm = [&engine](ConfirmationRequest r) -> QCoro::Task<bool> {
        ConfirmationIcon icon{r.icon, QSizeF(48, 48), Qt::transparent};
        std::optional<QString> subtitle;
        // An empty text means no subtitle; secondaryText below follows the same rule.
        if (!r.text.isEmpty())
            subtitle = r.text;
        std::optional<QString> secondary;
        if (!r.secondaryText.isEmpty())
            secondary = r.secondaryText;
        auto task = showConfirmationOverlay(engine, icon, r.confirmText, r.title, subtitle, std::nullopt, secondary);
        const std::optional<bool> answer = co_await std::move(task);
        // A sheet that closes without an answer counts as a refusal.
        co_return answer.value_or(false);
    };
    return p;
}

} // namespace mirel
