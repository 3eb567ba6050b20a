/*
 * Keeps secrets by key, either in memory or in the system keyring through QtKeychain, and can put
 * a time limit on another store. The limiting store starts the inner operation, arms a timer and
 * lets the two race over one shared state; the caller wakes when the first of them settles it.
 * Failures surface as SecretStoreError, whose flag tells an unusable keyring from one that
 * refused.
 */
#include "data/datasource/local/secret_store.h"

#include "engine/async.h"
#include "engine/clock.h"

#include <QDebug>
#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

#include <coroutine>
#include <functional>

namespace mirel {

QCoro::Task<std::optional<QString>> MemorySecretStore::read(QString key)
{
    if (!available)
        throw SecretStoreError("no keyring service", true);
    const auto it = m_data->constFind(key);
    if (it == m_data->constEnd())
        co_return std::nullopt;
    co_return *it;
}

QCoro::Task<> MemorySecretStore::write(QString key, QString value)
{
    if (!available)
        throw SecretStoreError("no keyring service", true);
    // A refusal carries false, unlike the missing service above, and leaves the stored value
    // unchanged.
    if (failWrites || refusedKeys.contains(key))
        throw SecretStoreError("keyring write refused", false);
    m_data->insert(key, value);
    co_return;
}

QCoro::Task<> MemorySecretStore::remove(QString key)
{
    if (!available)
        throw SecretStoreError("no keyring service", true);
    m_data->remove(key);
    co_return;
}

namespace {

// No usable keyring: no backend, no session bus, no Secret Service or no collection to write to
// (QtKeychain reports the last ones as OtherError). A refusal by the user or the keyring is not.
bool isUnavailable(QKeychain::Error error)
{
    return error == QKeychain::NoBackendAvailable || error == QKeychain::NotImplemented
           || error == QKeychain::OtherError;
}

// Starts `job` and waits until it finishes. The caller owns the job.
QCoro::Task<> runJob(QKeychain::Job &job)
{
    // The callers' jobs are local variables, so a job that deleted itself on finishing would be
    // destroyed twice.
    job.setAutoDelete(false);
    // Makes QtKeychain fail when there is no secure backend, not fall back to plain-text storage.
    job.setInsecureFallback(false);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
}

[[noreturn]] void fail(const char *operation, QKeychain::Error error, const QString &detail)
{
    throw SecretStoreError(std::string("keyring ") + operation + " failed: "
                               + detail.toStdString(),
                           isUnavailable(error));
}

} // namespace

namespace {

// One keyring operation raced against its time limit, shared by the operation, the limit's timer
// and the waiting caller. Whichever ends first settles it.
template <typename T>
struct Bounded {
    std::coroutine_handle<> waiter;
    bool settled = false;
    bool timedOut = false;
    std::optional<T> value;
    std::exception_ptr error;
    std::unique_ptr<ClockTimer> limit;

