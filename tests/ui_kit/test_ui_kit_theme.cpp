// The UI kit's theme: which theme an item resolves (nested scopes, popups, no scope, moves), who
// is told when it changes, each engine's own theme, the font aliases, the older text helpers'
// defaults and the page padding of the wide layout.
#include "presentation/ui_kit/kit_fonts.h"
#include "presentation/ui_kit/text_helpers.h"
#include "presentation/ui_kit/web_spacing.h"
#include "support/kit_harness.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QtTest>

using namespace mirel;
using mirel::test::KitEngine;
using mirel::test::KitEngines;

namespace {
// Builds small QML items through a KitEngine, lets their bindings run, and compares what they read
// with the C++ objects and functions behind them. Themes are compared by address, because the
// question is which object an item resolved, not whether two themes look alike. Engines are locals
// of the case that uses them, so no theme, window or list of warnings carries over to the next
// case. Where a case ends by requiring an empty warning list, a binding that failed quietly fails
// the test too.
MobileTheme *resolvedBy(QObject *item)
{
    // The cast gives null for a null theme and also for an item without a `resolved` property, so
    // a probe's QML has to declare it under exactly this name.
    return qvariant_cast<MobileTheme *>(item->property("resolved"));
}
// The `true` creates the attached object when the item has none, so this also works on a probe
// whose QML never mentions UIKitScope.
UIKitScopeAttached *attachedOf(QObject *item)
{
    return qobject_cast<UIKitScopeAttached *>(qmlAttachedPropertiesObject<UIKitScope>(item, true));
}
} // namespace

