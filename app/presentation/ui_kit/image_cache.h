#pragma once
// The disk cache of network images (profile pictures): the default file cache that the logout
// clean-up empties. Files live under the user's cache folder (<cache>/images, owner-only: folder
// 0700, files 0600), one file per address named by the address's SHA-256. Every engine has its
// own ImageCache object over the same folder, so a picture one engine downloaded shows in another
// from disk. An entry older than 30 days is fetched again; at most 200 files are kept (the least
// stored goes first).
//
// Only http and https addresses are fetched; anything else, an empty address included, is an
// error.

#include <QByteArray>
#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mirel::engine {
class Engine;
}

namespace mirel {

class ImageCache : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxEntries = 200;
    static constexpr std::chrono::hours kStalePeriod{24 * 30};

    using Now = std::function<QDateTime()>;
    ImageCache(QString directory, Now now, QObject *parent = nullptr);

    // The engine's cache over <QStandardPaths::CacheLocation>/images (its clock is the engine's).
    static ImageCache &of(engine::Engine &engine);
    static QString defaultDirectory();

    // The image's bytes: from disk when a fresh copy is there, else downloaded (one download per
    // address at a time) and stored. Nothing when the address is not http(s) or the download
    // failed.
    QCoro::Task<std::optional<QByteArray>> fetch(QString address);
    // The cached bytes without a download.
    std::optional<QByteArray> cached(const QString &address);
    void emptyCache();
    QString directory() const { return m_dir; }

private:
    QCoro::Task<std::optional<QByteArray>> download(QUrl url);
    static bool isImage(const QByteArray &bytes);
    QString fileFor(const QString &address) const;
    bool ensureDir() const;
    void store(const QString &address, const QByteArray &bytes);
    void enforceLimit();

    QString m_dir;
    Now m_now;
    QNetworkAccessManager m_network;
    QHash<QString, QFuture<std::optional<QByteArray>>> m_pending;
};

} // namespace mirel
