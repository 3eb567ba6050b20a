#pragma once
// A chat stream client against a fresh fake service, and the events it delivered.
#include "presentation/chat/sse_client.h"
#include "support/log_capture.h"
#include "tools/fake_service/fake_service.h"

#include <QElapsedTimer>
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

} // namespace mirel::test
