// The kit's buttons, icon widgets, capture option card and bot status chip in two real engines:
// what each draws (read back through the window dump), the circular button ignoring real clicks
// while loading, the back button popping through the engine's router, no QML warning anywhere.
#include "kit_dump.h"
#include "presentation/navigation/app_router.h"
#include "presentation/ui_kit/widget_rules.h"
#include "support/kit_harness.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QQuickView>
#include <QtTest>
#include <algorithm>

using namespace mirel;
using test::KitEngine;

namespace {

// Looks up an item that must be there. A miss logs the key with the whole dump and returns an
// empty object, so the caller's next comparison fails on an empty string or 0 and the log shows
// what was drawn instead. Where absence is a valid result, the tests call kit::findItem directly
// and get no warning.
QJsonObject itemIn(const QJsonArray &dump, const QString &key)
{
    const QJsonObject found = kit::findItem(dump, key);
    if (found.isEmpty())
        qWarning().noquote() << "no item" << key << "in" << QJsonDocument(dump).toJson(QJsonDocument::Compact);
    return found;
}

// Colours are compared as text in the form #AARRGGBB with capital hex digits, so the expected
// strings in the data rows have to be written the same way. A missing item gives an empty string.
QString colorOf(const QJsonArray &dump, const QString &key) { return itemIn(dump, key).value("color").toString(); }

// Each engine's items resolve that engine's theme, and no other.
void checkOwnTheme(KitEngine &engine, QQuickItem *item)
{
    // The attached object is the one QML code sees on this item, so the theme compared below is
    // what the item's own bindings resolve. A failed check returns from this helper alone: the
    // test is marked failed, but its caller carries on.
    auto *attached = qobject_cast<UIKitScopeAttached *>(qmlAttachedPropertiesObject<UIKitScope>(item));
    QVERIFY(attached);
    QVERIFY(engine.theme());
    QCOMPARE(attached->theme(), engine.theme());
}

// Searches the item's QObject descendants by objectName at any depth; the item itself is not part
// of the search. The result is null when nothing matches, and callers use it at once, so the name
// must exist in the layout being tested.
QQuickItem *child(QQuickItem *item, const char *name) { return item->findChild<QQuickItem *>(QLatin1String(name)); }

// The border of a QML Rectangle is a grouped object, reached here as a QObject and read by
// property name. The argument therefore has to be a Rectangle: any other item has no such object,
// and the pointer would be null.
qreal borderWidth(QQuickItem *rectangle)
{
    return rectangle->property("border").value<QObject *>()->property("width").toReal();
}

QString borderColor(QQuickItem *rectangle)
{
    return kit::colorText(rectangle->property("border").value<QObject *>()->property("color").value<QColor>());
}

} // namespace

// The data-driven widget tests share a pattern: each row creates its widget in both engines in
// turn, checks the theme, reads the drawn result, deletes the widget and then expects an empty
// warning log. The router test gives the two engines different roles, and the spinner test builds
// an engine of its own.
class TestKitButtons : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void circularButtonClicks_data();
    void circularButtonClicks();
    void botStatusChip_data();
    void botStatusChip();
    void platformIconSizes_data();
    void platformIconSizes();
    void captureOptionCard_data();
    void captureOptionCard();
    void iosBackPopsThroughRouter();
    void spinnerDrawsAtEverySize_data();
    void spinnerDrawsAtEverySize();

private:
    // Empty until initTestCase fills it, then shared by the tests that follow. Whatever a test
    // leaves in an engine, such as an item under the click point or a router, is still there for
    // the next one.
    std::unique_ptr<test::KitEngines> m_engines;
};

