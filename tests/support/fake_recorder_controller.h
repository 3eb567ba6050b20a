#pragma once
// A recorder controller whose state the test sets; `changed()` calls every listener.
// pauseForQuit is counted; when `onPauseForQuit` is set its task runs first (a test makes the
// pause take time with it), then the controller counts as paused.

#include "data/controllers/recording_slots.h"

#include <QMap>

namespace mirel::test {

class FakeRecorderController final : public RecorderControllerView {
public:
    bool isRecording() const override { return recording; }
    bool isPaused() const override { return paused; }
    std::optional<QString> sessionId() const override { return session; }
    std::optional<QDateTime> startTime() const override { return started; }
    std::optional<QString> sessionTitle() const override { return title; }
    qint64 elapsedSeconds() const override { return elapsed; }

    ListenerId addListener(std::function<void()> listener) override
    {
        const ListenerId id = ++m_lastId;
        m_listeners.insert(id, std::move(listener));
        return id;
    }
    void removeListener(ListenerId id) override { m_listeners.remove(id); }

    QCoro::Task<> pauseForQuit() override
    {
        ++pauseForQuitCalls;
        if (onPauseForQuit) {
            QCoro::Task<> pausing = onPauseForQuit();
            co_await std::move(pausing);
        }
        paused = true;
        ++pausesCompleted;
    }

    void changed()
    {
        const auto listeners = m_listeners;
        for (const auto &listener : listeners)
            listener();
    }
    int listenerCount() const { return int(m_listeners.size()); }

    bool recording = true;
    bool paused = false;
    std::optional<QString> session;
    std::optional<QDateTime> started;
    std::optional<QString> title;
    qint64 elapsed = 0;
    int pauseForQuitCalls = 0;
    int pausesCompleted = 0;
    std::function<QCoro::Task<>()> onPauseForQuit;

private:
    ListenerId m_lastId = 0;
    QMap<ListenerId, std::function<void()>> m_listeners;
};

} // namespace mirel::test
