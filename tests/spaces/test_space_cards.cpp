// The space cards: the momentum bar's fill, colours, icon and pill text by percentage and status;
// the space card's optional parts; the meeting card's attendee line; and the card views drawn
// offscreen from the presenter maps.
#include "presentation/spaces/space_cards.h"
#include "presentation/spaces/space_more_sheet.h"

#include "support/kit_harness.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace mirel;
using test::KitEngine;

namespace {

// QtTest checks every streamed value against its column's type, so an empty cell needs a typed
// empty optional; a bare std::nullopt would not match.
const std::optional<double> kMissing;
const std::optional<QString> kNoStatus;

QString text(QQuickItem *item) { return item ? item->property("text").toString() : QStringLiteral("<none>"); }

} // namespace

// A slot with a matching _data slot runs once for each of its rows. The slots that draw QML build
// their own KitEngine and end by asking it for warnings, so a broken binding fails the test even
// when the checked values are right.
class SpaceCardsTest : public QObject {
    Q_OBJECT
private slots:
    // The expected fill is (percentage + 100) / 200 held to 0..1, so -100 is an empty bar, 0 half
    // and 100 full. The bar colour and the pill border are separate columns because they do not
    // always come from the same colour.
    void momentumBar_data()
    {
        QTest::addColumn<std::optional<double>>("percentage");
        QTest::addColumn<std::optional<QString>>("status");
        QTest::addColumn<double>("fill");
        QTest::addColumn<QString>("pill");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("statusText");
        QTest::addColumn<QColor>("barColor");
        QTest::addColumn<QColor>("pillBorder");

        // Both helpers wrap a literal in the exact optional type that its column declares.
        const auto s = [](const char *t) { return std::optional<QString>(QString::fromLatin1(t)); };
        const auto p = [](double v) { return std::optional<double>(v); };
        // The values are 0xAARRGGBB. The rising, dropping and at_risk rows expect the bar's own
        // colour at alpha 0x29 as border, whereas stable and surge share greenBorder, so a stable
        // bar is blue with a green border.
        const QColor rising = QColor::fromRgba(0xFF4CAF50);
        const QColor stable = QColor::fromRgba(0xFF0BAEFF);
        const QColor greenBorder = QColor::fromRgba(0x2925D366);

        // The fill comes from the unrounded number: (12.6 + 100) / 200 = 0.563, where the rounded
        // 13 of the text would give 0.565.
        QTest::newRow("12.6 rounds up") << p(12.6) << s("rising") << 0.563 << "+13% momentum"
                                        << "ic_rising" << "Rising" << rising << QColor::fromRgba(0x294CAF50);
        // Only values from zero up are rounded in the text; this one stays -12.5, and its fill is
        // 87.5 / 200 = 0.4375.
        QTest::newRow("-12.5 keeps its decimals") << p(-12.5) << s("dropping") << 0.4375 << "-12.5% momentum"
                                                  << "ic_dropping" << "Dropping" << QColor::fromRgba(0xFFF19E0F)
                                                  << QColor::fromRgba(0x29F19E0F);
        // The status text only changes letter case: the first letter goes up and the underscore
        // stays, hence "At_risk".
        QTest::newRow("whole negative gets .0") << p(-12.0) << s("at_risk") << 0.44 << "-12.0% momentum"
                                                << "ic_risk" << "At_risk" << QColor::fromRgba(0xFFFF9092)
                                                << QColor::fromRgba(0x29FF9092);
        // Negative zero compares equal to zero, yet it takes the negative form "-0.0%", while the
        // plain 0 of the last row gives "+0%". A simple "less than zero" test could not tell the
        // two apart.
        QTest::newRow("negative zero") << p(-0.0) << s("stable") << 0.5 << "-0.0% momentum"
                                       << "ic_stable" << "Stable" << stable << greenBorder;
        // A missing percentage is drawn just like 0: fill 0.5 and "+0%". The status still picks
        // its own style.
        QTest::newRow("missing: half full, +0") << kMissing << s("surge") << 0.5 << "+0% momentum"
                                                << "ic_surge" << "Surge" << QColor::fromRgba(0xFF25D366) << greenBorder;
        // This row and the next show that the status is matched whatever its letter case, and that
        // its text is normalised to "Rising". The fill is 140 / 200 = 0.7.
        QTest::newRow("Rising") << p(40) << s("Rising") << 0.7 << "+40% momentum"
                                << "ic_rising" << "Rising" << rising << QColor::fromRgba(0x294CAF50);
        QTest::newRow("RISING") << p(40) << s("RISING") << 0.7 << "+40% momentum"
                                << "ic_rising" << "Rising" << rising << QColor::fromRgba(0x294CAF50);
        // An unknown status borrows the icon and colours of stable but keeps its own word, with
        // the first letter raised and the others lowered.
        QTest::newRow("unknown status: stable style, own text") << p(5) << s("sIDEWAYS") << 0.525 << "+5% momentum"
                                                                << "ic_stable" << "Sideways" << stable << greenBorder;
        // 350 / 200 = 1.75 is cut to 1.0 for the fill alone; the text still tells the real value.
        QTest::newRow("above 100 fills, text unclamped") << p(250) << s("surge") << 1.0 << "+250% momentum"
                                                         << "ic_surge" << "Surge" << QColor::fromRgba(0xFF25D366)
                                                         << greenBorder;
        // The lower end works the same way: -150.25 / 200 is below zero, so the fill is 0.0, and
        // the text keeps both decimals.
        QTest::newRow("below -100 empties") << p(-250.25) << s("at_risk") << 0.0 << "-250.25% momentum"
                                            << "ic_risk" << "At_risk" << QColor::fromRgba(0xFFFF9092)
                                            << QColor::fromRgba(0x29FF9092);
        // No status at all: the bar is drawn in the surge colour, the icon and pill as stable.
        QTest::newRow("no status") << p(0) << kNoStatus << 0.5 << "+0% momentum"
                                   << "ic_stable" << "" << QColor::fromRgba(0xFF25D366) << greenBorder;
    }
    void momentumBar()
    {
        QFETCH(std::optional<double>, percentage);
        QFETCH(std::optional<QString>, status);
        QFETCH(double, fill);
        QFETCH(QString, pill);
        QFETCH(QString, icon);
        QFETCH(QString, statusText);
        QFETCH(QColor, barColor);
        QFETCH(QColor, pillBorder);

        const MomentumBarView v = presentMomentumBar(percentage, status);
        // An absolute tolerance is used because QCOMPARE's for doubles is relative and shrinks to
        // nothing when the expected fill is 0.0.
        QVERIFY2(std::fabs(v.fill - fill) < 1e-9, qPrintable(QString::number(v.fill)));
        QCOMPARE(v.pillText, pill);
        QCOMPARE(v.icon, icon);
        QCOMPARE(v.statusText, statusText);
        QCOMPARE(v.barColor, barColor);
        QCOMPARE(v.pillBorder, pillBorder);
    }