// Runs once before the other tests; if a check here fails, Qt Test runs none of them.
void TestKitButtons::initTestCase()
{
    m_engines = std::make_unique<test::KitEngines>();
    // The tests send real mouse events and wait for images to load, so both windows have to be on
    // screen first.
    for (KitEngine *e : m_engines->all())
        QVERIFY(QTest::qWaitForWindowExposed(e->view()));
    // This gives checkOwnTheme its meaning: if both engines shared one theme object, an item
    // resolving the wrong engine's theme would still pass.
    QVERIFY(m_engines->first.theme() != m_engines->second.theme());
}

void TestKitButtons::circularButtonClicks_data()
{
    QTest::addColumn<bool>("loading");
    QTest::addColumn<QString>("imagePath");
    QTest::addColumn<int>("taps");
    QTest::addColumn<QString>("fill");
    QTest::addColumn<double>("spinnerShift"); // spinner centre minus label centre, when shown

    QTest::newRow("ready") << false << QString() << 1 << "#FF6F5BF0" << 0.0;
    QTest::newRow("ready with icon") << false << "ic_check" << 1 << "#FF6F5BF0" << 0.0;
    // While loading, the fill keeps its RGB and its alpha drops from FF to 64 (hex), that is 100
    // of 255. The tap count stays at 0.
    QTest::newRow("loading") << true << QString() << 0 << "#646F5BF0" << 0.0;
    // With an icon the spinner's centre lies 20 pt left of the label's centre; without one, as in
    // the row before, the two centres coincide.
    QTest::newRow("loading with icon") << true << "ic_check" << 0 << "#646F5BF0" << -20.0;
}

// The click handler is a counter declared in the QML snippet, so the number of taps read back
// shows whether a real mouse click got through the button.
void TestKitButtons::circularButtonClicks()
{
    QFETCH(bool, loading);
    QFETCH(QString, imagePath);
    QFETCH(int, taps);
    QFETCH(QString, fill);
    QFETCH(double, spinnerShift);

    for (KitEngine *e : m_engines->all()) {
        QQuickItem *button = e->create("CircularButton { x: 20; y: 30; property int taps: 0; text: \"Join\";"
                                       " backgroundColor: \"#FF6F5BF0\"; textColor: \"#FFFFFFFF\";"
                                       " onClicked: taps++ }",
                                       {{"isLoading", loading}, {"imagePath", imagePath}});
        QVERIFY2(button, qPrintable(e->warnings()));
        checkOwnTheme(*e, button);
        QCOMPARE(button->height(), 48.0);

        // Mouse events take window coordinates, so the centre is mapped from the button to the
        // scene. The button's own x and y of 20 and 30 make a click sent in local coordinates land
        // off centre.
        const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
        QTest::mouseClick(e->view(), Qt::LeftButton, {}, centre.toPoint());
        QCOMPARE(button->property("taps").toInt(), taps);

        const QJsonArray dump = kit::dumpItems(button);
        QCOMPARE(colorOf(dump, "circularButtonBackground"), fill);
        const QJsonObject label = itemIn(dump, "circularButtonLabel");
        QCOMPARE(label.value("text").toString(), QStringLiteral("Join"));
        QCOMPARE(label.value("fontPixelSize").toInt(), 16);
        QCOMPARE(label.value("fontWeight").toInt(), 500);
        QCOMPARE(label.value("color").toString(), QStringLiteral("#FFFFFFFF"));
        // Both sides ask for emptiness: the icon has to be in the dump exactly when a path was
        // given. The spinner check below ties the spinner to the loading flag in the same way.
        QCOMPARE(kit::findItem(dump, "circularButtonIcon").isEmpty(), imagePath.isEmpty());
        const QJsonObject spinner = kit::findItem(dump, "circularButtonSpinner");
        QCOMPARE(spinner.isEmpty(), !loading);
        if (loading) {
            // Centres are compared because label and spinner differ in width. For example, a label
            // at x 100 and 30 wide has its centre at 115; a spinner centred at 95 gives 95 - 115 =
            // -20, the shift expected with an icon.
            const double labelCentre = label.value("x").toDouble() + label.value("width").toDouble() / 2;
            const double spinnerCentre = spinner.value("x").toDouble() + spinner.value("width").toDouble() / 2;
            QCOMPARE(spinnerCentre - labelCentre, spinnerShift);
            QCOMPARE(spinner.value("color").toString(), QStringLiteral("#FFFFFFFF")); // loaderColour default
        }
        // The button goes before the warnings are read, so a binding that complains during
        // teardown also fails the row. It also clears the spot for the next row's button.
        delete button;
        QVERIFY2(e->warnings().isEmpty(), qPrintable(e->warnings()));
    }
}

