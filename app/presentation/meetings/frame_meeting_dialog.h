#pragma once
// "Frame this meeting": before a meeting starts the user tells the assistant what it is for
// (primary purpose), what would make it a success, and free notes. The dialog is a sheet
// (FrameThisMeetingDialog.qml) over FrameThisMeetingDialogModel, which holds the chip
// selections, the notes, the saving flag, and sends the framing through frameMeeting.
//
//   const bool saved = co_await showFrameThisMeetingDialog(engine, meeting);
//
// The model runs without a view too (mirel-drive): what the view would do on closing and the
// snack bars go through FrameMeetingDialogHooks.

#include "data/datasource/remote/api_support.h"
#include "engine/clock.h"
#include "ground/records/calendar_meeting_do.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace mirel::engine {
class Engine;
}

namespace mirel {

// One chip section: its question and its chip labels, in order.
struct FrameChipSection {
    QString title;
    QStringList options;
};

// The two sections: 0 is sent as "primary_purpose", 1 as "meeting_successfull".
const QList<FrameChipSection> &frameChipSections();

struct FrameMeetingDialogHooks {
    std::function<void()> onSaved; // after a successful save, before the dialog closes
    std::function<void()> close;   // closes the dialog
    std::function<void(const QString &message, std::chrono::milliseconds shownFor)> snackBar;
};

class FrameThisMeetingDialogModel : public QObject {
    Q_OBJECT
    // [{title, options: [{label, selected}]}] for the view's chip rows.
    Q_PROPERTY(QVariantList sections READ sectionsForView NOTIFY selectionsChanged)
    Q_PROPERTY(QString notes READ notes WRITE setNotes NOTIFY notesChanged)
    Q_PROPERTY(bool saving READ isSaving NOTIFY savingChanged)
    Q_PROPERTY(bool shown READ isShown NOTIFY shownChanged)
public:
    static constexpr std::chrono::milliseconds kSnackBarFor{4000};
    // After a tap in the notes field the view is asked to scroll to its end at these delays.
    static constexpr std::chrono::milliseconds kScrollDelays[] = {std::chrono::milliseconds(100),
                                                                   std::chrono::milliseconds(350),
                                                                   std::chrono::milliseconds(600)};

    // `meeting` (may be null) only prefills the selections and the notes from its framing.
    FrameThisMeetingDialogModel(ApiContext api, Clock &clock, QString meetingId, CalendarMeetingPtr meeting,
                                FrameMeetingDialogHooks hooks, QObject *parent = nullptr);
    ~FrameThisMeetingDialogModel() override;

    const QString &meetingId() const { return m_meetingId; }
    // Per section, the selected labels in the order they were chosen (stored options without a
    // chip included).
    const QList<QStringList> &selections() const { return m_selected; }
    QVariantList sectionsForView() const;
    const QString &notes() const { return m_notes; }
    void setNotes(const QString &notes);
    bool isSaving() const { return m_saving; }
    bool isShown() const { return m_shown; }

    // The "framing" object a save sends now.
    Json framingBody() const;

    // Adds the label at the end of the section's selections, or removes it when there. An index
    // outside the sections is ignored.
    Q_INVOKABLE void toggleChip(int section, const QString &label);
    // Starts a save; a press while one runs is ignored.
    Q_INVOKABLE void save();
    // Closes the dialog without sending anything.
    Q_INVOKABLE void skip();
    // A tap in the notes field: the view is asked to scroll to its end three times.
    Q_INVOKABLE void notesTapped();

    // The dialog left the screen however it closed: nothing more is shown or called.
    void markClosed();

    // The save itself, for callers that wait for it.
    QCoro::Task<> handleSave();

signals:
    void selectionsChanged();
    void notesChanged();
    void savingChanged();
    void shownChanged();
    // The view animates its body to the end (200 ms, ease-out) when it can scroll.
    void scrollToBottomRequested();

private:
    void prefill(const CalendarMeetingDo &meeting);
    void setSaving(bool saving);
    void showSnackBar(const QString &message);

    ApiContext m_api;
    Clock &m_clock;
    QString m_meetingId;
    FrameMeetingDialogHooks m_hooks;
    QList<QStringList> m_selected;
    QString m_notes;
    bool m_saving = false;
    bool m_shown = true;
    std::vector<std::unique_ptr<ClockTimer>> m_scrollTimers;
};

// Opens the dialog in the platform sheet for the meeting's id and answers true when a framing
// was saved; the meeting record then holds it (framing and frame-provided flag). A meeting
// without an id opens nothing and answers false. The engine's REST context, or `api`.
QCoro::Task<bool> showFrameThisMeetingDialog(engine::Engine &engine, CalendarMeetingPtr meeting);
QCoro::Task<bool> showFrameThisMeetingDialog(engine::Engine &engine, ApiContext api, CalendarMeetingPtr meeting);
// The same for an id given apart from the record: `meeting` (may be null) only prefills and, on a
// save, takes the framing. The dialog opens whatever the id; a save for an id that cannot be
// one fails with the dialog's failure snack bar.
QCoro::Task<bool> showFrameThisMeetingDialog(engine::Engine &engine, ApiContext api, QString meetingId,
                                             CalendarMeetingPtr meeting);

} // namespace mirel
