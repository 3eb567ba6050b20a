#pragma once
// The card actions of the two meeting lists (the meetings tab's list body and the more-meetings
// screen): one MeetingListActions per list, made with the engine, the list's repository and the
// few things only the list knows (its ports). Both lists run the same actions; they differ in
// how a change reaches the other lists, which the flavour chooses:
//
//   listBody     the list owns its state: delete removes the card through `removeLocally`, a
//                failure reloads through `refresh` (while the list is shown); add to space sends addMeetingsToSpace and
//                toasts "Meetings added to space"; dialogs that change a meeting end in `refresh`.
//   sharedState  the lists share the engine's MeetingsManager and event bus: delete marks the
//                meeting deleted locally and fires MeetingStateChangeEvent (TRANSCRIPT_COMPLETED),
//                a failure unmarks it and fires RefreshMeetingsEvent; add to space loads the
//                spaces when none are held, adds under the loading overlay and toasts "Meeting
//                added to space" (or the answer's `detail`); a link that cannot open shows the
//                snack bar "Issue with URl".
//
//   MeetingListActions actions(engine, repository,
//                              MeetingListPorts{[&] { bloc.refresh(); }, [&](QString id) { ... },
//                                               [&] { model.redraw(); }, [&] { return shown; }},
//                              MeetingListFlavour::listBody);
//   actions.deleteMeeting(meeting);   // fire and forget; every action is
//
// A delete is optimistic in both: the card goes and "Meeting deleted successfully" shows at once;
// a refusal brings the card back and "Something went wrong" takes the success toast's place.
//
// Every dialog, page, toast and browser call goes through MeetingListDialogs, made from the
// engine and its router by default; tests replace single members. Actions that need the
// meeting's identifier do nothing for a meeting whose trimmed id is empty.

#include "ground/records/calendar_meeting_do.h"
#include "ground/records/spaces.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

#include <qcoro/qcorotask.h>

namespace mirel {

namespace engine {
class Engine;
}
class AppRouter;
class MeetingsRepository;

enum class MeetingListFlavour { listBody, sharedState };

// The sheet that asks before a meeting is deleted ("Delete Meeting", "Yes" / "Cancel"); true only
// for "Yes".
QCoro::Task<bool> confirmMeetingDelete(engine::Engine &engine);

// What the list gives its actions. Every member may be empty (then it does nothing; isShown
// empty counts as shown).
struct MeetingListPorts {
    std::function<void()> refresh;                                 // the list's silent reload
    std::function<void(const QString &meetingId)> removeLocally;   // the list's optimistic removal
    std::function<void()> redraw;                                  // a meeting record changed in place
    std::function<bool()> isShown;                                 // the list is still on screen
};

// What the actions open and show.
struct MeetingListDialogs {
    // The frame dialog; true when a framing was saved (the dialog sets the record's flag).
    std::function<QCoro::Task<bool>(CalendarMeetingPtr meeting)> frame;
    // Reads the bot scheduling settings; `done` runs once with whether they arrived.
    std::function<void(std::function<void(bool read)> done)> readBotSettings;
    // The join settings dialog; true when settings were saved.
    std::function<QCoro::Task<bool>(CalendarMeetingPtr meeting)> join;
    // The rename dialog; completes when it closes, true when renamed.
    std::function<QCoro::Task<bool>(QString title, QString meetingId)> rename;
    // The attach-file sheet for a meeting id; true when an upload finished.
    std::function<QCoro::Task<bool>(QString meetingId)> attachFile;
    // The delete confirmation sheet; true only for "Yes".
    std::function<QCoro::Task<bool>()> confirmDelete;
    // Fills the manager's spaces when it holds none (a failure keeps what is held), then `then`.
    std::function<void(std::function<void()> then)> loadSpaces;
    // The add-to-space sheet over the manager's spaces; the chosen space, null when dismissed.
    std::function<QCoro::Task<SpacePtr>()> pickSpace;
    // sharedState's add: the meeting to the chosen space; `done` with (success, toast text).
    std::function<void(CalendarMeetingPtr meeting, SpacePtr space, std::function<void(bool, QString)> done)>
        addToChosenSpace;
    std::function<void(bool shown)> loadingOverlay;
    std::function<void(const QString &message)> toast;
    // A toast that takes the place of the one shown: a delete's failure comes while its
    // optimistic "Meeting deleted successfully" is still up, and `toast` would drop it. `toast`
    // when empty.
    std::function<void(const QString &message)> toastInstead;
    std::function<void(const QString &message)> snackBar;
    // Opens an http(s) link in the browser; false when it is not one or nothing could open it.
    std::function<bool(const QString &link)> openLink;
    // Pushes a plain page (screen name, arguments) or a route.
    std::function<void(const QString &screen, const QVariantMap &arguments)> pushPage;
    std::function<void(const QString &path)> pushRoute;
    std::function<QString()> newSessionId; // a UUID version 4 without braces

