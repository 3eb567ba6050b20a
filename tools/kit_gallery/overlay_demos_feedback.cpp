// The gallery's feedback examples: toasts, snack bars, the loading layer, the alert dialogs.
#include "overlay_demos.h"

#include "engine/clock.h"
#include "engine/engine.h"
#include "presentation/auth/sign_in_screens.h"
#include "presentation/ui_kit/feedback/activity_indicator.h"
#include "presentation/ui_kit/feedback/alert_dialogs.h"
#include "presentation/ui_kit/feedback/custom_snack_bar.h"
#include "presentation/ui_kit/feedback/custom_toast.h"
#include "presentation/ui_kit/feedback/snack_bar_messenger.h"
#include "presentation/ui_kit/overlay_host.h"

#include <QPointer>
#include <memory>

namespace mirel::kit {

namespace {

using namespace std::chrono_literals;

// What a feedback overlay ends with: its entry's answer ("none" when it was closed without a
// value: a timer, a close icon, a click outside).
QCoro::Task<QString> answerOf(QPointer<OverlayEntry> entry)
{
    // A null pointer means that there is no entry or that it has already been destroyed. It gives
    // the same text as an entry that ends without a value.
    if (!entry)
        co_return QStringLiteral("none");
    co_return resultText(co_await entry->answer());
}

// Shows the toast and waits for the entry current after the call. If an earlier toast is still up
// and the new one is ignored, that is the earlier toast's entry, so the wait ends with it.
QCoro::Task<QString> toast(engine::Engine &engine, const QString &message, std::chrono::milliseconds duration)
{
    auto &toast = CustomToast::of(engine);
    toast.show(message, duration);
    co_return co_await answerOf(toast.entry());
}

} // namespace

// The lambdas capture nothing; whatever a demo needs across a wait lives in its own coroutine
// frame or in a shared pointer. Fixed answers carry their own quotes so that they look like the
// JSON strings made by resultText.
QList<OverlayDemo> feedbackDemos()
{
    return {
        {QStringLiteral("toast"), QStringLiteral("a toast for 4 s (a second one while it shows is ignored)"),
         [](engine::Engine &engine, QQuickItem *) -> QCoro::Task<QString> {
             auto &t = CustomToast::of(engine);
             // Has to be read before the call below, which puts a toast up itself and would make
             // this true every time.
             const bool wasShown = t.isShown();
             const QString result = co_await toast(
                 engine, QStringLiteral("Meeting link copied. <b>Markup</b> from outside stays text."), CustomToast::kDefaultDuration);
             co_return wasShown ? QStringLiteral("\"ignored\"") : result;
         }},
        {QStringLiteral("toastShort"), QStringLiteral("a toast for 1 s"),
         [](engine::Engine &engine, QQuickItem *) -> QCoro::Task<QString> {
             co_return co_await toast(engine, QStringLiteral("Saved"), 1000ms);
         }},
        {QStringLiteral("snackbar"), QStringLiteral("the notification snack bar with its sound (10 s; a tap prints \"tapped\")"),
         [](engine::Engine &engine, QQuickItem *) -> QCoro::Task<QString> {
             // Shared between the coroutine and the tap callback, so the flag stays valid
             // whichever of the two is released first.
             auto tapped = std::make_shared<bool>(false);
             showNotificationSnackBarInfo(engine, QStringLiteral("Weekly sync has started"),
                                          QStringLiteral("Tap to open the meeting and follow along live."),
                                          [tapped] { *tapped = true; });
             const QString result = co_await answerOf(CustomSnackBar::of(engine).entry());
             // The tap is reported through the flag and takes precedence over whatever the entry
             // answered; without a tap the entry's own answer is printed.
             co_return *tapped ? QStringLiteral("\"tapped\"") : result;
         }},
        {QStringLiteral("snackbarLoader"), QStringLiteral("the notification snack bar with the loader flag, closed by its owner after 12 s"),
         [](engine::Engine &engine, QQuickItem *) -> QCoro::Task<QString> {
             auto &bar = CustomSnackBar::of(engine);
             showNotificationSnackBarInfo(engine, QStringLiteral("Weekly sync has started"),
                                          QStringLiteral("Opening the meeting…"), [] {});
             bar.setShowLoader(true);
             // Taken before the wait so that the check below looks at this very bar, not at a
             // later one. The pointer turns null if the entry is destroyed meanwhile.
             QPointer<OverlayEntry> entry = bar.entry();
             // 12 s is deliberately longer than the 10 s the bar shows without the loader flag, so
             // a bar still open afterwards was held by the flag.
             co_await delay(engine::clockOf(engine), 12000ms);
             // Must be evaluated before dismiss, which closes the bar. A destroyed entry and a
             // finished one both count as closed early.
             const bool stayed = entry && !entry->isFinished();
             bar.dismiss();
             co_return stayed ? QStringLiteral("\"stayed past 10 s\"") : QStringLiteral("\"closed early\"");
         }},
        {QStringLiteral("snackInfo"), QStringLiteral("the info snack bar at the bottom, 2 s"),
         [](engine::Engine &engine, QQuickItem *) -> QCoro::Task<QString> {
             showSnackBarInfo(engine, QStringLiteral("Link copied to the clipboard"));
             co_return co_await answerOf(SnackBarMessenger::of(engine).current());
         }},
        {QStringLiteral("snackError"), QStringLiteral("the error snack bar at the bottom, 2 s, after any bar before it"),
         [](engine::Engine &engine, QQuickItem *) -> QCoro::Task<QString> {
             // With an info bar up, the new error bar waits behind it: the loop awaits the info
             // bar, sees nothing left waiting, and the last line then awaits the error bar. If no
             // bar is left, that line answers "none".
             auto &messenger = SnackBarMessenger::of(engine);
             showSnackBarError(engine, QStringLiteral("No internet connection"));
             // Waits for its turn, then for its own end.
             while (messenger.current() && messenger.waiting() > 0)
                 co_await answerOf(messenger.current());
             co_return co_await answerOf(messenger.current());
         }},
        {QStringLiteral("loading"), QStringLiteral("the loading layer for 3 s (clicks below do not pass); prints the level after"),
         [](engine::Engine &engine, QQuickItem *) -> QCoro::Task<QString> {
             auto &indicator = ActivityIndicator::of(engine);
             indicator.showLoading();
             co_await delay(engine::clockOf(engine), 3000ms);
             // Pairs with the showLoading above; the level is read only after this, so it shows
             // what remains once this demo's own request is withdrawn.
             indicator.hideLoading();
             co_return QString::number(indicator.level());
         }},
        {QStringLiteral("sessionExpired"), QStringLiteral("the session-expired dialog (\"ok\", or none for a click outside)"),
         [](engine::Engine &engine, QQuickItem *) -> QCoro::Task<QString> {
             auto &alerts = AlertManager::of(engine);
             alerts.showLogoutDialog();
             // The dialog's entry is fetched after the show call, since it is the one that call
             // opens or leaves open.
             co_return co_await answerOf(alerts.dialog());
         }},
        {QStringLiteral("microphone"), QStringLiteral("the microphone-permission dialog (\"cancel\" or \"settings\")"),
         [](engine::Engine &engine, QQuickItem *) -> QCoro::Task<QString> {
             co_return co_await answerOf(showMicrophonePermissionDeniedDialog(engine));
         }},
        {QStringLiteral("loggingIn"), QStringLiteral("the logging-in dialog of a provider sign-in (\"cancel\"; closes itself after 10 s)"),
         [](engine::Engine &engine, QQuickItem *) -> QCoro::Task<QString> {
             // Set by the dialog's cancel callback and polled below. It is shared because the
             // callback and this coroutine each keep a copy.
             auto cancelled = std::make_shared<bool>(false);
             auto close = showLoggingInDialog(engine, [cancelled] { *cancelled = true; });
             auto &clock = engine::clockOf(engine);
             // 100 rounds of 100 ms make the 10 s limit, and a cancel is noticed at the end of the
             // round in which it happens, so within about 100 ms.
             for (int i = 0; i < 100 && !*cancelled; ++i)
                 co_await delay(clock, 100ms);
             // Reached after a cancel as well as after the time limit, so both paths go through
             // the same closing call.
             close();
             co_return *cancelled ? QStringLiteral("\"cancel\"") : QStringLiteral("none");
         }},
    };
}

} // namespace mirel::kit