// Each row pairs a meeting record with what the chip must show. An empty icon name means that no
// icon is drawn, and the icon size is then not looked at.
void TestKitButtons::botStatusChip_data()
{
    QTest::addColumn<QVariantMap>("meeting");
    QTest::addColumn<bool>("loading");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fill");
    QTest::addColumn<QString>("textColor");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QSizeF>("iconSize");

    // The map is taken by value, so each row gets its own copy with the same id and summary, and
    // the rows differ just in the status fields.
    const auto meeting = [](QVariantMap extra) {
        extra.insert("id", "m1");
        extra.insert("summary", "Weekly sync");
        return extra;
    };
    // The same not_joined status gives two chips, told apart by bot_scheduled: true shows the grey
    // "Joining" with its icon, while false or no flag at all shows the black "Join".
    QTest::newRow("scheduled bot joining") << meeting({{"bot_status", "not_joined"}, {"bot_scheduled", true}}) << false
                                           << "Joining" << "#FFFBF9F9" << "#FF7E818B" << "ic_check" << QSizeF(11.64, 8);
    QTest::newRow("join") << meeting({{"bot_status", "not_joined"}, {"bot_scheduled", false}}) << false << "Join"
                          << "#FF000000" << "#FFFFFFFF" << QString() << QSizeF();
    QTest::newRow("join, scheduled flag absent") << meeting({{"bot_status", "not_joined"}}) << false << "Join"
                                                 << "#FF000000" << "#FFFFFFFF" << QString() << QSizeF();
    QTest::newRow("in session") << meeting({{"bot_status", "in_session"}}) << false << "In session" << "#0814CA6F"
                                << "#FF14CA6F" << "ic_circle_green" << QSizeF(8, 8);
    QTest::newRow("queued") << meeting({{"bot_status", "in_waiting_room"}}) << false << "Queued" << "#086F5BF0"
                            << "#FF6F5BF0" << "ic_circle_purple" << QSizeF(8, 8);
    QTest::newRow("denied") << meeting({{"bot_status", "denied"}}) << false << "Denied" << "#08F0A13A" << "#FFF0A13A"
                            << "ic_square_amber" << QSizeF(8, 8);
    // A status with no look of its own still yields a chip, with empty text on a fully transparent
    // fill. The next two rows expect the same result when the status is absent or has the wrong
    // type, and no QML warning in either case.
    QTest::newRow("other status") << meeting({{"bot_status", "ended"}}) << false << "" << "#00000000" << "#FF7E818B"
                                  << QString() << QSizeF();
    QTest::newRow("no status") << meeting({}) << false << "" << "#00000000" << "#FF7E818B" << QString() << QSizeF();
    QTest::newRow("record that does not read") << meeting({{"bot_status", QVariantList{1}}}) << false << ""
                                               << "#00000000" << "#FF7E818B" << QString() << QSizeF();
    // While a bot request runs the loading box replaces every row.
    QTest::newRow("loading") << meeting({{"bot_status", "in_session"}}) << true << QString() << "#FFFBF9F9"
                             << QString() << QString() << QSizeF();
    // A second status under loading shows that the flag wins whatever the record says: the
    // expected box is the same as for in_session.
    QTest::newRow("loading, join") << meeting({{"bot_status", "not_joined"}}) << true << QString() << "#FFFBF9F9"
                                   << QString() << QString() << QSizeF();
}

