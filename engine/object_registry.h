#pragma once
// A per-engine, type-keyed registry of objects. The application's single instances
// ("X.instance") live here, one set per engine, so two engines running the same entry never see
// each other's state. Objects are destroyed with the registry, in reverse order of registration.

#include <QString>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace mirel::engine {

class ObjectRegistry {
public:
    ObjectRegistry() = default;
    ObjectRegistry(const ObjectRegistry &) = delete;
    ObjectRegistry &operator=(const ObjectRegistry &) = delete;
    ~ObjectRegistry() { clear(); }

    // Registers `object` as the instance of T; replaces (and destroys) an earlier one.
    template <typename T>
    T *put(std::unique_ptr<T> object)
    {
        T *raw = object.get();
        remove<T>();
        m_order.push_back(std::type_index(typeid(T)));
        m_objects.emplace(std::type_index(typeid(T)),
                          Holder{raw, std::shared_ptr<void>(std::move(object))});
        return raw;
    }

    // The instance of T, made with `make()` on first use.
    template <typename T, typename Make>
    T *getOrCreate(Make &&make)
    {
        if (T *existing = find<T>())
            return existing;
        return put<T>(make());
    }

    template <typename T>
    T *find() const
    {
        const auto it = m_objects.find(std::type_index(typeid(T)));
        return it == m_objects.end() ? nullptr : static_cast<T *>(it->second.raw);
    }

    // The instance of T; throws when none is registered.
    template <typename T>
    T &get() const
    {
        if (T *t = find<T>())
            return *t;
        throw std::logic_error(std::string("no instance registered for ") + typeid(T).name());
    }

    template <typename T>
    void remove()
    {
        const std::type_index key(typeid(T));
        if (m_objects.erase(key))
            std::erase(m_order, key);
    }

    void clear()
    {
        while (!m_order.empty()) {
            const auto key = m_order.back();
            m_order.pop_back();
            m_objects.erase(key);
        }
    }

private:
    struct Holder {
        void *raw;
        std::shared_ptr<void> owner;
    };
    std::unordered_map<std::type_index, Holder> m_objects;
    std::vector<std::type_index> m_order;
};

} // namespace mirel::engine
