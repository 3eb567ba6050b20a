#pragma once
// The base of every bloc, cubit and view model: a QObject that holds one immutable state value,
// announces each change with stateChanged(), shows the state to QML as `state`, and runs its
// asynchronous handlers as QCoro coroutines under three rules:
//
// 1. The last emitted state wins: emitState() replaces the state at once, nothing is merged or
//    reordered, so when handlers interleave the state is whatever was emitted last.
// 2. Nothing is emitted once the holder is closed (close()) or destroyed: emitState() after
//    close() is ignored, and a handler resuming after the holder died learns it from its ticket
//    before touching the holder.
// 3. A handler can tell that its answer is stale: beginRequest() hands out a ticket and makes the
//    tickets handed out earlier (in the same lane) stale. After each co_await a handler checks its
//    ticket first: ticket.isCurrent() is false once a newer request began, the holder was closed
//    or it was destroyed, and then the handler returns without touching the holder.
//
//   QCoro::Task<> SearchCubit::search(QString query)
//   {
//       auto ticket = beginRequest();                  // older searches are now stale
//       emitState(SearchState::loading(query));
//       auto found = co_await m_repository.search(query);
//       if (!ticket.isCurrent()) co_return;            // superseded, closed or destroyed: touch nothing
//       emitState(SearchState::loaded(found));
//   }
//
// Cubits expose plain methods; blocs derive from Bloc<Event, State> and handle the event classes
// given to add(). See app/presentation/abstract/README.md.

#include "engine/async.h"

#include <QObject>
#include <QVariant>

#include <concepts>
#include <memory>
#include <unordered_map>

namespace mirel {

namespace detail {
struct HolderControl {
    bool closed = false;
    std::unordered_map<int, quint64> generations;
    int runningHandlers = 0;
};
} // namespace detail

// One asynchronous request of a state holder. Cheap to copy; never touches a dead holder.
class RequestTicket {
public:
    RequestTicket() = default;
    RequestTicket(std::weak_ptr<detail::HolderControl> control, int lane, quint64 generation)
        : m_control(std::move(control)), m_lane(lane), m_generation(generation) {}

    // The holder still exists and is not closed.
    bool isOpen() const
    {
        auto c = m_control.lock();
        return c && !c->closed;
    }
    // Open, and no newer request was begun in this ticket's lane.
    bool isCurrent() const
    {
        auto c = m_control.lock();
        return c && !c->closed && c->generations[m_lane] == m_generation;
    }
    explicit operator bool() const { return isCurrent(); }

private:
    std::weak_ptr<detail::HolderControl> m_control;
    int m_lane = 0;
    quint64 m_generation = 0;
};

class StateHolderBase : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariant state READ stateValue NOTIFY stateChanged)
    Q_PROPERTY(bool closed READ isClosed NOTIFY closedChanged)
public:
    ~StateHolderBase() override;

    bool isClosed() const { return m_control->closed; }
    // Stops the holder for good: later emissions are ignored and every ticket becomes stale.
    Q_INVOKABLE void close();

    // The state as QML sees it.
    virtual QVariant stateValue() const = 0;

    // Handlers started by launch() that have not finished (tools wait for none to be left).
    int runningHandlers() const { return m_control->runningHandlers; }

signals:
    void stateChanged();
    void closedChanged();

protected:
    explicit StateHolderBase(ErrorSink errorSink = {}, QObject *parent = nullptr);

    // Starts a request in `lane` (independent kinds of request use different lanes); every
    // earlier ticket of that lane becomes stale.
    RequestTicket beginRequest(int lane = 0);
    // A ticket for the current request of `lane` without superseding it (for follow-up work).
    RequestTicket currentRequest(int lane = 0) const;

    // Runs a handler without waiting for it; an error it throws goes to the error sink.
    void launch(QCoro::Task<> task);

    // Called once by close(), before closedChanged(); release resources here.
    virtual void onClose() {}

private:
    std::shared_ptr<detail::HolderControl> m_control;
    ErrorSink m_errorSink;
};

template <typename S>
class StateHolder : public StateHolderBase {
public:
    const S &state() const { return m_state; }
    QVariant stateValue() const override { return QVariant::fromValue(m_state); }

protected:
    explicit StateHolder(S initial, ErrorSink errorSink = {}, QObject *parent = nullptr)
        : StateHolderBase(std::move(errorSink), parent), m_state(std::move(initial)) {}

    // Replaces the state and announces it. Ignored after close(); a state equal to the current
    // one (for states with ==) is not announced again. Answers whether the state was taken.
    bool emitState(S next)
    {
        if (isClosed())
            return false;
        if constexpr (std::equality_comparable<S>) {
            if (next == m_state)
                return true;
        }
        m_state = std::move(next);
        emit stateChanged();
        return true;
    }

private:
    S m_state;
};

// A state holder driven by event objects: add() hands each event to onEvent(), which runs as its
// own coroutine; handlers of successive events may interleave, so they follow the three rules.
template <typename E, typename S>
class Bloc : public StateHolder<S> {
public:
    // Ignored once the bloc is closed.
    void add(E event)
    {
        if (this->isClosed())
            return;
        this->launch(onEvent(std::move(event)));
    }

protected:
    using StateHolder<S>::StateHolder;
    virtual QCoro::Task<> onEvent(E event) = 0;
};

} // namespace mirel