void TestKitButtons::botStatusChip()
{
    QFETCH(QVariantMap, meeting);
    QFETCH(bool, loading);
    QFETCH(QString, text);
    QFETCH(QString, fill);
    QFETCH(QString, textColor);
    QFETCH(QString, icon);
    QFETCH(QSizeF, iconSize);

    for (KitEngine *e : m_engines->all()) {
        QQuickItem *widget = e->create("MeetStatusWidget { x: 0; y: 0 }", {{"meeting", meeting}, {"loading", loading}});
        QVERIFY2(widget, qPrintable(e->warnings()));
        checkOwnTheme(*e, widget);
        const QJsonArray dump = kit::dumpItems(widget);

        // The loading box and the chip exclude each other, so each branch first checks that the
        // other one is absent from the dump.
        if (loading) {
            QVERIFY(kit::findItem(dump, "meetStatusChip").isEmpty());
            const QJsonObject box = itemIn(dump, "meetStatusLoading");
            QCOMPARE(box.value("color").toString(), fill);
            QCOMPARE(box.value("x").toDouble(), 15.0);
            QCOMPARE(box.value("width").toDouble(), 24.0);
            QCOMPARE(box.value("height").toDouble(), 24.0);
            QQuickItem *boxItem = child(widget, "meetStatusLoading");
            QCOMPARE(boxItem->property("radius").toReal(), 32.0);
            // The outline has the colour of the fill, so it does not stand out, unlike the chip's
            // outline, which has a colour of its own.
            QCOMPARE(borderColor(boxItem), fill);
            const QJsonObject spinner = itemIn(dump, "meetStatusSpinner");
            QCOMPARE(spinner.value("width").toDouble(), 8.0);
            QCOMPARE(spinner.value("color").toString(), QStringLiteral("#FF15272D"));
            // The 15 pt inset on the left counts towards the widget's width: 15 + 24 = 39.
            QCOMPARE(widget->implicitWidth(), 15.0 + 24.0);
        } else {
            QVERIFY(kit::findItem(dump, "meetStatusLoading").isEmpty());
            const QJsonObject chip = itemIn(dump, "meetStatusChip");
            QCOMPARE(chip.value("color").toString(), fill);
            QCOMPARE(chip.value("x").toDouble(), 15.0);
            QCOMPARE(chip.value("height").toDouble(), 24.0);
            QQuickItem *chipItem = child(widget, "meetStatusChip");
            QCOMPARE(chipItem->property("radius").toReal(), 32.0);
            QCOMPARE(borderWidth(chipItem), 1.0);
            QCOMPARE(borderColor(chipItem), QStringLiteral("#149E9E9E"));

            const QJsonObject label = itemIn(dump, "meetStatusText");
            QCOMPARE(label.value("text").toString(), text);
            QCOMPARE(label.value("color").toString(), textColor);
            QCOMPARE(label.value("fontPixelSize").toInt(), 14);
            QCOMPARE(label.value("fontWeight").toInt(), 500);
            // Padding 8 on both sides of the contents; the widget is as wide as the inset chip.
            QCOMPARE(widget->implicitWidth(), 15.0 + chip.value("width").toDouble());

            const QJsonObject iconItem = kit::findItem(dump, "meetStatusIcon");
            // The layout checks below depend on the icon. For "Joining" the label starts at 15 + 8
            // + 11.64 + 4 = 38.64, for an 8 pt dot at 35, and with no icon at 23, since the 4 pt
            // gap goes away together with the icon.
            QCOMPARE(iconItem.isEmpty(), icon.isEmpty());
            if (!icon.isEmpty()) {
                QCOMPARE(child(widget, "meetStatusIcon")->property("name").toString(), icon);
                QCOMPARE(QSizeF(iconItem.value("width").toDouble(), iconItem.value("height").toDouble()), iconSize);
                QCOMPARE(iconItem.value("x").toDouble(), 15.0 + 8.0);
                QCOMPARE(label.value("x").toDouble(), 15.0 + 8.0 + iconSize.width() + 4.0);
            } else {
                QCOMPARE(label.value("x").toDouble(), 15.0 + 8.0);
            }
        }
        delete widget;
        QVERIFY2(e->warnings().isEmpty(), qPrintable(e->warnings()));
    }
}

