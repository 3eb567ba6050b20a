// The space detail bloc and the meeting files bloc over an in-memory repository (state
// sequences, guards, the offline rule, selection, cancelled uploads) and, end to end, over the
// demo service.
#include "fake_spaces_repository.h"
#include "ground/analytics/app_analytics.h"
#include "ground/connectivity/connectivity.h"
#include "presentation/spaces/meeting_files_bloc.h"
#include "presentation/spaces/space_detail_bloc.h"
#include "spaces_rig.h"
#include "support/manual_clock.h"
#include "tools/fake_service/demo_routes.h"
#include "tools/fake_service/fake_scripts.h"

#include <QtTest>

#include <functional>

using namespace mirel;
using namespace mirel::test;
using namespace std::chrono_literals;
using Kind = SpaceDetailState::Kind;
using MKind = MeetingFilesState::Kind;

namespace {

// Gives the enumerator's own name, so the expected lines below must spell the kinds exactly as the
// enums do. The two overloads let the `line` template serve both blocs, chosen by the type of
// `s.kind`.
QString kindName(Kind k) { return QString::fromLatin1(QMetaEnum::fromType<Kind>().valueToKey(int(k))); }
QString kindName(MKind k) { return QString::fromLatin1(QMetaEnum::fromType<MKind>().valueToKey(int(k))); }

// One emitted state as a line: its kind, then its message, documents (file names) and file.
template <class S>
QString line(const S &s)
{
    QString out = kindName(s.kind);
    if (!s.message.isEmpty())
        out += QStringLiteral(" \"%1\"").arg(s.message);
    // A state without a list prints nothing here, while an empty list prints " []/0"; the tests
    // rely on that difference. The total is printed apart from the names, so two files read
    // "[a.pdf,b.pdf]/2" and a total that disagreed with the names would show.
    if (s.documents) {
        QStringList names;
        for (const SpaceDocument &d : s.documents->documents)
            names << d.filename.value_or("?");
        out += QStringLiteral(" [%1]/%2").arg(names.join(','), QString::number(s.documents->total));
    }
    if (s.file)
        out += QStringLiteral(" file=") + s.file->name;
    return out;
}

// Keeps the states of one bloc as text, in the order they were emitted. It connects on
// construction, so the state the bloc starts in is not among the lines.
template <class B>
struct Recorder {
    QStringList lines;
    explicit Recorder(B &bloc)
    {
        // The state is turned into text while the signal is being delivered, because by the time a
        // test looks the bloc has moved on. The lambda holds this recorder's address, so a
        // recorder must not be copied or moved once it is connected.
        QObject::connect(&bloc, &StateHolderBase::stateChanged, &bloc, [this, &bloc] { lines << line(bloc.state()); });
    }
    // Hands over the lines and leaves the list empty, so the next call returns just what was
    // emitted since.
    QStringList take() { return std::exchange(lines, {}); }
};

// Events logged, each as "name k=v k=v" (platform first).
QStringList eventLines(AppAnalytics &analytics)
{
    // The cast is unchecked: the analytics passed in must have been built on a LocalAnalyticsSink,
    // as they are throughout this test.
    QStringList out;
    for (const AnalyticsRecord &r : static_cast<LocalAnalyticsSink &>(analytics.sink()).records()) {
        QString text = r.name;
        if (r.parameters) {
            for (auto it = r.parameters->begin(); it != r.parameters->end(); ++it) {
                // Strings are taken out directly because dump() would put them in quotes; other
                // values go through dump(), so the number 2 becomes "document_count=2".
                const Json &v = it.value();
                text += QStringLiteral(" %1=%2").arg(QString::fromStdString(it.key()),
                                                     v.is_string() ? QString::fromStdString(v.get<std::string>())
                                                                   : QString::fromStdString(v.dump()));
            }
        }
        out << text;
    }
    return out;
}

// The content is a bare PDF header, enough here because the in-memory repository reads only the
// file's name.
UploadFile pdf(const QString &name) { return UploadFile{name, QByteArray("%PDF-1.4"), QStringLiteral("application/pdf")}; }

// The order of the members matters: each is built from those above it, and destruction runs in
// reverse, so the recorder and the bloc go before the repository, analytics and network they refer
// to.
struct SpaceFixture {
    ManualClock clock;
    FakeSpacesRepository repo{clock};
    AppAnalytics analytics{std::make_unique<LocalAnalyticsSink>()};
    FakeConnectivity connectivity;
    NetworkObserver network{connectivity};
    SpaceDetailBloc bloc{repo, analytics, network};
    Recorder<SpaceDetailBloc> states{bloc};

