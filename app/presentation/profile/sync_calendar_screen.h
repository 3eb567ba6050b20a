#pragma once
// The calendar sync page ("SyncCalendarScreen"): the connected calendar accounts with their
// "Disconnect" pills and one "Connect" tile per provider. The view model owns the cubit (which
// starts loading at once), asks before linking or unlinking, and tells outcomes in toasts: every
// new failure text for 3 s, "Calendar connected" / "Calendar disconnected" for 2 s. The view
// (qml/pages/profile/SyncCalendarPage.qml) only draws the properties and reports taps.

#include "presentation/profile/sync_calendar_cubit.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>

namespace mirel {

namespace engine {
class Engine;
}
class AppRouter;

// One confirmation sheet of this page: the provider's icon, the title, the two buttons and, for
// connecting, the lines under "Mirel will be able to:" (none for disconnecting).
struct CalendarDialogRequest {
    QString icon;
    QString title;
    QString confirmText;
    QString secondaryText;
    QStringList abilities;
};

struct SyncCalendarPorts {
    std::function<void(const QString &message, int milliseconds)> showToast;
    std::function<void()> close; // leaves the page
    std::function<void(QString event)> logEvent;
    // The confirmation sheet: true only for the confirm button.
    std::function<QCoro::Task<bool>(CalendarDialogRequest request)> confirm;

    static SyncCalendarPorts of(engine::Engine &engine, AppRouter &router);
};

// The two providers as the page names them.
namespace calendar_provider {
inline constexpr const char *kGoogle = "google";
inline constexpr const char *kMicrosoft = "microsoft";
} // namespace calendar_provider

// The sheets the page shows before linking and unlinking.
CalendarDialogRequest connectCalendarDialog(const QString &provider);
CalendarDialogRequest disconnectCalendarDialog(const QString &provider);

class SyncCalendarScreenModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject *cubit READ cubitObject CONSTANT)
    // The placeholder shows while the lists load.
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool linking READ linking NOTIFY changed)
    Q_PROPERTY(bool hasConnected READ hasConnected NOTIFY changed)
    // One map per connected account, Google first: key, provider, title, email, accountId, icon,
    // busy (this account is being disconnected).
    Q_PROPERTY(QVariantList connected READ connected NOTIFY changed)
    // The connect tiles: key, provider, title, icon.
    Q_PROPERTY(QVariantList providers READ providers CONSTANT)
public:
    static constexpr int kErrorToastMs = 3000;
    static constexpr int kSuccessToastMs = 2000;

    SyncCalendarScreenModel(std::unique_ptr<SyncCalendarCubit> cubit, SyncCalendarPorts ports, ErrorSink errors = {},
                            QObject *parent = nullptr);
    ~SyncCalendarScreenModel() override;
    static SyncCalendarScreenModel *create(engine::Engine &engine, AppRouter &router);

    SyncCalendarCubit &cubit() { return *m_cubit; }
    QObject *cubitObject() { return m_cubit.get(); }
    bool loading() const { return m_cubit->state().status == SyncCalendarStatus::loading; }
    bool linking() const { return m_cubit->state().isLinking; }
    bool hasConnected() const { return m_cubit->state().accounts.hasAnyConnected(); }
    QVariantList connected() const;
    QVariantList providers() const;

    Q_INVOKABLE void back();
    // "google" or "microsoft"; ignored while a link runs.
    Q_INVOKABLE void connectCalendar(const QString &provider);
    // Ignored while that account is being disconnected.
    Q_INVOKABLE void disconnectCalendar(const QString &provider, const QString &accountId);

    // The flows behind the two taps, for tests that wait for their end.
    QCoro::Task<> runConnect(QString provider);
    QCoro::Task<> runDisconnect(QString provider, QString accountId);

signals:
    void changed();

private:
    void react();

    std::unique_ptr<SyncCalendarCubit> m_cubit;
    SyncCalendarPorts m_ports;
    ErrorSink m_errors;
    std::optional<QString> m_shownError;
};

} // namespace mirel
