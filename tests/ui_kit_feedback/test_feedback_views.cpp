// The feedback widgets drawn in real engines, offscreen, driven by mouse and keys: the toast's
// place, plain text and close icon; the snack bar's spinner and tap; the bottom bar; the
// microphone dialog (an outside click and Escape do nothing, its buttons close it, the settings
// open after it has gone); the session-expired dialog shown again after an outside dismissal; the
// loading layer keeping a click from the button below; a toast in one engine only; the
// placeholders' texts.
#include "presentation/ui_kit/feedback/activity_indicator.h"
#include "presentation/ui_kit/feedback/alert_dialogs.h"
#include "presentation/ui_kit/feedback/custom_snack_bar.h"
#include "presentation/ui_kit/feedback/custom_toast.h"
#include "presentation/ui_kit/feedback/snack_bar_messenger.h"
#include "presentation/ui_kit/overlay_host.h"
#include "presentation/ui_kit/overlays/overlays.h"
#include "presentation/ui_kit/pull_refresh.h"
#include "support/fake_feedback.h"
#include "support/kit_harness.h"
#include "support/manual_clock.h"

#include <QPointer>
#include <QQuickView>
#include <QtTest>

using namespace mirel;
using test::KitEngine;
using test::centreOf;

namespace {

// Depth-first search that returns the first match, so with two visible items of one name the
// earlier child wins. isVisible() is the effective visibility, so an item under a hidden parent is
// skipped too. That lets the tests use a null result to mean "not on the screen", even if the
// object still exists.
QQuickItem *findItem(QQuickItem *item, const QString &objectName)
{
    if (!item)
        return nullptr;
    // A match that is hidden does not end the search; a visible namesake further on, such as a new
    // card beside an old one, can still be found.
    if (item->objectName() == objectName && item->isVisible())
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = findItem(child, objectName))
            return found;
    return nullptr;
}

// Searches from the window's content item, so overlays and page content are both covered. It
// returns null for a missing item, which is why the tests check or wait for an item before they
// read from it.
QQuickItem *find(KitEngine &kit, const QString &objectName) { return findItem(kit.view()->contentItem(), objectName); }

// The point is in window coordinates, so an item's centre has to be mapped to the window first.
// The press goes to whatever lies on top there, which the tests of the dialogs and the loading
// layer depend on.
void click(KitEngine &kit, const QPoint &at) { QTest::mouseClick(kit.view(), Qt::LeftButton, {}, at); }

// The clock and the fakes go in before anything uses them.
test::ManualClock &useManualClock(KitEngine &kit)
{
    // Stored under the type Clock, so code asking for a Clock gets this one, and time then moves
    // only when a test calls advance(). The engine's store takes ownership; the returned reference
    // must not outlive the kit.
    return *static_cast<test::ManualClock *>(kit.engine().objects().put<Clock>(std::make_unique<test::ManualClock>()));
}

// Base is the type the object is looked up by and Fake the type that is built. Both are given by
// the caller, since neither can be deduced. Fake must derive from Base and need no constructor
// arguments.
template <typename Base, typename Fake>
Fake &useFake(KitEngine &kit)
{
    return *static_cast<Fake *>(kit.engine().objects().put<Base>(std::make_unique<Fake>()));
}

} // namespace

