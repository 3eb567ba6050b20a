#pragma once
// The logic's side of "mirel/audio_recording" for capture tests: every call the host sends, in
// order, and the way to ask the host something and wait for its answer.

#include "engine/method_channel.h"

#include <QtTest>

namespace mirel::test {

struct CaptureCall {
    QString method;
    QVariantMap args;
};

class CapturePeer {
public:
    explicit CapturePeer(engine::Messenger *messenger)
        : channel(messenger, QStringLiteral("mirel/audio_recording"), engine::Side::Logic)
    {
        channel.setMethodCallHandler([this](const engine::MethodCall &call, engine::MethodResultPtr) {
            calls.push_back({call.method, call.arguments.toMap()});
        });
    }

    // Asks the host and waits for the answer.
    QVariant ask(const QString &method, const QVariantMap &arguments = {})
    {
        bool done = false;
        QVariant value;
        channel.invokeMethod(method, arguments.isEmpty() ? QVariant() : QVariant(arguments),
                             [&](const engine::Reply &reply) {
                                 done = true;
                                 value = reply.isSuccess() ? reply.value : QVariant(QStringLiteral("<not success>"));
                             });
        if (!QTest::qWaitFor([&] { return done; }, 10000))
            return QStringLiteral("<no answer>");
        return value;
    }

    // Lets queued events through until `count` calls arrived (or 10 s passed).
    bool waitForCalls(int count, int timeoutMs = 10000)
    {
        return QTest::qWaitFor([&] { return int(calls.size()) >= count; }, timeoutMs);
    }
    // Lets everything already queued through.
    void settle() { QTest::qWait(50); }

    QStringList methods() const
    {
        QStringList out;
        for (const CaptureCall &call : calls)
            out << call.method;
        return out;
    }
    std::vector<CaptureCall> only(const QString &method) const
    {
        std::vector<CaptureCall> out;
        for (const CaptureCall &call : calls)
            if (call.method == method)
                out.push_back(call);
        return out;
    }

    engine::MethodChannel channel;
    std::vector<CaptureCall> calls;
};

} // namespace mirel::test
