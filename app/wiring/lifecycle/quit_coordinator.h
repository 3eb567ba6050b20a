#pragma once
// Quitting as the main engine sees it: an ordered list of asynchronous steps that make what the
// app holds durable (the recording paused, its last audio on disk, its log flushed) before the
// process ends. The host runs them through "prepareToQuit" on "mirel/app_lifecycle" and quits
// once the empty reply arrives (or its own time-out passes).
//
//     auto &quit = QuitCoordinator::of(engine);
//     const auto id = quit.add(QStringLiteral("flush the cache"), [cache] { return flushCache(cache); });
//     ...
//     quit.remove(id);
//
// A step is a function that starts a task; give it a named coroutine function that takes what it
// needs by value (a coroutine lambda kept in a std::function loses its captures once the function
// object goes). One QuitCoordinator per engine, in the engine's object registry.

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <vector>

namespace mirel::engine {
class Engine;
}

namespace mirel {

class QuitCoordinator : public QObject {
    Q_OBJECT
public:
    using Step = std::function<QCoro::Task<>()>;
    using StepId = int;

    static constexpr const char *kChannel = "mirel/app_lifecycle";

    // The engine's instance, made on first use.
    static QuitCoordinator &of(engine::Engine &engine);

    // Adds a step after the ones already there. Ids are never reused.
    StepId add(const QString &name, Step step);
    // Removing an unknown id does nothing; a run under way still runs the step.
    void remove(StepId id);
    QStringList stepNames() const;

    // Runs every step in order, each to completion. A step that throws is printed and the next
    // one still runs. A call while a run is under way waits for that run instead of starting a
    // second one.
    QCoro::Task<> runAll();
    bool isRunning() const { return m_running; }

    // Once per engine (later calls do nothing): installs the logic's handler on kChannel ("prepareToQuit": runs the steps, then answers
    // empty; any other method is not implemented) and the default step: the current recorder
    // controller of RecordingSlots, when there is one, pauses for quit.
    static void install(engine::Engine &engine);

    // Asks the host to quit the application ("quit" on kChannel). The host then runs
    // "prepareToQuit" before the process ends, as for every other way out.
    static void requestApplicationQuit(engine::Engine &engine);

signals:
    void runFinished();

private:
    struct Entry {
        StepId id;
        QString name;
        Step step;
    };
    std::vector<Entry> m_steps;
    StepId m_lastId = 0;
    bool m_running = false;
    bool m_installed = false;
};

} // namespace mirel
