// The insights bloc over the real repository and the fake service: the state sequences of a
// load, the note and file count kept across a fetch again and landing on the loaded state that
// follows, injection, the failure table with its analytics, the version choice, and the rename
// and edit results.
#include "presentation/meeting_insights/meeting_insights_bloc.h"
#include "ground/analytics/app_analytics.h"
#include "ground/connectivity/connectivity.h"
#include "meetings/meetings_rig.h"

#include <QtTest>

using namespace mirel;
using namespace mirel::test;
using namespace std::chrono_literals;
using fake::Answer;

namespace {

// Builds a classic answer with exactly one insight, which is where the "items 1" in the expected
// state texts comes from. A test that needs another item count has to change the insights and not
// the meeting record.
QByteArray classicBody(const char *meetingId = "m-1")
{
    return QByteArray::fromStdString(
        Json{{"meetingData", Json{{"id", meetingId}, {"summary", "Weekly sync"}}},
             {"insights", Json::array({Json{{"id", "summary"}, {"title", "Summary"}, {"contentType", "text/markdown"},
                                            {"content", Json::array({Json{{"text", "All good"}, {"attributes", Json::object()}}})},
                                            {"evidence", Json::array()}}})}}
            .dump());
}

// The members initialise in declaration order, and that order matters: the repository dereferences
// the rig's client, the observer takes the rig's connectivity, and the bloc takes the repository,
// analytics, network and version callback. The bloc must therefore stay below them.
struct Fixture {
    MeetingsApiRig rig;
    MeetingInsightsRepositoryImpl repository{*rig.client};
    AppAnalytics analytics{std::make_unique<LocalAnalyticsSink>()};
    NetworkObserver network{rig.connectivity};
    // Read through the callback and not copied into the bloc's constructor, so a test can change
    // it later and affect the next fetch, as versionChoosesThePath does.
    InsightsLayoutVersion appVersion = InsightsLayoutVersion::v2;
    MeetingInsightsBloc bloc{repository, analytics, network, [this] { return appVersion; }};
    QStringList states;

    // Connects before a test adds its first event, so the recording starts with the first change
    // and the bloc's starting state is not in the list.
    Fixture()
    {
        QObject::connect(&bloc, &StateHolderBase::stateChanged, [this] { states << bloc.state().toString(); });
        rig.service.on("GET", "/insights/m-1/new", Answer::json(classicBody()));
        // The first row belongs to m-2 and two rows belong to m-1. Taking the first row unfiltered
        // would show "Other", and keeping both matches would give "notes 2".
        rig.service.on("GET", "/notes/", Answer::json("[{\"id\":\"n0\",\"title\":\"Other\",\"meeting_id\":\"m-2\"},{\"id\":\"n1\",\"title\":\"First\",\"meeting_id\":\"m-1\"},{\"id\":\"n2\",\"title\":\"Second\",\"meeting_id\":\"m-1\"}]"));
        // The list is empty while the total is 4, so "files 4" can come from the total alone and
        // not from counting documents.
        rig.service.on("GET", "/documents/meeting/m-1", Answer::json("{\"documents\":[],\"total\":4}"));
    }
    // Turns each analytics record into "name json" for comparison as plain text. A record without
    // parameters ends in "null", the dump of an empty Json. The cast holds because the fixture
    // itself built the analytics with a LocalAnalyticsSink.
    QStringList events()
    {
        QStringList out;
        for (const AnalyticsRecord &r : static_cast<LocalAnalyticsSink &>(analytics.sink()).records())
            out << r.name + ' ' + QString::fromStdString(r.parameters.value_or(Json()).dump());
        return out;
    }
    // Keeps the event loop running for a moment, so that a surplus state would arrive and fail the
    // comparison that follows.
    void settle() { QTest::qWait(150); }
};

} // namespace

