#pragma once
// The meeting insights page's view model ("/meetings/:meetingId"). It wraps the screen controller
// and turns its state into the plain values the QML draws: the generate card, the metric pills,
// the TL;DR (its runs written into a document by Qt, never assembled from service text), the
// info rows, the recording player, the markdown and list sections (collapsed text already cut),
// the extra sections and the user's notes. Sheets and dialogs are states of this model as well
// (`sheet`): the menu, the rename overlay, the evidence dialog, the agenda and participants
// sheets, the note dialog and the two editors. The QML only lays them out.
//
// Service text reaches the view as plain text or through the kit's Markdown model, whose links
// open only when they are http or https and which loads no image.
//
// Delete is optimistic: the meeting is hidden everywhere and the page closes at once; when the
// service refuses, the meeting comes back and "Something went wrong" is shown.

#include "ground/records/agenda.h"
#include "presentation/meeting_insights/insight_player.h"
#include "presentation/meeting_insights/meeting_insights_screen.h"
#include "presentation/ui_kit/row_list_model.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mirel {

namespace engine {
class Engine;
}
namespace markdown {
class MarkdownModel;
}
class AppRouter;
class AnimatedChatFabState;

// What the page asks of the rest of the app.
struct MeetingInsightsPagePorts {
    std::function<void(const QString &)> toast;
    // A toast that takes the place of the one shown (the delete's failure comes while its
    // optimistic success toast is up); `toast` when empty.
    std::function<void(const QString &)> toastInstead;
    std::function<void()> pop;
    std::function<void(const QString &screen, const QVariantMap &arguments)> pushPage;
    // The attach-file dialog; true when a file was attached.
    std::function<QCoro::Task<bool>(QString meetingId)> attachFile;
    // The delete confirmation; true only for "Yes".
    std::function<QCoro::Task<bool>()> confirmDelete;
    // The service's delete; `done` runs once with whether the meeting was deleted. Runs after the
    // page is gone: it must not refer to it.
    std::function<void(QString meetingId, std::function<void(bool deleted)> done)> deleteMeeting;
    // The meeting hidden in every list (true) or shown again (false); also fires the list events.
    std::function<void(const QString &meetingId, bool hidden)> markDeleted;
    std::function<QCoro::Task<std::optional<NoteData>>(QString text, QString meetingId, QString title)> createNote;
    std::function<QCoro::Task<std::optional<NoteData>>(QString text, QString noteId, QString title)> updateNote;
    std::function<void(QString meetingId, QString title, std::optional<QString> tldr)> share;
    // The framing dialog for the meeting record; true when a framing was saved.
    std::function<QCoro::Task<bool>(CalendarMeetingPtr meeting)> frame;
    // Hands an address to the desktop's browser.
    std::function<void(const QUrl &)> openUrl;
    // The meetings manager's current meeting (null when none); renamed in place on a rename.
    std::function<CalendarMeetingPtr()> currentMeeting;
    // The recording player of the card: the address resolver and a player backend.
    std::function<QCoro::Task<std::optional<QString>>(QString meetingId, QString sessionId)> resolveRecording;
    std::function<std::unique_ptr<AudioPlayerBackend>()> makePlayer;
};

struct MeetingInsightsPageDeps {
    MeetingInsightsRepository &insights;
    MeetingsRepository &meetings;
    AppAnalytics &analytics;
    NetworkObserver &network;
    Clock &clock;
    MeetingInsightsScreenPorts screen;
};

// The note dialog: add (no note) or edit (a note). Its answer is dropped once it was closed.
class MeetingNoteDialog : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool editMode READ editMode CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString hint READ hint CONSTANT)
    Q_PROPERTY(QString buttonLabel READ buttonLabel CONSTANT)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY changed)
    Q_PROPERTY(bool submitting READ submitting NOTIFY changed)
