#pragma once
// What every owner of a host channel or panel needs: the library's entry table, the clock and
// the way platform facilities are registered on an engine.

#include "engine/clock.h"
#include "engine/engine.h"
#include "host/panels.h"

#include <QPointer>
#include <QRect>
#include <functional>
#include <memory>

class QWindow;

namespace mirel::host {
class StatusItem;
}

namespace mirel::host {

struct HostContext {
    const engine::EntryTable *entries = nullptr;
    Clock *clock = nullptr;
    // Registers the full facility set on `engine`, bound to `window`. Every engine gets the same set.
    std::function<void(engine::Engine &, QWindow *)> registerFacilities;
    // The tray's status item; none: the desktop's (QSystemTrayIcon). Tests give a fake.
    std::function<std::unique_ptr<StatusItem>()> makeStatusItem;
    // Starts a panel engine's entry; none: at once (queued). The shell holds them back until
    // the main window's first frame; a panel shown before then starts its own (PanelWindow).
    std::function<void(engine::Engine &)> startPanelEngine;
    // Where the main window's column docks on the primary screen (its frame, shown or not), which
    // the panels that open by themselves keep clear of; none or empty: no column.
    std::function<QRect()> dockedColumn;
};

// Registers the Qt facilities (window bound to `window`, primary screen, the file chooser).
void registerPlatformFacilities(engine::Engine &engine, QWindow *window);

// A panel engine with its panel window, made in the fixed order: the engine, its entry started
// (queued, so it runs after this set-up) or handed to the context's starter, the panel, the
// facilities.
template <typename Panel>
struct PanelEngine {
    std::unique_ptr<engine::Engine> engine;
    QPointer<Panel> panel;
};

template <typename Panel>
PanelEngine<Panel> makePanelEngine(const HostContext &context, const QString &name,
                                   const QString &entry)
{
    PanelEngine<Panel> made;
    made.engine = std::make_unique<engine::Engine>(name, entry, *context.entries);
    if (context.startPanelEngine)
        context.startPanelEngine(*made.engine);
    else
        made.engine->run();
    made.panel = new Panel(*made.engine);
    if (context.registerFacilities)
        context.registerFacilities(*made.engine, made.panel.data());
    return made;
}

// Serves `channel` with `owner`'s member `handle`; the handler holds its owner weakly, so a call
// that arrives after the owner is gone is dropped (and answered null by the reply handle).
template <typename Owner>
void serveChannel(engine::MethodChannel &channel, Owner *owner,
                  void (Owner::*handle)(const engine::MethodCall &, engine::MethodResultPtr))
{
    QPointer<Owner> weak(owner);
    channel.setMethodCallHandler([weak, handle](const engine::MethodCall &call, engine::MethodResultPtr result) {
        if (weak)
            (weak.data()->*handle)(call, result);
    });
}

// Host log lines begin with "[Mirel] ".
#define MIREL_HOST_LOG qInfo().noquote() << "[Mirel]"

} // namespace mirel::host
