/*
 * Builds the host around one main engine and takes it down in reverse dependency order. The
 * start-up sequence makes the engine and window, completes the shared context, and then creates
 * the controllers and services that use them. Panel engines handed to the context's starter wait
 * in a list until the main window's first frame or a time limit releases them. Controllers made
 * here are owned here, while the services registered on the main engine live as long as it does.
 */
#include "host/host_shell.h"

#include "host/audio_capture_service.h"
#include "host/main_flutter_window.h"
#include "host/memory_trim.h"
#include "host/meeting_detected_panel.h"
#include "host/meeting_process_monitor.h"
#include "host/recording_pill_controller.h"
#include "host/tray_popover_controller.h"

#include "engine/facilities/link_facility.h"
#include "engine/facilities/window_facility.h"

#include <utility>

namespace mirel::host {

HostShell::HostShell(const engine::EntryTable &entries, Clock &clock,
                     std::function<void(engine::Engine &, QWindow *)> registerFacilities, QObject *parent)
    : QObject(parent)
{
    m_context.entries = &entries;
    m_context.clock = &clock;
    m_context.registerFacilities = registerFacilities ? std::move(registerFacilities)
                                                      : std::function(registerPlatformFacilities);
    // Holds weak pointers, so an engine destroyed while waiting is skipped when the list is
    // released.
    m_context.startPanelEngine = [this](engine::Engine &engine) { m_heldPanels.append(&engine); };
}

HostShell::~HostShell()
{
    // Owners hold channels on the main engine: release them first, newest first.
    while (!m_owners.empty())
        m_owners.pop_back();
    // The trim was given the window, so it goes first; the window in turn shows content of the
    // main engine and must go before it. Deleting through the weak pointer does nothing if the
    // window is already gone.
    m_memoryTrim.reset();
    delete m_mainWindow.data();
    m_mainEngine.reset();
}

void HostShell::start()
{
    // A second call does nothing, so the engine, window and connections are not made twice.
    if (m_mainEngine)
        return;
    // The main engine runs the default entry "main" and shows it in the main window.
    m_mainEngine = std::make_unique<engine::Engine>(QStringLiteral("main"), QStringLiteral("main"),
                                                    *m_context.entries);
    m_mainEngine->run();
    m_mainWindow = new MainFlutterWindow(*m_mainEngine);
    connect(m_mainWindow.data(), &MainFlutterWindow::closedWithoutTray, this, &HostShell::quitRequested);
    // Its first frame is already where the logic docks it (the logic's own placement comes only
    // after its awaited start-up steps).
    m_mainWindow->dock();
    // Set before the controllers below are given the context. The weak pointer is captured, so a
    // call after the window is gone gives an empty rectangle, meaning no column.
    m_context.dockedColumn = [window = m_mainWindow] { return window ? window->dockedFrame() : QRect(); };
    // The same facility set as every panel engine.
    m_context.registerFacilities(*m_mainEngine, m_mainWindow.data());

    // A shared instance that already exists is left as it is: this shell neither owns it nor
    // connects its signals.
    if (!TrayPopoverController::shared()) {
        auto *tray = new TrayPopoverController(m_context, *m_mainEngine);
        connect(tray, &TrayPopoverController::quitRequested, this, &HostShell::quitRequested);
        connect(tray, &TrayPopoverController::openMainWindowRequested, this, &HostShell::reopen);
        m_owners.emplace_back(tray);
    }
    if (!RecordingPillController::shared())
        m_owners.emplace_back(new RecordingPillController(m_context, *m_mainEngine, m_mainWindow.data()));
    // These are parented to the main engine, so they go with it.
    AudioCaptureService::registerWith(*m_mainEngine, *m_context.clock);
    MeetingProcessMonitor::registerWith(*m_mainEngine, *m_context.clock);
    SystemNotifications::registerWith(*m_mainEngine);
    if (!MeetingDetectedPanel::shared())
        m_owners.emplace_back(MeetingDetectedPanel::registerWith(m_context, *m_mainEngine));

    // The signal can come from the scene graph's render thread; the queued connection moves the
    // work to this object's thread. Single shot, because only the first frame matters.
    connect(m_mainWindow.data(), &QQuickWindow::frameSwapped, this, &HostShell::startHeldPanels,
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    // A window that never swaps a frame must not keep the panels waiting: after 2000 ms they start
    // anyway.
    m_panelStartLimit = m_context.clock->schedule(kPanelStartLimit, false, [this] { startHeldPanels(); });
    m_memoryTrim = std::make_unique<MemoryTrim>(m_mainWindow.data(), *m_context.clock, [this] { return engines(); });
    m_mainWindow->show();
}

void HostShell::startHeldPanels()
{
    m_panelStartLimit.reset();
    // The list is emptied before any engine runs, so whichever of the first frame and the time
    // limit comes second finds nothing to start.
    const auto held = std::exchange(m_heldPanels, {});
    for (const QPointer<engine::Engine> &engine : held) {
        if (engine)
            engine->run();
    }
}

engine::LinkFacility *HostShell::mainLinks() const
{
    if (!m_mainEngine)
        return nullptr;
    const auto *facilities = m_mainEngine->objects().find<engine::PlatformFacilities>();
    return facilities ? facilities->links.get() : nullptr;
}

// Looks up the shared controllers at each call, so a controller that does not exist adds no entry;
// the main engine, once made, comes first.
QList<engine::Engine *> HostShell::engines() const
{
    QList<engine::Engine *> list;
    if (m_mainEngine)
        list << m_mainEngine.get();
    if (auto *t = TrayPopoverController::shared())
        list << t->popoverEngine();
    if (auto *p = RecordingPillController::shared())
        list << p->pillEngine();
    if (auto *m = MeetingDetectedPanel::shared())
        list << m->popupEngine();
    return list;
}

void HostShell::reopen()
{
    if (m_mainWindow)
        m_mainWindow->bringToFront();
}

} // namespace mirel::host
