// Adding a meeting by link against the demo service on loopback, at a fixed time (TZ=UTC, the
// clock at 5 January 2026 09:00): the link checks in their order, the scheme put in front, the
// platform icon while typing, the scheduled time or the present moment, what success and failure
// do, and the dialog driven through its view with the kit's own date and time pickers.
#include "../api/api_rig.h"

#include "data/datasource/remote/meeting_api.h"
#include "data/events/app_events.h"
#include "data/events/event_bus.h"
#include "presentation/meetings/add_to_mirel.h"
#include "presentation/ui_kit/overlay_host.h"
#include "presentation/ui_kit/overlays/overlays.h"
#include "support/kit_harness.h"

#include <QRegularExpression>
#include <QtTest>

using namespace mirel;
using namespace mirel::test;

namespace {

// The expected labels and start times below are counted from this instant. One day on gives "6
// Jan" and thirty days on gives "4 Feb" (5 + 30 = 35, less January's 31 days), so moving it means
// changing the data tables as well.
const QDateTime kNow(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC);

// The view model over the demo service, with what reached its ports and the event bus.
struct AddRig {
    // Members are destroyed in reverse order of declaration. The model, declared last, therefore
    // goes before the service, the bus and the lists that its arguments and ports refer to, and
    // the subscription goes before the bus. Keep this order when adding members.
    ApiRig api{kNow, kNow};
    EventBus bus;
    Subscription subscription;
    QList<std::pair<NotificationType, std::optional<QString>>> events;
    // A count rather than a flag, so a dialog that closes twice fails a check for 1.
    int closes = 0;
    QStringList toasts;
    std::unique_ptr<AddToMirelContent> model;

    // The ports and the bus handler capture this. The rig has to stay where it was built, because
    // after a move they would still write to the old object.
    AddRig()
    {
        model = std::make_unique<AddToMirelContent>(api.api(), bus, api.clock,
                                                    AddToMirelPorts{[this] { ++closes; },
                                                                    [this](QString m) { toasts << m; }});
        // The meeting id is kept as an optional, so a test can tell an event without an id from
        // one that carries an empty text.
        subscription = bus.on<MeetingStateChangeEvent>(
            [this](const MeetingStateChangeEvent &e) { events.append({e.type, e.meetingId}); });
    }

    // Picks the create requests out of all that the service recorded, in their order of arrival.
    // The path is compared whole, with its closing slash, so requests for meeting lists are not
    // counted.
    QList<fake::RecordedRequest> creates() const
    {
        QList<fake::RecordedRequest> out;
        for (const auto &r : api.service.requests())
            if (r.method == "POST" && r.path == QLatin1String("/meetings/"))
                out << r;
        return out;
    }

    // Needs at least one recorded create, as constLast() has nothing to return from an empty list.
    // With several creates it reads the newest.
    Json lastCreateBody() const { return Json::parse(creates().constLast().body.toStdString()); }

    // Submits and waits until the request is answered.
    void submitAndWait()
    {
        // A link that passes the checks turns loading on before submit() returns
        // (failureKeepsTheDialog verifies this), so the wait below cannot end before the request
        // has begun. A refused link leaves loading off and the wait passes at once.
        model->submit();
        QTRY_VERIFY_WITH_TIMEOUT(!model->isLoading(), 5000);
    }
};

QString text(const Json &j) { return QString::fromStdString(j.get<std::string>()); }

} // namespace

// Each test builds its own rig or kit engine, and Qt runs a test anew for each row of its _data
// table, so recorded requests, events and picked times do not carry over from one row to the next.
class AddToMirelTest : public QObject {
    Q_OBJECT

private slots:
    // A non-empty "error" column marks a row that must send nothing; its "sent" and "type" stay
    // blank because the test returns before reading them.
    void linkChecks_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("icon");  // while typed; "" for none
        QTest::addColumn<QString>("error"); // after submit; "" when it is sent
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("type");

