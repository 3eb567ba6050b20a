/*
 * Runs the quit steps of an engine one after another and answers the host once they are through.
 * The host's "prepareToQuit" reaches the handler set by install, which starts answerAfterSteps;
 * that awaits runAll and then replies. Engine and coordinator are held weakly across these tasks,
 * since either may go away while a step is pending.
 */
#include "wiring/lifecycle/quit_coordinator.h"

#include "data/controllers/recording_slots.h"
#include "engine/async.h"
#include "engine/engine.h"
#include "engine/method_channel.h"

#include <QDebug>
#include <QPointer>
#include <qcoro/qcorosignal.h>

namespace mirel {

namespace {

// The default step: whatever recording is current is paused and made durable.
QCoro::Task<> pauseCurrentRecorder(QPointer<engine::Engine> engine)
{
    if (!engine)
        co_return;
    RecorderControllerView *recorder = RecordingSlots::of(*engine).currentRecorderController;
    if (!recorder)
        co_return;
    qInfo("[Mirel] quitting: pausing the recording first");
    co_await recorder->pauseForQuit();
}

QCoro::Task<> answerAfterSteps(QPointer<QuitCoordinator> coordinator, engine::MethodResultPtr result)
{
    if (coordinator) {
        QCoro::Task<> run = coordinator->runAll();
        co_await std::move(run);
    }
    // Reached even when the coordinator is gone, so the host still gets its reply in that case.
    result->success();
}

} // namespace

QuitCoordinator &QuitCoordinator::of(engine::Engine &engine)
{
    return *engine.objects().getOrCreate<QuitCoordinator>([] { return std::make_unique<QuitCoordinator>(); });
}

QuitCoordinator::StepId QuitCoordinator::add(const QString &name, Step step)
{
    // Incremented before use, so the first id is 1 and 0 is never handed out.
    const StepId id = ++m_lastId;
    m_steps.push_back(Entry{id, name, std::move(step)});
    return id;
}

void QuitCoordinator::remove(StepId id)
{
    std::erase_if(m_steps, [id](const Entry &entry) { return entry.id == id; });
}

QStringList QuitCoordinator::stepNames() const
{
    QStringList names;
    for (const Entry &entry : m_steps)
        names << entry.name;
    return names;
}

QCoro::Task<> QuitCoordinator::runAll()
{
    // Tells after each await whether this object still exists; its members must not be touched
    // once it does not.
    auto alive = lifeGuard(this);
    if (m_running) {
        auto finished = qCoro(this, &QuitCoordinator::runFinished);
        co_await std::move(finished);
        co_return;
    }
    m_running = true;
    // A copy: steps added or removed meanwhile change the next run, and each function object
    // lives until its task is done.
    const std::vector<Entry> steps = m_steps;
    for (const Entry &entry : steps) {
        if (!entry.step)
            continue;
        // The catch sits inside the loop, so one failing step costs only itself and m_running is
        // still cleared at the end.
        try {
            QCoro::Task<> task = entry.step();
            co_await std::move(task);
        } catch (...) {
            qWarning().noquote() << QStringLiteral("[Mirel] quit step \"%1\" failed:").arg(entry.name)
                                 << describeError(std::current_exception());
        }
        // The step may have outlived the coordinator. Up to here only the local copy of the steps
        // was used, so stopping now touches no dead member.
        if (!alive)
            co_return;
    }
    // Cleared before the signal, so a listener that calls runAll in response starts a new run
    // instead of waiting for one that has already ended.
    m_running = false;
    emit runFinished();
}

void QuitCoordinator::install(engine::Engine &engine)
{
    QuitCoordinator &coordinator = of(engine);
    if (coordinator.m_installed)
        return;
    coordinator.m_installed = true;
    QPointer<QuitCoordinator> weak(&coordinator);
    engine::MethodChannel channel(engine.messenger(), QString::fromLatin1(kChannel), engine::Side::Logic);
    channel.setMethodCallHandler([weak](const engine::MethodCall &call, engine::MethodResultPtr result) {
        if (call.method != QLatin1String("prepareToQuit"))
            return result->notImplemented();
        // The handler returns at once while the steps run on; the task holds the result until it
        // can answer.
        spawn(answerAfterSteps(weak, result), [](std::exception_ptr error) {
            qWarning().noquote() << "[Mirel] preparing to quit failed:" << describeError(error);
        });
    });
    QPointer<engine::Engine> owner(&engine);
    // Takes its place in the order at install time: steps added earlier run before the recording
    // is paused, later ones after it.
    coordinator.add(QStringLiteral("pause the recording"), [owner] { return pauseCurrentRecorder(owner); });
}

void QuitCoordinator::requestApplicationQuit(engine::Engine &engine)
{
    engine::MethodChannel(engine.messenger(), QString::fromLatin1(kChannel), engine::Side::Logic)
        .invokeMethod(QStringLiteral("quit"));
}

} // namespace mirel
