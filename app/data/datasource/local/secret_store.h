#pragma once
// Secrets (tokens, codes) by key, kept in the desktop keyring. Never in a plain file, never logged.

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

namespace mirel {

class Clock;

class SecretStoreError : public std::runtime_error {
public:
    // `unavailable`: no keyring service answered (as opposed to a refused or failed operation).
    SecretStoreError(const std::string &what, bool unavailable)
        : std::runtime_error(what), m_unavailable(unavailable) {}
    bool unavailable() const { return m_unavailable; }

private:
    bool m_unavailable;
};

class SecretStore {
public:
    virtual ~SecretStore() = default;
    // nullopt when nothing is stored under `key`; throws SecretStoreError on failure.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    // Removing a missing key is not an error.
    virtual QCoro::Task<> remove(QString key) = 0;
};

// In memory, for tests. Shared data lets a second store see the first one's entries; `available`
// false makes every operation fail as if no keyring service ran.
class MemorySecretStore final : public SecretStore {
public:
    using Data = QHash<QString, QString>;
    explicit MemorySecretStore(std::shared_ptr<Data> data = std::make_shared<Data>())
        : m_data(std::move(data)) {}

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    const std::shared_ptr<Data> &data() const { return m_data; }
    bool available = true;
    bool failWrites = false;
    // Writes of these keys alone fail as failWrites makes every write fail.
    QStringList refusedKeys;

private:
    std::shared_ptr<Data> m_data;
};

// Another store within a time limit on `clock`: an operation that has not finished after `limit`
// fails as unavailable, as a keyring that waits for an unlock prompt nobody answers would never
// finish. The operation itself goes on unattended; a write that still succeeds after its caller
// gave up is taken back (removed), since the caller then keeps the value in memory for this run
// only, and neither a later start nor a logout of this run would expect it in the keyring.
class TimeLimitedSecretStore final : public SecretStore {
public:
    static constexpr std::chrono::seconds kDefaultLimit{30};

    TimeLimitedSecretStore(std::unique_ptr<SecretStore> keyring, Clock &clock,
                           std::chrono::milliseconds limit = kDefaultLimit);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    std::shared_ptr<SecretStore> m_keyring;
    Clock &m_clock;
    std::chrono::milliseconds m_limit;
};

// The desktop keyring through QtKeychain (the Secret Service on Linux), entries under `service`.
// The insecure plain-file fallback stays off.
class KeychainSecretStore final : public SecretStore {
public:
    explicit KeychainSecretStore(QString service = QStringLiteral("Mirel"));

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    QString m_service;
};

} // namespace mirel
