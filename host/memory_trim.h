#pragma once
// What the app gives back once the user has put its window away. The app lives in the tray for
// days and its pages are opened again and again: each opening loads the pages' compiled types
// and leaves the script heap and the allocator holding more than the pages that are still open
// need. While the main window stays hidden for kDelay, each engine's script garbage is collected
// and its cache of compiled types drops what no live object uses (Qt's own trim, which otherwise
// runs only once the cache has doubled), the images of closed pages that Qt Quick keeps in case
// they show again are dropped, and the allocator returns its free pages. Once per hiding; showing
// the window before the delay cancels it.
//
// While the window shows, a burst of drawing (a page opened, a list scrolled a screenful at a
// time) leaves the window's own engine holding the garbage of what it made and dropped; its
// collector runs only once its heap has doubled since the last collection, so a collection that
// fell within the burst lets the heap grow to twice the burst's peak, and the heap never gives
// back a block that one live object still holds. Once the window has drawn kBurstFrames frames
// without holding still and then drew nothing for kStill, that engine's garbage is collected
// (about 5 ms), so the heap grows from what the burst left alive rather than from its peak. A
// view that redraws now and then (a clock, a recording's timer) never makes a burst.

#include "engine/clock.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWindow>
#include <chrono>
#include <functional>
#include <memory>

namespace mirel::engine {
class Engine;
}

namespace mirel::host {

class MemoryTrim : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDelay{5000};
    static constexpr std::chrono::milliseconds kStill{500};
    static constexpr int kBurstFrames = 20;

    // `engines` names the engines to trim at that moment (an engine may not exist yet), the
    // window's own first.
    MemoryTrim(QWindow *window, Clock &clock, std::function<QList<engine::Engine *>()> engines,
               QObject *parent = nullptr);
    ~MemoryTrim() override;

    // Trims now; what the delay runs.
    void trim();
    int trims() const { return m_trims; }
    // What the window's frames call: a frame was drawn.
    void frameDrawn();
    int stillCollections() const { return m_stillCollections; }

private:
    void windowVisibilityChanged(bool visible);
    void checkStill();

    QPointer<QWindow> m_window;
    Clock &m_clock;
    std::function<QList<engine::Engine *>()> m_engines;
    std::unique_ptr<ClockTimer> m_pending;
    int m_trims = 0;
    std::unique_ptr<ClockTimer> m_stillCheck;
    std::chrono::milliseconds m_lastFrame{0};
    int m_framesSinceStill = 0;
    int m_stillCollections = 0;
};

} // namespace mirel::host
