/*
 * Fetches pictures over HTTP and keeps them as files, one per address. fetch() tries the disk,
 * then a download already running for the same address, and only then the network; a good result
 * goes through store(), which also trims the directory. A file's modification time is the only
 * record of age: store() sets it from m_now, cached() expires by it and enforceLimit() sorts by
 * it.
 */
#include "presentation/ui_kit/image_cache.h"

#include "engine/clock.h"
#include "engine/engine.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QNetworkReply>
#include <QPromise>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcoronetworkreply.h>

namespace mirel {

ImageCache::ImageCache(QString directory, Now now, QObject *parent)
    : QObject(parent), m_dir(std::move(directory)), m_now(std::move(now))
{
}

ImageCache &ImageCache::of(engine::Engine &engine)
{
    return *engine.objects().getOrCreate<ImageCache>([&engine] {
        engine::Engine *e = &engine;
        return std::make_unique<ImageCache>(defaultDirectory(), [e] { return engine::clockOf(*e).now(); });
    });
}

QString ImageCache::defaultDirectory()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath(QStringLiteral("images"));
}

QString ImageCache::fileFor(const QString &address) const
{
    // A hash gives a fixed-length file name with no characters from the address, whatever that
    // contains.
    const QByteArray hash = QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QDir(m_dir).filePath(QString::fromLatin1(hash));
}

bool ImageCache::ensureDir() const
{
    if (!QDir().mkpath(m_dir))
        return false;
    return QFile::setPermissions(m_dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Asks only whether Qt recognises the data as an image; the picture is not decoded, so a later
// decode can still fail.
bool ImageCache::isImage(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    return reader.canRead();
}

std::optional<QByteArray> ImageCache::cached(const QString &address)
{
    QFile file(fileFor(address));
    if (!file.exists())
        return std::nullopt;
    // An entry exactly kStalePeriod old is still served; an older one is deleted on the spot.
    // Reading does not renew the time, so age counts from storing, not from last use.
    const QDateTime stored = QFileInfo(file).lastModified();
    if (!stored.isValid() || stored.addSecs(std::chrono::duration_cast<std::chrono::seconds>(kStalePeriod).count()) < m_now()) {
        file.remove();
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

QCoro::Task<std::optional<QByteArray>> ImageCache::fetch(QString address)
{
    // Anything but an http or https address with a host ends here, before disk or network is
    // touched.
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (address.isEmpty() || !url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        co_return std::nullopt;
    if (auto bytes = cached(address))
        co_return bytes;
    // The future is copied because the first caller removes the map entry while this one is
    // suspended.
    if (auto it = m_pending.find(address); it != m_pending.end()) {
        auto future = *it;
        co_return co_await future;
    }

    auto promise = std::make_shared<QPromise<std::optional<QByteArray>>>();
    // Registered before the first suspension, so a second call for the address finds it instead of
    // starting its own download.
    m_pending.insert(address, promise->future());
    promise->start();
    // The cache may be destroyed while the download is awaited. The promise lives in this
    // coroutine, so waiting callers still get their answer, but members are touched only if the
    // cache is alive.
    QPointer<ImageCache> alive(this);
    std::optional<QByteArray> bytes = co_await download(url);
    if (alive) {
        m_pending.remove(address);
        if (bytes)
            store(address, *bytes);
    }
    // Published after storing, and for failures too, so that waiting callers are released. A
    // failure is not remembered: the next fetch() tries again.
    promise->addResult(bytes);
    promise->finish();
    co_return bytes;
}

QCoro::Task<std::optional<QByteArray>> ImageCache::download(QUrl url)
{
    QNetworkRequest request(url);
    // Redirects are followed, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(30000);
    QNetworkReply *reply = m_network.get(request);
    co_await qCoro(reply).waitForFinished();
    // deleteLater() because the coroutine may be resumed from within the reply's own signal; the
    // owner covers every return below.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owned(reply, [](QNetworkReply *r) { r->deleteLater(); });
    // Without an HTTP status the value is 0, which the range check rejects.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299)
        co_return std::nullopt;
    QByteArray bytes = reply->readAll();
    if (bytes.isEmpty() || !isImage(bytes))
        co_return std::nullopt;
    co_return bytes;
}

void ImageCache::store(const QString &address, const QByteArray &bytes)
{
    if (!ensureDir())
        return;
    const QString path = fileFor(address);
    // Writes to a temporary file that replaces the target on commit(), so cached() does not meet a
    // half-written picture. A failed write makes commit() fail, which is why write() is not
    // checked.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(bytes);
    if (!file.commit())
        return;
    // Stamped with m_now so that the age check in cached() compares times from one clock.
    QFile stored(path);
    if (stored.open(QIODevice::ReadWrite))
        stored.setFileTime(m_now(), QFileDevice::FileModificationTime);
    enforceLimit();
}

void ImageCache::enforceLimit()
{
    QDir dir(m_dir);
    QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Time);
    // Newest first: everything past the limit goes.
    for (qsizetype i = kMaxEntries; i < files.size(); ++i)
        QFile::remove(files[i].filePath());
}

// Leaves the directory itself and running downloads alone; one that finishes later stores its file
// again.
void ImageCache::emptyCache()
{
    QDir dir(m_dir);
    if (!dir.exists())
        return;
    for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot))
        QFile::remove(info.filePath());
}

} // namespace mirel
