// The frame and rename dialogs in a real engine over the demo service: both load without QML
// warnings, chips drawn as chosen, and each dialog driven through its view (tap chips, type,
// Save) to the request, its answer and the record.
#include "../api/api_rig.h"
#include "data/services/meetings_manager.h"
#include "presentation/meetings/frame_meeting_dialog.h"
#include "presentation/meetings/rename_meeting_dialog.h"
#include "presentation/ui_kit/feedback/custom_toast.h"
#include "presentation/ui_kit/feedback/snack_bar_messenger.h"
#include "presentation/ui_kit/overlay_host.h"
#include "support/kit_harness.h"

#include <QQuickView>
#include <QtTest>

using namespace mirel;
using namespace mirel::test;
using fake::Answer;

namespace {

const QString kMeetingId = QStringLiteral("demo-upcoming-01");

void tap(KitEngine &kit, const QString &objectName)
{
    // A tap on a chip rebuilds the chips; their places are set when the window is next polished,
    // which a grab does at once (else a quick second tap may aim at a chip not yet laid out).
    kit.view()->grabWindow();
    QQuickItem *item = kit.find(objectName);
    QVERIFY2(item, qPrintable(objectName));
    QTest::mouseClick(kit.view(), Qt::LeftButton, {}, centreOf(item));
}

// Runs a dialog's task in the background and keeps its answer.
struct Pending {
    std::optional<bool> answer;

    void start(QCoro::Task<bool> task)
    {
        [](QCoro::Task<bool> t, std::optional<bool> &out) -> QCoro::Task<> { out = co_await std::move(t); }(
            std::move(task), answer);
    }
    bool wait() { return QTest::qWaitFor([this] { return answer.has_value(); }, 5000); }
};

CalendarMeetingPtr upcomingMeeting(const QByteArray &framing = {})
{
    Json record = Json::object();
    record["id"] = kMeetingId.toStdString();
    record["summary"] = "Standup";
    if (!framing.isEmpty())
        record["framing"] = Json::parse(framing.toStdString());
    return CalendarMeetingDo::fromJson(record);
}

QString snackBarText(KitEngine &kit)
{
    OverlayEntry *bar = SnackBarMessenger::of(kit.engine()).current();
    return bar ? bar->properties().value(QStringLiteral("message")).toString() : QString();
}

} // namespace