// The compact flag changes the size and leaves the asset as it is. The compact sizes are not all
// square: teams is 14 by 16.
void TestKitButtons::platformIconSizes_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<bool>("compact");
    QTest::addColumn<QString>("asset"); // empty: nothing shown
    QTest::addColumn<QSizeF>("size");

    QTest::newRow("googleMeet") << "googleMeet" << false << "ic_gmeet_small" << QSizeF(13.5, 16.5);
    QTest::newRow("googleMeet compact") << "googleMeet" << true << "ic_gmeet_small" << QSizeF(14, 14);
    QTest::newRow("zoom") << "zoom" << false << "ic_zoom_small" << QSizeF(24, 24);
    QTest::newRow("zoom compact") << "zoom" << true << "ic_zoom_small" << QSizeF(14, 14);
    QTest::newRow("teams") << "teams" << false << "icon_microsoft_teams" << QSizeF(20, 20);
    QTest::newRow("teams compact") << "teams" << true << "icon_microsoft_teams" << QSizeF(14, 16);
    QTest::newRow("voiceNote") << "voiceNote" << false << "ic_voice_note_small" << QSizeF(24, 24);
    QTest::newRow("voiceNote compact") << "voiceNote" << true << "ic_voice_note_small" << QSizeF(14, 14);
    QTest::newRow("unknown") << "unknown" << false << "ic_voice_note_small" << QSizeF(24, 24);
    QTest::newRow("unknown compact") << "unknown" << true << "ic_voice_note_small" << QSizeF(14, 14);
    // Names are matched with their case, so "Zoom" is no platform and shows nothing. This differs
    // from "unknown", which is a recognised value and falls back to the voice note icon.
    QTest::newRow("not a platform") << "Zoom" << false << QString() << QSizeF();
}

void TestKitButtons::platformIconSizes()
{
    QFETCH(QString, platform);
    QFETCH(bool, compact);
    QFETCH(QString, asset);
    QFETCH(QSizeF, size);

    for (KitEngine *e : m_engines->all()) {
        QQuickItem *icon = e->create("MeetingPlatformIcon { objectName: \"platformIcon\" }",
                                     {{"platform", platform}, {"compact", compact}});
        QVERIFY2(icon, qPrintable(e->warnings()));
        checkOwnTheme(*e, icon);
        // The objectName set in the snippet is the key in the dump. For a name that is no platform
        // the item still gets created, as checked above, but must not appear among the drawn
        // items.
        const QJsonObject drawn = kit::findItem(kit::dumpItems(icon), "platformIcon");
        QCOMPARE(drawn.isEmpty(), asset.isEmpty());
        if (!asset.isEmpty()) {
            // The asset name alone would pass for a file that does not exist, so the test also
            // waits for the image to report that it is ready.
            QCOMPARE(icon->property("name").toString(), asset);
            QCOMPARE(QSizeF(drawn.value("width").toDouble(), drawn.value("height").toDouble()), size);
            // The asset is one of ours and draws.
            QTRY_COMPARE(icon->property("status").toInt(), 1 /* Image.Ready */);
        }
        delete icon;
        QVERIFY2(e->warnings().isEmpty(), qPrintable(e->warnings()));
    }
}

