#pragma once
// The window and screen facilities: what the logic asks of its own window and of the displays.
// Every engine gets the same set, each bound to its own window (the popover engine's window
// facility acts on the popover panel). Tests put fakes in their place.

#include <QMarginsF>
#include <QPointF>
#include <QSizeF>
#include <memory>
#include <functional>
#include <optional>

class QWindow;

namespace mirel::engine {

struct DisplayInfo {
    QSizeF size;                              // the full size of the display
    std::optional<QSizeF> visibleSize;        // the area not taken by panels and docks
    std::optional<QPointF> visibleOrigin;
};

class ScreenFacility {
public:
    virtual ~ScreenFacility() = default;
    virtual std::optional<DisplayInfo> primaryDisplay() const = 0;
    // Calls `changed` whenever the primary display's visible area changes (a panel docks or
    // leaves, the window manager sets its work area late, another display becomes primary). The
    // facility keeps the callback as long as it lives; a facility without such news never calls.
    virtual void watchVisibleArea(std::function<void()> changed) { (void)changed; }
};

// Sizes are the window's content; a position is where the window's outer top-left corner goes, the
// window manager's decoration (title bar, borders) included.
class WindowFacility {
public:
    virtual ~WindowFacility() = default;
    virtual void ensureInitialized() = 0;
    virtual void setMinimumSize(QSizeF size) = 0;
    virtual void setMaximumSize(QSizeF size) = 0;
    virtual void setSize(QSizeF size) = 0;
    virtual void setPosition(QPointF position) = 0;
    // The decoration the window manager draws around the content: zero until it has framed the
    // window, and for windows without one.
    virtual QMarginsF frameMargins() const { return {}; }
    // Calls `changed` whenever the frame margins change (the window manager framed the window, or
    // framed it again). The facility keeps the callback as long as it lives.
    virtual void watchFrame(std::function<void()> changed) { (void)changed; }
    virtual void setResizable(bool resizable) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void focus() = 0;
    virtual bool isVisible() const = 0;
};

// The facility set of one engine, kept in its object registry.
class LinkFacility;
class UrlFacility;
class NotificationFacility;

struct PlatformFacilities {
    std::shared_ptr<WindowFacility> window;
    std::shared_ptr<ScreenFacility> screen;
    // Links handed to the application (engine/facilities/link_facility.h); the host feeds the
    // main engine's.
    std::shared_ptr<LinkFacility> links;
    // Opening addresses in the desktop's applications (engine/facilities/url_facility.h).
    std::shared_ptr<UrlFacility> urls;
    // The desktop's notifications (engine/facilities/notification_facility.h).
    std::shared_ptr<NotificationFacility> notifications;
};

// Qt implementations: the window facility drives one QWindow, the screen facility reads the
// primary QScreen.
std::shared_ptr<WindowFacility> makeQtWindowFacility(QWindow *window);
std::shared_ptr<ScreenFacility> makeQtScreenFacility();

} // namespace mirel::engine