class MeetingDialogsQmlTest : public QObject {
    Q_OBJECT
private slots:
    void frameDialogThroughItsView()
    {
        ApiRig api;
        KitEngine kit(QStringLiteral("frame"));
        CalendarMeetingPtr meeting = upcomingMeeting(R"({"primary_purpose":["Review progress"],"notes":"Bring numbers"})");
        Pending pending;
        pending.start(showFrameThisMeetingDialog(kit.engine(), api.api(), meeting));
        QVERIFY(settledFrame(kit, QStringLiteral("bottomSheetFrame")));

        // Prefilled: the stored choice drawn selected, the notes in the field.
        QQuickItem *stored = kit.find(QStringLiteral("frameChip0_Review progress"));
        QVERIFY(stored);
        QCOMPARE(stored->property("color").value<QColor>(), QColor(0x5B, 0x86, 0xF0));
        QCOMPARE(kit.find(QStringLiteral("frameNotes"))->property("text").toString(), QStringLiteral("Bring numbers"));

        // The first save is refused: the snack bar tells why and the sheet stays.
        Answer refused = Answer::failure(422, R"({"detail":"Meeting already ended"})");
        refused.times = 1;
        api.service.on("POST", "/meetings/" + kMeetingId + "/framing", refused);
        tap(kit, QStringLiteral("frameChip0_Review progress"));
        tap(kit, QStringLiteral("frameChip0_Explore ideas"));
        tap(kit, QStringLiteral("frameChip1_Alignment achieved"));
        QQuickItem *explore = kit.find(QStringLiteral("frameChip0_Explore ideas"));
        QCOMPARE(explore->property("color").value<QColor>(), QColor(0x5B, 0x86, 0xF0));
        // Unselected: no fill, a grey outline (#D0D2D8) and the dark text, no blue about it.
        QQuickItem *review = kit.find(QStringLiteral("frameChip0_Review progress"));
        QCOMPARE(review->property("color").value<QColor>().alpha(), 0);
        QCOMPARE(review->property("border").value<QObject *>()->property("color").value<QColor>(), QColor(0xD0, 0xD2, 0xD8));
        QCOMPARE(review->childItems().value(0)->property("color").value<QColor>(), QColor(0x15, 0x27, 0x2D));
        QCOMPARE(explore->property("border").value<QObject *>()->property("color").value<QColor>(), QColor(0x5B, 0x86, 0xF0));
        if (const QString grab = qEnvironmentVariable("MIREL_GRAB_DIR"); !grab.isEmpty())
            kit.view()->grabWindow().save(grab + "/frame_dialog_chips.png");
        tap(kit, QStringLiteral("frameSave"));
        QVERIFY(QTest::qWaitFor([&] { return !snackBarText(kit).isEmpty(); }, 5000));
        QCOMPARE(snackBarText(kit), QStringLiteral("Failed to frame meeting: Meeting already ended"));
        QVERIFY(QTest::qWaitFor([&] { return kit.find(QStringLiteral("frameSkip"))->isEnabled(); }));
        QVERIFY(!pending.answer);
        QCOMPARE(QString::fromStdString(meeting->framing.value_or(Json()).dump()), // untouched by the failure
                 QStringLiteral(R"({"primary_purpose":["Review progress"],"notes":"Bring numbers"})"));
        QCOMPARE(api.service.requestsTo("POST", "/meetings/" + kMeetingId + "/framing").size(), 1);

        // The second save goes through and closes the sheet.
        tap(kit, QStringLiteral("frameSave"));
        QVERIFY(pending.wait());
        QCOMPARE(*pending.answer, true);
        const auto posts = api.service.requestsTo("POST", "/meetings/" + kMeetingId + "/framing");
        QCOMPARE(posts.size(), 2);
        const QByteArray sent =
            R"({"framing":{"primary_purpose":["Explore ideas"],"meeting_successfull":["Alignment achieved"],"special_attention":[],"other":"Bring numbers"}})";
        QCOMPARE(QString::fromStdString(Json::parse(posts.last().body.toStdString()).dump()),
                 QString::fromStdString(Json::parse(sent.toStdString()).dump()));
        QVERIFY(meeting->frameProvided);
        QCOMPARE(QString::fromStdString(meeting->framing.value_or(Json()).dump()),
                 QString::fromStdString(Json::parse(sent.toStdString())["framing"].dump()));
        QVERIFY(QTest::qWaitFor([&] { return !kit.find(QStringLiteral("frameThisMeetingDialog")); }));
        QCOMPARE(kit.warnings(), QString());
    }