void TestKitButtons::captureOptionCard_data()
{
    QTest::addColumn<QVariantMap>("colors");
    QTest::addColumn<QString>("background");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QString>("chevron");
    QTest::addColumn<QString>("iconTint"); // transparent: the icon's own colours
    QTest::addColumn<double>("border");

    // An empty map leaves each colour at its default. A fully transparent icon tint means that no
    // tint is applied, and without a border colour there is no outline.
    QTest::newRow("defaults for a dark sheet") << QVariantMap() << "#08FFFFFF" << "#FFFFFFFF" << "#FFFFFFFF"
                                               << "#FFFFFFFF" << "#00000000" << 0.0;
    // Giving a border colour is what turns the outline on, at 0.5 pt. The check raises that to one
    // device pixel: at a pixel ratio of 1 it expects max(0.5, 1) = 1, at a ratio of 2 it expects
    // 0.5.
    QTest::newRow("border colour") << QVariantMap{{"borderColor", "#33FFFFFF"}} << "#08FFFFFF" << "#FFFFFFFF"
                                   << "#FFFFFFFF" << "#FFFFFFFF" << "#00000000" << 0.5;
    // The six colours all differ, so a colour wired to the wrong part of the card shows up as a
    // mismatch.
    QTest::newRow("every colour given")
        << QVariantMap{{"backgroundColor", "#FFFFFFFF"}, {"titleColor", "#FF15272D"}, {"subtitleColor", "#FF7E818B"},
                       {"iconColor", "#FF6F5BF0"},       {"chevronColor", "#FF666870"}, {"borderColor", "#FFEEEDED"}}
        << "#FFFFFFFF" << "#FF15272D" << "#FF7E818B" << "#FF666870" << "#FF6F5BF0" << 0.5;
}

void TestKitButtons::captureOptionCard()
{
    QFETCH(QVariantMap, colors);
    QFETCH(QString, background);
    QFETCH(QString, title);
    QFETCH(QString, subtitle);
    QFETCH(QString, chevron);
    QFETCH(QString, iconTint);
    QFETCH(double, border);

    for (KitEngine *e : m_engines->all()) {
        // The texts and the icon path are added to a copy, because the row's own map is read again
        // below for the expected border colour.
        QVariantMap props = colors;
        props.insert({{"iconPath", "assets/images/ic_microphone.svg"},
                      {"title", "Record <b>now</b>"},
                      {"subtitle", "Capture the room"}});
        // The fixed width of 400 is used again in the chevron check at the end; change both
        // together.
        QQuickItem *card = e->create("CaptureOptionCard { width: 400 }", props);
        QVERIFY2(card, qPrintable(e->warnings()));
        checkOwnTheme(*e, card);
        const QJsonArray dump = kit::dumpItems(card);

        const QJsonObject back = itemIn(dump, "captureOptionCardBackground");
        QCOMPARE(back.value("color").toString(), background);
        QQuickItem *backItem = child(card, "captureOptionCardBackground");
        QCOMPARE(backItem->property("radius").toReal(), 16.0);
        // The outline's points, never thinner than one device pixel.
        QCOMPARE(borderWidth(backItem), border > 0 ? std::max(border, 1.0 / e->view()->devicePixelRatio()) : 0.0);
        if (border > 0)
            QCOMPARE(borderColor(backItem), colors.value("borderColor").toString());

        // A caller's text shows as written.
        const QJsonObject titleItem = itemIn(dump, "captureOptionCardTitle");
        QCOMPARE(titleItem.value("text").toString(), QStringLiteral("Record <b>now</b>"));
        // The title contains markup on purpose. The text property would read the same if the tags
        // were rendered, so the format has to be checked as well.
        QCOMPARE(child(card, "captureOptionCardTitle")->property("textFormat").toInt(), int(Qt::PlainText));
        QCOMPARE(titleItem.value("color").toString(), title);
        QCOMPARE(titleItem.value("fontPixelSize").toInt(), 16);
        QCOMPARE(titleItem.value("fontWeight").toInt(), 500);
        QCOMPARE(titleItem.value("lineHeight").toDouble(), 24.0);
        // QFont keeps letter spacing in 1/64 pt.
        const qreal spacing = child(card, "captureOptionCardTitle")->property("font").value<QFont>().letterSpacing();
        // The wanted spacing is -0.32, which is -20.48 steps of 1/64. The stored value can be
        // -20/64 = -0.3125 or -21/64 = -0.328125, and both lie within one step.
        QVERIFY2(qAbs(spacing + 0.32) <= 1.0 / 64, qPrintable(QString::number(spacing)));

        const QJsonObject subtitleItem = itemIn(dump, "captureOptionCardSubtitle");
        QCOMPARE(subtitleItem.value("color").toString(), subtitle);
        QCOMPARE(subtitleItem.value("fontPixelSize").toInt(), 14);
        QCOMPARE(subtitleItem.value("fontWeight").toInt(), 400);
        // The line height is a multiple of the font size, 14 * 1.42 = 19.88, whereas the title's
        // is a plain 24.
        QCOMPARE(subtitleItem.value("lineHeight").toDouble(), 14 * 1.42);
        // The subtitle starts one title line of 24 plus a gap of 4 below the title, so the title
        // has to fit on a single line at this width.
        QCOMPARE(subtitleItem.value("y").toDouble() - titleItem.value("y").toDouble(), 24.0 + 4.0);

        const QJsonObject icon = itemIn(dump, "captureOptionCardIcon");
        QCOMPARE(icon.value("color").toString(), iconTint);
        QCOMPARE(icon.value("width").toDouble(), 24.0);
        QCOMPARE(icon.value("x").toDouble() - back.value("x").toDouble(), 16.0);
        QCOMPARE(titleItem.value("x").toDouble() - icon.value("x").toDouble(), 24.0 + 8.0);

        const QJsonObject chevronItem = itemIn(dump, "captureOptionCardChevron");
        QCOMPARE(chevronItem.value("color").toString(), chevron);
        QCOMPARE(chevronItem.value("width").toDouble(), 28.0);
        // Measures the gap from the chevron's right edge to the card's right edge. It equals the
        // 16 pt inset of the icon on the left, which puts the chevron 400 - 16 - 28 = 356 from the
        // card's left edge.
        QCOMPARE(back.value("x").toDouble() + 400 - (chevronItem.value("x").toDouble() + 28), 16.0);
        delete card;
        QVERIFY2(e->warnings().isEmpty(), qPrintable(e->warnings()));
    }
}

