#pragma once
// The main engine's type-keyed service locator: lazy single instances, created by their factory
// on the first request and kept in the engine's object registry for the life of the engine.

#include "engine/object_registry.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace mirel::engine {
class Engine;
}

namespace mirel {

class ServiceLocator {
public:
    explicit ServiceLocator(engine::ObjectRegistry &objects) : m_objects(objects) {}

    // The engine's locator, made on first use.
    static ServiceLocator &of(engine::Engine &engine);

    // Registers the factory of T; nothing is created yet. A type is registered once.
    template <typename T>
    void registerLazySingleton(std::function<std::unique_ptr<T>()> factory)
    {
        const std::type_index key(typeid(T));
        if (m_factories.count(key))
            throw std::logic_error(std::string("registered twice: ") + typeid(T).name());
        m_factories.emplace(key, [this, factory = std::move(factory)] { m_objects.getOrCreate<T>(factory); });
        m_order.push_back(key);
    }

    // The instance of T, created on the first request. Asking for a type that was never
    // registered is a programming error.
    template <typename T>
    T &get()
    {
        if (T *existing = m_objects.find<T>())
            return *existing;
        const auto it = m_factories.find(std::type_index(typeid(T)));
        if (it == m_factories.end())
            throw std::logic_error(std::string("not registered: ") + typeid(T).name());
        it->second();
        return m_objects.get<T>();
    }

    template <typename T>
    bool isRegistered() const { return m_factories.count(std::type_index(typeid(T))) > 0; }
    template <typename T>
    bool isCreated() const { return m_objects.find<T>() != nullptr; }

    // The registered types in registration order.
    const std::vector<std::type_index> &registrationOrder() const { return m_order; }

private:
    engine::ObjectRegistry &m_objects;
    std::unordered_map<std::type_index, std::function<void()>> m_factories;
    std::vector<std::type_index> m_order;
};

} // namespace mirel
