#include "data/datasource/local/secret_store.h"

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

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
    job.setAutoDelete(false);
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

KeychainSecretStore::KeychainSecretStore(QString service) : m_service(std::move(service)) {}

QCoro::Task<std::optional<QString>> KeychainSecretStore::read(QString key)
{
    QKeychain::ReadPasswordJob job(m_service);
    job.setKey(key);
    co_await runJob(job);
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
    if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound)
        fail("delete", job.error(), job.errorString());
}

} // namespace mirel