    // The repository holds two files from the start, but the bloc knows nothing of them until it
    // fetches. A test that skips loaded() therefore begins without a list.
    SpaceFixture() { repo.documents = FakeSpacesRepository::listOf({"a.pdf", "b.pdf"}); }
    // The documents loaded for "s1", with the record of it dropped.
    void loaded()
    {
        // The fetch finishes inside add() because no latency is set. Call this before setting a
        // latency or failure for the fetch or going offline, or the bloc will not have the list
        // that later steps expect.
        bloc.add(FetchSpaceDocumentsRequested{QStringLiteral("s1")});
        states.take();
        repo.calls.clear();
        static_cast<LocalAnalyticsSink &>(analytics.sink()).clear();
    }
};

// The same arrangement for the meeting bloc, which takes no network observer. There is no loaded()
// here, so a row that needs a list fetches it itself and expects those states, calls and events as
// well.
struct MeetingFixture {
    ManualClock clock;
    FakeSpacesRepository repo{clock};
    AppAnalytics analytics{std::make_unique<LocalAnalyticsSink>()};
    MeetingFilesBloc bloc{repo, analytics};
    Recorder<MeetingFilesBloc> states{bloc};

    MeetingFixture() { repo.documents = FakeSpacesRepository::listOf({"notes.pdf"}); }
};

using SpaceSteps = std::function<void(SpaceFixture &)>;
using MeetingSteps = std::function<void(MeetingFixture &)>;

} // namespace

// Lets QTest carry these types in data columns and hand them back through QFETCH. The macro has to
// stand outside any namespace.
Q_DECLARE_METATYPE(SpaceSteps)
Q_DECLARE_METATYPE(MeetingSteps)
Q_DECLARE_METATYPE(mirel::SpaceDetailEvent)

class TestDocumentBlocs : public QObject {
    Q_OBJECT

private slots:
    // Missing ids are refused with the fixed texts before any request, and nothing is logged.
    void spaceGuards_data()
    {
        // QTest checks a value's type against its column, so every row converts its event to
        // SpaceDetailEvent explicitly instead of passing the event's own type.
        QTest::addColumn<SpaceDetailEvent>("event");
        QTest::addColumn<QString>("expected");
        const QString space = QStringLiteral("SpaceDetailError \"Space ID is required\"");
        const QString both = QStringLiteral("SpaceDetailError \"Space ID and document ID are required\"");
        // The overview reports through an error kind of its own, with the same text as the other
        // events that lack a space id.
        QTest::newRow("overview") << SpaceDetailEvent(SpaceOverviewFetchRequested{})
                                  << QStringLiteral("SpaceOverviewError \"Space ID is required\"");
        QTest::newRow("detail") << SpaceDetailEvent(FetchSpaceDetailRequested{}) << space;
        QTest::newRow("documents") << SpaceDetailEvent(FetchSpaceDocumentsRequested{}) << space;
        QTest::newRow("upload") << SpaceDetailEvent(SpaceDocumentUploadRequested{{}, pdf("a.pdf")}) << space;
        // Both delete rows expect the same text: whichever id is missing, the message names the
        // two together.
        QTest::newRow("delete without space") << SpaceDetailEvent(SpaceDocumentDeleteRequested{{}, "d1"}) << both;
        QTest::newRow("delete without document") << SpaceDetailEvent(SpaceDocumentDeleteRequested{"s1", {}}) << both;
    }
    void spaceGuards()
    {
        QFETCH(SpaceDetailEvent, event);
        QFETCH(QString, expected);
        SpaceFixture f;
        f.bloc.add(event);
        // Exactly one state is expected, so a loading state emitted ahead of the refusal would
        // fail the row.
        QCOMPARE(f.states.take(), QStringList{expected});
        QCOMPARE(f.repo.calls, QStringList{});
        QCOMPARE(eventLines(f.analytics), QStringList{});
    }

