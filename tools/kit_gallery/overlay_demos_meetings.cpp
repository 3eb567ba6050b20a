// The gallery's meeting dialogs: the frame sheet (two purposes and one success criterion already
// chosen) and the rename modal. Without a service behind them a save ends in the error snack bar
// (frame) or the failure toast (rename).
#include "overlay_demos.h"

#include "presentation/meetings/frame_meeting_dialog.h"
#include "presentation/meetings/rename_meeting_dialog.h"

namespace mirel::kit {

QList<OverlayDemo> meetingDialogDemos()
{
    return {
        OverlayDemo{QStringLiteral("frameMeeting"), QStringLiteral("FrameThisMeetingDialog with a stored framing"),
                    [](engine::Engine &engine, QQuickItem *) -> QCoro::Task<QString> {
                        auto meeting = std::make_shared<CalendarMeetingDo>();
                        meeting->id = QStringLiteral("demo-upcoming-01");
                        meeting->summary = QStringLiteral("Sprint planning");
                        meeting->framing = Json::parse(
                            R"({"primary_purpose":["Make a decision","Align stakeholders"],"success_criteria":["Ownership & next steps"]})");
                        const ApiContext offline;
                        const bool saved = co_await showFrameThisMeetingDialog(engine, offline, meeting);
                        co_return saved ? QStringLiteral("true") : QStringLiteral("false");
                    }},
        OverlayDemo{QStringLiteral("renameMeeting"), QStringLiteral("showRenameMeetingDialog for \"Sprint planning\""),
                    [](engine::Engine &engine, QQuickItem *) -> QCoro::Task<QString> {
                        const ApiContext offline;
                        const bool renamed = co_await showRenameMeetingDialog(
                            engine, offline, QStringLiteral("Sprint planning"), QStringLiteral("demo-upcoming-01"));
                        co_return renamed ? QStringLiteral("true") : QStringLiteral("false");
                    }},
    };
}

} // namespace mirel::kit