class MeetingInsightsBlocTest : public QObject {
    Q_OBJECT
private slots:
    // Load, then the first note only and the file count; a new fetch (a rename, a framing) keeps
    // the insights shown, without Loading, and comes back with the note and the count, without
    // asking again; injected insights keep them, and so do the insights that follow a clearing.
    void loadNotesCountRefetchAndInjection()
    {
        Fixture f;
        f.bloc.add(MeetingInsightsFetchRequested{"m-1", std::nullopt});
        // Loading and Loaded make two states. Waiting here before asking for the notes, and again
        // before the file count, fixes the order of the sequence compared below.
        QTRY_COMPARE(f.states.size(), 2);
        f.bloc.add(MeetingNotesFetchRequested{"m-1"});
        QTRY_COMPARE(f.states.size(), 3);
        f.bloc.add(MeetingFileCountFetchRequested{"m-1"});
        QTRY_COMPARE(f.states.size(), 4);
        QCOMPARE(f.states, (QStringList{"Loading", "Loaded(items 1, notes 0, files 0)", "Loaded(items 1, notes 1, files 0)",
                                        "Loaded(items 1, notes 1, files 4)"}));
        QCOMPARE(f.bloc.state().meetingNotes[0].title, QStringLiteral("First"));
        // One event for three fetches: the notes and file count requests log nothing.
        QCOMPARE(f.events(), QStringList{"meeting_insights_loaded {\"meeting_id\":\"m-1\"}"});

        f.states.clear();
        f.bloc.add(MeetingInsightsFetchRequested{"m-1", std::nullopt});
        // The two texts are equal because the kept state is published once when the fetch starts
        // and once more when its answer arrives.
        QTRY_COMPARE(f.states, (QStringList{"Loaded(items 1, notes 1, files 4)", "Loaded(items 1, notes 1, files 4)"}));
        // Two insights requests against one each for notes and documents show that the note and
        // count were carried over by the bloc.
        QCOMPARE(f.rig.service.requestsTo("GET", "/insights/m-1/new").size(), 2);
        QCOMPARE(f.rig.service.requestsTo("GET", "/notes/").size(), 1);
        QCOMPARE(f.rig.service.requestsTo("GET", "/documents/meeting/m-1").size(), 1);

        FormattedNewInsightsResponse injected = *f.bloc.state().insights;
        // Doubles the one item, so that a successful injection shows as "items 2" and cannot be
        // mistaken for the insights already loaded.
        injected.insights.append(injected.insights[0]);
        f.bloc.add(MeetingInsightsDataInjected{injected});
        // Compared without waiting, so the injection has to be handled by the time add() returns.
        // The clearing below relies on the same.
        QCOMPARE(f.states.last(), QStringLiteral("Loaded(items 2, notes 1, files 4)"));

        f.bloc.add(MeetingInsightsCleared{});
        QCOMPARE(f.states.last(), QStringLiteral("Initial"));
        f.bloc.add(MeetingInsightsDataInjected{injected});
        QCOMPARE(f.states.last(), QStringLiteral("Loaded(items 2, notes 1, files 4)"));
    }

    // A note or count answer that finds the insights still loading lands on the Loaded state
    // that follows (the three requests of a pull answer in any order); one for another meeting
    // than the one fetched last does not.
    void notesAndCountLandOnTheLoadedStateThatFollows()
    {
        Fixture f;
        // Removes the fixture's undelayed answer, so the slow one is what this route gives.
        f.rig.service.clearAnswers("GET", "/insights/m-1/new");
        Answer slow = Answer::json(classicBody());
        // Holds the insights back long enough for the note and count answers to arrive while the
        // state is still Loading.
        slow.delay = 400ms;
        f.rig.service.on("GET", "/insights/m-1/new", slow);
        // The total of 9 differs from m-1's 4, so a count leaking over from m-2 would be visible
        // in the final state.
        f.rig.service.on("GET", "/documents/meeting/m-2", Answer::json("{\"documents\":[],\"total\":9}"));
        f.bloc.add(MeetingFileCountFetchRequested{"m-2"}); // another meeting, forgotten at the fetch
        f.bloc.add(MeetingInsightsFetchRequested{"m-1", std::nullopt});
        f.bloc.add(MeetingNotesFetchRequested{"m-1"});
        f.bloc.add(MeetingFileCountFetchRequested{"m-1"});
        // Two states for four events: the note and the count publish nothing of their own while
        // the insights load, but are part of the one Loaded state.
        QTRY_COMPARE(f.states.size(), 2);
        f.settle();
        QCOMPARE(f.states, (QStringList{"Loading", "Loaded(items 1, notes 1, files 4)"}));
        QCOMPARE(f.rig.service.requestsTo("GET", "/notes/").size(), 1);
    }

