/*
 * Loads a picture from disk or through the engine's image cache and paints it clipped to an oval.
 * Setters start a load once the QML component is complete; `load` clears the old picture, then
 * either decodes the local file at once or starts a coroutine that fetches the bytes. A generation
 * counter, raised by every load, decides whether a finished fetch may still change the item.
 */
#include "presentation/ui_kit/circular_image.h"

#include "engine/async.h"
#include "engine/engine.h"
#include "ground/uncaught_errors.h"
#include "presentation/ui_kit/image_cache.h"

#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>
#include <QUrl>

namespace mirel {

CircularImage::CircularImage(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void CircularImage::setSource(const QString &source)
{
    if (source == m_source)
        return;
    m_source = source;
    emit sourceChanged();
    // While QML is still assigning properties the load waits for `componentComplete`, so one load
    // sees both `source` and `localFile`, whatever their order.
    if (isComponentComplete())
        load();
}

void CircularImage::setLocalFile(const QString &file)
{
    if (file == m_localFile)
        return;
    m_localFile = file;
    emit localFileChanged();
    if (isComponentComplete())
        load();
}

void CircularImage::setCover(bool cover)
{
    if (cover == m_cover)
        return;
    m_cover = cover;
    emit coverChanged();
    // The fit is worked out while painting, so a repaint is enough and the picture is not loaded
    // again.
    update();
}

void CircularImage::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    load();
}

void CircularImage::setStatus(Status status)
{
    if (status == m_status)
        return;
    m_status = status;
    emit statusChanged();
}

void CircularImage::load()
{
    // Makes any fetch still under way stale. If the first address takes generation 1 and a second
    // takes 2 before the first bytes arrive, the late result compares 1 with 2 and is dropped.
    const quint64 generation = ++m_generation;
    m_image = QImage();
    update();
    if (!m_localFile.isEmpty()) {
        const QUrl url(m_localFile);
        // Accepts a file URL or a plain path; only the URL form has to be converted for `QImage`.
        QImage image(url.isLocalFile() ? url.toLocalFile() : m_localFile);
        if (image.isNull()) {
            setStatus(Error);
            return;
        }
        m_image = std::move(image);
        setStatus(Ready);
        update();
        return;
    }
    engine::Engine *owner = engine::Engine::of(qmlEngine(this));
    if (!owner) {
        setStatus(Error);
        return;
    }
    setStatus(Loading);
    // Captures nothing and takes all it needs as parameters: these are kept in the coroutine's
    // frame, while captures would vanish with the lambda object when `load` returns.
    auto run = [](CircularImage *self, ImageCache *cache, QString address, quint64 generation) -> QCoro::Task<> {
        auto alive = lifeGuard(self);
        const std::optional<QByteArray> bytes = co_await cache->fetch(address);
        // The item may have been destroyed during the wait, so `alive` has to be tested before
        // `self` is touched.
        if (!alive || generation != self->m_generation)
            co_return;
        QImage image;
        if (bytes)
            image.loadFromData(*bytes);
        // A failed fetch leaves the image null, just as undecodable bytes do, so both end here.
        if (image.isNull()) {
            self->setStatus(Error);
            co_return;
        }
        self->m_image = std::move(image);
        self->setStatus(Ready);
        self->update();
    };
    spawn(run(this, &ImageCache::of(*owner), m_source, generation), uncaughtErrorSink(*owner));
}

void CircularImage::paint(QPainter *painter)
{
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return;
    const QRectF box(0, 0, width(), height());
    QPainterPath oval;
    oval.addEllipse(box);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setClipPath(oval);
    // Covering the box, or scaled down to fit when larger than the box; centred.
    QSizeF size = m_image.size();
    if (m_cover)
        size.scale(box.size(), Qt::KeepAspectRatioByExpanding);
    else if (size.width() > box.width() || size.height() > box.height())
        size.scale(box.size(), Qt::KeepAspectRatio);
    // The target may reach outside the box, and the clip cuts off the rest. A 200 by 100 picture
    // covering a 50 by 50 box becomes 100 by 50 and starts at x = 25 - 50 = -25; without `cover`
    // it becomes 50 by 25 and starts at y = 12.5.
    const QRectF target(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2, size.width(),
                        size.height());
    painter->drawImage(target, m_image);
}

} // namespace mirel
