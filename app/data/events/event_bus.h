#pragma once
// The in-process event bus of one engine.
//
//   auto sub = bus.on<RefreshMeetingsEvent>(this, [this](const RefreshMeetingsEvent &) { reload(); });
//   bus.fire(RefreshMeetingsEvent{});
//
// Rules:
// - fire() returns at once; every event reaches its listeners in a later turn of the event loop,
//   in firing order (an event fired from a handler waits for a later turn too).
// - An event goes only to the listeners of its exact type that were subscribed when it was fired;
//   the bus keeps no history.
// - Delivery stops when the Subscription is cancelled or destroyed, or, for a listener tied to a
//   context object, when that object dies; this holds for events already fired and not yet
//   delivered as well.
// - A handler that throws is reported to the bus's error sink (the engine's uncaught-error
//   handler); the other listeners still get the event.

#include "engine/async.h"

#include <QObject>
#include <QPointer>

#include <any>
#include <deque>
#include <functional>
#include <memory>
#include <typeindex>
#include <vector>

namespace mirel::engine {
class Engine;
}

namespace mirel {

namespace detail {
struct BusListener {
    std::type_index type;
    std::function<void(const std::any &)> call;
    QPointer<QObject> context;
    bool hasContext = false;
    bool active = true;

    bool deliverable() const { return active && (!hasContext || !context.isNull()); }
};
struct BusState;
} // namespace detail

// Keeps one listener subscribed; cancel() or destruction unsubscribes it. Move-only.
class [[nodiscard]] Subscription {
public:
    Subscription() = default;
    Subscription(std::weak_ptr<detail::BusState> bus, std::shared_ptr<detail::BusListener> listener)
        : m_bus(std::move(bus)), m_listener(std::move(listener)) {}
    Subscription(Subscription &&other) noexcept = default;
    Subscription &operator=(Subscription &&other) noexcept
    {
        if (this != &other) {
            cancel();
            m_bus = std::move(other.m_bus);
            m_listener = std::move(other.m_listener);
        }
        return *this;
    }
    Subscription(const Subscription &) = delete;
    Subscription &operator=(const Subscription &) = delete;
    ~Subscription() { cancel(); }

    void cancel();
    // True while the listener can still receive events.
    bool isActive() const { return m_listener && m_listener->deliverable(); }

private:
    std::weak_ptr<detail::BusState> m_bus;
    std::shared_ptr<detail::BusListener> m_listener;
};

class EventBus : public QObject {
    Q_OBJECT
public:
    explicit EventBus(ErrorSink errorSink = {}, QObject *parent = nullptr);
    ~EventBus() override;

    // The engine's bus, made on first use with the engine's uncaught-error handler as its sink
    // (GlobalMembers::eventBus() is the same bus).
    static EventBus &of(engine::Engine &engine);

    template <typename E>
    void fire(E event)
    {
        post(std::type_index(typeid(E)), std::any(std::move(event)));
    }

    template <typename E>
    Subscription on(std::function<void(const E &)> handler)
    {
        return subscribe<E>(nullptr, std::move(handler));
    }

    // Like on(), and also stops when `context` is destroyed.
    template <typename E>
    Subscription on(QObject *context, std::function<void(const E &)> handler)
    {
        return subscribe<E>(context, std::move(handler));
    }

    // Number of live listeners of E (for tests and diagnostics).
    template <typename E>
    int listenerCount() const
    {
        return countListeners(std::type_index(typeid(E)));
    }

private:
    template <typename E>
    Subscription subscribe(QObject *context, std::function<void(const E &)> handler)
    {
        auto listener = std::make_shared<detail::BusListener>(detail::BusListener{
            std::type_index(typeid(E)),
            [h = std::move(handler)](const std::any &event) { h(*std::any_cast<E>(&event)); },
            QPointer<QObject>(context), context != nullptr});
        return add(std::move(listener));
    }

    Subscription add(std::shared_ptr<detail::BusListener> listener);
    void post(std::type_index type, std::any event);
    int countListeners(std::type_index type) const;
    void drain();

    std::shared_ptr<detail::BusState> m_state;
    ErrorSink m_errorSink;
    bool m_drainScheduled = false;
};

} // namespace mirel
