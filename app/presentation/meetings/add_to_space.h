#pragma once
// "Select space": a bottom sheet in which the user picks exactly one space for a meeting. The
// sheet sends nothing itself; it hands the chosen space to the caller, who adds the meeting.
//
// The spaces shown are the list held by MeetingsManager (filled by the caller beforehand). The
// model does not copy that list: `spaces` is rebuilt from it on every change. The choice lives
// on the shared records (`Space::isSelected`), so opening the sheet clears whatever an earlier
// sheet left ticked. "Add" without a choice shows "Please select a space to add" and keeps the
// sheet open; with one it calls the caller's callback (not awaited) and then closes the sheet.
// The view is qml/pages/meetings/AddToSpaceContent.qml.

#include "data/datasource/remote/api_support.h"
#include "ground/records/calendar_meeting_do.h"
#include "ground/records/spaces.h"
#include "presentation/ui_kit/row_list_model.h"

#include <QList>
#include <QObject>
#include <QVariantList>

#include <functional>

#include <qcoro/qcorotask.h>

namespace mirel::engine {
class Engine;
}

namespace mirel {

class MeetingsManager;

struct AddedToSpace {
    bool success = false;
    QString message; // the toast text
};

// Before the sheet opens: when the manager holds no spaces, asks the service for them and keeps
// the answer's list; a failure keeps the (empty) list. `then` runs once either way, at once when
// the list was already filled.
void loadSpacesWhenEmpty(ApiContext api, MeetingsManager &manager, std::function<void()> then);

// Adds `meeting` to the chosen `space` (an absent meeting identifier is sent as empty text).
// Success: the space joins the meeting's spaces when it has an identifier, its meetings count
// goes up by one (absent counts as 0), the manager's loaded copies take that count, and the
// message is "Meeting added to space". Failure: the text under "detail" in the answer, else
// "Something went wrong". `done` runs once, with the outcome, after the answer.
void addMeetingToChosenSpace(ApiContext api, MeetingsManager &manager, CalendarMeetingPtr meeting, SpacePtr space,
                             Callback<AddedToSpace> done);

struct AddToSpacePorts {
    std::function<void(SpacePtr)> onSpaceSelected; // the caller's callback
    std::function<void()> close;                   // closes the sheet
};

class AddToSpaceContent : public QObject {
    Q_OBJECT
    // One map per space, in list order: name ("-" when absent), category and description
    // (trimmed; empty when blank), checked.
    Q_PROPERTY(QVariantList spaces READ spaces NOTIFY changed)
    // The same rows as a list model the view keeps its place in (a tick changes two rows).
    Q_PROPERTY(QObject *spaceRows READ spaceRows CONSTANT)
    Q_PROPERTY(bool showError READ showError NOTIFY changed)
public:
    // `spaces` is the shared list; it must outlive the model. Clears every tick.
    explicit AddToSpaceContent(const QList<SpacePtr> &spaces, AddToSpacePorts ports = {},
                               QObject *parent = nullptr);

    static SpacePtr getSelectedSpace(const QList<SpacePtr> &spaces);
    static bool isAnyChecked(const QList<SpacePtr> &spaces);
    static void resetAllCheckedStates(const QList<SpacePtr> &spaces);

    QVariantList spaces() const;
    QObject *spaceRows() { return &m_rows; }
    bool showError() const { return m_showError; }

    // Ticks the space at `index` alone and hides the error line; an index out of range is ignored.
    Q_INVOKABLE void tapSpace(int index);
    Q_INVOKABLE void add();
    Q_INVOKABLE void cancel();

    void setPorts(AddToSpacePorts ports) { m_ports = std::move(ports); }

signals:
    void changed();

private:
    const QList<SpacePtr> &m_spaces;
    RowListModel m_rows;
    AddToSpacePorts m_ports;
    bool m_showError = false;
};

// Opens the sheet over the engine's window with the spaces of the engine's MeetingsManager.
// `onSpaceSelected` runs with the chosen space just before the sheet closes. Completes when the
// sheet is gone, answering the chosen space (null when it was dismissed without one).
QCoro::Task<SpacePtr> overlayBottomSheetAddToSpace(engine::Engine &engine,
                                                   std::function<void(SpacePtr)> onSpaceSelected = {});

} // namespace mirel