// Three cases for the back button: its own action wins over the router, without an action the
// router pops, and without a router a click does nothing. Each button is deleted before the next
// one is created at the same spot, so the clicks cannot hit an earlier one.
void TestKitButtons::iosBackPopsThroughRouter()
{
    // The second engine has to stay without a router, and since the engines are shared this also
    // binds the other tests in the class: the last router check below looks for one in that
    // engine.
    KitEngine &withRouter = m_engines->first;
    KitEngine &without = m_engines->second;

    AppRouter &router = AppRouter::of(withRouter.engine());
    router.attachView();
    // Gives the back button a page to pop. The depth is remembered rather than assumed, and at
    // least 2 entries are required so that one remains after the pop.
    router.pushPlainPage(QStringLiteral("SomeScreen"));
    const qsizetype depth = router.stack().size();
    QVERIFY(depth >= 2);

    const auto click = [](KitEngine &e, QQuickItem *item) {
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(e.view(), Qt::LeftButton, {}, centre.toPoint());
    };

    // With an action: the action, and no pop.
    QQuickItem *withAction =
        withRouter.create("IosBack { x: 10; y: 10; property int taps: 0; action: function () { taps++ } }");
    QVERIFY2(withAction, qPrintable(withRouter.warnings()));
    checkOwnTheme(withRouter, withAction);
    const QJsonObject icon = itemIn(kit::dumpItems(withAction), "iosBackIcon");
    QCOMPARE(icon.value("width").toDouble(), 24.0);
    QCOMPARE(withAction->findChild<QQuickItem *>("iosBackIcon")->property("name").toString(), QStringLiteral("0xE093"));
    click(withRouter, withAction);
    QCOMPARE(withAction->property("taps").toInt(), 1);
    // The action ran once and the stack kept its depth, so the action replaces the pop instead of
    // preceding it.
    QCOMPARE(router.stack().size(), depth);
    delete withAction;

    // Without one: the engine's router pops the page.
    QQuickItem *plain = withRouter.create("IosBack { x: 10; y: 10 }");
    QVERIFY(plain);
    click(withRouter, plain);
    QCOMPARE(router.stack().size(), depth - 1);
    delete plain;

    // An engine without a router: nothing happens, and nothing is made.
    QQuickItem *alone = without.create("IosBack { x: 10; y: 10 }");
    QVERIFY(alone);
    click(without, alone);
    // Looks the router up in the engine's objects after the click; finding none shows that the
    // button did not create one just to have something to call.
    QVERIFY(!without.engine().objects().find<AppRouter>());
    delete alone;

    // moreButton: its own glyph, calling its action.
    QQuickItem *more = without.create("MoreButton { x: 10; y: 10; property int taps: 0; action: function () { taps++ } }");
    QVERIFY(more);
    QCOMPARE(more->findChild<QQuickItem *>("moreButtonIcon")->property("name").toString(), QStringLiteral("0xE402"));
    click(without, more);
    QCOMPARE(more->property("taps").toInt(), 1);
    delete more;

    for (KitEngine *e : m_engines->all())
        QVERIFY2(e->warnings().isEmpty(), qPrintable(e->warnings()));
}

