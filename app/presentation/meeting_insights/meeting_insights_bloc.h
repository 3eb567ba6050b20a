#pragma once
// What the insights screen shows for one meeting: the insights record (either layout), the
// meeting's first note and the number of attached files; it also saves edited insights and a
// new title.
//
//   MeetingInsightsBloc bloc(repository, analytics, network, currentVersion);
//   bloc.add(MeetingInsightsFetchRequested{id});   // Loading, then Loaded | Error | Offline
//   bloc.add(MeetingNotesFetchRequested{id});      // Loaded again with the first note
//   bloc.add(MeetingFileCountFetchRequested{id});  // Loaded again with the count
//
// Handlers run concurrently. The page never shows less than the bloc knows of the meeting: it
// keeps the last insights of each layout it showed and the last note and file count it read.
// Every Loaded state carries the note and the count, so a fetch again (after a rename, a framing,
// an edit, a pull) comes back with them without asking again, and an answer that arrives while
// the insights load lands on the Loaded state that follows. A fetch again of the layout last shown
// stays Loaded with the known insights until the answer (no Loading in between); the first fetch
// of a layout passes through Loading. Clearing keeps what is known for the insights that follow
// (the new layout's, injected); a fetch for another meeting forgets it.

#include "data/repositories/meeting_insights_repository.h"
#include "presentation/abstract/state_holder.h"

#include <QString>

#include <functional>
#include <optional>
#include <variant>

namespace mirel {

class AppAnalytics;
class NetworkObserver;

class MeetingInsightsEnums {
    Q_GADGET
public:
    enum class Kind {
        MeetingInsightsInitial,
        MeetingInsightsLoading,
        MeetingInsightsLoaded,
        MeetingInsightsError,
        MeetingInsightsOffline,
        MeetingTitleUpdateSuccess,
        MeetingTitleUpdateFailed,
        MeetingInsightsEditSuccess,
        MeetingInsightsEditFailed,
    };
    Q_ENUM(Kind)
};

struct MeetingInsightsState {
    Q_GADGET
    Q_PROPERTY(mirel::MeetingInsightsEnums::Kind kind MEMBER kind)
    Q_PROPERTY(QString message MEMBER message)
    Q_PROPERTY(int fileCount MEMBER fileCount)
public:
    using Kind = MeetingInsightsEnums::Kind;
    Kind kind = Kind::MeetingInsightsInitial;
    QString message;                                     // Error
    std::optional<FormattedNewInsightsResponse> insights; // Loaded
    QList<NoteData> meetingNotes;                        // Loaded: at most one
    int fileCount = 0;                                   // Loaded
    std::optional<QString> botSessionId;                 // Loaded

    static MeetingInsightsState of(Kind kind) { return MeetingInsightsState{kind, {}, {}, {}, 0, {}}; }
    static MeetingInsightsState error(QString message)
    {
        return MeetingInsightsState{Kind::MeetingInsightsError, std::move(message), {}, {}, 0, {}};
    }
    static MeetingInsightsState loaded(FormattedNewInsightsResponse insights, QList<NoteData> notes, int fileCount)
    {
        return MeetingInsightsState{Kind::MeetingInsightsLoaded, {}, std::move(insights), std::move(notes), fileCount, {}};
    }
    bool isLoaded() const { return kind == Kind::MeetingInsightsLoaded; }
    // "Loaded(items 3, notes 1, files 2)", "Error(text)", "Loading", ...
    QString toString() const;
};

struct MeetingInsightsFetchRequested {
    QString meetingId;
    std::optional<InsightsLayoutVersion> version;
};
struct MeetingInsightsDataInjected {
    FormattedNewInsightsResponse insights;
};
struct MeetingNotesFetchRequested {
    QString meetingId;
};
struct MeetingFileCountFetchRequested {
    QString meetingId;
};
struct MeetingTitleUpdateRequested {
    QString meetingId;
    QString title;
};
struct MeetingInsightsEditRequested {
    QString meetingId;
    InsightsEdit edit;
};
struct MeetingInsightsCleared {};
using MeetingInsightsEvent =
    std::variant<MeetingInsightsFetchRequested, MeetingInsightsDataInjected, MeetingNotesFetchRequested,
                 MeetingFileCountFetchRequested, MeetingTitleUpdateRequested, MeetingInsightsEditRequested,
                 MeetingInsightsCleared>;

class MeetingInsightsBloc final : public Bloc<MeetingInsightsEvent, MeetingInsightsState> {
    Q_OBJECT
public:
    // `currentVersion` is the app-wide insights version, used when a fetch names none.
    MeetingInsightsBloc(MeetingInsightsRepository &repository, AppAnalytics &analytics, NetworkObserver &network,
                        std::function<InsightsLayoutVersion()> currentVersion, ErrorSink errorSink = {},
                        QObject *parent = nullptr);

    // The analytics text of an error: its first 100 characters.
    static QString errorTextForAnalytics(const QString &text);

protected:
    QCoro::Task<> onEvent(MeetingInsightsEvent event) override;

private:
    QCoro::Task<> onFetch(QString meetingId, std::optional<InsightsLayoutVersion> version);
    void onInjected(FormattedNewInsightsResponse insights);
    QCoro::Task<> onNotes(QString meetingId);
    QCoro::Task<> onFileCount(QString meetingId);
    QCoro::Task<> onTitle(QString meetingId, QString title);
    QCoro::Task<> onEdit(QString meetingId, InsightsEdit edit);
    void fetchFailed(const QString &meetingId, const QString &analyticsText, const QString &message);
    // What is known of `meetingId` from here on: the known note and count stay for the same
    // meeting, another meeting starts with none.
    void knownFor(const QString &meetingId);

    MeetingInsightsRepository &m_repository;
    AppAnalytics &m_analytics;
    NetworkObserver &m_network;
    std::function<InsightsLayoutVersion()> m_currentVersion;
    // The meeting's first note and file count as last read (notes: at most one), and its insights
    // of each layout as last shown.
    struct Known {
        QString meetingId;
        QList<NoteData> notes;
        int fileCount = 0;
        std::optional<FormattedNewInsightsResponse> classic;   // v2
        std::optional<FormattedNewInsightsResponse> generated; // v3
        std::optional<FormattedNewInsightsResponse> &insightsOf(InsightsLayoutVersion version)
        {
            return version == InsightsLayoutVersion::v3 ? generated : classic;
        }
    } m_known;
};

} // namespace mirel

Q_DECLARE_METATYPE(mirel::MeetingInsightsState)