        const QString required = QStringLiteral("Meeting link is required");
        const QString invalid = QStringLiteral("Meeting link seems invalid, please check and enter again.");
        const QString unsupported =
            QStringLiteral("We currently support Google-meet, Zoom and Teams only, check if link is valid");
        QTest::newRow("empty") << "" << "" << required << "" << "";
        // Blanks give the "required" text and not the "invalid" one, so the link is trimmed before
        // it is tested for being empty.
        QTest::newRow("blanks only") << "   " << "" << required << "" << "";
        // Recognising a platform is looser than accepting a link: ten digits are enough for the
        // zoom icon, yet submit refuses them because they do not form a URL.
        QTest::newRow("bare zoom number: zoom icon, but not a URL") << "1234567890" << "ic_zoom_small" << invalid << "" << "";
        // The opposite case: a well-formed URL that belongs to none of the three platforms, so it
        // gets the "unsupported" text.
        QTest::newRow("other site") << "https://example.com/meeting" << "" << unsupported << "" << "";
        QTest::newRow("google without scheme gets https")
            << "meet.google.com/abc-defg-hij" << "ic_gmeet_small" << "" << "https://meet.google.com/abc-defg-hij"
            << "googlemeet";
        // The query part has to arrive unchanged, as the row expects "?pwd=x" in the sent link
        // too.
        QTest::newRow("zoom") << "https://zoom.us/j/1234567890?pwd=x" << "ic_zoom_small" << ""
                              << "https://zoom.us/j/1234567890?pwd=x" << "zoom";
        QTest::newRow("teams") << "https://teams.microsoft.com/l/meetup-join/abc" << "icon_microsoft_teams" << ""
                               << "https://teams.microsoft.com/l/meetup-join/abc" << "teams";
        // A link that already has a scheme keeps it: http stays http, and https is put in front
        // just where no scheme was typed.
        QTest::newRow("blanks around are trimmed before sending")
            << "  http://meet.google.com/abc-defg-hij  " << "ic_gmeet_small" << "" << "http://meet.google.com/abc-defg-hij"
            << "googlemeet";
    }
    // Splits on the "error" column. Refused rows check the message and that no request went out;
    // accepted rows wait for the answer and then compare the body that the service received.
    void linkChecks()
    {
        QFETCH(QString, typed);
        QFETCH(QString, icon);
        QFETCH(QString, error);
        QFETCH(QString, sent);
        QFETCH(QString, type);
        AddRig rig;
        rig.model->setLink(typed);
        // Read before submit, since the icon depends on the typed text alone and shows for links
        // that will be refused as well.
        QCOMPARE(rig.model->platformIcon(), icon);
        if (!error.isEmpty()) {
            rig.model->submit();
            // The checks run inside submit(), so the message is there as soon as it returns and no
            // waiting is needed.
            QCOMPARE(rig.model->errorText(), error);
            QVERIFY(!rig.model->isLoading());
            // Gives the event loop time to deliver a request sent by mistake. Without this pause
            // the list below would be empty even if one were on its way.
            QTest::qWait(20);
            QVERIFY(rig.creates().isEmpty());
            return;
        }
        rig.submitAndWait();
        QCOMPARE(rig.model->errorText(), QString());
        const Json body = rig.lastCreateBody();
        QCOMPARE(text(body["meeting_link"]), sent);
        QCOMPARE(text(body["meeting_type"]), type);
        // The dialog has no title of its own to send, so the body carries this fixed one whatever
        // the link.
        QCOMPARE(text(body["title"]), QStringLiteral("New Meeting"));
        // Just the form of the id is checked: twelve characters, each a lowercase letter or a
        // digit, with the pattern anchored at both ends.
        QVERIFY(QRegularExpression(QStringLiteral("^[a-z0-9]{12}$")).match(text(body["event_id"])).hasMatch());
    }

    // The icon follows every change; an error stays until a recognised link or a new submit.
    void iconAndErrorFollowTheLink()
    {
        // Walks one model through four links in a row, since the point is what is left over from
        // the previous step: the error outlives an unrecognised link and goes with a recognised
        // one, without a second submit.
        AddRig rig;
        rig.model->submit();
        QCOMPARE(rig.model->errorText(), QStringLiteral("Meeting link is required"));
        rig.model->setLink(QStringLiteral("https://example.com"));
        QCOMPARE(rig.model->platformIcon(), QString());
        QCOMPARE(rig.model->errorText(), QStringLiteral("Meeting link is required"));
        rig.model->setLink(QStringLiteral("https://zoom.us/j/98765"));
        QCOMPARE(rig.model->platformIcon(), QStringLiteral("ic_zoom_small"));
        QCOMPARE(rig.model->errorText(), QString());
        // Emptying the field has to take the icon away again, not leave the one from the last
        // recognised link.
        rig.model->setLink(QString());
        QCOMPARE(rig.model->platformIcon(), QString());
    }

    // The values -1 and "" mean that the picker is not used at all, which differs from picking
    // today (offset 0).
    void scheduledOrNow_data()
    {
        QTest::addColumn<int>("dayOffset"); // -1: no date picked
        QTest::addColumn<QString>("time");  // "" for none
        QTest::addColumn<QString>("dateLabel");
        QTest::addColumn<QString>("timeLabel");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("start");

        QTest::newRow("nothing picked: now") << -1 << "" << "Today, 5 Jan" << "Now" << "Join meeting" << "2026-01-05T09:00:00Z";
        // The time decides whether a meeting is scheduled. A date without a time changes the date
        // label, but the button and the sent start stay as if nothing had been picked.
        QTest::newRow("a date alone still sends now") << 1 << "" << "6 Jan" << "Now" << "Join meeting" << "2026-01-05T09:00:00Z";
        QTest::newRow("later today") << 0 << "10:30" << "Today, 5 Jan" << "10:30 AM" << "Schedule join" << "2026-01-05T10:30:00Z";
        // A time without a date counts for today. 08:15 lies before the clock's 09:00, so the
        // button keeps "Join meeting", yet the start goes out as 08:15 and is not raised to the
        // present.
        QTest::newRow("past time today is sent as it is") << -1 << "08:15" << "Today, 5 Jan" << "8:15 AM" << "Join meeting"
                                                           << "2026-01-05T08:15:00Z";
        // Covers the turn of the month and the 12-hour label: 19:05 shows as "7:05 PM" but is sent
        // as 19:05 UTC.
        QTest::newRow("a month ahead, evening") << 30 << "19:05" << "4 Feb" << "7:05 PM" << "Schedule join"
                                                << "2026-02-04T19:05:00Z";
    }
    // Labels and button are compared before a link is set, which shows that they follow the
    // pickers and the clock alone. The request is then sent to see which start those picks lead
    // to.
    void scheduledOrNow()
    {
        QFETCH(int, dayOffset);
        QFETCH(QString, time);
        QFETCH(QString, dateLabel);
        QFETCH(QString, timeLabel);
        QFETCH(QString, button);
        QFETCH(QString, start);
        AddRig rig;
        if (dayOffset >= 0)
            rig.model->pickDate(kNow.date().addDays(dayOffset));
        if (!time.isEmpty()) {
            const QTime t = QTime::fromString(time, QStringLiteral("HH:mm"));
            rig.model->pickTime(t.hour(), t.minute());
        }
        QCOMPARE(rig.model->dateLabel(), dateLabel);
        QCOMPARE(rig.model->timeLabel(), timeLabel);
        QCOMPARE(rig.model->buttonText(), button);
        rig.model->setLink(QStringLiteral("https://meet.google.com/abc-defg-hij"));
        rig.submitAndWait();
        const Json body = rig.lastCreateBody();
        QCOMPARE(text(body["start_time"]), start);
        // The dialog asks for no length, so the meeting is sent with its end equal to its start.
        QCOMPARE(text(body["end_time"]), start);
    }

    // Success: MEETING_STARTED without a meeting on the bus, the dialog closes, the toast shows,
    // and the demo lists the meeting (ongoing for now, upcoming for later).
    void successAnnouncesTheMeeting_data()
    {
        // "later" picks tomorrow at 09:30, half an hour past the clock's time of day; the other
        // row leaves both pickers alone.
        QTest::addColumn<bool>("later");
        QTest::newRow("now") << false;
        QTest::newRow("tomorrow") << true;
    }
    void successAnnouncesTheMeeting()
    {
        QFETCH(bool, later);
        AddRig rig;
        if (later) {
            rig.model->pickDate(kNow.date().addDays(1));
            rig.model->pickTime(9, 30);
        }
        // The same link serves below to find the new meeting in the lists, as the test does not
        // know the id it was given.
        rig.model->setLink(QStringLiteral("https://zoom.us/j/555000111"));
        rig.submitAndWait();
        QCOMPARE(rig.closes, 1);
        QCOMPARE(rig.toasts, QStringList{QStringLiteral("Meeting added successfully!")});
        // Closing and the toast are checked as soon as loading ends, while the event is given time
        // to arrive over the bus.
        QTRY_COMPARE(rig.events.size(), 1);
        QCOMPARE(rig.events[0].first, NotificationType::MEETING_STARTED);
        // The id must be absent, not merely empty: listeners learn that some meeting started, but
        // not which one.
        QCOMPARE(rig.events[0].second, std::optional<QString>());

        auto ongoing = await(requestOnGoingMeetings(rig.api.api(), {}));
        auto upcoming = await(requestUpcomingMeetingsPage(rig.api.api(), {}, 100, 1));
        auto has = [](const QList<CalendarMeetingPtr> &list) {
            return std::any_of(list.begin(), list.end(), [](const CalendarMeetingPtr &m) {
                return m->meetingLink == QStringLiteral("https://zoom.us/j/555000111");
            });
        };
        // Both lists are checked in both rows, so a meeting that appears in the two at once, or in
        // neither, fails. For "now" it is in ongoing alone, for "tomorrow" in upcoming alone.
        QCOMPARE(has(ongoing), !later);
        QCOMPARE(has(upcoming.meetings), later);
    }

    // Failure: the text under the field, the dialog stays, nothing announced. While the request
    // runs the pickers are inert; an answer after the dialog went away is dropped.
    void failureKeepsTheDialog()
    {
        // Two submits on one model: the first is refused while the dialog is open, the second
        // while it is being taken away.
        AddRig rig;
        rig.api.service.on("POST", "/meetings/", fake::Answer::failure(422, R"({"detail":"bad link"})"));
        rig.model->setLink(QStringLiteral("https://meet.google.com/abc-defg-hij"));
        rig.model->submit();
        QVERIFY(rig.model->isLoading());
        // Picks made while the request is out must leave no trace. The date label still says today
        // and no time is set, though both setters were called.
        rig.model->pickDate(kNow.date().addDays(3));
        rig.model->pickTime(11, 0);
        QCOMPARE(rig.model->dateLabel(), QStringLiteral("Today, 5 Jan"));
        QVERIFY(!rig.model->hasTime());
        QTRY_VERIFY(!rig.model->isLoading());
        // The service's own "bad link" is not shown; the user gets this fixed sentence instead.
        QCOMPARE(rig.model->errorText(), QStringLiteral("Error creating meetings, please check the link and try again"));
        // A close, toast or event that came shortly after the error would slip past checks made at
        // once, so they are given a moment to appear.
        QTest::qWait(20);
        QCOMPARE(rig.closes, 0);
        QVERIFY(rig.toasts.isEmpty());
        QVERIFY(rig.events.isEmpty());

        fake::Answer slow = fake::Answer::failure(422, R"({"detail":"bad link"})");
        // The delay keeps the answer back long enough for unmount() to run first, which is the
        // order this part is about.
        slow.delay = std::chrono::milliseconds(100);
        // Takes the first prepared answer away, so that the slow one is what the second submit
        // meets.
        rig.api.service.clearAnswers();
        rig.api.service.on("POST", "/meetings/", slow);
        rig.model->submit();
        // A new submit clears the old error straight away, before any answer. The check after the
        // wait relies on this: an error text there could come from the second answer alone.
        QCOMPARE(rig.model->errorText(), QString());
        rig.model->unmount();
        // Shows that the second request did reach the service after unmount(). Otherwise an empty
        // error text might just mean that nothing had been sent.
        QTRY_COMPARE(rig.creates().size(), 2);
        // Longer than the 100 ms delay, so the late answer has had its time to arrive and be
        // dropped.
        QTest::qWait(250);
        QCOMPARE(rig.model->errorText(), QString());
        QCOMPARE(rig.closes, 0);
    }

    // The pickers alone load cleanly; their range and answers.
    void pickersOnTheirOwn()
    {
        // Uses no view model: the pickers are loaded by themselves and report into one list, so
        // the comparison at the end checks the order of the answers as well as their values.
        KitEngine kit(QStringLiteral("pickers"));
        QQuickItem *host = kit.create(R"(Item {
            id: host
            anchors.fill: parent
            property var answers: []
            KitDatePicker {
                objectName: "date"
                firstDay: "2026-01-05"; lastDay: "2027-01-05"
                onPicked: (y, m, d) => host.answers = host.answers.concat(["date " + y + "-" + m + "-" + d])
                onCancelled: host.answers = host.answers.concat(["date cancelled"])
            }
            KitTimePicker {
                objectName: "time"
                onPicked: (h, m) => host.answers = host.answers.concat(["time " + h + ":" + m])
            }
        })");
        QVERIFY2(host, qPrintable(kit.warnings()));
        QObject *date = host->findChild<QObject *>(QStringLiteral("date"));
        QObject *time = host->findChild<QObject *>(QStringLiteral("time"));
        // Untyped parameters of a QML function are seen as QVariant from C++, so the arguments
        // have to be wrapped this way for the call to find its method.
        QMetaObject::invokeMethod(date, "openAt", Q_ARG(QVariant, QStringLiteral("2026-01-05")));
        QTRY_VERIFY(date->property("opened").toBool());
        // The day before firstDay is still drawn in the grid but cannot be chosen.
        QCOMPARE(kit.find(QStringLiteral("day-2026-01-04"))->isEnabled(), false);
        // A week below is a row below: the grid has the height of its six rows.
        QVERIFY(kit.find(QStringLiteral("day-2026-01-12"))->mapToScene({0, 0}).y()
                >= kit.find(QStringLiteral("day-2026-01-05"))->mapToScene({0, 0}).y() + 36);
        // January 2026 holds the first allowed day, so there is no earlier month to go to.
        QCOMPARE(kit.find(QStringLiteral("datePickerPrevious"))->isEnabled(), false);
        // Raises the button's signal directly instead of moving a pointer, so this step does not
        // depend on where the item is on screen.
        QMetaObject::invokeMethod(kit.find(QStringLiteral("datePickerNext")), "clicked");
        QMetaObject::invokeMethod(kit.find(QStringLiteral("day-2026-02-14")), "clicked");
        QTRY_VERIFY(!date->property("visible").toBool());
        // The other end of the range: January 2027 is the last month, and the 6th is one day past
        // lastDay.
        QMetaObject::invokeMethod(date, "openAt", Q_ARG(QVariant, QStringLiteral("2027-01-01")));
        QCOMPARE(kit.find(QStringLiteral("datePickerNext"))->isEnabled(), false);
        QCOMPARE(kit.find(QStringLiteral("day-2027-01-06"))->isEnabled(), false);
        QMetaObject::invokeMethod(kit.find(QStringLiteral("datePickerCancel")), "clicked");
        QTRY_VERIFY(!date->property("visible").toBool());

        // Confirming without turning a wheel must give back the time it was opened with. Seven
        // minutes past midnight and 23:59 test this at both ends of the day, where a 12-hour wheel
        // could go wrong.
        QMetaObject::invokeMethod(time, "openAt", Q_ARG(QVariant, 0), Q_ARG(QVariant, 7));
        QTRY_VERIFY(time->property("opened").toBool());
        QMetaObject::invokeMethod(kit.find(QStringLiteral("timePickerOk")), "clicked");
        QMetaObject::invokeMethod(time, "openAt", Q_ARG(QVariant, 23), Q_ARG(QVariant, 59));
        QMetaObject::invokeMethod(kit.find(QStringLiteral("timePickerOk")), "clicked");
        // The mouse wheel turns the wheels: a notch down the minutes past 59 to 00, a notch up
        // the hours from 11 to 10, and two half notches (a touchpad) add up to one more.
        QMetaObject::invokeMethod(time, "openAt", Q_ARG(QVariant, 23), Q_ARG(QVariant, 59));
        QTRY_VERIFY(time->property("opened").toBool());
        // Renders a frame, so the wheels have been laid out before their centres are used as
        // positions.
        kit.view()->grabWindow();
        // Sends a real wheel event to the window at the item's centre, so it takes the usual way
        // through the scene. A delta of 120 is one notch; 60 is half a notch.
        const auto turn = [&](const char *wheel, int delta) {
            QQuickItem *item = kit.find(QLatin1String(wheel));
            const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
            QWheelEvent event(at, kit.view()->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, delta), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QGuiApplication::sendEvent(kit.view(), &event);
        };
        turn("timePickerMinute", -120);
        turn("timePickerHour", 120);
        turn("timePickerPeriod", 60);
        turn("timePickerPeriod", 60);   // PM to AM
        // Waits for the minute wheel to come to rest on 00 before OK reads the time.
        QTRY_COMPARE(kit.find(QStringLiteral("timePickerMinute"))->property("currentIndex").toInt(), 0);
        QMetaObject::invokeMethod(kit.find(QStringLiteral("timePickerOk")), "clicked");
        // The last entry puts the turns together: 23:59 is 11:59 PM, the minutes go to 00, the
        // hour to 10 and the period to AM, which gives 10:00. Numbers are joined without leading
        // zeros, hence "0:7" and "10:0".
        QTRY_COMPARE(host->property("answers").toStringList(),
                     (QStringList{"date 2026-2-14", "date cancelled", "time 0:7", "time 23:59", "time 10:0"}));
        QCOMPARE(kit.warnings(), QString());
    }

    // The dialog in its sheet: type a link, pick tomorrow and the offered time, join.
    void drivenThroughTheView()
    {
        // The rig is declared before the engine, so the engine and the dialog's items are
        // destroyed first, while the model they use still exists.
        AddRig rig;
        KitEngine kit(QStringLiteral("addByLink"));
        kit.view()->show();
        QVERIFY(QTest::qWaitForWindowExposed(kit.view()));
        // Key presses go to the focused item of an active window, so the window has to be shown
        // and activated before any typing.
        kit.view()->requestActivate();
        OverlayEntry *entry = openBottomSheet(
            kit.engine(),
            OverlayContent{QUrl(QStringLiteral("qrc:/Mirel/qml/pages/meetings/AddToMirelContent.qml")),
                           {{QStringLiteral("model"), QVariant::fromValue<QObject *>(rig.model.get())}}},
            SheetStyle{16});
        // The entry deletes itself once finished, so whether it finished is read right there.
        bool entryFinished = false;
        // The ports are replaced at this point because closing needs the entry, which exists only
        // after the sheet was opened. The toast port is left empty, so the join below also runs
        // without one.
        rig.model->setPorts(AddToMirelPorts{[&rig, entry, &entryFinished] {
                                                ++rig.closes;
                                                entry->close(true);
                                                entryFinished = entry->isFinished();
                                            },
                                            {}});
        QQuickItem *field = nullptr;
        // The content may appear some time after the sheet opens. The assignment sits inside the
        // condition so that each retry looks the field up again.
        QTRY_VERIFY((field = kit.find(QStringLiteral("linkField"))));
        QCOMPARE(kit.find(QStringLiteral("joinMeetingButton"))->property("text").toString(), QStringLiteral("Join meeting"));

        // The link card keeps its height when the platform icon shows (the icon is 24, the text less).
        const qreal emptyCardHeight = kit.find(QStringLiteral("linkCard"))->height();
        QCOMPARE(emptyCardHeight, 48.0);
        field->forceActiveFocus();
        // Typed one key at a time, so the model goes through each unfinished link on the way to
        // the full one.
        for (const char c : QByteArray("meet.google.com/abc-defg-hij"))
            QTest::keyClick(kit.view(), c);
        // The model keeps the text as typed. The https scheme is absent here and appears just in
        // the request, as the check of the body shows.
        QCOMPARE(rig.model->link(), QStringLiteral("meet.google.com/abc-defg-hij"));
        QTRY_VERIFY(kit.find(QStringLiteral("platformIcon"))->isVisible());
        QCOMPARE(kit.find(QStringLiteral("linkCard"))->height(), emptyCardHeight);

        QMetaObject::invokeMethod(kit.find(QStringLiteral("dateField")), "clicked");
        QTRY_VERIFY(kit.find(QStringLiteral("day-2026-01-06")));
        QMetaObject::invokeMethod(kit.find(QStringLiteral("day-2026-01-06")), "clicked");
        QCOMPARE(rig.model->dateLabel(), QStringLiteral("6 Jan"));

        QMetaObject::invokeMethod(kit.find(QStringLiteral("timeField")), "clicked");
        QTRY_VERIFY(kit.find(QStringLiteral("timePickerOk")));
        // Being found is not enough, as the button may exist before the picker is shown; both are
        // waited for in turn.
        QTRY_VERIFY(kit.find(QStringLiteral("timePickerOk"))->isVisible());
        QMetaObject::invokeMethod(kit.find(QStringLiteral("timePickerOk")), "clicked");
        // The picker offers the clock's present time and OK takes it unchanged. Together with
        // tomorrow's date that lies ahead of the clock, so the button turns to "Schedule join".
        QCOMPARE(rig.model->timeLabel(), QStringLiteral("9:00 AM"));
        QCOMPARE(kit.find(QStringLiteral("joinMeetingButton"))->property("text").toString(), QStringLiteral("Schedule join"));

        QMetaObject::invokeMethod(kit.find(QStringLiteral("joinMeetingButton")), "clicked");
        QTRY_COMPARE(rig.closes, 1);
        // Reads the flag stored in the close port and not the entry itself, which may already be
        // gone by this line.
        QVERIFY(entryFinished);
        const Json body = rig.lastCreateBody();
        QCOMPARE(text(body["meeting_link"]), QStringLiteral("https://meet.google.com/abc-defg-hij"));
        QCOMPARE(text(body["start_time"]), QStringLiteral("2026-01-06T09:00:00Z"));
        // Checked last, so that warnings from the sheet, the pickers and the closing are all
        // covered.
        QCOMPARE(kit.warnings(), QString());
    }
};

// Provides main() with a Qt application object. The include after it brings in the moc code, which
// a Q_OBJECT class declared in a .cpp needs for its slots to be found and run.
QTEST_MAIN(AddToMirelTest)
#include "test_add_to_mirel.moc"
