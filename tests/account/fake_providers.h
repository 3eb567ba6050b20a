#pragma once
// Browser sign-in providers that answer what the test says: an account or result, nothing
// (cancelled), an error, or a flow left pending until cancel().
#include "data/services/auth/provider_sign_in.h"

#include <QObject>
#include <qcoro/qcorosignal.h>
#include <stdexcept>

namespace mirel::test {

class PendingGate : public QObject {
    Q_OBJECT
public:
    void open() { emit opened(); }
signals:
    void opened();
};

template <class Result>
struct ScriptedFlow {
    std::optional<Result> result;
    bool throws = false;
    bool pending = false; // wait for cancel()
    int started = 0;
    int cancels = 0;
    PendingGate gate;

    QCoro::Task<std::optional<Result>> run()
    {
        ++started;
        if (pending) {
            co_await qCoro(&gate, &PendingGate::opened);
            co_return std::nullopt;
        }
        if (throws)
            throw std::runtime_error("provider failed");
        // QCoro's return_value(U&&) moves from an lvalue: hand it a copy, so the scripted result
        // stays for the next run.
        std::optional<Result> answer = result;
        co_return answer;
    }
    void cancel()
    {
        ++cancels;
        gate.open();
    }
};

class FakeGoogle final : public GoogleAuthService {
public:
    ScriptedFlow<GoogleAccount> flow;
    QCoro::Task<std::optional<GoogleAccount>> signInWithGoogle() override { return flow.run(); }
    QCoro::Task<std::optional<GoogleAccount>> signInForAccountLinking() override { return flow.run(); }
    QCoro::Task<> signOut() override { co_return; }
    void cancel() override { flow.cancel(); }
};

class FakeMicrosoft final : public MicrosoftAuthService {
public:
    ScriptedFlow<MicrosoftAuthResult> flow;
    QCoro::Task<std::optional<MicrosoftAuthResult>> signInWithMicrosoft() override { return flow.run(); }
    void cancel() override { flow.cancel(); }
};

} // namespace mirel::test
