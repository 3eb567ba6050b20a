#pragma once
// The picture of a CircularCachedImage: an image from the engine's ImageCache, drawn inside an
// anti-aliased oval, scaled down to fit and centred. `status` tells the view what to show
// around it: a spinner while loading, the fallback on an error (an empty or non-http(s) address,
// a failed download, bytes that are no image).

#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace mirel {

class CircularImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
public:
    enum Status { Loading, Ready, Error };
    Q_ENUM(Status)

    explicit CircularImage(QQuickItem *parent = nullptr);

    QString source() const { return m_source; }
    void setSource(const QString &source);
    Status status() const { return m_status; }

    void paint(QPainter *painter) override;

signals:
    void sourceChanged();
    void statusChanged();

protected:
    void componentComplete() override;

private:
    void load();
    void setStatus(Status status);

    QString m_source;
    Status m_status = Loading;
    QImage m_image;
    quint64 m_generation = 0;
};

} // namespace mirel
