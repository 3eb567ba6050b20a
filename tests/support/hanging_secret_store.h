#pragma once
// A desktop keyring that waits for an unlock prompt nobody answers: while `hanging` holds, every
// operation waits until the test calls answer(), which lets the ones waiting so far go on, oldest
// first, and carries them out on `data` (the keyring's entries, shareable with a MemorySecretStore
// that plays the same keyring at a later start). With `hanging` false operations finish at once.
// Operations still waiting when the test ends are never answered.
//
//     auto hanging = std::make_unique<test::HangingSecretStore>();
//     test::HangingSecretStore *keyring = hanging.get();
//     TimeLimitedSecretStore store(std::move(hanging), clock, 30s);
//     ... a write waits; clock.advance(30s) gives up on it ...
//     keyring->answer();                      // the prompt was answered after all
#include "data/datasource/local/secret_store.h"

#include <coroutine>
#include <memory>
#include <vector>

namespace mirel::test {

class HangingSecretStore final : public SecretStore {
public:
    using Data = MemorySecretStore::Data;

    explicit HangingSecretStore(std::shared_ptr<Data> data = std::make_shared<Data>())
        : m_state(std::make_shared<State>())
    {
        m_state->data = std::move(data);
    }

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        ++m_state->asked;
        co_await Prompt{m_state};
        const auto it = m_state->data->constFind(key);
        if (it == m_state->data->constEnd())
            co_return std::nullopt;
        co_return *it;
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        ++m_state->asked;
        co_await Prompt{m_state};
        m_state->data->insert(key, value);
    }
    QCoro::Task<> remove(QString key) override
    {
        ++m_state->asked;
        co_await Prompt{m_state};
        m_state->data->remove(key);
    }

    // Lets the operations waiting now go on (not those they start meanwhile).
    void answer()
    {
        const std::vector<std::coroutine_handle<>> waiting = std::exchange(m_state->waiting, {});
        for (std::coroutine_handle<> h : waiting)
            h.resume();
    }

    void setHanging(bool hanging) { m_state->hanging = hanging; }
    int waiting() const { return int(m_state->waiting.size()); }
    // Operations asked so far, answered or not.
    int asked() const { return m_state->asked; }
    const std::shared_ptr<Data> &data() const { return m_state->data; }

private:
    struct State {
        std::shared_ptr<Data> data;
        std::vector<std::coroutine_handle<>> waiting;
        bool hanging = true;
        int asked = 0;
    };
    struct Prompt {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return !state->hanging; }
        void await_suspend(std::coroutine_handle<> h) { state->waiting.push_back(h); }
        void await_resume() const noexcept {}
    };

    std::shared_ptr<State> m_state;
};

} // namespace mirel::test