    void frameDialogClosesWithoutSending_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("close icon") << "frameDialogClose";
        QTest::newRow("skip for now") << "frameSkip";
    }

    void frameDialogClosesWithoutSending()
    {
        QFETCH(QString, control);
        ApiRig api;
        KitEngine kit(QStringLiteral("skip"));
        CalendarMeetingPtr meeting = upcomingMeeting();
        Pending pending;
        pending.start(showFrameThisMeetingDialog(kit.engine(), api.api(), meeting));
        QVERIFY(settledFrame(kit, QStringLiteral("bottomSheetFrame")));
        tap(kit, QStringLiteral("frameChip0_Make a decision"));
        tap(kit, control);
        QVERIFY(pending.wait());
        QCOMPARE(*pending.answer, false);
        QVERIFY(!meeting->frameProvided);
        QVERIFY(api.service.requestsTo("POST", "/meetings/" + kMeetingId + "/framing").isEmpty());
        QCOMPARE(kit.warnings(), QString());
    }

    // In a short window the sheet scrolls: a tap in the notes brings its end into view, typed
    // notes are sent trimmed.
    void notesScrollIntoViewAndAreSent()
    {
        ApiRig api;
        KitEngine kit(QStringLiteral("notes"), QSize(480, 520));
        Pending pending;
        pending.start(showFrameThisMeetingDialog(kit.engine(), api.api(), upcomingMeeting()));
        QVERIFY(settledFrame(kit, QStringLiteral("bottomSheetFrame")));
        QQuickItem *body = kit.find(QStringLiteral("frameDialogBody"));
        QVERIFY(body);
        const qreal end = body->property("contentHeight").toReal() - body->height();
        QVERIFY(end > 100);
        QCOMPARE(body->property("contentY").toReal(), 0.0);

        kit.view()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(kit.view()));
        tap(kit, QStringLiteral("frameNotes"));
        QVERIFY(QTest::qWaitFor([&] { return qAbs(body->property("contentY").toReal() - end) < 1; }, 3000));
        for (const char c : QByteArray("  Ship it "))
            QTest::keyClick(kit.view(), c);
        tap(kit, QStringLiteral("frameSave"));
        QVERIFY(pending.wait());
        QCOMPARE(*pending.answer, true);
        const auto posts = api.service.requestsTo("POST", "/meetings/" + kMeetingId + "/framing");
        QCOMPARE(posts.size(), 1);
        QCOMPARE(QString::fromStdString(Json::parse(posts.first().body.toStdString())["framing"].value("other", "")),
                 QStringLiteral("Ship it"));
        QCOMPARE(kit.warnings(), QString());
    }

    void renameDialogThroughItsView()
    {
        ApiRig api;
        KitEngine kit(QStringLiteral("rename"));
        Json current = Json::object();
        current["id"] = kMeetingId.toStdString();
        current["summary"] = "Standup";
        MeetingsManager::of(kit.engine()).currentMeeting = CalendarMeetingDo::fromJson(current);
        QObject opener;

        // Refused first: the modal stays with the typed text and a toast.
        Answer refused = Answer::failure(500, R"({"detail":"no"})");
        refused.times = 1;
        api.service.on("PUT", "/meetings/" + kMeetingId, refused);
        Pending pending;
        pending.start(showRenameMeetingDialog(kit.engine(), api.api(), QStringLiteral("Standup"), kMeetingId, &opener));
        QVERIFY(settledFrame(kit, QStringLiteral("modalFrame")));
        QQuickItem *field = kit.find(QStringLiteral("renameField"));
        QVERIFY(field);
        QCOMPARE(field->property("text").toString(), QStringLiteral("Standup"));
        field->setProperty("text", QStringLiteral("  Weekly sync "));
        tap(kit, QStringLiteral("renameSave"));
        QVERIFY(QTest::qWaitFor([&] { return CustomToast::of(kit.engine()).isShown(); }, 5000));
        QCOMPARE(CustomToast::of(kit.engine()).entry()->properties().value(QStringLiteral("message")).toString(),
                 QStringLiteral("Failed to rename meeting"));
        QVERIFY(QTest::qWaitFor([&] { return kit.find(QStringLiteral("renameSave"))->isEnabled(); }));
        QVERIFY(!pending.answer);
        QCOMPARE(field->property("text").toString(), QStringLiteral("  Weekly sync "));
        CustomToast::of(kit.engine()).dismiss();

        tap(kit, QStringLiteral("renameSave"));
        QVERIFY(pending.wait());
        QCOMPARE(*pending.answer, true);
        QCOMPARE(MeetingsManager::of(kit.engine()).currentMeeting->summary.value_or(QString()), QStringLiteral("Weekly sync"));
        QVERIFY(CustomToast::of(kit.engine()).isShown());
        QCOMPARE(CustomToast::of(kit.engine()).entry()->properties().value(QStringLiteral("message")).toString(),
                 QStringLiteral("Meeting renamed"));
        QCOMPARE(api.service.requestsTo("PUT", "/meetings/" + kMeetingId).size(), 2);
        QCOMPARE(kit.warnings(), QString());
    }
};

QTEST_MAIN(MeetingDialogsQmlTest)
#include "test_meeting_dialogs_qml.moc"