public:
    using Create = std::function<QCoro::Task<std::optional<NoteData>>(QString text, QString meetingId, QString title)>;
    using Update = std::function<QCoro::Task<std::optional<NoteData>>(QString text, QString noteId, QString title)>;

    MeetingNoteDialog(QString meetingId, std::optional<NoteData> note, Create create, Update update,
                      std::function<void(const QString &)> toast, std::function<void()> saved,
                      std::function<void()> close, QObject *parent = nullptr);

    bool editMode() const { return m_note.has_value(); }
    QString title() const;
    QString hint() const;
    QString buttonLabel() const;
    QString text() const { return m_text; }
    void setText(const QString &text);
    bool canSubmit() const { return !m_submitting && !m_text.trimmed().isEmpty(); }
    bool submitting() const { return m_submitting; }

    Q_INVOKABLE void submit();
    // Cancel (not while submitting) or the page's close: a running request's answer is dropped.
    Q_INVOKABLE void cancel();
    void closed() { m_closed = true; }
    QCoro::Task<> submitTask();

signals:
    void changed();

private:
    QString m_meetingId;
    std::optional<NoteData> m_note;
    Create m_create;
    Update m_update;
    std::function<void(const QString &)> m_toast;
    std::function<void()> m_saved;
    std::function<void()> m_close;
    QString m_text;
    bool m_submitting = false;
    bool m_closed = false;
};

class MeetingInsightsPageModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString content READ contentName NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool v3 READ v3 NOTIFY changed)
    Q_PROPERTY(QVariantMap card READ card NOTIFY changed)
    Q_PROPERTY(QVariantMap metrics READ metrics NOTIFY changed)
    Q_PROPERTY(QVariantMap tldr READ tldr NOTIFY changed)
    Q_PROPERTY(QVariantMap info READ info NOTIFY changed)
    Q_PROPERTY(QObject *player READ player NOTIFY changed)
    Q_PROPERTY(QVariantList markdownSections READ markdownSections NOTIFY changed)
    Q_PROPERTY(QVariantList listSections READ listSections NOTIFY changed)
    Q_PROPERTY(QVariantList ancillarySections READ ancillarySections NOTIFY changed)
    Q_PROPERTY(QVariantList notes READ notes NOTIFY changed)
    Q_PROPERTY(QStringList menuEntries READ menuEntries NOTIFY changed)
    // The menu sheet's rows ({label, icon, tinted} or {divider}), changed row by row.
    Q_PROPERTY(QObject *menuModel READ menuModel CONSTANT)
    Q_PROPERTY(QString sheet READ sheet NOTIFY sheetChanged)
    Q_PROPERTY(QVariantMap sheetData READ sheetData NOTIFY sheetChanged)
    Q_PROPERTY(QObject *noteDialog READ noteDialog NOTIFY sheetChanged)
    Q_PROPERTY(bool renameSaving READ renameSaving NOTIFY sheetChanged)
    Q_PROPERTY(bool editSaving READ editSaving NOTIFY sheetChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
    Q_PROPERTY(QObject *markdown READ markdown CONSTANT)
    Q_PROPERTY(QObject *chatFab READ chatFabObject CONSTANT)
public:
    MeetingInsightsPageModel(QString meetingId, MeetingInsightsPageDeps deps, MeetingInsightsPagePorts ports,
                             QObject *parent = nullptr);
    ~MeetingInsightsPageModel() override;
    static MeetingInsightsPageModel *create(engine::Engine &engine, AppRouter &router, const QString &meetingId);

    MeetingInsightsScreenController &controller() { return *m_controller; }
    QObject *menuModel() { return &m_menuModel; }

    QString contentName() const;
    QString title() const { return m_controller->meetingName(); }
    QString errorText() const { return m_controller->errorText(); }
    bool v3() const;
    QVariantMap card() const;
    QVariantMap metrics() const;
    QVariantMap tldr() const;
    QVariantMap info() const;
    QObject *player() const { return m_player.get(); }
    InsightPlayerController *playerController() const { return m_player.get(); }
    QVariantList markdownSections() const;
    QVariantList listSections() const;
    QVariantList ancillarySections() const;
    QVariantList notes() const;
    QStringList menuEntries() const;
    QVariantList menuRows() const;
    QString sheet() const { return m_sheet; }
    QVariantMap sheetData() const { return m_sheetData; }
    QObject *noteDialog() const { return m_noteDialog.get(); }
    MeetingNoteDialog *noteDialogModel() const { return m_noteDialog.get(); }
    bool renameSaving() const { return m_renameSaving; }
    // An insight editor (narrative or list section) is handing its edit over: its Save shows a
    // spinner and takes no second click until the editor closes.
    bool editSaving() const { return m_editSaving; }
    bool refreshing() const { return m_refreshing; }
    QObject *markdown() const;

    // What the section lists hold for loaded insights (v3: no edit actions).
    static QVariantList markdownSectionValues(const FormattedNewInsightsResponse &insights, bool v3);
    static QVariantList listSectionValues(const FormattedNewInsightsResponse &insights, bool v3);
    static QVariantList ancillarySectionValues(const FormattedNewInsightsResponse &insights);

    // An address from service text opens only when it is http or https.
    static bool isOpenableLink(const QString &link);

    Q_INVOKABLE void back();
    Q_INVOKABLE void retry() { m_controller->retry(); }
    Q_INVOKABLE void pullToRefresh();
    Q_INVOKABLE void generate();
    Q_INVOKABLE void checkGeneration();
    Q_INVOKABLE void share();
    // The index of the list section a metric pill scrolls to ("action", "red_flag",
    // "decision"), -1 when there is none.
    Q_INVOKABLE int scrollTargetIndex(const QString &type) const;
    Q_INVOKABLE double scrollOffsetFor(double currentOffset, double boxTop, double topInset, double maxExtent) const
    {
        return MeetingInsightsScreenController::scrollOffsetFor(currentOffset, boxTop, topInset, maxExtent);
    }

    // Sheets. Every menu entry closes the menu first.
    Q_INVOKABLE void openMenu();
    Q_INVOKABLE void closeSheet();
    Q_INVOKABLE void menuAction(const QString &entry);
    Q_INVOKABLE void openRename();
    Q_INVOKABLE void saveRename(const QString &text);
    Q_INVOKABLE void openEvidence(const QString &text);
    Q_INVOKABLE void openParticipants();
    Q_INVOKABLE void openAgenda();
    Q_INVOKABLE void openFiles();
    Q_INVOKABLE void openNote(int index); // -1: add
    Q_INVOKABLE void openNarrativeEditor();
    Q_INVOKABLE void saveNarrative(const QString &text);
    Q_INVOKABLE void openListEditor(int sectionIndex);
    // entries: [{text, owner, due}]
    Q_INVOKABLE void saveListSection(int sectionIndex, const QVariantList &entries);
    Q_INVOKABLE void attachFile();
    Q_INVOKABLE void deleteMeeting();
    Q_INVOKABLE void switchVersion();
    // The TL;DR's Frame/Reframe: a saved framing marks the record framed and fetches again.
    Q_INVOKABLE void frame();
    // The meeting chat (what the chat button does).
    Q_INVOKABLE void openChat();
    // The chat button: "Chat with this meeting", folding while the page is scrolled down.
    AnimatedChatFabState *chatFab() const { return m_chatFab; }
    QObject *chatFabObject() const;

    QCoro::Task<> attachTask();
    QCoro::Task<> deleteTask();
    QCoro::Task<> renameTask(QString name);
    QCoro::Task<> frameTask();

signals:
    void changed();
    void sheetChanged();

private:
    void refresh();
    void rebuildPlayer();
    void setSheet(const QString &sheet, QVariantMap data = {});
    CalendarMeetingPtr meetingData() const;
    const FormattedNewInsightsResponse *loaded() const;

    QString m_meetingId;
    MeetingInsightsPageDeps m_deps;
    std::shared_ptr<MeetingInsightsPagePorts> m_ports;
    std::unique_ptr<MeetingInsightsScreenController> m_controller;
    RowListModel m_menuModel{[](const QVariantMap &row) { return row.value(QStringLiteral("label")).toString(); }};
    std::unique_ptr<markdown::MarkdownModel> m_markdown;
    std::unique_ptr<AudioPlayerBackend> m_playerBackend;
    std::unique_ptr<InsightPlayerController> m_player;
    QString m_playerSession;
    QString m_sheet;
    QVariantMap m_sheetData;
    std::unique_ptr<MeetingNoteDialog> m_noteDialog;
    AnimatedChatFabState *m_chatFab = nullptr;
    bool m_renameSaving = false;
    bool m_editSaving = false;
    bool m_refreshing = false;
    std::shared_ptr<void> m_owned;
};

} // namespace mirel
