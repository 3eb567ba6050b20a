#pragma once
// The two live pages of a running meeting, without their views: LiveMeetingScreen (title, bot
// status, info card, transcript, chat button; qml/pages/meetings/LiveMeetingPage.qml) and
// LiveCalendarScreen (status line, transcript and "Tracker" tabs; LiveCalendarPage.qml). Both own
// one LiveTranscriptRelay for the meetings manager's current meeting while shown.
//
// LiveTranscriptTab: the lines of the live transcript. Segments are appended (and the view asked
// to scroll to the end unless older lines are loading); "segments_count" asks for history page 1
// with that count; pull to refresh asks for the next earlier page; a history page goes in front
// of the lines shown, live lines that arrived meanwhile included.
//
// LiveAgendaTab: fetchAgenda keeps the previous agenda when the request fails. An empty agenda
// shows the no-agenda notice (its buttons for the owner only), else AgendaListModel. Items from
// either form are added by updateAgendaList: the held agenda followed by the new items is sent
// whole and kept (and mirrored into the cached calendar events) only once the service stored it.

#include "data/datasource/remote/api_support.h"
#include "ground/records/agenda.h"
#include "ground/records/transcript_models.h"
#include "data/events/event_bus.h"
#include "presentation/meetings/live/agenda_editing.h"
#include "presentation/meetings/live/live_transcript_relay.h"

#include <QObject>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>
#include "presentation/ui_kit/row_list_model.h"

#include <optional>

namespace mirel {

namespace engine { class Engine; }
class AppAnalytics;
class AppRouter;
class MeetingsManager;

class LiveTranscriptTab : public QObject {
    Q_OBJECT
    // The lines, one row {key, speaker, text, time} each, changed row by row: a caption is one
    // insert at the end, an earlier page inserts in front (the key of a line never changes).
    Q_PROPERTY(QObject *lineModel READ lineModel CONSTANT)
    Q_PROPERTY(bool loadingPrevious READ loadingPrevious NOTIFY changed)
public:
    LiveTranscriptTab(EventBus &bus, ApiContext api, std::optional<QString> meetingId, AppAnalytics *analytics,
                      QObject *parent = nullptr);

    QVariantList lineRows() const;
    QObject *lineModel() { return &m_lineModel; }
    const QList<CalUtterance> &lines() const { return m_lines; }
    bool loadingPrevious() const { return m_loadingPrevious; }
    qint64 historyCount() const { return m_historyCount; }
    int historyPage() const { return m_historyPage; }
    int totalPages() const { return m_totalPages; }

    void handle(const CalendarTranscriptResponse &response);
    void addTranscript(const CalUtterance &line);
    // Pull to refresh: the next earlier page, unless one is loading or none is left.
    Q_INVOKABLE void loadPrevious();

signals:
    void changed();
    // The view scrolls to the end over 300 ms (ease out).
    void scrollToEndRequested();
    // `count` lines went in front: the view keeps showing the lines it showed.
    void linesPrepended(int count);

private:
    void loadHistory();
    void onHistory(const PastTranscriptData &page);

    ApiContext m_api;
    std::optional<QString> m_meetingId;
    QList<CalUtterance> m_lines;
    QList<qint64> m_lineKeys; // beside m_lines: captions count up, earlier pages count down
    qint64 m_nextKey = 0;
    qint64 m_frontKey = 0;
    RowListModel m_lineModel{RowListModel::byField(QStringLiteral("key"))};
    bool m_loadingPrevious = false;
    qint64 m_historyCount = 0;
    int m_historyPage = 1;
    int m_totalPages = 1;
    Subscription m_subscription;
};

class LiveAgendaTab : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QVariantList agenda READ agendaRows NOTIFY changed)   // {title, titleWithTime, ...}
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(bool isOwner READ isOwner NOTIFY changed)
    Q_PROPERTY(QObject *list READ list CONSTANT)
public:
    LiveAgendaTab(ApiContext api, MeetingsManager &meetings, AppAnalytics *analytics, AgendaPorts ports = {},
                  QObject *parent = nullptr);

    bool loading() const { return m_loading; }
    QVariantList agendaRows() const;
    bool empty() const;
    bool isOwner() const;
    QObject *list() const { return m_list; }
    AgendaListModel &listModel() { return *m_list; }
    Q_INVOKABLE void fetchAgenda();
    // The notice's and the list's choice: 0 the manual form, 1 the AI form.
    Q_INVOKABLE void addAgenda(int type);
    void navigateToAddAgendaScreen(AgendaType type);
    void updateAgendaList(QList<Agenda> added);

signals:
    void changed();

private:
    ApiContext m_api;
    MeetingsManager &m_meetings;
    AgendaPorts m_ports;
    AgendaListModel *m_list = nullptr;
    bool m_loading = false;
    bool m_wasEmpty = true;
};

// The agenda ports of an app engine: its loading layer, sheets (the forms go with them), owner
// sheet and AppModel's cached calendar events.
AgendaPorts appAgendaPorts(engine::Engine &engine);

class LiveScreenModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString botStatus READ botStatus CONSTANT)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)   // "Connecting..", "Live", "Offline"
    Q_PROPERTY(bool connected READ connected NOTIFY changed)
    Q_PROPERTY(QObject *transcript READ transcript CONSTANT)
    Q_PROPERTY(QObject *agenda READ agenda CONSTANT)
public:
    enum class Kind { meeting, calendar };
    struct Deps {
        EventBus *bus = nullptr;
        ApiContext api;
        MeetingsManager *meetings = nullptr;
        AppAnalytics *analytics = nullptr;
        std::function<void(const QString &)> showError;
        std::function<void()> pop;
        std::function<void()> openChat;
        AgendaPorts agenda;
    };
    LiveScreenModel(Kind kind, Deps deps, QObject *parent = nullptr);
    ~LiveScreenModel() override;
    static LiveScreenModel *create(engine::Engine &engine, AppRouter &router, Kind kind, QObject *parent = nullptr);

    QString title() const;
    QString botStatus() const;
    QString statusText() const;
    bool connected() const;
    QObject *transcript() const { return m_transcript; }
    QObject *agenda() const { return m_agenda; }
    LiveTranscriptRelay &relay() { return *m_relay; }
    LiveTranscriptTab &transcriptTab() { return *m_transcript; }
    LiveAgendaTab *agendaTab() { return m_agenda; }

    Q_INVOKABLE void back();
    Q_INVOKABLE void openChat();

signals:
    void changed();

private:
    Kind m_kind;
    Deps m_deps;
    LiveTranscriptTab *m_transcript = nullptr;
    LiveAgendaTab *m_agenda = nullptr;
    std::unique_ptr<LiveTranscriptRelay> m_relay;
};

} // namespace mirel
