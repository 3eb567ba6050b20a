#pragma once
// What the app gives back once the user has put its window away. The app lives in the tray for
// days and its pages are opened again and again: each opening loads the pages' compiled types
// and leaves the script heap and the allocator holding more than the pages that are still open
// need. While the main window stays hidden for kDelay, each engine's script garbage is collected
// and its cache of compiled types drops what no live object uses (Qt's own trim, which otherwise
// runs only once the cache has doubled), the images of closed pages that Qt Quick keeps in case
// they show again are dropped, and the allocator returns its free pages. Once per hiding; showing
// the window before the delay cancels it.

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

    // `engines` names the engines to trim at that moment (an engine may not exist yet).
    MemoryTrim(QWindow *window, Clock &clock, std::function<QList<engine::Engine *>()> engines,
               QObject *parent = nullptr);
    ~MemoryTrim() override;

    // Trims now; what the delay runs.
    void trim();
    int trims() const { return m_trims; }

private:
    void windowVisibilityChanged(bool visible);

    QPointer<QWindow> m_window;
    Clock &m_clock;
    std::function<QList<engine::Engine *>()> m_engines;
    std::unique_ptr<ClockTimer> m_pending;
    int m_trims = 0;
};

} // namespace mirel::host