    // "dropped" means that the connection breaks without an HTTP answer, and "offline" is what the
    // connectivity reports. An empty "logged" stands for no analytics event at all.
    void failureTable_data()
    {
        QTest::addColumn<bool>("dropped");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("logged");
        // Longer than the 100 characters kept in the logged message: the state shows all 150,
        // while the event carries the first 100.
        const QString longText = QString(150, u'x');
        QTest::newRow("service error online") << false << false << "Error(" + longText + ")"
                                              << "meeting_insights_error {\"meeting_id\":\"m-1\",\"error_message\":\"" + QString(100, u'x') + "\"}";
        // Being offline changes the state to "Offline" but not the logging: the service did answer
        // with an error, so the event is the same as online.
        QTest::newRow("service error offline") << false << true << "Offline"
                                               << "meeting_insights_error {\"meeting_id\":\"m-1\",\"error_message\":\"" + QString(100, u'x') + "\"}";
        // Network failures are not logged, online or offline; connectivity decides just between
        // the error text and "Offline".
        QTest::newRow("network failure online") << true << false << "Error(Network error)" << QString();
        QTest::newRow("network failure offline") << true << true << "Offline" << QString();
    }
    void failureTable()
    {
        QFETCH(bool, dropped);
        QFETCH(bool, offline);
        QFETCH(QString, state);
        QFETCH(QString, logged);
        Fixture f;
        f.rig.service.clearAnswers("GET", "/insights/m-1/new");
        f.rig.service.on("GET", "/insights/m-1/new",
                         dropped ? Answer::dropped()
                                 : Answer::failure(500, QByteArray::fromStdString(Json{{"detail", std::string(150, 'x')}}.dump())));
        if (offline)
            f.rig.connectivity.setOffline();
        // Connectivity has been set before this event, so the fetch already runs under the
        // condition of the row.
        f.bloc.add(MeetingInsightsFetchRequested{"m-1", std::nullopt});
        QTRY_COMPARE(f.states.size(), 2);
        QCOMPARE(f.states.last(), state);
        // Compares the whole list, so an extra event fails as well as a missing one. It is read as
        // soon as the failure state shows, so the event must be logged by then.
        QCOMPARE(f.events(), logged.isEmpty() ? QStringList{} : QStringList{logged});
    }

    // The event's version wins; without one the app's version decides the path.
    void versionChoosesThePath()
    {
        Fixture f;
        // The brief and the narrative each become one item, which gives the "items 2" expected
        // below.
        f.rig.service.on("GET", "/insights/m-1/solvane",
                         Answer::json("{\"meetingData\":{\"id\":\"m-1\"},\"executiveBrief\":[\"A\"],\"narrative\":\"B\"}"));
        f.bloc.add(MeetingInsightsFetchRequested{"m-1", InsightsLayoutVersion::v3});
        QTRY_COMPARE(f.states.size(), 2);
        QCOMPARE(f.states.last(), QStringLiteral("Loaded(items 2, notes 0, files 0)"));
        f.appVersion = InsightsLayoutVersion::v3;
        f.bloc.add(MeetingInsightsFetchRequested{"m-1", std::nullopt});
        QTRY_COMPARE(f.states.size(), 4);
        // The app's version is v3 by now, so this request reaches "/new" through the event's v2
        // alone. In total "/solvane" is asked twice, once by event and once by app version, and
        // "/new" once.
        f.bloc.add(MeetingInsightsFetchRequested{"m-1", InsightsLayoutVersion::v2});
        QTRY_COMPARE(f.states.size(), 6);
        QCOMPARE(f.rig.service.requestsTo("GET", "/insights/m-1/solvane").size(), 2);
        QCOMPARE(f.rig.service.requestsTo("GET", "/insights/m-1/new").size(), 1);
    }

    // One status serves both operations, so a row covers the pair of results for it.
    void titleAndEditResults_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("saved") << 200 << QStringList{"MeetingTitleUpdateSuccess", "EditSuccess"};
        QTest::newRow("refused") << 500 << QStringList{"MeetingTitleUpdateFailed", "EditFailed"};
    }
    void titleAndEditResults()
    {
        QFETCH(int, status);
        QFETCH(QStringList, expected);
        Fixture f;
        f.rig.service.on("PUT", "/meetings/m-1", Answer::json("{}", status));
        f.rig.service.on("PATCH", "/insights/m-1/edit", Answer::json("{\"success\":true}", status));
        f.bloc.add(MeetingTitleUpdateRequested{"m-1", "New name"});
        // The result is the first state: a rename publishes no Loading before it. Waiting for it
        // before the edit keeps the two results in the expected order.
        QTRY_COMPARE(f.states.size(), 1);
        InsightsEdit edit;
        edit.narrative = Json("Story");
        f.bloc.add(MeetingInsightsEditRequested{"m-1", edit});
        QTRY_COMPARE(f.states.size(), 2);
        QCOMPARE(f.states, expected);
    }
};

// Runs the slots with a core application and no GUI, which still provides the event loop that the
// waiting macros need.
QTEST_GUILESS_MAIN(MeetingInsightsBlocTest)
#include "test_meeting_insights_bloc.moc"