    // The three fetches: their states and events; only the space and document-list fetches turn
    // into the offline state, and then log nothing. "Exception: " leaves the message once.
    void spaceFetches_data()
    {
        QTest::addColumn<SpaceDetailEvent>("event");
        QTest::addColumn<QString>("failing");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("events");
        // What remains of "Exception: Space gone (Exception: 404)", the message set in
        // spaceFetches(). The second "Exception: " is there to show that just the leading one is
        // removed, not every occurrence. The same shortened text is expected in the state and in
        // the logged event.
        const QString shown = QStringLiteral("Space gone (Exception: 404)");
        QTest::newRow("overview")
            << SpaceDetailEvent(SpaceOverviewFetchRequested{"s1"}) << QString() << false
            << QStringList{"SpaceOverviewLoading", "SpaceOverviewLoaded"}
            << QStringList{"space_overview_loaded platform=unknown space_id=s1"};
        // Together with "detail fails offline" this pins the difference between the fetches: with
        // the network off in both rows, the overview still ends in its error state and logs it,
        // while the detail fetch ends in the offline state and logs nothing.
        QTest::newRow("overview fails offline: no offline state")
            << SpaceDetailEvent(SpaceOverviewFetchRequested{"s1"}) << QStringLiteral("getSpaceOverview") << true
            << QStringList{"SpaceOverviewLoading", "SpaceOverviewError \"" + shown + "\""}
            << QStringList{"space_overview_error platform=unknown space_id=s1 error_message=" + shown};
        QTest::newRow("detail") << SpaceDetailEvent(FetchSpaceDetailRequested{"s1"}) << QString() << false
                                << QStringList{"SpaceDetailLoading", "SpaceDetailLoaded"}
                                << QStringList{"space_detail_fetched platform=unknown space_id=s1"};
        // The counterpart of the next row: the same call fails with the same message, and being
        // online alone turns the outcome into an error with an event.
        QTest::newRow("detail fails online")
            << SpaceDetailEvent(FetchSpaceDetailRequested{"s1"}) << QStringLiteral("fetchSpaceById") << false
            << QStringList{"SpaceDetailLoading", "SpaceDetailError \"" + shown + "\""}
            << QStringList{"space_detail_error platform=unknown space_id=s1 error_message=" + shown};
        QTest::newRow("detail fails offline")
            << SpaceDetailEvent(FetchSpaceDetailRequested{"s1"}) << QStringLiteral("fetchSpaceById") << true
            << QStringList{"SpaceDetailLoading", "SpacesDetailNoInternet"} << QStringList{};
        // The count in the event and the "/2" in the state both stem from the two files the
        // fixture puts in the repository.
        QTest::newRow("documents") << SpaceDetailEvent(FetchSpaceDocumentsRequested{"s1"}) << QString() << false
                                   << QStringList{"SpaceDetailLoading", "SpaceDocumentLoaded [a.pdf,b.pdf]/2"}
                                   << QStringList{"space_documents_loaded platform=unknown space_id=s1 document_count=2"};
        QTest::newRow("documents fail offline")
            << SpaceDetailEvent(FetchSpaceDocumentsRequested{"s1"}) << QStringLiteral("fetchDocumentsBySpaceId") << true
            << QStringList{"SpaceDetailLoading", "SpacesDetailNoInternet"} << QStringList{};
    }
    void spaceFetches()
    {
        QFETCH(SpaceDetailEvent, event);
        QFETCH(QString, failing);
        QFETCH(bool, offline);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, events);
        SpaceFixture f;
        // The failure and the network must be set before the event is added. With no latency the
        // whole fetch runs inside add(), so the states and events can be compared straight after
        // it with no event loop.
        if (!failing.isEmpty())
            f.repo.failures.insert(failing, QStringLiteral("Exception: Space gone (Exception: 404)"));
        if (offline)
            f.connectivity.setOffline();
        f.bloc.add(event);
        QCOMPARE(f.states.take(), expected);
        QCOMPARE(eventLines(f.analytics), events);
    }

    // Choosing, clearing and leaving the upload view, from various states; an event in the wrong
    // state emits nothing.
    void spaceSelection_data()
    {
        // The rows hold functions because each needs its own mix of set-up and several events on
        // one fixture, which a single event column could not express.
        QTest::addColumn<SpaceSteps>("steps");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("select on the list, clear")
            << SpaceSteps([](SpaceFixture &f) {
                   // Loading first gives the bloc a list and drops the lines that produced it. The
                   // selected state carries that list along, which is how clearing can show it
                   // again without another fetch.
                   f.loaded();
                   f.bloc.add(SpaceDocumentFileSelectedForUpload{pdf("c.pdf")});
                   f.bloc.add(SpaceDocumentFileSelectionCleared{});
               })
            << QStringList{"SpaceDocumentFileSelected [a.pdf,b.pdf]/2 file=c.pdf", "SpaceDocumentLoaded [a.pdf,b.pdf]/2"};
        QTest::newRow("select while loading, clear shows the empty list")
            << SpaceSteps([](SpaceFixture &f) {
                   // The clock is not advanced in this row, so the fetch stays pending. The
                   // selection thus has no list to carry, and clearing shows an empty one, "[]/0",
                   // where the selected state printed no list at all.
                   f.repo.latency.insert("fetchDocumentsBySpaceId", 50ms);
                   f.bloc.add(FetchSpaceDocumentsRequested{"s1"});
                   f.bloc.add(SpaceDocumentFileSelectedForUpload{pdf("c.pdf")});
                   f.bloc.add(SpaceDocumentFileSelectionCleared{});
               })
            << QStringList{"SpaceDetailLoading", "SpaceDocumentFileSelected file=c.pdf", "SpaceDocumentLoaded []/0"};
        QTest::newRow("clear and cancel on the list do nothing")
            << SpaceSteps([](SpaceFixture &f) {
                   // In this state no file is chosen and no upload runs, so neither event has
                   // anything to leave.
                   f.loaded();
                   f.bloc.add(SpaceDocumentFileSelectionCleared{});
                   f.bloc.add(SpaceDocumentUploadCancelled{});
               })
            << QStringList{};
        QTest::newRow("cancel while a file waits does nothing")
            << SpaceSteps([](SpaceFixture &f) {
                   // Cancel applies to a running upload; a file that is merely chosen is dropped
                   // by the clear event, as the first row shows.
                   f.loaded();
                   f.bloc.add(SpaceDocumentFileSelectedForUpload{pdf("c.pdf")});
                   f.bloc.add(SpaceDocumentUploadCancelled{});
               })
            << QStringList{"SpaceDocumentFileSelected [a.pdf,b.pdf]/2 file=c.pdf"};
        QTest::newRow("clear while uploading does nothing")
            << SpaceSteps([](SpaceFixture &f) {
                   // The latency holds the upload open, since the clock stands still; without it
                   // the bloc would already be past the uploading state when the clear arrives. No
                   // list was loaded, so the uploading state prints none.
                   f.repo.latency.insert("uploadDocument", 50ms);
                   f.bloc.add(SpaceDocumentUploadRequested{"s1", pdf("c.pdf")});
                   f.bloc.add(SpaceDocumentFileSelectionCleared{});
               })
            << QStringList{"SpaceDocumentUploading"};
    }
    void spaceSelection()
    {
        QFETCH(SpaceSteps, steps);
        QFETCH(QStringList, expected);
        SpaceFixture f;
        steps(f);
        QCOMPARE(f.states.take(), expected);
    }

    // Upload and delete: the list shown is kept while uploading, the request, the refreshed list
    // and the events; a failure of either call is an error even offline.
    void spaceUploadAndDelete_data()
    {
        QTest::addColumn<SpaceDetailEvent>("event");
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("events");
        // Shared by the first three rows, which differ just in the call that fails: none, the
        // upload itself, or the refresh after it.
        const SpaceDetailEvent upload = SpaceDocumentUploadRequested{"s1", pdf("c.pdf")};
        // The id follows the fake's scheme, "doc-" plus the file name, and so names the first file
        // of the fixture.
        const SpaceDetailEvent remove = SpaceDocumentDeleteRequested{"s1", "doc-a.pdf"};
        // The line the fake writes for the upload. "meeting=-" checks that the bloc passes no
        // meeting id for a space document.
        const QString sent = "uploadDocument space meeting=- space=s1 c.pdf";
        // The final list comes from the second call, not from the bloc adding the file itself: the
        // fake appends c.pdf to its two files and the refresh returns three. The calls are
        // compared in order, so the refresh has to follow the upload.
        QTest::newRow("upload") << upload << QString()
                                << QStringList{"SpaceDocumentUploading [a.pdf,b.pdf]/2",
                                               "SpaceDocumentLoaded [a.pdf,b.pdf,c.pdf]/3"}
                                << QStringList{sent, "fetchDocumentsBySpaceId s1"}
                                << QStringList{"space_document_upload_success platform=unknown space_id=s1"};
        // The refresh is missing from the calls: a failed upload ends the flow, and the error
        // state no longer shows the list.
        QTest::newRow("upload fails") << upload << "uploadDocument"
                                      << QStringList{"SpaceDocumentUploading [a.pdf,b.pdf]/2", "SpaceDetailError \"boom\""}
                                      << QStringList{sent}
                                      << QStringList{"space_document_upload_error platform=unknown space_id=s1 error_message=boom"};
        // The file has reached the repository, yet the flow ends as an upload error and no success
        // event is logged. Success thus covers the upload and the refresh together.
        QTest::newRow("refresh after upload fails")
            << upload << "fetchDocumentsBySpaceId"
            << QStringList{"SpaceDocumentUploading [a.pdf,b.pdf]/2", "SpaceDetailError \"boom\""}
            << QStringList{sent, "fetchDocumentsBySpaceId s1"}
            << QStringList{"space_document_upload_error platform=unknown space_id=s1 error_message=boom"};
        // The list still names a.pdf because the fake's delete does not touch its documents; what
        // the row checks is that the delete is followed by a refresh. Unlike an upload, a delete
        // shows the plain loading state, without the list.
        QTest::newRow("delete") << remove << QString()
                                << QStringList{"SpaceDetailLoading", "SpaceDocumentLoaded [a.pdf,b.pdf]/2"}
                                << QStringList{"deleteDocument doc-a.pdf", "fetchDocumentsBySpaceId s1"}
                                << QStringList{"space_document_delete_success platform=unknown space_id=s1"};
        QTest::newRow("delete fails") << remove << "deleteDocument"
                                      << QStringList{"SpaceDetailLoading", "SpaceDetailError \"boom\""}
                                      << QStringList{"deleteDocument doc-a.pdf"}
                                      << QStringList{"space_document_delete_error platform=unknown space_id=s1 error_message=boom"};
    }
    void spaceUploadAndDelete()
    {
        QFETCH(SpaceDetailEvent, event);
        QFETCH(QString, failing);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, calls);
        QFETCH(QStringList, events);
        SpaceFixture f;
        // Keep this order. loaded() needs a working fetch, and the row "refresh after upload
        // fails" makes that very fetch fail, so setting the failure first would leave the bloc
        // without its list.
        f.loaded();
        // Every row runs offline, the successful ones too: the fake does not look at the network,
        // so the setting can only influence how the bloc reports a failure.
        f.connectivity.setOffline();
        if (!failing.isEmpty())
            f.repo.failures.insert(failing, QStringLiteral("boom"));
        f.bloc.add(event);
        QCOMPARE(f.states.take(), expected);
        QCOMPARE(f.repo.calls, calls);
        QCOMPARE(eventLines(f.analytics), events);
    }

    // Leaving the uploading view shows the list kept at once; the upload goes on and its outcome
    // still arrives. From a state without a list the upload shows none and cancel the empty list.
    void spaceCancelledUploadStillEnds_data()
    {
        QTest::addColumn<bool>("fromList");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QStringList>("expected");
        // Three states for one upload: uploading over the two known files, the same two at once on
        // cancel, then three when the delayed upload and its refresh have finished.
        QTest::newRow("late success") << true << false
                                      << QStringList{"SpaceDocumentUploading [a.pdf,b.pdf]/2",
                                                     "SpaceDocumentLoaded [a.pdf,b.pdf]/2",
                                                     "SpaceDocumentLoaded [a.pdf,b.pdf,c.pdf]/3"};
        QTest::newRow("late failure") << true << true
                                      << QStringList{"SpaceDocumentUploading [a.pdf,b.pdf]/2",
                                                     "SpaceDocumentLoaded [a.pdf,b.pdf]/2", "SpaceDetailError \"boom\""};
        // Cancel can show just "[]/0", as the bloc has no list yet. The last state still has three
        // files, because the refresh returns the two the repository held all along plus the new
        // one.
        QTest::newRow("no list before") << false << false
                                        << QStringList{"SpaceDocumentUploading", "SpaceDocumentLoaded []/0",
                                                       "SpaceDocumentLoaded [a.pdf,b.pdf,c.pdf]/3"};
    }
    void spaceCancelledUploadStillEnds()
    {
        QFETCH(bool, fromList);
        QFETCH(bool, fails);
        QFETCH(QStringList, expected);
        SpaceFixture f;
        if (fromList)
            f.loaded();
        // Only the upload is delayed. The refresh after it answers at once, so a single advance of
        // the clock carries the flow to its end.
        f.repo.latency.insert("uploadDocument", 100ms);
        // The fake looks up the failure after the wait, so the cancel below still finds an upload
        // in progress.
        if (fails)
            f.repo.failures.insert("uploadDocument", "boom");
        f.bloc.add(SpaceDocumentUploadRequested{"s1", pdf("c.pdf")});
        f.bloc.add(SpaceDocumentUploadCancelled{});
        // Exactly the latency set above, so the wait is over at this point and the outcome arrives
        // after the cancelled view was shown.
        f.clock.advance(100ms);
        QCOMPARE(f.states.take(), expected);
    }

    // A bloc destroyed while its request is out touches nothing when the answer comes.
    void spaceDestroyedWhileWaiting()
    {
        // Built by hand instead of with SpaceFixture because the bloc has to go first, while the
        // clock, repository and analytics live on to receive the late answer.
        ManualClock clock;
        FakeSpacesRepository repo{clock};
        AppAnalytics analytics{std::make_unique<LocalAnalyticsSink>()};
        FakeConnectivity connectivity;
        NetworkObserver network{connectivity};
        repo.latency.insert("uploadDocument", 10ms);
        auto bloc = std::make_unique<SpaceDetailBloc>(repo, analytics, network);
        bloc->add(SpaceDocumentUploadRequested{"s1", pdf("c.pdf")});
        // The upload is waiting on the clock at this point, so the bloc goes away in the middle of
        // its request.
        bloc.reset();
        clock.advance(10ms);
        // The upload line was written when the call began. Had the flow gone on after the wait, a
        // "fetchDocumentsBySpaceId s1" line and a logged event would follow.
        QCOMPARE(repo.calls, QStringList{"uploadDocument space meeting=- space=s1 c.pdf"});
        QCOMPARE(eventLines(analytics), QStringList{});
    }

    // The meeting bloc: guards name the meeting, a failed fetch is an error even offline, the
    // upload goes as a meeting document, and its states mirror the space bloc's documents half.
    void meetingFlows_data()
    {
        QTest::addColumn<MeetingSteps>("steps");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("fetch without id") << MeetingSteps([](MeetingFixture &f) { f.bloc.add(FetchMeetingDocumentsRequested{}); })
                                          << QStringList{"MeetingFilesError \"Meeting ID is required\""} << QStringList{}
                                          << QStringList{};
        QTest::newRow("upload without id")
            << MeetingSteps([](MeetingFixture &f) { f.bloc.add(MeetingDocumentUploadRequested{{}, pdf("x.pdf")}); })
            << QStringList{"MeetingFilesError \"Meeting ID is required\""} << QStringList{} << QStringList{};
        // Messages are compared letter for letter: the meeting bloc writes "Document ID" with a
        // capital where the space bloc has "document ID".
        QTest::newRow("delete without document id")
            << MeetingSteps([](MeetingFixture &f) { f.bloc.add(MeetingDocumentDeleteRequested{"m1", {}}); })
            << QStringList{"MeetingFilesError \"Meeting ID and Document ID are required\""} << QStringList{}
            << QStringList{};
        QTest::newRow("fetch") << MeetingSteps([](MeetingFixture &f) { f.bloc.add(FetchMeetingDocumentsRequested{"m1"}); })
                               << QStringList{"MeetingFilesLoading", "MeetingFilesLoaded [notes.pdf]/1"}
                               << QStringList{"fetchDocumentsByMeetingId m1"}
                               << QStringList{"meeting_documents_loaded platform=unknown meeting_id=m1 document_count=1"};
        QTest::newRow("fetch fails")
            << MeetingSteps([](MeetingFixture &f) {
                   // The prefix is stripped here as in the space bloc: "Exception: No route"
                   // becomes "No route" in both the state and the event.
                   f.repo.failures.insert("fetchDocumentsByMeetingId", "Exception: No route");
                   f.bloc.add(FetchMeetingDocumentsRequested{"m1"});
               })
            << QStringList{"MeetingFilesLoading", "MeetingFilesError \"No route\""}
            << QStringList{"fetchDocumentsByMeetingId m1"}
            << QStringList{"meeting_documents_error platform=unknown meeting_id=m1 error_message=No route"};
        QTest::newRow("select, upload")
            << MeetingSteps([](MeetingFixture &f) {
                   // Nothing is delayed, so each event has finished before the next is added and
                   // the three give five states. Two fetches are made but
                   // "meeting_documents_loaded" appears once: the refresh after the upload logs
                   // the upload's success instead.
                   f.bloc.add(FetchMeetingDocumentsRequested{"m1"});
                   f.bloc.add(MeetingDocumentFileSelectedForUpload{pdf("x.pdf")});
                   f.bloc.add(MeetingDocumentUploadRequested{"m1", pdf("x.pdf")});
               })
            << QStringList{"MeetingFilesLoading", "MeetingFilesLoaded [notes.pdf]/1",
                           "MeetingFileSelected [notes.pdf]/1 file=x.pdf", "MeetingFileUploading [notes.pdf]/1",
                           "MeetingFilesLoaded [notes.pdf,x.pdf]/2"}
            << QStringList{"fetchDocumentsByMeetingId m1", "uploadDocument meeting meeting=m1 space=- x.pdf",
                           "fetchDocumentsByMeetingId m1"}
            << QStringList{"meeting_documents_loaded platform=unknown meeting_id=m1 document_count=1",
                           "meeting_document_upload_success platform=unknown meeting_id=m1"};
        QTest::newRow("select while loading, clear; cancel out of place")
            << MeetingSteps([](MeetingFixture &f) {
                   // The fetch stays pending, as the clock is not moved, so it adds no state or
                   // event. Of the four events that follow it or come with it, the cancel finds no
                   // upload and the second clear finds no chosen file, which leaves three states.
                   f.repo.latency.insert("fetchDocumentsByMeetingId", 50ms);
                   f.bloc.add(FetchMeetingDocumentsRequested{"m1"});
                   f.bloc.add(MeetingDocumentFileSelectedForUpload{pdf("x.pdf")});
                   f.bloc.add(MeetingDocumentUploadCancelled{});
                   f.bloc.add(MeetingDocumentFileSelectionCleared{});
                   f.bloc.add(MeetingDocumentFileSelectionCleared{});
               })
            << QStringList{"MeetingFilesLoading", "MeetingFileSelected file=x.pdf", "MeetingFilesLoaded []/0"}
            << QStringList{"fetchDocumentsByMeetingId m1"} << QStringList{};
        QTest::newRow("cancelled upload still ends")
            << MeetingSteps([](MeetingFixture &f) {
                   f.repo.latency.insert("uploadDocument", 100ms);
                   f.bloc.add(MeetingDocumentUploadRequested{"m1", pdf("x.pdf")});
                   f.bloc.add(MeetingDocumentUploadCancelled{});
                   // Advanced inside the steps because meetingFlows() compares the results right
                   // after running them and does not move the clock itself.
                   f.clock.advance(100ms);
               })
            << QStringList{"MeetingFileUploading", "MeetingFilesLoaded []/0", "MeetingFilesLoaded [notes.pdf,x.pdf]/2"}
            << QStringList{"uploadDocument meeting meeting=m1 space=- x.pdf", "fetchDocumentsByMeetingId m1"}
            << QStringList{"meeting_document_upload_success platform=unknown meeting_id=m1"};
        QTest::newRow("delete fails")
            << MeetingSteps([](MeetingFixture &f) {
                   // The delete fails before any refresh, so the calls hold the delete alone and
                   // the event carries the message unchanged.
                   f.repo.failures.insert("deleteDocument", "gone");
                   f.bloc.add(MeetingDocumentDeleteRequested{"m1", "doc-notes.pdf"});
               })
            << QStringList{"MeetingFilesLoading", "MeetingFilesError \"gone\""} << QStringList{"deleteDocument doc-notes.pdf"}
            << QStringList{"meeting_document_delete_error platform=unknown meeting_id=m1 error_message=gone"};
        // As with the space bloc, notes.pdf stays listed since the fake keeps its documents; the
        // order of the two calls is the point of the row.
        QTest::newRow("delete")
            << MeetingSteps([](MeetingFixture &f) { f.bloc.add(MeetingDocumentDeleteRequested{"m1", "doc-notes.pdf"}); })
            << QStringList{"MeetingFilesLoading", "MeetingFilesLoaded [notes.pdf]/1"}
            << QStringList{"deleteDocument doc-notes.pdf", "fetchDocumentsByMeetingId m1"}
            << QStringList{"meeting_document_delete_success platform=unknown meeting_id=m1"};
    }
    void meetingFlows()
    {
        QFETCH(MeetingSteps, steps);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, calls);
        QFETCH(QStringList, events);
        MeetingFixture f;
        // The steps have to bring the bloc to where the row wants it before they return, since
        // nothing here waits for later states.
        steps(f);
        QCOMPARE(f.states.take(), expected);
        QCOMPARE(f.repo.calls, calls);
        QCOMPARE(eventLines(f.analytics), events);
    }

    // End to end over the demo service: the space bloc uploads a PDF, the service reads the parts
    // as sent and lists the document; the meeting bloc does the same for a meeting.
    void uploadsReachTheService()
    {
        SpacesApiRig rig;
        fake::installDemoRoutes(rig.service);
        // The predicate accepts every request, so the uploads need no signed-in user.
        rig.service.allowWithoutBearer([](const fake::RecordedRequest &) { return true; });
        AppAnalytics analytics{std::make_unique<LocalAnalyticsSink>()};
        NetworkObserver network{rig.connectivity};
        SpaceDetailBloc spaceBloc{rig.spaces, analytics, network};
        Recorder<SpaceDetailBloc> spaceStates{spaceBloc};

        // This bloc has not fetched anything, so its uploading state carries no list; the one file
        // in the next state comes from the service.
        spaceBloc.add(SpaceDocumentUploadRequested{"demo-space-2", UploadFile{"brief.pdf", fake::demoPdf(), QStringLiteral("application/pdf")}});
        // The answers now come through a real client and need the event loop, so the test waits
        // for both states; comparing at once, as the in-memory tests do, would be too early.
        QTRY_COMPARE(spaceStates.lines.size(), 2);
        QCOMPARE(spaceStates.take(), (QStringList{"SpaceDocumentUploading", "SpaceDocumentLoaded [brief.pdf]/1"}));
        // The first request is the upload, as the bloc refreshes the list only after it has been
        // answered.
        const fake::RecordedRequest upload = rig.service.requests().first();
        const QList<fake::MultipartPart> parts = fake::multipartParts(upload);
        // The parts come in a fixed order: the kind of source, the meeting id, the space id and
        // the file. The id that does not apply is sent as an empty part, not left out, so there
        // are four parts in either case.
        QCOMPARE(parts.size(), 4);
        QCOMPARE(parts.at(0).body, QByteArray("space"));
        QCOMPARE(parts.at(1).body, QByteArray());
        QCOMPARE(parts.at(2).body, QByteArray("demo-space-2"));
        QCOMPARE(parts.at(3).fileName, std::optional<QByteArray>("brief.pdf"));
        QCOMPARE(parts.at(3).body, fake::demoPdf());

        // Shares the service and the analytics with the space bloc, but has a state and a recorder
        // of its own.
        MeetingFilesBloc meetingBloc{rig.spaces, analytics};
        Recorder<MeetingFilesBloc> meetingStates{meetingBloc};
        meetingBloc.add(MeetingDocumentUploadRequested{"demo-meeting-1", UploadFile{"m.pdf", fake::demoPdf(), QStringLiteral("application/pdf")}});
        QTRY_COMPARE(meetingStates.lines.size(), 2);
        // A total of 2 after one upload means the meeting's list holds another document besides
        // m.pdf, so the test checks the total and the new name instead of spelling out the whole
        // line.
        QCOMPARE(meetingStates.lines.last().endsWith("/2"), true);
        QVERIFY(meetingStates.lines.last().contains("m.pdf"));
    }
};

// No window or QML is used here, so a core application is enough; it still supplies the event loop
// that the waits in the last test depend on.
QTEST_GUILESS_MAIN(TestDocumentBlocs)
#include "test_document_blocs.moc"