    // The first call wins and later ones return at once. The waiter is cleared before it is
    // resumed, because resuming runs the caller's code inside this call; it is null when the
    // operation ended before anyone waited.
    void settle()
    {
        if (settled)
            return;
        settled = true;
        if (limit)
            limit->cancel();
        if (auto h = std::exchange(waiter, {}))
            h.resume();
    }
};

template <typename T>
struct Settled {
    std::shared_ptr<Bounded<T>> state;
    // Covers an operation that finished before the wait began, as nothing would resume the caller
    // afterwards.
    bool await_ready() const noexcept { return state->settled; }
    void await_suspend(std::coroutine_handle<> h) noexcept { state->waiter = h; }
    void await_resume() const noexcept {}
};

using Undo = std::function<QCoro::Task<>(SecretStore &)>;

// Runs the operation to its end, holding the keyring; settles `state` with its outcome, and when
// the caller had already given up on a successful operation, runs `undo`.
template <typename T>
QCoro::Task<> runOperation(QCoro::Task<T> operation, std::shared_ptr<SecretStore> keyring,
                           std::shared_ptr<Bounded<T>> state, Undo undo)
{
    bool failed = false;
    try {
        T value = co_await std::move(operation);
        state->value = std::move(value);
    } catch (...) {
        failed = true;
        state->error = std::current_exception();
    }
    // True when the timer won. With a limit of 5 s, a write that succeeds after 7 s finds the
    // state settled, and since its caller was already told it failed, undo runs.
    const bool late = state->timedOut;
    state->settle();
    if (!late || failed || !undo)
        co_return;
    try {
        QCoro::Task<> undoing = undo(*keyring);
        co_await std::move(undoing);
    } catch (...) {
        qWarning().noquote() << "[SecretStore] a keyring write that finished late could not be taken back";
    }
}

template <typename T>
QCoro::Task<T> withinLimit(QCoro::Task<T> operation, std::shared_ptr<SecretStore> keyring, Clock &clock,
                           std::chrono::milliseconds limit, const char *what, Undo undo = {})
{
    auto state = std::make_shared<Bounded<T>>();
    std::weak_ptr<Bounded<T>> weak = state;
    // Armed before the operation is spawned, so settle() has a timer to cancel. The callback holds
    // the state weakly because the state owns the timer, and a strong copy would keep both alive
    // in a cycle.
    state->limit = clock.schedule(limit, false, [weak] {
        if (auto s = weak.lock()) {
            s->timedOut = true;
            s->settle();
        }
    });
    // Runs on after a time-out; its own shared pointers keep the keyring and the state alive until
    // it ends.
    spawn(runOperation(std::move(operation), std::move(keyring), state, std::move(undo)), {});
    co_await Settled<T>{state};
    if (state->timedOut)
        throw SecretStoreError(std::string("keyring ") + what + " did not finish in time", true);
    if (state->error)
        std::rethrow_exception(state->error);
    // For a read, T is itself optional: a missing key arrives as a set value holding nullopt.
    co_return std::move(*state->value);
}

// Gives an operation without a result a bool, since Bounded<T> stores its outcome in an optional,
// which cannot hold void.
QCoro::Task<bool> done(QCoro::Task<> operation)
{
    co_await std::move(operation);
    co_return true;
}

} // namespace

TimeLimitedSecretStore::TimeLimitedSecretStore(std::unique_ptr<SecretStore> keyring, Clock &clock,
                                               std::chrono::milliseconds limit)
    : m_keyring(std::move(keyring)), m_clock(clock), m_limit(limit)
{
}

QCoro::Task<std::optional<QString>> TimeLimitedSecretStore::read(QString key)
{
    QCoro::Task<std::optional<QString>> reading = m_keyring->read(key);
    co_return co_await withinLimit(std::move(reading), m_keyring, m_clock, m_limit, "read");
}

QCoro::Task<> TimeLimitedSecretStore::write(QString key, QString value)
{
    QCoro::Task<bool> writing = done(m_keyring->write(key, value));
    // remove() takes its key by value, so the task it returns does not depend on this lambda's
    // capture.
    Undo takeBack = [key](SecretStore &keyring) { return keyring.remove(key); };
    co_await withinLimit(std::move(writing), m_keyring, m_clock, m_limit, "write", std::move(takeBack));
}

QCoro::Task<> TimeLimitedSecretStore::remove(QString key)
{
    // No undo is passed, so a deletion that finishes late stands.
    QCoro::Task<bool> removing = done(m_keyring->remove(key));
    co_await withinLimit(std::move(removing), m_keyring, m_clock, m_limit, "delete");
}

KeychainSecretStore::KeychainSecretStore(QString service) : m_service(std::move(service)) {}

QCoro::Task<std::optional<QString>> KeychainSecretStore::read(QString key)
{
    QKeychain::ReadPasswordJob job(m_service);
    job.setKey(key);
    co_await runJob(job);
    // A missing entry is a normal answer, not a failure.
    if (job.error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job.error() != QKeychain::NoError)
        fail("read", job.error(), job.errorString());
    co_return job.textData();
}

QCoro::Task<> KeychainSecretStore::write(QString key, QString value)
{
    QKeychain::WritePasswordJob job(m_service);
    job.setKey(key);
    job.setTextData(value);
    co_await runJob(job);
    if (job.error() != QKeychain::NoError)
        fail("write", job.error(), job.errorString());
}

QCoro::Task<> KeychainSecretStore::remove(QString key)
{
    QKeychain::DeletePasswordJob job(m_service);
    job.setKey(key);
    co_await runJob(job);
    // Deleting an absent key succeeds, so remove() can be repeated.
    if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound)
        fail("delete", job.error(), job.errorString());
}

} // namespace mirel
