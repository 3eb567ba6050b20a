#pragma once
// A chat stream client against a fresh fake service, and the events it delivered.
#include "data/datasource/remote/sse_client.h"
#include "data/network/dio_api_client.h"
#include "data/network/interceptors.h"
#include "data/network/rest_common.h"
#include "data/repositories/chat_repository.h"
#include "data/services/meetings_manager.h"
#include "ground/analytics/app_analytics.h"
#include "ground/connectivity/connectivity.h"
#include "support/log_capture.h"
#include "support/manual_clock.h"
#include "tools/fake_service/fake_service.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

namespace mirel::test {

using fake::Answer;
using fake::StreamStep;
using namespace std::chrono_literals;

// Steps that write each text right after the previous one.
inline std::vector<StreamStep> pieces(std::initializer_list<QByteArray> texts, std::chrono::milliseconds gap = 30ms)
{
    std::vector<StreamStep> steps;
    for (const QByteArray &t : texts)
        steps.push_back(StreamStep{steps.empty() ? 0ms : gap, t, false});
    return steps;
}

// Collects the events of one stream, each in its wire form, and when each came.
struct EventLog : QObject {
    QStringList events;
    QList<qint64> at;
    bool closed = false;
    QElapsedTimer clock;

    void listen(const std::shared_ptr<SseStream> &stream)
    {
        clock.start();
        QObject::connect(stream.get(), &SseStream::received, this, [this](const SseEvent &e) {
            events << QString::fromStdString(sseEventJson(e).dump());
            at << clock.elapsed();
        });
        QObject::connect(stream.get(), &SseStream::closed, this, [this] { closed = true; });
    }
    bool waitClosed(int ms = 5000) { return QTest::qWaitFor([this] { return closed; }, ms); }
};

struct SseRig {
    fake::FakeService service;
    InMemoryTokenStore tokens;
    SystemClock clock;
    std::unique_ptr<SseClient> client;

    explicit SseRig(std::chrono::milliseconds headLimit = SseClient::kHeadLimit)
    {
        if (!service.start())
            qFatal("fake service did not start");
        StoredToken t;
        t.accessToken = QStringLiteral("chat-token");
        tokens.saveToken(t);
        client = std::make_unique<SseClient>(AppConfiguration::fromValues(service.baseUrl().toString()), tokens, clock,
                                             headLimit);
    }
};

inline QByteArray line(const char *key, const QString &value)
{
    return QByteArray::fromStdString(Json{{key, value.toStdString()}}.dump()) + '\n';
}

// The chat's services against a fresh fake service: the REST clients, the chat repository (its
// stream clients on the real clock), analytics in memory, connectivity that tests switch. The
// manual clock drives everything else (typing, the bloc's waits).
struct ChatBackend {
    QTemporaryDir dir;
    fake::FakeService service;
    ManualClock clock;
    SystemClock wall;
    InMemoryTokenStore tokens;
    FakeConnectivity connectivity;
    AppCacheManager cache{dir.filePath("cache"), clock};
    std::unique_ptr<RestCommon> rest;
    InMemoryApiStore store;
    HttpClient http;
    std::unique_ptr<AuthInterceptor> auth;
    std::unique_ptr<DioApiClient> client;
    std::unique_ptr<ChatScreenRepositoryImpl> repository;
    NetworkObserver network{connectivity};
    LocalAnalyticsSink *sink = new LocalAnalyticsSink;
    AppAnalytics analytics{std::unique_ptr<AnalyticsSink>(sink)};
    MeetingsManager meetings;

    ChatBackend()
    {
        if (!service.start())
            qFatal("fake service did not start");
        connectivity.setOnline();
        const AppConfiguration config = AppConfiguration::fromValues(service.baseUrl().toString());
        rest = std::make_unique<RestCommon>(config, tokens, cache, connectivity, clock);
        StoredToken t;
        t.accessToken = QStringLiteral("chat-token");
        t.refreshToken = QStringLiteral("refresh");
        t.accessTokenExpiresAt = "2099-01-01T00:00:00";
        tokens.saveToken(t);
        auth = std::make_unique<AuthInterceptor>(http, tokens, *rest);
        client = std::make_unique<DioApiClient>(http, QList<Interceptor *>{auth.get()}, config, cache, connectivity,
                                                DioTimeouts{});
        repository = std::make_unique<ChatScreenRepositoryImpl>(
            api(), *client, [this, config] { return std::make_unique<SseClient>(config, tokens, wall); });
    }
    ApiContext api()
    {
        ApiContext a;
        a.rest = rest.get();
        a.store = &store;
        a.clock = &clock;
        return a;
    }
    // The answer of `path` from now on.
    void script(const QString &path, std::vector<StreamStep> steps, int status = 200)
    {
        service.clearAnswers("POST", path);
        service.on("POST", path, Answer::streamed(std::move(steps), status));
    }
    // Lets the typewriters run for `ms` of virtual time.
    void type(int ms) { clock.advance(std::chrono::milliseconds(ms)); }
    QStringList events() const
    {
        QStringList names;
        for (const auto &e : sink->records())
            if (e.type == AnalyticsRecord::Type::event)
                names << e.name;
        return names;
    }
};

} // namespace mirel::test