// Qt Test calls a `_data` slot first and then runs the slot of the same name once per row. Column
// names in addColumn and QFETCH must therefore match, in name and in type.
class UiKitThemeTest : public QObject {
    Q_OBJECT

private slots:
    // Which theme a probe item resolves; "inner" is a second theme held by a nested scope.
    void scopeResolution_data()
    {
        QTest::addColumn<QByteArray>("qml");
        QTest::addColumn<bool>("expectInner");
        // `inner` is unused in this row but still declared, since scopeResolution() sets it on the
        // item of whichever row is running.
        QTest::newRow("directly under the root scope")
            << QByteArray("Item { property var inner; property var resolved: UIKitScope.theme }") << false;
        // The probe lies two plain items below the scope, so the lookup has to climb the parents
        // and not just ask the nearest one.
        QTest::newRow("nested scope: the innermost wins")
            << QByteArray("Item { property var inner; property var resolved: probe.UIKitScope.theme\n"
                          "  UIKitScope { theme: inner\n"
                          "    Item { Item { id: probe } } } }")
            << true;
        // Both nested scopes hold `inner`, so the row shows that stacked scopes hide the root's
        // theme, not which of the two answered.
        QTest::newRow("scope inside a scope inside a scope")
            << QByteArray("Item { property var inner; property var resolved: probe.UIKitScope.theme\n"
                          "  UIKitScope { theme: inner; UIKitScope { theme: inner; Item { id: probe } } } }")
            << true;
        // This popup has no object name, so scopeResolution() leaves it closed and its content is
        // resolved before it has been shown in the window.
        QTest::newRow("popup content: through the item that opened it")
            << QByteArray("Item { property var inner; property var resolved: probe.UIKitScope.theme\n"
                          "  UIKitScope { theme: inner\n"
                          "    Popup { Item { id: probe } } } }")
            << true;
        // The object name is the switch that makes scopeResolution() open the popup. Once open,
        // the content hangs under the window's overlay, outside the nested scope, so climbing
        // visual parents alone would end at the root's theme.
        QTest::newRow("open popup content: through the item that opened it")
            << QByteArray("Item { property var inner; property var resolved: probe.UIKitScope.theme\n"
                          "  UIKitScope { theme: inner\n"
                          "    Popup { objectName: 'openPopup'; Item { id: probe } } } }")
            << true;
    }
    void scopeResolution()
    {
        QFETCH(QByteArray, qml);
        QFETCH(bool, expectInner);
        KitEngine kit(QStringLiteral("scopes"));
        MobileTheme inner;
        QQuickItem *item = kit.create(qml, {{"inner", QVariant::fromValue<QObject *>(&inner)}});
        QVERIFY2(item, qPrintable(kit.warnings()));
        if (auto *popup = item->findChild<QObject *>("openPopup"))
            QVERIFY(QMetaObject::invokeMethod(popup, "open"));
        MobileTheme *expected = expectInner ? &inner : kit.theme();
        // Polls through the event loop, so a theme that settles only after the popup has opened
        // still counts.
        QTRY_COMPARE(resolvedBy(item), expected);
        QCOMPARE(&UIKitScope::of(item), kit.theme()); // the wrapper itself sits under the root
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    // An item in the window but outside every scope (the overlay of open popups) resolves to
    // the scope at the window's root.
    void outsideAnyScopeInTheWindowResolvesTheRootScope()
    {
        KitEngine kit(QStringLiteral("overlay"));
        QQuickItem *item = kit.create("Item { property var resolved: UIKitScope.theme }");
        QVERIFY(item);
        // Changes the visual parent only. The item now sits directly under the window's own
        // content item, where a climb through its parents meets no scope, so the answer has to
        // come from the window.
        item->setParentItem(kit.view()->contentItem());
        QCOMPARE(resolvedBy(item), kit.theme());
    }

    void missingScopeFailsWithTheFixedText()
    {
        const QString message = QStringLiteral("UIKitScope.of() called with a context that does not contain a UIKitScope");
        KitEngine kit(QStringLiteral("missing"));
        // Created with `false`, the item starts outside the root scope. The setParentItem()
        // further down gives it a visual parent but no owner, so the unique_ptr deletes it in
        // either state, and being declared after `kit` it does so before the engine goes.
        std::unique_ptr<QQuickItem> item(kit.create(
            "Item { property var resolved: UIKitScope.theme\n"
            "  function ofMessage() { try { UIKitScope.of(); return 'no error' } catch (e) { return e.message } } }",
            {}, false));
        QVERIFY2(item, qPrintable(kit.warnings()));
        // The attached property answers null where of() throws, so a binding evaluated before the
        // item has its place does not fail.
        QCOMPARE(resolvedBy(item.get()), nullptr);

        try {
            UIKitScope::of(item.get());
            // QFAIL records the failure and returns from the slot, so the handler below does not
            // take it for the expected exception.
            QFAIL("UIKitScope::of returned without a scope");
        } catch (const std::logic_error &e) {
            QCOMPARE(QString::fromUtf8(e.what()), message);
        }
        QVariant fromQml;
        // A function written in QML returns its value as a QVariant, so the return argument must
        // have that type for the call to match. The script catches the error itself and hands back
        // its text, which must equal the C++ one.
        QVERIFY(QMetaObject::invokeMethod(item.get(), "ofMessage", Q_RETURN_ARG(QVariant, fromQml)));
        QCOMPARE(fromQml.toString(), message);

        // Under a scope the same call answers the theme.
        item->setParentItem(kit.root());
        QCOMPARE(&UIKitScope::of(item.get()), kit.theme());
        QVERIFY(QMetaObject::invokeMethod(item.get(), "ofMessage", Q_RETURN_ARG(QVariant, fromQml)));
        QCOMPARE(fromQml.toString(), QStringLiteral("no error"));
    }

    // Dependents are told when, and only when, the resolved theme becomes another object.
    void toldOnlyWhenTheResolvedThemeIsAnotherObject()
    {
        KitEngine kit(QStringLiteral("notify"));
        MobileTheme x;
        MobileTheme y;
        QQuickItem *tree = kit.create("Item {\n"
                          "  property var first\n"
                          "  property alias a: a; property alias b: b; property alias probe: probe\n"
                          "  property alias box: box\n"
                          "  UIKitScope { id: a; theme: first }\n"
                          "  UIKitScope { id: b; theme: first }\n"
                          "  Item { id: box; Item { id: probe } } }",
                          {{"first", QVariant::fromValue<QObject *>(&x)}});
        QVERIFY2(tree, qPrintable(kit.warnings()));
        auto *a = qvariant_cast<UIKitScope *>(tree->property("a"));
        auto *b = qvariant_cast<UIKitScope *>(tree->property("b"));
        auto *box = qvariant_cast<QQuickItem *>(tree->property("box"));
        auto *probe = qvariant_cast<QQuickItem *>(tree->property("probe"));
        QVERIFY(a && b && box && probe);
        // Done before the spy exists, so that the first resolution, from the root's theme to `x`,
        // is not counted.
        box->setParentItem(a);
        UIKitScopeAttached *attached = attachedOf(probe);
        QCOMPARE(attached->theme(), &x);
        QSignalSpy told(attached, &UIKitScopeAttached::themeChanged);

        a->setTheme(&x); // the same theme set again
        QCOMPARE(told.count(), 0);
        box->setParentItem(b); // another scope holding the same theme
        QCOMPARE(told.count(), 0);
        QCOMPARE(attached->theme(), &x);
        // A listener left behind on `a` after the move would show up here. It also makes the two
        // scopes differ, which the move back needs in order to count as a change.
        a->setTheme(&y); // a scope the probe is no longer under
        QCOMPARE(told.count(), 0);

        box->setParentItem(a); // moving an ancestor is followed
        QCOMPARE(told.count(), 1);
        QCOMPARE(attached->theme(), &y);
        a->setTheme(&x); // the enclosing scope's theme changes
        QCOMPARE(told.count(), 2);
        QCOMPARE(attached->theme(), &x);
        // The probe itself moves this time, leaving `box` behind. The root's theme is a third
        // object, neither `x` nor `y`, so this must be told as well.
        probe->setParentItem(tree); // out of both: the root scope's theme
        QCOMPARE(told.count(), 3);
        QCOMPARE(attached->theme(), kit.theme());
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    // Each engine's root holds the theme its own set-up made; the set-up call answers that same
    // object again.
    void eachEngineResolvesItsOwnTheme()
    {
        KitEngines kits;
        QSet<MobileTheme *> seen;
        for (KitEngine *kit : kits.all()) {
            QQuickItem *item = kit->create("Item { property var resolved: UIKitScope.theme }");
            QVERIFY2(item, qPrintable(kit->warnings()));
            QVERIFY(kit->theme());
            QCOMPARE(resolvedBy(item), kit->theme());
            // A set-up that made a new theme on the second call would leave the items already
            // created holding the old one.
            QCOMPARE(&UIKit::setUp(kit->engine()), kit->theme());
            QCOMPARE(kit->root()->property("theme").value<QObject *>(), kit->theme());
            seen.insert(kit->theme());
            QVERIFY2(kit->warnings().isEmpty(), qPrintable(kit->warnings()));
        }
        // The two engines must give two addresses; a theme shared between them would leave one
        // entry in the set.
        QCOMPARE(seen.size(), 2);
    }

    // The singletons `Colors` and `Typography` answer the theme's tokens, also in an item that
    // has no scope yet (where `UIKitScope.theme` is still null).
    void singletonsAnswerTheThemesTokens_data()
    {
        QTest::addColumn<bool>("inScope");
        QTest::newRow("under the root scope") << true;
        // The singletons take the theme from the engine and not from the item's position, so the
        // row without a scope expects the same values.
        QTest::newRow("without a scope") << false;
    }
    void singletonsAnswerTheThemesTokens()
    {
        QFETCH(bool, inScope);
        KitEngine kit(QStringLiteral("tokens"));
        QQuickItem *item = kit.create("Item { readonly property var colors: Colors\n"
                                      "  readonly property var typography: Typography\n"
                                      "  readonly property color primary: Colors.textPrimary\n"
                                      "  readonly property font body: Typography.bodyM.font }",
                                      {}, inScope);
        QVERIFY2(item, qPrintable(kit.warnings()));
        QObject *colors = item->property("colors").value<QObject *>();
        QVERIFY(colors);
        const QMetaObject *meta = kit.theme()->colors()->metaObject();
        int tokens = 0;
        // Starting at propertyOffset() leaves out what the colour class inherits, such as
        // objectName. A token added to the class is compared without a change here.
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const char *name = meta->property(i).name();
            // A token that the singleton lacks reads as an invalid colour, which does not equal a
            // valid one from the theme.
            QCOMPARE(colors->property(name).value<QColor>(), kit.theme()->colors()->property(name).value<QColor>());
            ++tokens;
        }
        // Keeps the loop from passing on an empty or shortened list: at least 20 tokens must have
        // been compared.
        QVERIFY(tokens > 19);
        QCOMPARE(item->property("primary").value<QColor>(), QColor::fromRgba(ui_kit::palette::textPrimary));
        QCOMPARE(item->property("body").value<QFont>(), kit.theme()->typography()->bodyM()->font());
        auto *typography = item->property("typography").value<QObject *>();
        QVERIFY(typography);
        for (const auto &style : ui_kit::textStyles) {
            auto *ours = typography->property(style.name).value<MobileTextStyle *>();
            auto *theirs = kit.theme()->typography()->property(style.name).value<MobileTextStyle *>();
            // Checked before use, because a style listed in the table but absent on either side
            // gives a null pointer.
            QVERIFY(ours && theirs);
            QCOMPARE(ours->font(), theirs->font());
            QCOMPARE(ours->lineHeight(), theirs->lineHeight());
        }
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    // Every family a kit text names is drawn in the installed Inter, at the alias's weight floor.
    void fontAliases_data()
    {
        // The drawn weight is the larger of the requested weight and the alias's floor.
        // InterMedium has the floor 500, so 400 becomes 500 while 700 stays 700.
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("requested");
        QTest::addColumn<int>("drawn");
        QTest::newRow("Inter keeps its weight") << "Inter" << 400 << 400;
        QTest::newRow("Inter bold") << "Inter" << 700 << 700;
        QTest::newRow("Mont is Inter") << "Mont" << 400 << 400;
        QTest::newRow("Mont bold") << "Mont" << 700 << 700;
        QTest::newRow("InterMedium raises to 500") << "InterMedium" << 400 << 500;
        QTest::newRow("InterMedium keeps a heavier weight") << "InterMedium" << 700 << 700;
        QTest::newRow("MontSemiBold raises to 600") << "MontSemiBold" << 400 << 600;
        QTest::newRow("MontSemiBold keeps a heavier weight") << "MontSemiBold" << 800 << 800;
    }
    void fontAliases()
    {
        QFETCH(QString, family);
        QFETCH(int, requested);
        QFETCH(int, drawn);
        const QFont font = ui_kit::kitFont(family, 14, requested);
        QCOMPARE(font.weight(), drawn);
        // QFont holds what was asked for, QFontInfo what the font system matched. Only the second
        // shows that the text is not drawn in a substitute family or weight.
        const QFontInfo info(font);
        QCOMPARE(info.family(), QStringLiteral("Inter"));
        QCOMPARE(info.weight(), drawn);
        QCOMPARE(info.pixelSize(), 14);
        QVERIFY(QFontDatabase::families().contains(QStringLiteral("Inter")));
    }

    // The older text helpers as QML components, in both engines: what is drawn when the caller
    // gives only what the helper requires.
    void olderHelpersDefaults_data()
    {
        QTest::addColumn<QByteArray>("qml");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<int>("weight");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<qreal>("lineHeight"); // 0: proportional 1.0
        QTest::newRow("interText: 20 pt, regular, black")
            << QByteArray("InterText { text: 'a' }") << 20 << 400 << QColor(Qt::black) << 0.0;
        // The expected height is the font size times the multiple: 10 × 1.5 = 15.
        QTest::newRow("interText with a height multiple")
            << QByteArray("InterText { text: 'a'; fontSize: 10; lineHeightMultiple: 1.5 }") << 10 << 400
            << QColor(Qt::black) << 15.0;
        QTest::newRow("interMediumText: medium at the default weight")
            << QByteArray("InterMediumText { text: 'a'; fontSize: 13 }") << 13 << 500 << QColor(Qt::black) << 0.0;
        QTest::newRow("montText: regular")
            << QByteArray("MontText { text: 'a'; color: '#FF0000'; fontSize: 12 }") << 12 << 400
            << QColor(Qt::red) << 0.0;
        QTest::newRow("montTextSemiBold: 16 pt semibold black")
            << QByteArray("MontTextSemiBold { text: 'a' }") << 16 << 600 << QColor(Qt::black) << 0.0;
    }
    void olderHelpersDefaults()
    {
        QFETCH(QByteArray, qml);
        QFETCH(int, pixelSize);
        QFETCH(int, weight);
        QFETCH(QColor, color);
        QFETCH(qreal, lineHeight);
        KitEngines kits;
        for (KitEngine *kit : kits.all()) {
            QQuickItem *text = kit->create(qml);
            QVERIFY2(text, qPrintable(kit->warnings()));
            const QFont font = text->property("font").value<QFont>();
            // Asked through QFontInfo, because the font may carry an alias such as Mont as its
            // family.
            QCOMPARE(QFontInfo(font).family(), QStringLiteral("Inter"));
            QCOMPARE(font.pixelSize(), pixelSize);
            QCOMPARE(font.weight(), weight);
            QCOMPARE(font.underline(), false);
            QCOMPARE(text->property("color").value<QColor>(), color);
            QCOMPARE(text->property("textFormat").toInt(), 0); // Text.PlainText
            // A 0 in the table means that the caller gave no multiple, and then Text's own default
            // of 1.0 must be left in place.
            QCOMPARE(text->property("lineHeight").toReal(), lineHeight > 0 ? lineHeight : 1.0);
            QVERIFY2(kit->warnings().isEmpty(), qPrintable(kit->warnings()));
        }
    }

    // The style functions: defaults, and options that leave the rest alone.
    void olderStyleFunctions()
    {
        const auto inter = ui_kit::interTextStyle(18);
        QCOMPARE(inter.family, QStringLiteral("Inter"));
        QCOMPARE(inter.weight, 400);
        QCOMPARE(inter.color, QColor(Qt::black));
        // Both fields are optionals, so this asks that they are absent, which is different from
        // being set to 0.
        QVERIFY(!inter.height && !inter.letterSpacing);
        // The colour is passed as an invalid QVariant, which counts as not given: weight and
        // height are taken over and black stays.
        const auto partial = ui_kit::interTextStyle(
            18, ui_kit::textStyleOptionsFrom({{"fontWeight", 600}, {"height", 1.4}, {"color", QVariant()}}));
        QCOMPARE(partial.weight, 600);
        // The style keeps the multiple as given; it is not turned into 18 × 1.4 = 25.2 here.
        QCOMPARE(partial.height, std::optional<qreal>(1.4));
        QCOMPARE(partial.color, QColor(Qt::black));
        const auto medium = ui_kit::interMediumTextStyle(Qt::blue);
        QCOMPARE(medium.pixelSize, 14); // no size parameter: always 14
        QCOMPARE(medium.font().weight(), 500);
        const auto mont = ui_kit::montTextStyle(Qt::red, 11);
        QCOMPARE(mont.family, QStringLiteral("Mont"));
        QCOMPARE(mont.weight, 400);
        // The style's family field keeps the alias, and Inter appears only in the font built from
        // it.
        QCOMPARE(QFontInfo(mont.font()).family(), QStringLiteral("Inter"));
    }

    // The page padding changes at 834 pt; the same rule from C++ and from QML.
    void pagePadding_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("horizontal");
        QTest::addColumn<qreal>("vertical");
        QTest::newRow("exactly 834: wide") << 834.0 << 48.0 << 64.0;
        // Guards against rounding before the comparison: 833.9 rounded would be 834 and get the
        // wide padding.
        QTest::newRow("833.9: narrow") << 833.9 << 24.0 << 32.0;
        QTest::newRow("no width") << 0.0 << 24.0 << 32.0;
        QTest::newRow("very wide") << 4000.0 << 48.0 << 64.0;
    }
    void pagePadding()
    {
        QFETCH(qreal, width);
        QFETCH(qreal, horizontal);
        QFETCH(qreal, vertical);
        QCOMPARE(ui_kit::pagePaddingForWidth(width), (ui_kit::PagePadding{horizontal, vertical}));
        // The window is kept at least 1 pixel wide for the row with width 0. Its size does not
        // decide the result, since the QML below gets the exact width as an argument: for 833.9
        // the window is 834 wide and the padding still narrow.
        KitEngine kit(QStringLiteral("padding"), QSize(qRound(width) > 0 ? qRound(width) : 1, 600));
        // Named `width0` because Item already has a `width`, which would also resize the item.
        QQuickItem *item = kit.create("Item { property real width0; property var p: WebSpacing.pagePaddingForWidth(width0) }",
                                      {{"width0", width}});
        QVERIFY2(item, qPrintable(kit.warnings()));
        const QVariantMap p = item->property("p").toMap();
        QCOMPARE(p.value("left").toReal(), horizontal);
        QCOMPARE(p.value("right").toReal(), horizontal);
        QCOMPARE(p.value("top").toReal(), vertical);
        QCOMPARE(p.value("bottom").toReal(), vertical);
    }

    // WebSpacing.pagePadding reads the width of the item's window, and follows it.
    void pagePaddingFollowsTheWindow()
    {
        KitEngine kit(QStringLiteral("window"), QSize(480, 900));
        QQuickItem *item = kit.create("Item { id: me; function padding() { return WebSpacing.pagePadding(me) } }");
        QVERIFY(item);
        QVariant p;
        // The padding is asked for by a call each time, so the second call after the resize has to
        // read the window's width afresh.
        QVERIFY(QMetaObject::invokeMethod(item, "padding", Q_RETURN_ARG(QVariant, p)));
        QCOMPARE(p.toMap().value("horizontal").toReal(), 24.0);
        kit.view()->resize(1000, 900);
        // The windowing system may apply a resize later, so the width is awaited before the
        // padding is read; 1000 is above the limit of 834 and 480 was below it.
        QTRY_COMPARE(kit.view()->width(), 1000);
        QVERIFY(QMetaObject::invokeMethod(item, "padding", Q_RETURN_ARG(QVariant, p)));
        QCOMPARE(p.toMap().value("horizontal").toReal(), 48.0);
    }

    // A unit is 4, so 3 units give 12 and 2.5 give 10. A gap takes space along its own axis only
    // and stays 0 across it, so it does not widen the column or heighten the row it stands in.
    void gaps_data()
    {
        QTest::addColumn<QByteArray>("qml");
        QTest::addColumn<QSizeF>("size");
        QTest::newRow("vGap of 0") << QByteArray("VGap { units: 0 }") << QSizeF(0, 0);
        QTest::newRow("vGap of 3") << QByteArray("VGap { units: 3 }") << QSizeF(0, 12);
        QTest::newRow("hGap of 2.5") << QByteArray("HGap { units: 2.5 }") << QSizeF(10, 0);
    }
    void gaps()
    {
        QFETCH(QByteArray, qml);
        QFETCH(QSizeF, size);
        KitEngine kit(QStringLiteral("gaps"));
        QQuickItem *gap = kit.create(qml);
        QVERIFY2(gap, qPrintable(kit.warnings()));
        QCOMPARE(gap->size(), size);
        QCOMPARE(kit.theme()->spacing()->u(3), 12.0);
        QCOMPARE(ui_kit::u(0), 0.0);
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so the moc output
// has to be included after it.
QTEST_MAIN(UiKitThemeTest)
#include "test_ui_kit_theme.moc"
