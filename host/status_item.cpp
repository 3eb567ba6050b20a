/*
 * Adapts QSystemTrayIcon to the StatusItem interface: one owned tray icon holds all the state, and
 * its activation signal is narrowed down to clicked().
 */
#include "host/status_item.h"

#include <QSystemTrayIcon>

namespace mirel::host {

namespace {

class SystemTrayStatusItem final : public StatusItem {
public:
    explicit SystemTrayStatusItem(const QIcon &icon) : m_tray(icon)
    {
        // Other activation reasons, such as a middle click or the request for the context menu,
        // emit nothing.
        connect(&m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason why) {
            if (why == QSystemTrayIcon::Trigger)
                emit clicked();
        });
    }
    bool isAvailable() const override { return QSystemTrayIcon::isSystemTrayAvailable(); }
    void show() override { m_tray.show(); }
    void setIcon(const QIcon &icon) override { m_tray.setIcon(icon); }
    QIcon icon() const override { return m_tray.icon(); }
    void setToolTip(const QString &text) override { m_tray.setToolTip(text); }
    QString toolTip() const override { return m_tray.toolTip(); }
    QRect geometry() const override { return m_tray.geometry(); }
    // QSystemTrayIcon does not take ownership of the menu, so the caller keeps it alive while it
    // is set and deletes it.
    void setContextMenu(QMenu *menu) override { m_tray.setContextMenu(menu); }
    QMenu *contextMenu() const override { return m_tray.contextMenu(); }

private:
    QSystemTrayIcon m_tray;
};

} // namespace

std::unique_ptr<StatusItem> makeSystemTrayStatusItem(const QIcon &icon)
{
    return std::make_unique<SystemTrayStatusItem>(icon);
}

} // namespace mirel::host
