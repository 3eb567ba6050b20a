/*
 * Delivers events in later turns of the event loop. Posting takes a snapshot of the matching
 * listeners, queues it with the event and schedules a drain, which then calls them in order. The
 * listener list and the queue live in a shared state that the bus owns and each Subscription
 * refers to weakly, so either may go first. Nothing here locks, so posting, cancelling and
 * draining belong on one thread.
 */
#include "data/events/event_bus.h"

#include "engine/engine.h"
#include "ground/uncaught_errors.h"

#include <QDebug>
#include <QMetaObject>

#include <algorithm>

namespace mirel {

namespace detail {
struct BusState {
    std::vector<std::shared_ptr<BusListener>> listeners;

    struct Pending {
        std::any event;
        std::vector<std::shared_ptr<BusListener>> receivers; // snapshot taken at firing time
    };
    std::deque<Pending> queue;

    void prune()
    {
        // Queued events hold their own references, so a listener erased here stays alive until
        // they have been handled.
        std::erase_if(listeners, [](const auto &l) { return !l->deliverable(); });
    }
};
} // namespace detail

void Subscription::cancel()
{
    if (!m_listener)
        return;
    // The flag must go down first: prune() erases by it, and drain() checks it to skip this
    // listener in snapshots already queued.
    m_listener->active = false;
    if (auto bus = m_bus.lock())
        bus->prune();
    m_listener.reset();
    m_bus.reset();
}

EventBus::EventBus(ErrorSink errorSink, QObject *parent)
    : QObject(parent)
    , m_state(std::make_shared<detail::BusState>())
    , m_errorSink(std::move(errorSink))
{
}

EventBus::~EventBus()
{
    // Listeners still subscribed stop here; their Subscriptions become inert.
    for (auto &l : m_state->listeners)
        l->active = false;
}

EventBus &EventBus::of(engine::Engine &engine)
{
    return *engine.objects().getOrCreate<EventBus>(
        [&engine] { return std::make_unique<EventBus>(uncaughtErrorSink(engine)); });
}

Subscription EventBus::add(std::shared_ptr<detail::BusListener> listener)
{
    // A context's death notifies nobody here, so its listeners leave the list only at the next
    // prune.
    m_state->prune();
    m_state->listeners.push_back(listener);
    return Subscription(m_state, std::move(listener));
}

void EventBus::post(std::type_index type, std::any event)
{
    m_state->prune();
    detail::BusState::Pending pending{std::move(event), {}};
    for (const auto &l : m_state->listeners)
        if (l->type == type)
            pending.receivers.push_back(l);
    if (pending.receivers.empty())
        return; // nobody listens: the event is dropped
    m_state->queue.push_back(std::move(pending));
    if (!m_drainScheduled) {
        m_drainScheduled = true;
        QMetaObject::invokeMethod(this, &EventBus::drain, Qt::QueuedConnection);
    }
}

void EventBus::drain()
{
    // Cleared before any handler runs, so that an event fired by a handler schedules another
    // drain. With two events queued and a third fired meanwhile, this turn handles two.
    m_drainScheduled = false;
    // Only the events queued before this turn; later ones get a turn of their own.
    auto batch = m_state->queue.size();
    const auto state = m_state; // a handler may destroy the bus
    QPointer<EventBus> self(this);
    // A handler that runs a nested event loop can let another drain empty the queue, hence the
    // second test.
    while (batch-- > 0 && !state->queue.empty()) {
        auto pending = std::move(state->queue.front());
        state->queue.pop_front();
        for (const auto &listener : pending.receivers) {
            // Checked just before each call, since an earlier receiver of the same event may have
            // cancelled this one.
            if (!listener->deliverable())
                continue;
            try {
                listener->call(pending.event);
            } catch (...) {
                // The sink belongs to the bus, so it is out of reach once a handler has destroyed
                // the bus.
                if (self && self->m_errorSink) {
                    try {
                        self->m_errorSink(std::current_exception());
                    } catch (...) {
                    }
                } else {
                    qWarning().noquote() << "[Mirel] event handler failed";
                }
            }
        }
        if (!self)
            return;
    }
}

int EventBus::countListeners(std::type_index type) const
{
    return int(std::count_if(m_state->listeners.begin(), m_state->listeners.end(),
                             [&](const auto &l) { return l->type == type && l->deliverable(); }));
}

} // namespace mirel
