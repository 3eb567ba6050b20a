#pragma once
// A main engine for the tray service: a manual clock (Monday 5 January 2026, 09:00 local time
// in the test's TZ), an in-memory AppModel, fake window and URL facilities, the router and the
// meetings repository over the fake service on loopback, and the host's side of the two tray
// channels recording every call it receives.
#include "wiring/desktop/desktop_services.h"
#include "presentation/recording/recording_coordinator.h"
#include "presentation/navigation/global_members.h"
#include "presentation/navigation/app_router.h"
#include "data/datasource/local/app_model.h"
#include "data/datasource/local/key_value_store.h"
#include "data/datasource/local/secret_store.h"
#include "engine/engine.h"
#include "engine/facilities/window_facility.h"
#include "engine/method_channel.h"
#include "support/await_task.h"
#include "support/fake_url_facility.h"
#include "support/manual_clock.h"
#include "../meetings/meetings_rig.h"

#include <QtTest>

namespace mirel::test {

struct FakeMainWindow final : engine::WindowFacility {
    QStringList calls;
    void ensureInitialized() override { calls << "init"; }
    void setMinimumSize(QSizeF) override {}
    void setMaximumSize(QSizeF) override {}
    void setSize(QSizeF) override {}
    void setPosition(QPointF) override {}
    void setResizable(bool) override {}
    void show() override { calls << "show"; }
    void hide() override { calls << "hide"; }
    void focus() override { calls << "focus"; }
    bool isVisible() const override { return true; }
};

// The host's end of one channel of the main engine: every call, answered null, or with
// "missing handler" semantics when `absent` (no handler installed at all).
struct HostEnd {
    QList<engine::MethodCall> calls;
    engine::MethodChannel channel;
    HostEnd(engine::Engine &engine, const QString &name, bool absent = false)
        : channel(engine.messenger(), name, engine::Side::Host)
    {
        if (!absent)
            channel.setMethodCallHandler([this](const engine::MethodCall &call, engine::MethodResultPtr result) {
                calls << call;
                result->success();
            });
    }
    QStringList methods() const
    {
        QStringList out;
        for (const auto &c : calls)
            out << c.method;
        return out;
    }
    std::optional<QVariant> last(const QString &method) const
    {
        for (auto it = calls.crbegin(); it != calls.crend(); ++it)
            if (it->method == method)
                return it->arguments;
        return std::nullopt;
    }
    void clear() { calls.clear(); }
    // Sends an "action" from the host to the logic side.
    void action(const QVariant &arguments) { channel.invokeMethod(QStringLiteral("action"), arguments); }
};

inline QDateTime localAt(int day, int hour, int minute = 0, int second = 0)
{
    return QDateTime(QDate(2026, 1, day), QTime(hour, minute, second));
}

// ISO text of a local time as the service sends it (UTC, "Z").
inline QString iso(const QDateTime &local)
{
    return local.toUTC().toString(Qt::ISODate);
}

struct DesktopRig : MeetingsApiRig {
    engine::EntryTable entries;
    engine::Engine main{"main", "main", entries};
    FakeMainWindow *window = nullptr;
    FakeUrlFacility *urls = nullptr;
    AppModel *model = nullptr;
    HostEnd host{main, QStringLiteral("mirel/tray_native")};
    std::unique_ptr<HostEnd> pill;
    QStringList uncaught;

    explicit DesktopRig(bool pillHostPresent = true)
    {
        clock.advance(std::chrono::milliseconds(localAt(5, 9).toMSecsSinceEpoch() - clock.now().toMSecsSinceEpoch()));
        pill = std::make_unique<HostEnd>(main, QStringLiteral("mirel/recording_pill_native"), !pillHostPresent);
        main.setUncaughtErrorHandler([this](std::exception_ptr e) { uncaught << describeError(e); });
        main.objects().put<Clock>(std::make_unique<ForwardClock>(clock));
        auto facilities = std::make_unique<engine::PlatformFacilities>();
        auto w = std::make_shared<FakeMainWindow>();
        window = w.get();
        facilities->window = w;
        auto u = std::make_shared<FakeUrlFacility>();
        urls = u.get();
        facilities->urls = u;
        main.objects().put(std::move(facilities));
        model = main.objects().put(
            std::make_unique<AppModel>(std::make_unique<MemoryKeyValueStore>(), std::make_unique<MemorySecretStore>()));
        await(model->init());
        trayService().useMeetingsRepository(repository.get());
    }

    DesktopTrayService &trayService() { return DesktopTrayService::instance(main); }
    RecordingCoordinator &coordinator() { return RecordingCoordinator::instance(main); }
    GlobalMembers &globals() { return GlobalMembers::of(main); }
    AppRouter &router() { return AppRouter::of(main); }

    void signIn()
    {
        AppToken token;
        token.accessToken = QStringLiteral("access-1");
        await(model->saveAppToken(token));
        UserDo user;
        user.name = QStringLiteral("Ada");
        await(model->saveUser(user));
    }
    void signOut() { await(model->clearAllData()); }

    void initialize()
    {
        await(trayService().initialize(router()));
        settle();
    }
    // Lets queued channel deliveries and replies run.
    void settle(int ms = 30) { QTest::qWait(ms); }

    // Queues one answer for each of the two lists; `delayMs` holds both that long.
    void answerLists(const QByteArray &ongoing, const QByteArray &upcoming, int delayMs = 0, int times = 1)
    {
        fake::Answer a = fake::Answer::json("{\"meetings\":" + ongoing + "}");
        a.delay = std::chrono::milliseconds(delayMs);
        a.times = times;
        service.on("GET", "/meetings/ongoing", a);
        fake::Answer b = fake::Answer::json("{\"meetings\":" + upcoming + ",\"page\":1,\"total_pages\":1}");
        b.delay = std::chrono::milliseconds(delayMs);
        b.times = times;
        service.on("GET", "/meetings/upcoming", b);
    }

    int fetches() const { return int(service.requestsTo("/meetings/upcoming").size()); }

    // A clock that forwards to the rig's ManualClock (the engine owns what sits in its registry).
    struct ForwardClock final : Clock {
        ManualClock &inner;
        explicit ForwardClock(ManualClock &c) : inner(c) {}
        QDateTime now() const override { return inner.now(); }
        std::unique_ptr<ClockTimer> schedule(std::chrono::milliseconds i, bool r, std::function<void()> cb) override
        {
            return inner.schedule(i, r, std::move(cb));
        }
    };
};

} // namespace mirel::test