// Each private slot is a test, and one with a "_data" partner runs once per row of it. The tests
// build their own engines, so nothing carries over between rows. What needs the scene to catch up
// is polled with the QTRY macros, while state that must change at once is checked with plain
// QVERIFY or QCOMPARE. A failed check returns from the slot, so the lines after it can use the
// item it found.
class FeedbackViewsTest : public QObject {
    Q_OBJECT
private slots:
    void toastPlacePlainTextAndCloseIcon()
    {
        KitEngine kit(QStringLiteral("toast"));
        auto &clock = useManualClock(kit);
        CustomToast::of(kit.engine()).show(QStringLiteral("<b>Saved</b> &amp; done"));
        QTRY_VERIFY(find(kit, "toastCard"));
        QQuickItem *card = find(kit, "toastCard");
        // The card moves while it slides in, so its y is polled; x and width do not take part in
        // the slide and are compared directly.
        QTRY_COMPARE(card->y(), 12.0); // slid into place
        QCOMPARE(card->x(), 16.0);
        // The window is 480 wide and the card stands 16 in from either side, which leaves 448.
        QCOMPARE(card->width(), 480.0 - 32);
        QQuickItem *message = find(kit, "toastMessage");
        // The text must arrive with its tags and its entity untouched. Together with the PlainText
        // format this shows that a message from outside cannot style the toast.
        QCOMPARE(message->property("text").toString(), QStringLiteral("<b>Saved</b> &amp; done"));
        QCOMPARE(message->property("textFormat").toInt(), int(Qt::PlainText));
        QCOMPARE(message->property("color").value<QColor>(), QColor(Qt::white));

        // A running timer here gives the zero below its meaning: closing by hand must also cancel
        // the automatic hiding, or a late timer could hit the next toast.
        QVERIFY(clock.activeTimers() > 0);
        click(kit, centreOf(find(kit, "toastClose")));
        // The toast counts as closed as soon as the click is handled; its card may stay in the
        // scene a little longer, so that is polled for below.
        QVERIFY(!CustomToast::of(kit.engine()).isShown());
        QCOMPARE(clock.activeTimers(), 0);
        QTRY_VERIFY(!find(kit, "toastCard"));
        // QML reports binding errors and missing properties as warnings and carries on, so a
        // broken component could otherwise pass. The text of the warnings becomes the failure
        // message.
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    // Entries coming and going above or below leave a shown frame alone (no rebuild, no second
    // slide-in).
    void toastFrameStaysWhileOthersComeAndGo()
    {
        KitEngine kit(QStringLiteral("stays"));
        auto &clock = useManualClock(kit);
        CustomToast::of(kit.engine()).show(QStringLiteral("stay"));
        QTRY_VERIFY(find(kit, "toastCard"));
        QTRY_COMPARE(find(kit, "toastCard")->y(), 12.0);
        // A QPointer turns null when its item is destroyed. A rebuilt card would have the same
        // name and place, so only the identity of the object can tell it from the first one.
        QPointer<QQuickItem> card = find(kit, "toastCard");

        showSnackBarInfo(kit.engine(), QStringLiteral("bar"));
        QTRY_VERIFY(find(kit, "messengerSnackBar"));
        // Long enough for the bar to go, but short of the toast's own time, so the toast has to be
        // there still.
        clock.advance(std::chrono::milliseconds(2000));
        QTRY_VERIFY(!find(kit, "messengerSnackBar"));
        QVERIFY(card);
        QCOMPARE(find(kit, "toastCard"), card.data());
        // Compared without polling on purpose: a second slide-in would be caught here on its way,
        // whereas QTRY_COMPARE would wait until it had ended.
        QCOMPARE(card->y(), 12.0);
    }

    void snackBarSpinnerAndTap()
    {
        KitEngine kit(QStringLiteral("snack"));
        useManualClock(kit);
        // Replaced before the bar is shown, because the sound is played during that call; the
        // count is read straight after it without waiting.
        auto &sound = useFake<NotificationSound, test::CountingNotificationSound>(kit);
        int taps = 0;
        showNotificationSnackBarInfo(kit.engine(), QStringLiteral("Weekly sync"), QStringLiteral("<i>started</i>"),
                                     [&taps] { ++taps; });
        QCOMPARE(sound.plays, 1);
        QTRY_VERIFY(find(kit, "snackBarCard"));
        QQuickItem *card = find(kit, "snackBarCard");
        // 45 is the resting place after the slide-in. The side margins of 20 leave 480 - 40 = 440
        // for the width.
        QTRY_COMPARE(card->y(), 45.0);
        QCOMPARE(card->x(), 20.0);
        QCOMPARE(card->width(), 480.0 - 40);
        QCOMPARE(find(kit, "snackBarMessage")->property("text").toString(), QStringLiteral("<i>started</i>"));
        QCOMPARE(find(kit, "snackBarMessage")->property("textFormat").toInt(), int(Qt::PlainText));
        QVERIFY(find(kit, "snackBarClose"));
        // The spinner and the close icon exclude each other: without a loader there is only the
        // icon, and with one only the spinner, so a bar showing a loader offers no icon to close
        // it.
        QVERIFY(!find(kit, "snackBarSpinner"));

        // The same bar object that the free function above filled, since it is looked up by
        // engine. Changing the loader acts on the card already shown.
        auto &bar = CustomSnackBar::of(kit.engine());
        bar.setShowLoader(true);
        QTRY_VERIFY(find(kit, "snackBarSpinner"));
        QVERIFY(!find(kit, "snackBarClose"));

        click(kit, centreOf(find(kit, "snackBarMessage")));
        QCOMPARE(taps, 1);
        QVERIFY(bar.isShown()); // a tap runs the action; it does not close the bar

        bar.setShowLoader(false);
        QTRY_VERIFY(find(kit, "snackBarClose"));
        click(kit, centreOf(find(kit, "snackBarClose")));
        QVERIFY(!bar.isShown());
        // Still one: the click on the close icon must not also count as a tap on the card around
        // it.
        QCOMPARE(taps, 1);
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    // The plain bar stands on the window's foot, or on the top of the bottom bar that the page in
    // front names (`snackBarAbove`), clear of that bar's buttons; a floating one 10 pt higher.
    void bottomBars_data()
    {
        QTest::addColumn<int>("pageBar"); // the height of the page's bottom bar, 0 for none
        QTest::addColumn<bool>("floating");
        QTest::newRow("plain page") << 0 << false;
        QTest::newRow("page with a bottom bar") << 72 << false;
        QTest::newRow("floating, page with a bottom bar") << 72 << true;
    }
    void bottomBars()
    {
        QFETCH(int, pageBar);
        QFETCH(bool, floating);
        KitEngine kit(QStringLiteral("bars"));
        useManualClock(kit);
        // The page names its footer through snackBarAbove in all rows. With a height of 0 the
        // footer is invisible but still named, so the first row also checks that such a footer
        // does not lift or misplace the bar.
        QVERIFY(kit.create("StackView { objectName: 'pageStack'; anchors.fill: parent; initialItem: page\n"
                           "  Component { id: page; Item { property Item snackBarAbove: footer\n"
                           "    Rectangle { id: footer; objectName: 'footer'; visible: height > 0; anchors.bottom: parent.bottom;"
                           "                width: parent.width; height: " + QByteArray::number(pageBar) + " } } } }"));
        // This is the kit's own find, not the helper above: in the row without a bottom bar the
        // footer is hidden, and the helper skips hidden items.
        QTRY_VERIFY(kit.find("footer"));
        // The y at which the bar's lower edge must rest in a window 900 high. The rows give 900 -
        // 0 = 900, 900 - 72 = 828 and 900 - 72 - 10 = 818.
        const qreal floor = 900 - pageBar - (floating ? 10 : 0);
        // The floating row checks only the place; the look of a floating bar is tested in
        // floatingBars, and the full width and red below belong to the plain error bar.
        if (floating) {
            SnackBarMessenger::of(kit.engine()).showFloating(QStringLiteral("Saved"), false);
            QTRY_VERIFY(find(kit, "messengerSnackBar"));
            QTRY_COMPARE(find(kit, "messengerSnackBar")->y() + find(kit, "messengerSnackBar")->height(), floor);
            QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
            return;
        }
        showSnackBarError(kit.engine(), QStringLiteral("<b>offline</b>"));
        QTRY_VERIFY(find(kit, "messengerSnackBar"));
        QQuickItem *bar = find(kit, "messengerSnackBar");
        // The lower edge is compared rather than y, so the check does not depend on how high the
        // text makes the bar.
        QTRY_COMPARE(bar->y() + bar->height(), floor);
        QCOMPARE(bar->width(), 480.0);
        // fromRgba keeps the alpha byte, whereas the QColor constructor taking a QRgb ignores it.
        // So the bar has to be fully opaque as well as red.
        QCOMPARE(bar->property("color").value<QColor>(), QColor::fromRgba(0xFFF44336));
        QQuickItem *text = find(kit, "messengerSnackBarText");
        QCOMPARE(text->property("text").toString(), QStringLiteral("<b>offline</b>"));
        QCOMPARE(text->property("textFormat").toInt(), int(Qt::PlainText));
        QCOMPARE(text->property("color").value<QColor>(), QColor(Qt::white));
        QCOMPARE(text->property("font").value<QFont>().pixelSize(), 14);
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    // A floating bar stands 15 pt in from the sides and 10 pt above the bottom, or above the top of
    // an open bottom sheet so that the sheet's buttons stay clear, and goes after 4 s.
    void floatingBars_data()
    {
        QTest::addColumn<bool>("sheet");
        QTest::newRow("over the page") << false;
        QTest::newRow("over a bottom sheet") << true;
    }
    void floatingBars()
    {
        QFETCH(bool, sheet);
        KitEngine kit(QStringLiteral("floating"));
        test::ManualClock &clock = useManualClock(kit);
        // Holds the pending result of the sheet, which comes only once the sheet is closed. It
        // stays empty in the row over the page, so it also tells the end of the test whether there
        // is a sheet to dismiss.
        std::optional<QCoro::Task<std::optional<QVariant>>> open;
        qreal floor = 900;
        if (sheet) {
            open.emplace(showBottomSheetOverlay(
                kit.engine(), OverlayContent{QUrl(QStringLiteral("qrc:/Mirel/qml/ui_kit/AttendeesList.qml")),
                                             {{QStringLiteral("names"), QStringList{"Ada"}}}}));
            QTRY_VERIFY(find(kit, "bottomSheet"));
            QQuickItem *frame = find(kit, "bottomSheetFrame");
            // The frame publishes the y that a floating bar must stay above. It is polled until
            // the sheet has reached its full height: 900 - 600 = 300.
            QTRY_COMPARE(frame->property("floatAbove").toReal(), 300.0); // the sheet is 600 high
            floor = 300;
        }
        SnackBarMessenger::of(kit.engine()).showFloating(QStringLiteral("Failed to update profile picture"), true);
        QTRY_VERIFY(find(kit, "messengerSnackBar"));
        QQuickItem *bar = find(kit, "messengerSnackBar");
        // The lower edge rests 10 above the floor: at 890 over the page and at 290 over the sheet.
        QTRY_COMPARE(bar->y() + bar->height(), floor - 10);
        QCOMPARE(bar->x(), 15.0);
        // 15 from either side of the 480 wide window leaves 450.
        QCOMPARE(bar->width(), 450.0);
        QCOMPARE(bar->property("radius").toReal(), 4.0);
        // Stopping one millisecond short of 4000 and then adding it fixes the duration from both
        // sides: a shorter time would start the bar's leaving too early, a longer one would keep
        // it past the second step.
        clock.advance(std::chrono::milliseconds(3999));
        QVERIFY(find(kit, "messengerSnackBar"));
        clock.advance(std::chrono::milliseconds(1));
        QTRY_VERIFY(!find(kit, "messengerSnackBar"));
        // The sheet is closed only after the bar has gone, so that the entry on top is the sheet.
        if (open)
            OverlayHost::of(kit.engine()).top()->dismiss();
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    void microphoneDialog_data()
    {
        QTest::addColumn<QString>("button");
        // How often the settings must have been opened after the click. As it is 0 or 1, it also
        // says whether the callback ran at all.
        QTest::addColumn<int>("opened");
        QTest::newRow("cancel") << "Cancel" << 0;
        QTest::newRow("open settings") << "Open Settings" << 1;
    }
    void microphoneDialog()
    {
        QFETCH(QString, button);
        QFETCH(int, opened);
        KitEngine kit(QStringLiteral("mic"));
        auto &opener = useFake<MicrophoneSettingsOpener, test::FakeMicrophoneSettings>(kit);
        auto &host = OverlayHost::of(kit.engine());
        // Stays false if the callback never runs, which is what the Cancel row expects.
        bool dialogGoneWhenOpened = false;
        // Runs inside the opener's call and notes whether the dialog has left the host at that
        // moment. A check after the click could not tell which of the two came first.
        opener.onOpen = [&] { dialogGoneWhenOpened = host.entriesOfKind(kAlertDialogKind).isEmpty(); };

        QVERIFY(showMicrophonePermissionDeniedDialog(kit.engine()));
        QTRY_VERIFY(find(kit, "alertDialogCard"));
        QCOMPARE(find(kit, "alertDialogTitle")->property("text").toString(), QStringLiteral("Microphone access required"));
        QCOMPARE(find(kit, "alertDialogContent")->property("text").toString(),
                 QStringLiteral("Voice recording requires microphone permission. Please grant access in Settings to continue."));

        // Neither a click outside nor Escape closes it.
        click(kit, QPoint(5, 5));
        // Keyboard focus works only in an active window. Without this Escape might reach nothing,
        // and the dialog would stay open for the wrong reason.
        kit.view()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(kit.view()));
        QTest::keyClick(kit.view(), Qt::Key_Escape);
        // That something does not happen cannot be polled for, so the event loop gets a short time
        // in which a wrongly queued close would show.
        QTest::qWait(20);
        QCOMPARE(host.entriesOfKind(kAlertDialogKind).size(), 1);
        QCOMPARE(opener.opened, 0);

        // An action's object name is built from its label, spaces included, as in
        // "alertAction_Open Settings". Changing a label therefore changes the name to look for.
        click(kit, centreOf(find(kit, "alertAction_" + button)));
        QVERIFY(host.entriesOfKind(kAlertDialogKind).isEmpty());
        QCOMPARE(opener.opened, opened);
        // For Open Settings this must be true, for Cancel false, so one comparison covers both the
        // order and the absence of the call.
        QCOMPARE(dialogGoneWhenOpened, opened > 0);
        QTRY_VERIFY(!find(kit, "alertDialogCard"));
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    void sessionExpiredShownAgainAfterOutsideClick()
    {
        KitEngine kit(QStringLiteral("expired"));
        auto &alerts = AlertManager::of(kit.engine());
        auto &host = OverlayHost::of(kit.engine());
        alerts.showLogoutDialog();
        alerts.showLogoutDialog(); // while it shows: nothing more
        // Two calls leave one entry: the manager ignores a request while its dialog is showing, so
        // several expired requests in a row do not stack dialogs.
        QCOMPARE(host.entriesOfKind(kAlertDialogKind).size(), 1);
        QTRY_VERIFY(find(kit, "alertDialogCard"));
        QCOMPARE(find(kit, "alertDialogTitle")->property("text").toString(), QStringLiteral("Your session has expired"));
        QCOMPARE(find(kit, "alertDialogContent")->property("text").toString(),
                 QStringLiteral("You have been inactive for a while. Please login again."));

        click(kit, QPoint(5, 5)); // outside the card
        // The manager has to learn of a dismissal it did not start itself. If its flag stayed set,
        // the next call to showLogoutDialog() would be taken for a repeat and show nothing.
        QVERIFY(!alerts.isDialogShowing());
        QVERIFY(host.entriesOfKind(kAlertDialogKind).isEmpty());

        alerts.showLogoutDialog(); // a later expiry shows it again
        QCOMPARE(host.entriesOfKind(kAlertDialogKind).size(), 1);
        QTRY_VERIFY(find(kit, "alertAction_Ok"));
        QQuickItem *ok = find(kit, "alertAction_Ok");
        // The label is the button's contentItem, so the font size is read from there and not from
        // the button.
        QCOMPARE(ok->property("contentItem").value<QQuickItem *>()->property("font").value<QFont>().pixelSize(), 20);
        click(kit, centreOf(ok));
        QVERIFY(!alerts.isDialogShowing());
        // Closing through the button must free the manager in the same way as the outside click
        // did.
        alerts.showLogoutDialog();
        QVERIFY(alerts.isDialogShowing());
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    void dialogFitsAShortWindow()
    {
        KitEngine kit(QStringLiteral("short"), QSize(480, 180));
        AlertManager::of(kit.engine()).showLogoutDialog();
        QTRY_VERIFY(find(kit, "alertDialogCard"));
        QQuickItem *card = find(kit, "alertDialogCard");
        // The card keeps 48 in total clear of the window's height, which leaves 132 here; its text
        // would need more than that.
        QCOMPARE(card->height(), 180.0 - 48);
        QQuickItem *scroller = find(kit, "alertDialogScroller");
        // Content higher than the view proves that the text was not squeezed or cut off but can be
        // scrolled.
        QVERIFY(scroller->property("contentHeight").toReal() > scroller->height());
        QVERIFY(find(kit, "alertAction_Ok")); // the button stays on the card
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    void loadingLayerKeepsClicksFromBelow()
    {
        KitEngine kit(QStringLiteral("loading"));
        // The button covers x 100 to 220 and y 100 to 140, so the clicks at (160, 120) below hit
        // its middle. It counts its own clicks, which makes a click that gets through visible.
        QQuickItem *button = kit.create("Button { objectName: \"below\"; x: 100; y: 100; width: 120; height: 40; "
                                        "property int clicks: 0; onClicked: clicks++ }");
        QVERIFY2(button, qPrintable(kit.warnings()));
        auto &loading = ActivityIndicator::of(kit.engine());
        loading.showLoading();
        QTRY_VERIFY(find(kit, "loadingFrame"));
        QQuickItem *indicator = find(kit, "loadingIndicator");
        QCOMPARE(indicator->size(), QSizeF(60, 60));
        // The middle of the 480 by 900 window.
        QCOMPARE(centreOf(indicator), QPoint(240, 450));

        click(kit, QPoint(160, 120));
        QCOMPARE(button->property("clicks").toInt(), 0);

        loading.hideLoading();
        QTRY_VERIFY(!find(kit, "loadingFrame"));
        // The same click at the same point now counts. Without this, the zero above could simply
        // mean that the point misses the button.
        click(kit, QPoint(160, 120));
        QCOMPARE(button->property("clicks").toInt(), 1);
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    void toastInOneEngineOnly()
    {
        test::KitEngines kits;
        // Each engine gets its own clock, so time can pass in one while it stands still in the
        // other.
        auto &clockA = useManualClock(kits.first);
        auto &clockB = useManualClock(kits.second);
        CustomToast::of(kits.first.engine()).show(QStringLiteral("first"));
        QTRY_VERIFY(find(kits.first, "toastCard"));
        QVERIFY(!find(kits.second, "toastCard"));

        // The second engine's toast is not held back by the first's.
        CustomToast::of(kits.second.engine()).show(QStringLiteral("second"), std::chrono::milliseconds(1000));
        QTRY_VERIFY(find(kits.second, "toastCard"));
        QCOMPARE(find(kits.second, "toastMessage")->property("text").toString(), QStringLiteral("second"));
        QCOMPARE(find(kits.first, "toastMessage")->property("text").toString(), QStringLiteral("first"));

        // Ends exactly the duration given to the second toast. The first clock has not moved, so
        // the first toast must still be shown.
        clockB.advance(std::chrono::milliseconds(1000));
        QVERIFY(!CustomToast::of(kits.second.engine()).isShown());
        QVERIFY(CustomToast::of(kits.first.engine()).isShown());
        // The first toast was given no duration; its default must have run out after 4000 ms.
        clockA.advance(std::chrono::milliseconds(4000));
        QVERIFY(!CustomToast::of(kits.first.engine()).isShown());
    }

    void meetingsErrorState_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << "" << "Something went wrong";
        // Text made only of spaces, tabs and line breaks counts as no message, so it gets the same
        // fallback as an empty one.
        QTest::newRow("blank") << " \t\n" << "Something went wrong";
        QTest::newRow("given, as plain text") << "<b>Timed out</b>" << "<b>Timed out</b>";
    }
    void meetingsErrorState()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        KitEngine kit(QStringLiteral("placeholders"));
        // The message is set as an initial property, so the component starts with it instead of
        // changing later. The retries property is added here to count the signal.
        QQuickItem *state = kit.create("MeetingsErrorState { width: 400; property int retries: 0; onRetry: retries++ }",
                                       {{"message", message}});
        QVERIFY2(state, qPrintable(kit.warnings()));
        QCOMPARE(find(kit, "errorTitle")->property("text").toString(), QStringLiteral("Something went wrong"));
        QCOMPARE(find(kit, "errorMessage")->property("text").toString(), shown);
        QCOMPARE(find(kit, "errorMessage")->property("textFormat").toInt(), int(Qt::PlainText));
        // Mapping the icon's origin to the root gives its distance from the top of the whole
        // component, however deeply it is nested.
        QCOMPARE(find(kit, "errorIcon")->mapToItem(state, QPointF()).y(), 72.0);
        click(kit, centreOf(find(kit, "errorRetry")));
        QCOMPARE(state->property("retries").toInt(), 1);
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    // The loading skeleton: bars of 120, 240 and 100 by 8 (radius 10) 15 apart after a 10 pt gap
    // inside padding 8, with a band sweeping across them only while the skeleton is shown in a
    // shown window; hidden, it rests with the band off to the left.
    void loadingSkeletonShimmersOnlyWhileShown()
    {
        KitEngine kit(QStringLiteral("skeleton"));
        QQuickItem *skeleton = kit.create("LoadingWidget {}");
        QVERIFY2(skeleton, qPrintable(kit.warnings()));
        // The tops follow from the spacing: 8 + 10 = 18 for the first bar, 18 + 8 + 15 = 41 for
        // the second and 41 + 8 + 15 = 64 for the third.
        const QList<std::pair<const char *, QRectF>> bars{{"shimmerBar1", {8, 18, 120, 8}},
                                                          {"shimmerBar2", {8, 41, 240, 8}},
                                                          {"shimmerBar3", {8, 64, 100, 8}}};
        for (const auto &[name, rect] : bars) {
            QQuickItem *bar = find(kit, name);
            QVERIFY2(bar, name);
            // Mapped into the skeleton's coordinates, since a bar's own x and y are relative to
            // its direct parent.
            QCOMPARE(QRectF(bar->mapToItem(skeleton, QPointF(0, 0)), bar->size()), rect);
            QCOMPARE(bar->property("radius").toReal(), 10.0);
        }
        // Tells movement from rest by reading the phase twice, 120 ms apart. qWait keeps the event
        // loop running, without which no animation could advance.
        const auto moves = [&] {
            const qreal before = skeleton->property("phase").toReal();
            QTest::qWait(120);
            return skeleton->property("phase").toReal() != before;
        };
        QVERIFY(skeleton->property("running").toBool());
        QVERIFY(moves());

        kit.view()->hide();
        QTRY_VERIFY(!skeleton->property("running").toBool());
        // Resting at -1 and not where it stopped means that the next showing starts a full sweep
        // from the left.
        QCOMPARE(skeleton->property("phase").toReal(), -1.0);
        QVERIFY(!moves());

        kit.view()->show();
        QTRY_VERIFY(skeleton->property("running").toBool());
        QVERIFY(moves());
        // The second way to be hidden: the window stays shown and only the item goes. Either one
        // alone must stop the animation.
        skeleton->setVisible(false);
        QVERIFY(!skeleton->property("running").toBool());
        QVERIFY(!moves());
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    // The kit's animated loaders and decorative animations run only while they show in a shown
    // window.
    void animationsRunOnlyWhileShown_data()
    {
        QTest::addColumn<QByteArray>("component");
        QTest::addColumn<QString>("item");        // the item whose property moves ("" for the root)
        QTest::addColumn<QByteArray>("animated"); // the property that the running animation moves
        QTest::newRow("loader") << QByteArray("InlineLoader { size: 20 }") << "" << QByteArray("step");
        QTest::newRow("circular progress") << QByteArray("CircularProgress {}") << "" << QByteArray("head");
        QTest::newRow("loading skeleton") << QByteArray("LoadingWidget {}") << "" << QByteArray("phase");
        QTest::newRow("pulsing dot") << QByteArray("FadeInFadeOutIcon {}") << "fadeInFadeOutDot" << QByteArray("opacity");
        QTest::newRow("waveform badge") << QByteArray("AnimatedWaveformWidget {}") << "waveformBar_1" << QByteArray("height");
        QTest::newRow("recording button bars") << QByteArray("AudioWaveWidget {}") << "audioWaveBar_1" << QByteArray("height");
        QTest::newRow("loader line") << QByteArray("LoaderLine { width: 300 }") << "loaderLineSweep" << QByteArray("x");
    }
    void animationsRunOnlyWhileShown()
    {
        QFETCH(QByteArray, component);
        QFETCH(QString, item);
        QFETCH(QByteArray, animated);
        KitEngine kit(QStringLiteral("animations"));
        QQuickItem *root = kit.create(component);
        QVERIFY2(root, qPrintable(kit.warnings()));
        // Looked up once while it is on the screen and then kept, because find() would no longer
        // return it after it has been hidden.
        QQuickItem *moving = item.isEmpty() ? root : find(kit, item);
        QVERIFY(moving);
        // The property differs from row to row, so it is read by name and compared as a QVariant.
        // The animation's effect is measured, not a flag that claims it is running.
        const auto moves = [&] {
            const QVariant before = moving->property(animated.constData());
            QTest::qWait(120);
            return moving->property(animated.constData()) != before;
        };
        QVERIFY(moves());
        kit.view()->hide();
        // Each try samples for 120 ms. Polling allows for a hidden window taking a moment to reach
        // the animation; one still sample is enough.
        QTRY_VERIFY(!moves());
        kit.view()->show();
        QTRY_VERIFY(moves());
        root->setVisible(false);
        QTRY_VERIFY(!moves());
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    // A spinner given no colour turns in the app's progress colour; one given a colour keeps it,
    // and the blocking loading layer keeps its own translucent black.
    void spinnerColours_data()
    {
        QTest::addColumn<QByteArray>("component");
        QTest::addColumn<QString>("item");      // the spinner ("" for the root)
        QTest::addColumn<bool>("palette");      // its colour is the palette's dark role
        QTest::addColumn<QColor>("expected");
        // The colour expected wherever a spinner is given none; the rows that pass a colour expect
        // that one instead.
        const QColor progress(0xFF15272D);
        QTest::newRow("circular progress") << QByteArray("CircularProgress {}") << "" << false << progress;
        QTest::newRow("circular progress, coloured")
            << QByteArray("CircularProgress { color: Colors.accent }") << "" << false << QColor(0xFF5B86F0);
        // fromRgba is needed here, as the plain QRgb constructor would drop the alpha of 0x73 and
        // compare with an opaque black.
        QTest::newRow("loading layer") << QByteArray("LoadingLayer { width: 200; height: 200 }") << "loadingIndicator"
                                       << false << QColor::fromRgba(0x73000000);
        QTest::newRow("page pull") << QByteArray("PageScrollLayout { width: 200; height: 200; refreshAction: () => {} }")
                                   << "refreshSpinner" << true << progress;
        QTest::newRow("page pull, coloured")
            << QByteArray("PageScrollLayout { width: 200; height: 200; spinnerColor: '#535353'; refreshAction: () => {} }")
            << "refreshSpinner" << true << QColor(0xFF535353);
        QTest::newRow("round picture") << QByteArray("CircularCachedImage { size: 40 }") << "circularImageSpinner" << false
                                       << progress;
    }
    void spinnerColours()
    {
        QFETCH(QByteArray, component);
        QFETCH(QString, item);
        QFETCH(bool, palette);
        QFETCH(QColor, expected);
        KitEngine kit(QStringLiteral("spinnerColours"));
        QQuickItem *root = kit.create(component);
        QVERIFY2(root, qPrintable(kit.warnings()));
        // findChild ignores visibility, unlike find(), so a pull spinner that is not on the screen
        // at rest can be checked without pulling the page.
        QQuickItem *spinner = item.isEmpty() ? root : root->findChild<QQuickItem *>(item);
        QVERIFY(spinner);
        // Some spinners take their colour from the palette and others from a color property. The
        // palette is an object of its own, so its dark role is read in a second step.
        const QColor colour = palette
            ? spinner->property("palette").value<QObject *>()->property("dark").value<QColor>()
            : spinner->property("color").value<QColor>();
        QCOMPARE(colour, expected);
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    // The pull ring: hidden and still at rest; while pulled it fades in and its arc grows with the
    // pull, without turning; while the refresh runs it turns (only while its window is shown);
    // once done it is gone again. Its arc is drawn at the stroke it is given.
    void refreshRingFollowsThePull_data()
    {
        QTest::addColumn<qreal>("pulled");   // pt past the top (threshold 80); -1: released past it
        QTest::addColumn<bool>("windowShown");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<qreal>("opacity");
        QTest::addColumn<qreal>("sweep");    // the arc's head while pulled (-1: not checked)
        QTest::addColumn<bool>("spinning");
        QTest::newRow("at rest") << qreal(0) << true << false << qreal(0) << qreal(-1) << false;
        // The share of the threshold sets both values: 20 / 80 = 0.25 is the opacity, and 0.25 *
        // 270 = 67.5 the sweep.
        QTest::newRow("a quarter pulled") << qreal(20) << true << true << qreal(0.25) << qreal(67.5) << false;
        QTest::newRow("half pulled") << qreal(40) << true << true << qreal(0.5) << qreal(135) << false;
        QTest::newRow("pulled to the threshold") << qreal(80) << true << true << qreal(1) << qreal(270) << false;
        // 200 is far beyond the threshold of 80, yet opacity and sweep stay at 1 and 270: the
        // share is capped.
        QTest::newRow("pulled past it") << qreal(200) << true << true << qreal(1) << qreal(270) << false;
        QTest::newRow("refreshing") << qreal(-1) << true << true << qreal(1) << qreal(-1) << true;
        // Hiding the window does not change an item's own visibility, so the ring still counts as
        // visible; only its turning must stop.
        QTest::newRow("refreshing, window hidden") << qreal(-1) << false << true << qreal(1) << qreal(-1) << false;
    }
    void refreshRingFollowsThePull()
    {
        QFETCH(qreal, pulled);
        QFETCH(bool, windowShown);
        QFETCH(bool, visible);
        QFETCH(qreal, opacity);
        QFETCH(qreal, sweep);
        QFETCH(bool, spinning);
        KitEngine kit(QStringLiteral("refreshRing"));
        QQuickItem *root = kit.create("Item { width: 200; height: 200\n"
                                      "  property PullToRefresh pull: PullToRefresh {}\n"
                                      "  RefreshRing { objectName: 'ring'; pull: parent.pull; width: 32; height: 32;"
                                      " strokeWidth: 2.5; color: '#535353' } }");
        QVERIFY2(root, qPrintable(kit.warnings()));
        // The window's state is settled before the pull, because whether the ring turns depends on
        // it.
        if (windowShown)
            QVERIFY(QTest::qWaitForWindowExposed(kit.view()));
        else
            kit.view()->hide();
        auto *pull = qobject_cast<PullToRefresh *>(root->property("pull").value<QObject *>());
        QVERIFY(pull);
        QQuickItem *ring = root->findChild<QQuickItem *>(QStringLiteral("ring"));
        QVERIFY(ring);
        if (pulled < 0) {
            // Goes 10 past the threshold, so release() reports that a refresh starts. The ring is
            // then in its refreshing state until finish() is called.
            pull->pull(pull->threshold() + 10);
            QVERIFY(pull->release());
        } else {
            pull->pull(pulled);
        }
        // These are compared at once, without polling: the ring has to follow the finger directly
        // and not ease towards the new value.
        QCOMPARE(ring->isVisible(), visible);
        QCOMPARE(ring->opacity(), opacity);
        QCOMPARE(ring->property("spinning").toBool(), spinning);
        QQuickItem *arc = ring->findChild<QQuickItem *>(QStringLiteral("refreshRingArc"));
        QCOMPARE(arc != nullptr, visible); // nothing is kept (or turns) at rest
        if (arc) {
            QCOMPARE(arc->property("strokeWidth").toReal(), 2.5);
            QCOMPARE(arc->property("color").value<QColor>(), QColor(0xFF535353));
            if (sweep >= 0) {
                QCOMPARE(arc->property("head").toReal(), sweep);
                QCOMPARE(arc->property("tail").toReal(), 0.0);
                QTest::qWait(100); // a pulled ring stands still
                QCOMPARE(arc->property("head").toReal(), sweep);
            }
            if (spinning) { // the arc grows and turns on its own
                // The head is polled for a change, as the first frame of the animation may not
                // have come yet.
                const qreal head = arc->property("head").toReal();
                QTRY_VERIFY(!qFuzzyCompare(arc->property("head").toReal(), head));
            }
        }
        // Done: the ring goes, with nothing left turning; the next pull starts from nothing.
        pull->release();
        pull->finish();
        QVERIFY(!ring->isVisible());
        QVERIFY(!ring->property("spinning").toBool());
        // The arc is polled for because it may be destroyed a little after the ring is hidden.
        QTRY_VERIFY(!ring->findChild<QQuickItem *>(QStringLiteral("refreshRingArc")));
        // 40 of 80 must give 135 again in all rows. Anything left over from the earlier pull, such
        // as the 200 of one row, would make it larger.
        pull->pull(40);
        QVERIFY(ring->isVisible());
        QCOMPARE(ring->findChild<QQuickItem *>(QStringLiteral("refreshRingArc"))->property("head").toReal(), 135.0);
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    // The pages whose lists pull to refresh with a ring: each ring's stroke, colour, size and
    // resting place, and that it follows the page's own pull.
    void pageRefreshRings_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QString>("ring");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<qreal>("size");
        QTest::addColumn<qreal>("top");
        QTest::newRow("meetings tab")
            << QByteArray("import \"qrc:/Mirel/qml/pages/meetings\"\n"
                          "MeetingsListBody { width: 400; height: 600; refreshAction: function() {} }")
            << "meetingsRefreshSpinner" << QColor(0xFF535353) << qreal(32) << qreal(40);
        // The top is written as 40 - 12 because the ring is 24 high: with half of that taken off,
        // its middle lies at 40.
        QTest::newRow("spaces")
            << QByteArray("import \"qrc:/Mirel/qml/pages/spaces\"\nSpacesPage { width: 400; height: 600 }")
            << "spacesRefreshIndicator" << QColor(0xFF15272D) << qreal(24) << qreal(40 - 12);
        // The tab gets a plain QtObject as its model, with just the properties and the function
        // named here.
        QTest::newRow("space meetings tab")
            << QByteArray("import \"qrc:/Mirel/qml/pages/spaces\"\nSpaceMeetingsTab { width: 400; height: 600\n"
                          "  model: QtObject { property string view: 'loading'; property string countText: ''\n"
                          "    function refresh() {} } }")
            << "refreshSpinner" << QColor(0xFF15272D) << qreal(32) << qreal(40);
    }
    void pageRefreshRings()
    {
        QFETCH(QByteArray, page);
        QFETCH(QString, ring);
        QFETCH(QColor, colour);
        QFETCH(qreal, size);
        QFETCH(qreal, top);
        KitEngine kit(QStringLiteral("pageRefreshRings"));
        QQuickItem *root = kit.create(page);
        QVERIFY2(root, qPrintable(kit.warnings()));
        // The ring is hidden while nothing is pulled, so it has to be looked up with findChild and
        // not with find().
        QQuickItem *item = root->findChild<QQuickItem *>(ring);
        QVERIFY(item);
        QCOMPARE(item->property("strokeWidth").toReal(), 2.5);
        QCOMPARE(item->property("color").value<QColor>(), colour);
        QCOMPARE(item->width(), size);
        QCOMPARE(item->height(), size);
        QCOMPARE(item->y(), top);
        auto *pull = qobject_cast<PullToRefresh *>(item->property("pull").value<QObject *>());
        QVERIFY(pull); // bound to the page's own pull
        // The pull is reached through the ring, and half of the threshold must give half of the
        // 270 degrees. Using the threshold itself keeps this right if its value changes.
        pull->pull(pull->threshold() / 2);
        QCOMPARE(item->property("pullSweep").toReal(), 135.0);
        // Pictures for a look by eye are saved only if this variable names a directory; the checks
        // are the same without it.
        const QString grabDir = qEnvironmentVariable("MIREL_GRAB_DIR");
        // Row names contain spaces, which do not belong in file names: "meetings tab" is saved as
        // ring_meetings_tab_pulled.png.
        const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_');
        if (!grabDir.isEmpty()) {
            // The window has to be exposed before a picture is taken, so that there is a drawn
            // scene to grab.
            QVERIFY(QTest::qWaitForWindowExposed(kit.view()));
            kit.view()->grabWindow().save(grabDir + "/ring_" + name + "_pulled.png");
        }
        // Exactly the threshold, with nothing added, must already be enough for release() to start
        // a refresh.
        pull->pull(pull->threshold());
        QVERIFY(pull->release());
        if (!grabDir.isEmpty()) {
            // Lets the refresh animation get under way, so that the second picture shows the
            // turning ring.
            QTest::qWait(300);
            kit.view()->grabWindow().save(grabDir + "/ring_" + name + "_refreshing.png");
        }
        pull->finish();
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    void offlinePlaceholder()
    {
        KitEngine kit(QStringLiteral("offline"));
        QQuickItem *offline = kit.create("NoInternetAvailable { width: 400; height: 600; property int retries: 0; "
                                         "property int backs: 0; onRetry: retries++; onGoBack: backs++ }");
        QVERIFY2(offline, qPrintable(kit.warnings()));
        QCOMPARE(find(kit, "offlineTitle")->property("text").toString(), QStringLiteral("You're offline"));
        QCOMPARE(find(kit, "offlineTitle")->property("font").value<QFont>().pixelSize(), 24);
        QCOMPARE(find(kit, "offlineMessage")->property("text").toString(),
                 QStringLiteral("Connect to the internet to load the transcript."));
        QCOMPARE(find(kit, "offlineImage")->size(), QSizeF(48, 48));
        // Going back is not offered unless asked for, so a page that cannot go back shows only the
        // retry button.
        QVERIFY(!find(kit, "offlineGoBack"));
        click(kit, centreOf(find(kit, "offlineRetry")));
        QCOMPARE(offline->property("retries").toInt(), 1);

        // Switched on after the component was built, so the button has to appear through a binding
        // and not only at creation.
        offline->setProperty("showGoBack", true);
        QTRY_VERIFY(find(kit, "offlineGoBack"));
        click(kit, centreOf(find(kit, "offlineGoBack")));
        QCOMPARE(offline->property("backs").toInt(), 1);
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }
};

// Supplies main() with an application object for the tests. The class is declared in this source
// file, so its moc output has to be included here as well, or the Q_OBJECT members would be
// undefined at link time.
QTEST_MAIN(FeedbackViewsTest)
#include "test_feedback_views.moc"
