#pragma once
// One step at a time, in the order asked, for coroutines on one thread. take() completes at once
// (without suspending) when nobody holds the turn, else once every earlier taker has let it go;
// the turn passes straight to the next taker, so a later one never overtakes it. A Turn lets go
// when it is destroyed or release()d.
//
//     auto turn = co_await m_turns.take();
//     if (!alive) co_return;          // the owner may have gone while this waited
//     ...                             // the step, whole
//     turn.release();                 // optional: lets the next step in before this one ends
//
// Destroying the queue wakes the waiting takers with empty turns.

#include <QFuture>
#include <QPromise>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <deque>
#include <memory>
#include <utility>

namespace mirel {

class TurnQueue {
    struct State {
        bool held = false;
        std::deque<std::shared_ptr<QPromise<void>>> waiting;
    };

public:
    class Turn {
    public:
        Turn() = default;
        explicit Turn(std::weak_ptr<State> state) : m_state(std::move(state)) {}
        Turn(Turn &&other) noexcept : m_state(std::exchange(other.m_state, {})) {}
        Turn &operator=(Turn &&other) noexcept
        {
            if (this != &other) {
                release();
                m_state = std::exchange(other.m_state, {});
            }
            return *this;
        }
        Turn(const Turn &) = delete;
        Turn &operator=(const Turn &) = delete;
        ~Turn() { release(); }

        void release()
        {
            const std::shared_ptr<State> state = std::exchange(m_state, {}).lock();
            if (!state)
                return;
            if (state->waiting.empty()) {
                state->held = false;
                return;
            }
            const std::shared_ptr<QPromise<void>> next = state->waiting.front();
            state->waiting.pop_front();
            next->finish(); // the turn stays held: it is the next taker's now
        }

    private:
        std::weak_ptr<State> m_state;
    };

    TurnQueue() = default;
    TurnQueue(const TurnQueue &) = delete;
    TurnQueue &operator=(const TurnQueue &) = delete;
    ~TurnQueue()
    {
        const auto waiting = std::move(m_state->waiting);
        m_state.reset(); // then the waiting promises go, which wakes their takers
    }

    bool busy() const { return m_state->held; }

    QCoro::Task<Turn> take()
    {
        const std::weak_ptr<State> weak = m_state;
        if (!m_state->held) {
            m_state->held = true;
            co_return Turn(weak);
        }
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        QFuture<void> handed = promise->future();
        m_state->waiting.push_back(std::move(promise));
        co_await handed;
        co_return Turn(weak);
    }

private:
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace mirel