    // Negative values are printed with the fewest digits that still read back as the same double,
    // so -33.3 must not turn into a long tail of digits.
    void negativePillTextIsTheShortestDecimal_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("one decimal") << -0.1 << "-0.1% momentum";
        QTest::newRow("no float noise") << -33.3 << "-33.3% momentum";
        // The exponent has no leading zero: "-1e-7", where C's printf would write "-1e-07". A
        // change of formatting function is likely to break this row first.
        QTest::newRow("tiny uses an exponent") << -1e-7 << "-1e-7% momentum";
        QTest::newRow("huge uses an exponent") << -1e21 << "-1e+21% momentum";
    }
    void negativePillTextIsTheShortestDecimal()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        // The formatter is called directly, so these rows need neither a status nor a bar.
        QCOMPARE(momentumPillText(value), text);
    }

    // The user is counted among the attendees, so n of them read as "You + (n - 1) more". Both 0
    // and 1 give a bare "You", which keeps an empty list from showing -1.
    void attendeeLine_data()
    {
        QTest::addColumn<int>("attendees");
        QTest::addColumn<QString>("line");
        QTest::newRow("none") << 0 << "You";
        QTest::newRow("one") << 1 << "You";
        QTest::newRow("two") << 2 << "You + 1 more";
        QTest::newRow("five") << 5 << "You + 4 more";
    }
    void attendeeLine()
    {
        QFETCH(int, attendees);
        QFETCH(QString, line);
        RecentMeetingOverview meeting;
        meeting.id = QStringLiteral("m1");
        // Only the number of entries matters to the line; their text is filler and must not appear
        // in the result.
        for (int i = 0; i < attendees; ++i)
            meeting.attendees << QStringLiteral("p%1@example.com").arg(i);
        QCOMPARE(presentSpaceMeetingCard(meeting, QDateTime::currentDateTime()).attendees, line);
    }

    void meetingCardPlatformAndDates()
    {
        // A fixed "now" on the day after the meeting keeps the expected weekday independent of the
        // day the test runs. The JSON times carry no zone, so 10:00 in the data is 10:00 on the
        // card.
        const QDateTime now(QDate(2026, 3, 10), QTime(9, 0));
        auto meeting = RecentMeetingOverview::fromJson(Json::parse(
            R"({"id":"m1","title":"Sync","start_time":"2026-03-09T10:00:00","end_time":"2026-03-09T10:30:00",)"
            R"("meeting_type":"zoom","attendees":["a","b","c","d"],"tldr":"Shipped"})"));
        auto v = presentSpaceMeetingCard(meeting, now);
        QCOMPARE(v.platformIcon, QStringLiteral("ic_zoom_small"));
        // The line is the day, the time range and a closing bullet, and that last bullet is part
        // of the presenter's text.
        QCOMPARE(v.dateLine, QStringLiteral("Mon \u2022 10:00 AM - 10:30 AM \u2022"));
        QCOMPARE(v.attendees, QStringLiteral("You + 3 more"));

        // No end time: the range is empty; a missing type is drawn as a voice note.
        meeting = RecentMeetingOverview::fromJson(Json::parse(R"({"id":"m2","start_time":"2026-03-09T10:00:00"})"));
        v = presentSpaceMeetingCard(meeting, now);
        QCOMPARE(v.platformIcon, QStringLiteral("ic_voice_note_small"));
        // The two spaces between the bullets are where the range would stand: an empty range does
        // not remove its separators.
        QCOMPARE(v.dateLine, QStringLiteral("Mon \u2022  \u2022"));
        // A title absent from the JSON becomes an empty string, and QCOMPARE treats a null and an
        // empty QString as equal.
        QCOMPARE(v.title, QString());
    }

    // The platform icon by meeting type, each one a picture the app has.
    void meetingCardPlatformIcon_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("icon");
        // The types come in mixed letter case on purpose, such as "Zoom" here and "zoom" in the
        // test above, and both must find the same icon. A type with no icon of its own falls back
        // to the voice note.
        QTest::newRow("google meet") << "googlemeet" << "g_meet";
        QTest::newRow("zoom") << "Zoom" << "ic_zoom_small";
        QTest::newRow("teams") << "teams" << "icon_microsoft_teams";
        QTest::newRow("voice note") << "voiceNote" << "ic_voice_note_small";
        QTest::newRow("unknown") << "webex" << "ic_voice_note_small";
    }
    void meetingCardPlatformIcon()
    {
        // Each row is checked in three steps: the name the presenter picks, the picture behind
        // that name, and the image as the card draws it.
        QFETCH(QString, type);
        QFETCH(QString, icon);
        RecentMeetingOverview meeting;
        meeting.meetingType = type;
        const QString shown = presentSpaceMeetingCard(meeting, QDateTime::currentDateTime()).platformIcon;
        QCOMPARE(shown, icon);
        // The presenter returns a bare name and the card needs a file, so a renamed or unbundled
        // picture is caught here, before any QML runs.
        QVERIFY(QFile::exists(QStringLiteral(":/Mirel/assets/images/%1.svg").arg(shown)));

        // Drawn 20 x 20 at the title's end.
        KitEngine kit(QStringLiteral("spacePlatform"));
        meeting.title = QStringLiteral("Roadmap review");
        QQuickItem *card = kit.create(
            "import \"qrc:/Mirel/qml/pages/spaces\"\nSpaceMeetingsCard { width: 400 }",
            {{QStringLiteral("card"), presentSpaceMeetingCard(meeting, QDateTime::currentDateTime()).toVariantMap()}});
        // If the QML cannot be created the item is null, and the collected warnings are the only
        // account of the reason.
        QVERIFY2(card, qPrintable(kit.warnings()));
        QQuickItem *platform = kit.find(QStringLiteral("spaceMeetingPlatform"));
        // The image may become ready only after creation, so the status is polled. A failed load
        // never reaches 1 and ends in a timeout.
        QTRY_COMPARE(platform->property("status").toInt(), 1); // Image.Ready
        QCOMPARE(platform->size(), QSizeF(20, 20));
        // Pictures are saved only when the variable names a folder. Files are named by icon, so
        // the voice note and unknown rows write to the same one.
        if (const QString grab = qEnvironmentVariable("MIREL_GRAB_DIR"); !grab.isEmpty())
            kit.view()->grabWindow().save(grab + "/space_meeting_card_" + shown + ".png");
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    // The four parts depend on different fields: the description on its own text, the add button
    // and the count line on the number of meetings, and the bar on the momentum data.
    void spaceCardParts_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("addMeeting");
        QTest::addColumn<QString>("countLine");
        QTest::addColumn<bool>("bar");
        const QString fixed = QStringLiteral(
            "No summaries available. Add a meeting here, and Mirel will automatically create momentum, "
            "decisions, and an execution board.");
        // An empty description counts as a missing one and gives the fixed text. No count at all
        // is treated like zero in the next row.
        QTest::newRow("empty space") << QByteArray(R"({"id":"s","name":"A","description":""})") << fixed << true
                                     << QString() << false;
        QTest::newRow("zero meetings") << QByteArray(R"({"id":"s","meetings_count":0})") << fixed << true
                                       << QString() << false;
        QTest::newRow("three meetings, with momentum")
            << QByteArray(R"({"id":"s","description":"Q3","meetings_count":3,)"
                          R"("space_momentum":{"momentum_bar":12.6,"momentum_status":"rising"}})")
            << "Q3" << false << "3 meetings" << true;
        // The count is spelled "meeting_count" here and "meetings_count" above, and both must be
        // read. The fixed text appears although there are meetings, because it depends only on the
        // description.
        QTest::newRow("momentum without status has no bar")
            << QByteArray(R"({"id":"s","meeting_count":2,"space_momentum":{"momentum_bar":5}})")
            << fixed << false << "2 meetings" << false;
    }
    void spaceCardParts()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, description);
        QFETCH(bool, addMeeting);
        QFETCH(QString, countLine);
        QFETCH(bool, bar);
        const SpaceCardView v = presentSpaceCard(Space::fromJson(Json::parse(json.constData())));
        QCOMPARE(v.description, description);
        QCOMPARE(v.showAddMeeting, addMeeting);
        QCOMPARE(v.meetingCountText, countLine);
        // Only the presence of the bar is checked here; momentumBar() covers how it looks.
        QCOMPARE(v.momentum.has_value(), bar);
    }

    // The names are used in both directions, so each must turn back into the action it came from.
    // The final comparison also pins the order of the sheet's rows.
    void moreSheetActionsRoundTrip()
    {
        QStringList names;
        for (const MoreItem &item : spaceMoreItems()) {
            names << wire::enumName(item.action);
            QCOMPARE(wire::enumFromName<MoreItemEnum>(names.last()), item.action);
        }
        // "delete" is the name of MoreItemEnum::remove, since delete is a reserved word in C++ and
        // cannot name an enumerator.
        QCOMPARE(names, (QStringList{"chat", "file", "meeting", "edit", "delete"}));
    }

    // The views drawn offscreen from the presenter maps: texts land where they belong, optional
    // parts hide, taps reach the signals, and nothing warns.
    void spaceCardView()
    {
        KitEngine kit(QStringLiteral("spaceCard"));
        // A negative number goes with a rising status on purpose: the pill text follows the number
        // and the status text follows the status, and neither corrects the other.
        const Space space = Space::fromJson(Json::parse(
            R"({"id":"s","name":"Launch","category":"Product","latest":"Pricing agreed","meetings_count":3,)"
            R"("space_momentum":{"momentum_bar":-12.5,"momentum_status":"RISING"}})"));
        // The wrapper counts the card's signals in two QML properties, which the test can then
        // read from C++ by name.
        QQuickItem *card = kit.create("import \"qrc:/Mirel/qml/pages/spaces\"\n"
                                      "SpacesCard { width: 400; property int taps: 0; property int more: 0\n"
                                      "  onTapped: taps++; onMoreClicked: more++ }",
                                      {{QStringLiteral("card"), presentSpaceCard(space).toVariantMap()}});
        QVERIFY2(card, qPrintable(kit.warnings()));
        QCOMPARE(text(kit.find(QStringLiteral("spaceName"))), QStringLiteral("Launch"));
        QCOMPARE(text(kit.find(QStringLiteral("statusPillText"))), QStringLiteral("Product"));
        QCOMPARE(text(kit.find(QStringLiteral("momentumPillText"))), QStringLiteral("-12.5% momentum"));
        QCOMPARE(text(kit.find(QStringLiteral("momentumStatus"))), QStringLiteral("Rising"));
        QCOMPARE(text(kit.find(QStringLiteral("spaceMeetingCount"))), QStringLiteral("3 meetings"));
        QVERIFY(!kit.find(QStringLiteral("spaceAddMeeting"))->isVisible());
        QVERIFY(kit.find(QStringLiteral("spaceLatest"))->isVisible());
        QQuickItem *fill = kit.find(QStringLiteral("momentumFill"));
        // The fraction is (-12.5 + 100) / 200 = 0.4375, here applied to the track's real width.
        QCOMPARE(fill->width(), kit.find(QStringLiteral("momentumTrack"))->width() * 0.4375);

        // The more button lies inside the tappable card. One click on it and one on the
        // description must give one count each; a click that reached both handlers would make taps
        // 2.
        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, test::centreOf(kit.find(QStringLiteral("spaceMore"))));
        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, test::centreOf(kit.find(QStringLiteral("spaceDescription"))));
        QCOMPARE(card->property("more").toInt(), 1);
        QCOMPARE(card->property("taps").toInt(), 1);
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    void emptySpaceCardAndMeetingCardViews()
    {
        // A space with nothing but an id must still draw. The unused parts exist and are hidden,
        // so they are tested with isVisible() and not by a failed lookup.
        KitEngine kit(QStringLiteral("spaceEmpty"));
        QQuickItem *card = kit.create("import \"qrc:/Mirel/qml/pages/spaces\"\n"
                                      "SpacesCard { width: 400; property int adds: 0; onAddMeetingClicked: adds++ }",
                                      {{QStringLiteral("card"),
                                        presentSpaceCard(Space::fromJson(Json::parse(R"({"id":"s"})"))).toVariantMap()}});
        QVERIFY2(card, qPrintable(kit.warnings()));
        QQuickItem *add = kit.find(QStringLiteral("spaceAddMeeting"));
        QVERIFY(add->isVisible());
        QVERIFY(!kit.find(QStringLiteral("spaceMomentum"))->isVisible());
        QVERIFY(!kit.find(QStringLiteral("spaceCategory"))->isVisible());
        QVERIFY(!kit.find(QStringLiteral("spaceMeetingCount"))->isVisible());
        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, test::centreOf(add));
        QCOMPARE(card->property("adds").toInt(), 1);

        RecentMeetingOverview meeting;
        meeting.id = QStringLiteral("m");
        meeting.title = QStringLiteral("Retro");
        // The second card is placed lower in the same window, so the warnings check at the end
        // covers both cards.
        QQuickItem *meetingCard = kit.create(
            "import \"qrc:/Mirel/qml/pages/spaces\"\nSpaceMeetingsCard { y: 400; width: 400 }",
            {{QStringLiteral("card"), presentSpaceMeetingCard(meeting, QDateTime::currentDateTime()).toVariantMap()}});
        QVERIFY2(meetingCard, qPrintable(kit.warnings()));
        QCOMPARE(text(kit.find(QStringLiteral("spaceMeetingAttendees"))), QStringLiteral("You"));
        QVERIFY(!kit.find(QStringLiteral("spaceMeetingTldr"))->isVisible());
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    // The actions sheet offscreen: a tapped row closes it with that row's action.
    void moreSheetAnswersTheTappedAction()
    {
        KitEngine kit(QStringLiteral("spaceMore"));
        // The outer optional tells whether the sheet has answered yet, the inner one what it
        // answered; a single optional could not tell a dismissed sheet from one still open.
        std::optional<std::optional<MoreItemEnum>> result;
        // The coroutine starts at once and carries on after its returned task is dropped. The
        // sheet's task is a by-value parameter and so lives in the coroutine's frame; a lambda
        // capture would die with the temporary lambda. The result is held by reference and must
        // outlive the wait.
        [](auto task, auto &out) -> QCoro::Task<> { out.emplace(co_await std::move(task)); }(
            showSpaceMoreSheet(kit.engine()), result);
        // The click position is worked out once, so the sheet must have finished opening; a row
        // still on the move would not be under the pointer.
        QVERIFY(QTest::qWaitFor([&] {
            QQuickItem *frame = kit.find(QStringLiteral("bottomSheetFrame"));
            return frame && frame->property("progress").toReal() >= 1.0;
        }));
        QQuickItem *row = kit.find(QStringLiteral("spaceMore_delete"));
        QVERIFY(row);
        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, test::centreOf(row));
        QVERIFY(QTest::qWaitFor([&] { return result.has_value(); }));
        QCOMPARE(*result, std::optional<MoreItemEnum>(MoreItemEnum::remove));
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    void sharedWidgetViews()
    {
        KitEngine kit(QStringLiteral("spaceShared"));
        QQuickItem *empty = kit.create("import \"qrc:/Mirel/qml/pages/spaces\"\n"
                                       "SpaceEmptyStateScreen { width: 400; height: 500; property int clicks: 0\n"
                                       "  title: 'No spaces yet'; subtitle: 'Create one'; onButtonClicked: clicks++ }");
        QVERIFY2(empty, qPrintable(kit.warnings()));
        // No label: no button.
        QVERIFY(!kit.find(QStringLiteral("emptyStateButton"))->isVisible());
        // The label is set after creation, so the button has to appear through its binding and not
        // only through its initial value.
        empty->setProperty("buttonLabel", QStringLiteral("Create space"));
        empty->setProperty("fullWidth", true);
        QQuickItem *button = kit.find(QStringLiteral("emptyStateButton"));
        QVERIFY(button->isVisible());
        QCOMPARE(button->width(), 400.0);
        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, test::centreOf(button));
        QCOMPARE(empty->property("clicks").toInt(), 1);
        // The first item is deleted so that it is out of the window before the list is created
        // there.
        delete empty;

        QQuickItem *list = kit.create("import \"qrc:/Mirel/qml/pages/spaces\"\n"
                                      "SpacesListShimmerLoading { width: 400; rowCount: 3; running: false }");
        QVERIFY2(list, qPrintable(kit.warnings()));
        // Rows are numbered from 0, so a rowCount of 3 makes 0, 1 and 2, and there must be no 3.
        QVERIFY(kit.find(QStringLiteral("spacesCardShimmer_2")));
        QVERIFY(!kit.find(QStringLiteral("spacesCardShimmer_3")));
        // The row is 32 narrower than the list's width of 400.
        QCOMPARE(kit.find(QStringLiteral("spacesCardShimmer_0"))->width(), 368.0);
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }
};

// The macro supplies main() and runs the private slots. The .moc include after it is needed
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(SpaceCardsTest)
#include "test_space_cards.moc"
