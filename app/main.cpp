#include "main.h"

#include "core/desktop/panel_app.h"
#include "core/startup/window_placement.h"
#include "engine/async.h"
#include "engine/facilities/window_facility.h"

#include <QDebug>
#include <QUrl>

namespace mirel {

void registerAppEntries(engine::EntryTable &entries)
{
    entries.add(QStringLiteral("main"), mainEntry);
    entries.add(QStringLiteral("trayPopoverMain"), trayPopoverMain);
    entries.add(QStringLiteral("recordingPillMain"), recordingPillMain);
    entries.add(QStringLiteral("meetingDetectedPopupMain"), meetingDetectedPopupMain);
}

void runMirelZoned(engine::Engine &engine, std::function<QCoro::Task<>()> body)
{
    engine.setUncaughtErrorHandler([name = engine.name()](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception &e) {
            qWarning().noquote() << "[Mirel] uncaught error:" << e.what();
        } catch (...) {
            qWarning().noquote() << "[Mirel] uncaught error of unknown kind";
        }
    });
    QPointer<engine::Engine> guard(&engine);
    spawn(body(), [guard](std::exception_ptr e) {
        if (guard)
            guard->reportUncaught(e);
    });
}

namespace {

QCoro::Task<> mainStartupBody(engine::Engine &engine)
{
    auto *facilities = engine.objects().find<engine::PlatformFacilities>();
    if (facilities && facilities->window && facilities->screen)
        placeMainWindow(*facilities->window, *facilities->screen);
    engine.attachRoot(QUrl(QStringLiteral("qrc:/Mirel/qml/Main.qml")));
    co_return;
}

} // namespace

void mainEntry(engine::Engine &engine)
{
    runMirelZoned(engine, [&engine] { return mainStartupBody(engine); });
}

void trayPopoverMain(engine::Engine &engine)
{
    runPanelApp(engine, QStringLiteral("mirel/tray_popover"), QStringLiteral("TrayPopoverApp.qml"));
}

void recordingPillMain(engine::Engine &engine)
{
    runPanelApp(engine, QStringLiteral("mirel/recording_pill"), QStringLiteral("RecordingPillApp.qml"));
}

void meetingDetectedPopupMain(engine::Engine &engine)
{
    runPanelApp(engine, QStringLiteral("mirel/meeting_popup"),
                QStringLiteral("MeetingDetectedPopupApp.qml"));
}

} // namespace mirel
