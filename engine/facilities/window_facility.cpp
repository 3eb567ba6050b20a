/*
 * Applies window requests to one QWindow and reports on the primary screen, turning Qt's events
 * and signals into calls of registered callbacks. The window side holds its QWindow through a
 * QPointer without owning it, so its methods do nothing or return defaults once the window is
 * gone. Its event filter leads to a comparison with the last margins seen, and a difference runs
 * the frame callbacks. The screen side connects its signals at the first registration and moves to
 * the new screen when the primary one changes.
 */
#include "engine/facilities/window_facility.h"

#include <QGuiApplication>
#include <QPointer>
#include <QEvent>
#include <QMargins>
#include <QScreen>
#include <QWindow>

#include <vector>

namespace mirel::engine {

namespace {

class QtWindowFacility final : public WindowFacility {
public:
    explicit QtWindowFacility(QWindow *window) : m_window(window)
    {
        if (window)
            window->installEventFilter(&m_watch);
    }
    ~QtWindowFacility() override
    {
        if (m_window)
            m_window->removeEventFilter(&m_watch);
    }

    void ensureInitialized() override {}
    // Fractional sizes are rounded to whole pixels: a width of 300.6 becomes 301.
    void setMinimumSize(QSizeF size) override { if (m_window) m_window->setMinimumSize(size.toSize()); }
    void setMaximumSize(QSizeF size) override { if (m_window) m_window->setMaximumSize(size.toSize()); }
    void setSize(QSizeF size) override { if (m_window) m_window->resize(size.toSize()); }
    // Qt places the frame's corner (the window manager is asked for north-west gravity).
    void setPosition(QPointF position) override { if (m_window) m_window->setFramePosition(position.toPoint()); }
    QMarginsF frameMargins() const override { return m_window ? QMarginsF(m_window->frameMargins()) : QMarginsF(); }
    void watchFrame(std::function<void()> changed) override
    {
        // An empty function would throw when called, so it is not stored. Registering does not
        // report the current margins; the caller reads those through frameMargins().
        if (changed)
            m_frameChanged.push_back(std::move(changed));
    }
    void setResizable(bool resizable) override
    {
        if (!m_window)
            return;
        // Qt has no resizable flag of its own: equal minimum and maximum sizes fix the size, and
        // the window manager is told the same through the fixed-size hint.
        if (!resizable) {
            m_window->setMinimumSize(m_window->size());
            m_window->setMaximumSize(m_window->size());
        } else {
            // Lifting the fixed size replaces both limits, so a minimum or maximum set earlier has
            // to be set again afterwards.
            m_window->setMinimumSize(QSize(0, 0));
            m_window->setMaximumSize(QSize(16777215, 16777215));
        }
    }
    void show() override { if (m_window) m_window->show(); }
    void hide() override { if (m_window) m_window->hide(); }
    void focus() override
    {
        if (!m_window)
            return;
        m_window->raise();
        m_window->requestActivate();
    }
    bool isVisible() const override { return m_window && m_window->isVisible(); }

private:
    // The margins are known once the window manager has framed the window and told Qt, which
    // shows as an expose, move or resize of the window: each is a moment to look again.
    class FrameWatch final : public QObject {
    public:
        explicit FrameWatch(QtWindowFacility *owner) : m_owner(owner) {}
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            switch (event->type()) {
            case QEvent::Expose:
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
                m_owner->lookAtFrame();
                break;
            default:
                break;
            }
            // The base class returns false, so the window still receives every event watched here.
            return QObject::eventFilter(watched, event);
        }

    private:
        QtWindowFacility *m_owner;
    };

    void lookAtFrame()
    {
        if (!m_window)
            return;
        const QMargins margins = m_window->frameMargins();
        if (margins == m_lastMargins)
            return;
        // Stored before the callbacks run: one that moves or resizes the window can lead back
        // here, and the unchanged margins then end the second pass.
        m_lastMargins = margins;
        const auto callbacks = m_frameChanged; // a callback may add another
        for (const auto &callback : callbacks)
            callback();
    }

    QPointer<QWindow> m_window;
    FrameWatch m_watch{this};
    QMargins m_lastMargins;
    std::vector<std::function<void()>> m_frameChanged;
};

class QtScreenFacility final : public ScreenFacility {
public:
    std::optional<DisplayInfo> primaryDisplay() const override
    {
        const QScreen *screen = QGuiApplication::primaryScreen();
        if (!screen)
            return std::nullopt;
        DisplayInfo info;
        info.size = screen->geometry().size();
        const QRect available = screen->availableGeometry();
        // The visible fields stay unset when Qt gives no usable area. A 1920x1080 screen at (0, 0)
        // with a 40-pixel panel on top yields a visible size of 1920x1040 and origin (0, 40).
        if (available.isValid() && !available.isEmpty()) {
            info.visibleSize = available.size();
            info.visibleOrigin = available.topLeft();
        }
        return info;
    }

    void watchVisibleArea(std::function<void()> changed) override
    {
        auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
        if (!app || !changed)
            return;
        m_changed.push_back(std::move(changed));
        const auto notify = [this] {
            for (const auto &callback : m_changed)
                callback();
        };
        const auto follow = [this, notify](QScreen *screen) {
            // Dropping the old connection first keeps a screen that is no longer primary from
            // triggering callbacks. With a null screen nothing is connected until the primary
            // screen changes again.
            QObject::disconnect(m_screenConnection);
            if (screen)
                m_screenConnection = QObject::connect(screen, &QScreen::availableGeometryChanged, &m_context, notify);
        };
        // Later registrations only extend m_changed; connecting again would run every callback
        // several times per change.
        if (!m_primaryConnection) {
            m_primaryConnection = QObject::connect(app, &QGuiApplication::primaryScreenChanged, &m_context,
                                                   [follow, notify](QScreen *screen) {
                                                       follow(screen);
                                                       notify();
                                                   });
            follow(QGuiApplication::primaryScreen());
        }
    }

private:
    QObject m_context; // the connections end with the facility
    QMetaObject::Connection m_primaryConnection;
    QMetaObject::Connection m_screenConnection;
    std::vector<std::function<void()>> m_changed;
};

} // namespace

std::shared_ptr<WindowFacility> makeQtWindowFacility(QWindow *window)
{
    return std::make_shared<QtWindowFacility>(window);
}

std::shared_ptr<ScreenFacility> makeQtScreenFacility() { return std::make_shared<QtScreenFacility>(); }

} // namespace mirel::engine