// The kit's spinner draws its dots at every size the views ask for, the bot chip's 8 pt and the
// snack bar's 10 pt included (the Basic indicator alone draws nothing below 12 pt), inside its box.
void TestKitButtons::spinnerDrawsAtEverySize_data()
{
    QTest::addColumn<int>("size");
    for (const int size : {8, 10, 12, 20, 36})
        QTest::addRow("%d pt", size) << size;
}

// Judges the spinner by the pixels of a window grab, since an indicator can exist with the right
// size and still draw nothing.
void TestKitButtons::spinnerDrawsAtEverySize()
{
    QFETCH(int, size);
    // A small window of its own keeps other widgets out of the picture. The largest spinner, 36 pt
    // at offset 20, ends at 56 of 80, which leaves white on all four sides where stray dots would
    // show.
    KitEngine kit(QStringLiteral("spinner"), QSize(80, 80));
    QQuickItem *box = kit.create("Rectangle { anchors.fill: parent; color: 'white'\n"
                                 "  KitSpinner { objectName: 'spinner'; x: 20; y: 20; width: " + QByteArray::number(size) +
                                 "; height: width; color: '#15272D' } }");
    QVERIFY2(box, qPrintable(kit.warnings()));
    QVERIFY(QTest::qWaitForWindowExposed(kit.view()));
    // Packs two answers into one number: a dark pixel inside the area adds 1, one outside adds
    // 1000. So 0 means nothing drawn and a sum of 1000 or more means something outside, provided
    // that the dark pixels inside stay below 1000. The dot colour has a grey value of 33 and the
    // background 255, so the limit of 200 also counts partly blended edges.
    const auto darkPixels = [&](const QRect &area) {
        const QImage image = kit.view()->grabWindow();
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 200)
                    dark += area.contains(x, y) ? 1 : 1000;
        return dark;
    };
    const QRect inside(20, 20, size, size);
    // Retried, because the first frames of the animation may not show a dot yet. A sum above 0
    // could also come from pixels outside the box, which the next check rules out on a fresh grab.
    QTRY_VERIFY(darkPixels(inside) > 0);
    QVERIFY(darkPixels(inside) < 1000); // nothing outside its box
    QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
}

QTEST_MAIN(TestKitButtons)
#include "test_kit_buttons.moc"
