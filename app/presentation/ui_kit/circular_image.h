#pragma once
// The picture of a CircularCachedImage: an image from the engine's ImageCache, drawn inside an
// anti-aliased oval, scaled down to fit and centred. `status` tells the view what to show
// around it: a spinner while loading, the fallback on an error (an empty or non-http(s) address,
// a failed download, bytes that are no image).
//
// `localFile` (a file URL or path the user chose on this machine, e.g. a picture just picked)
// wins over `source` and is read from disk, never through the cache. `cover` scales the picture
// up or down to fill the oval and crops what overflows; without it a picture larger than the box
// is scaled down to fit and a smaller one keeps its size.

#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace mirel {

class CircularImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QString localFile READ localFile WRITE setLocalFile NOTIFY localFileChanged)
    Q_PROPERTY(bool cover READ cover WRITE setCover NOTIFY coverChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
public:
    enum Status { Loading, Ready, Error };
    Q_ENUM(Status)

    explicit CircularImage(QQuickItem *parent = nullptr);

    QString source() const { return m_source; }
    void setSource(const QString &source);
    QString localFile() const { return m_localFile; }
    void setLocalFile(const QString &file);
    bool cover() const { return m_cover; }
    void setCover(bool cover);
    Status status() const { return m_status; }

    void paint(QPainter *painter) override;

signals:
    void sourceChanged();
    void localFileChanged();
    void coverChanged();
    void statusChanged();

protected:
    void componentComplete() override;

private:
    void load();
    void setStatus(Status status);

    QString m_source;
    QString m_localFile;
    bool m_cover = false;
    Status m_status = Loading;
    QImage m_image;
    quint64 m_generation = 0;
};

} // namespace mirel
