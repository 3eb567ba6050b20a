#pragma once
// A status item the test controls: whether a tray is there, where the item sits, and clicks.

#include "host/status_item.h"

#include <QMenu>
#include <QPointer>

namespace mirel::test {

class FakeStatusItem final : public host::StatusItem {
public:
    bool available = true;
    bool shown = false;
    QRect place;   // invalid: the tray does not tell

    bool isAvailable() const override { return available; }
    void show() override { shown = true; }
    void setIcon(const QIcon &icon) override { m_icon = icon; }
    QIcon icon() const override { return m_icon; }
    void setToolTip(const QString &text) override { m_toolTip = text; }
    QString toolTip() const override { return m_toolTip; }
    QRect geometry() const override { return place; }
    void setContextMenu(QMenu *menu) override { m_menu = menu; }
    QMenu *contextMenu() const override { return m_menu; }

    void click() { emit clicked(); }

private:
    QIcon m_icon;
    QString m_toolTip;
    QPointer<QMenu> m_menu;
};

} // namespace mirel::test
