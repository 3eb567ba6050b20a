#pragma once
// The status item in the desktop's tray, behind a small interface so tests can use a fake. The
// real one is a QSystemTrayIcon; on a desktop without a tray (no status-notifier host, no XEmbed
// tray) it still keeps what is set on it, is never shown, and reports itself unavailable.

#include <QIcon>
#include <QObject>
#include <QRect>
#include <QString>

#include <memory>

class QMenu;

namespace mirel::host {

class StatusItem : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Whether a tray is there to show the item.
    virtual bool isAvailable() const = 0;
    virtual void show() = 0;
    virtual void setIcon(const QIcon &icon) = 0;
    virtual QIcon icon() const = 0;
    virtual void setToolTip(const QString &text) = 0;
    virtual QString toolTip() const = 0;
    // The item's place on screen; invalid when the tray does not tell it.
    virtual QRect geometry() const = 0;
    virtual void setContextMenu(QMenu *menu) = 0;
    virtual QMenu *contextMenu() const = 0;

signals:
    // A primary click on the item.
    void clicked();
};

std::unique_ptr<StatusItem> makeSystemTrayStatusItem(const QIcon &icon);

} // namespace mirel::host