    // The engine's: dialogs and sheets over its window, its API, toast, snack bar, loading
    // overlay, URL facility, and `router`.
    static MeetingListDialogs of(engine::Engine &engine, AppRouter &router);
};

class MeetingListActions : public QObject {
    Q_OBJECT
public:
    // The placeholder pages the actions open until their screens exist.
    static inline const QString kLiveMeetingScreen = QStringLiteral("LiveMeetingScreen");

    // Dialogs from MeetingListDialogs::of(engine, AppRouter::of(engine)).
    MeetingListActions(engine::Engine &engine, MeetingsRepository &repository, MeetingListPorts ports,
                       MeetingListFlavour flavour, QObject *parent = nullptr);
    ~MeetingListActions() override;

    MeetingListFlavour flavour() const { return m_flavour; }
    MeetingListDialogs &dialogs() { return m_dialogs; }
    void setDialogs(MeetingListDialogs dialogs) { m_dialogs = std::move(dialogs); }

    // The tap on a tile of the shared lists: links of meetings still transcribing, ongoing or
    // upcoming open (snack bar "Issue with URl" when they cannot); uploaded audio and finished
    // insights open "/meetings/<id>"; anything else toasts "Generating insights...". The
    // meeting becomes the manager's current meeting first.
    void tapTile(const CalendarMeetingPtr &meeting, bool ongoing);

    void frame(const CalendarMeetingPtr &meeting);
    // The meeting becomes the current meeting, then the live meeting page opens.
    void viewLiveNotes(const CalendarMeetingPtr &meeting);
    // Sets the meeting's loading flag while the bot settings are read, then the join dialog.
    // Takes its own hold of the record: the redraw the flag asks for may replace the list the
    // caller's record came from.
    void joinSettings(CalendarMeetingPtr meeting);
    void openLink(const CalendarMeetingPtr &meeting);
    void prep(const CalendarMeetingPtr &meeting);
    void attachFile(const CalendarMeetingPtr &meeting);
    void rename(const CalendarMeetingPtr &meeting);
    void addToSpace(const CalendarMeetingPtr &meeting);
    void deleteMeeting(const CalendarMeetingPtr &meeting);

    // The same as tasks, for callers and tests that wait for the whole flow.
    QCoro::Task<> runFrame(CalendarMeetingPtr meeting);
    QCoro::Task<> runRename(CalendarMeetingPtr meeting);
    QCoro::Task<> runDelete(CalendarMeetingPtr meeting);

private:
    bool shown() const;
    void redraw();
    void toastWhileShown(const QString &message);
    QCoro::Task<> afterJoinDialog(CalendarMeetingPtr meeting);
    QCoro::Task<> addToSpaceListBody(CalendarMeetingPtr meeting);
    QCoro::Task<> addToSpaceShared(CalendarMeetingPtr meeting);

    engine::Engine &m_engine;
    MeetingsRepository &m_repository;
    MeetingListPorts m_ports;
    MeetingListFlavour m_flavour;
    MeetingListDialogs m_dialogs;
};

} // namespace mirel
