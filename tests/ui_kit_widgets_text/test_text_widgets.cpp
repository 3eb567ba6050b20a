// The kit's text widgets, pills, avatar, breadcrumb and pull-to-refresh page, each created in two
// engines and read back through the window dump: sizes, weights, line heights and colours, each
// engine resolving its own theme, caller markup shown as text, and no QML warning.
#include "kit_dump.h"
#include "presentation/ui_kit/kit_fonts.h"
#include "presentation/ui_kit/kit_style.h"
#include "presentation/ui_kit/pull_refresh.h"
#include "presentation/ui_kit/text_options.h"
#include "support/kit_harness.h"

#include <QFontMetricsF>
#include <QJSValue>
#include <QJsonArray>
#include <QJsonObject>
#include <QQuickView>
#include <QSignalSpy>
#include <QtTest>

using namespace mirel;
using mirel::test::KitEngine;
using mirel::test::KitEngines;

namespace {

// Creates `component` (a QML type name) with `props` (QML property lines) in `kit`, with a probe
// of the theme the component resolves; fails the test on an error, a warning or a foreign theme.
QQuickItem *make(KitEngine &kit, const QByteArray &component, const QByteArray &props)
{
    // The props are pasted into the QML source on lines of their own, so they may hold several
    // declarations, including new properties and functions. The probe sits on the created root
    // object, so it records the theme that object resolves for itself.
    QQuickItem *item = kit.create(component + " { property var resolvedTheme: UIKitScope.theme\n" + props + "\n}");
    if (!item)
        return nullptr;
    // Pointers are compared, not colours, so a component that picked up the other engine's theme
    // is caught even if both themes hold equal values. Null therefore means either a failed
    // creation or a foreign theme. No failure is recorded here: the caller has to check the result
    // with QVERIFY2.
    if (qvariant_cast<QObject *>(item->property("resolvedTheme")) != kit.theme())
        return nullptr;
    return item;
}

// Depth-first search that tests the item itself before its children and returns the first match,
// or null. It walks childItems, the visual tree, so it also finds delegates that are not QObject
// descendants of the root. Use it when a test needs the live item, for its font or scene position,
// and not the dumped values.
QQuickItem *itemNamed(QQuickItem *item, const QString &name)
{
    if (item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = itemNamed(child, name))
            return found;
    return nullptr;
}

// Takes a fresh dump on each call, so the values are those of that moment. A key that matches
// nothing shows up in the callers as a failed comparison, because reading a missing JSON value
// gives 0 or an empty string.
QJsonObject findIn(QQuickItem *item, const QString &key) { return kit::findItem(kit::dumpItems(item), key); }

} // namespace

// Qt Test runs each private slot as a test. A slot named with the suffix _data fills the table for
// the slot without it, which then runs once per row. The widget tests build their engines inside
// the slot, so no item or warning carries over from one row to the next.
class TextWidgetsTest : public QObject {
    Q_OBJECT

private slots:
    // UITextOptions.applyTo and TextBaseOptions.copyWith on values.
    void optionsApplyTo()
    {
        using namespace ui_kit;
        // The base supplies whatever the options leave unset. The first case sets only a colour,
        // so size, weight and height have to come back equal to the base's own values.
        const TextStyle base = uiTextBaseStyle();
        UITextOptions colourOnly;
        colourOnly.color = QStringLiteral("brand");
        const TextStyle c = colourOnly.applyTo(base);
        QCOMPARE(c.fontSize, base.fontSize);
        QCOMPARE(c.fontWeight, base.fontWeight);
        QCOMPARE(c.height, base.height);
        QCOMPARE(c.color, QStringLiteral("brand"));

        UITextOptions styled; // the style merges first, the direct fields win over it
        // Weight is set at two levels here: the style says 700 and the direct field 500, so 500 is
        // expected. Size and colour are set only in the style and have to pass through it.
        styled.style = TextStyle{.fontSize = 20, .fontWeight = 700, .color = QStringLiteral("#FF00FF00")};
        styled.fontWeight = 500;
        const TextStyle s = styled.applyTo(base);
        QCOMPARE(s.fontSize, 20.0);
        QCOMPARE(s.fontWeight, 500);
        QCOMPARE(s.color, QStringLiteral("#FF00FF00"));
        // Neither the style nor a direct field sets a height, so the base's multiple of 1.5
        // survives both merges.
        QCOMPARE(s.height, 1.5);

        TextBaseOptions o;
        o.maxLines = 2;
        o.color = QStringLiteral("textSecondary");
        TextBaseOptions change;
        // The change replaces the colour and adds a decoration but leaves maxLines unset. The copy
        // must therefore keep 2 from the original while taking brand over textSecondary.
        change.color = QStringLiteral("brand");
        change.decoration = TextDecoration::underline;
        const TextBaseOptions copied = o.copyWith(change);
        QCOMPARE(copied.maxLines, 2);
        QCOMPARE(copied.color, QStringLiteral("brand"));
        // The decoration is read after applyTo, which shows that it survives the copy and also
        // reaches the final style.
        QCOMPARE(copied.applyTo(appTextBaseStyle()).decoration, TextDecoration::underline);
        // An empty change has to give an equal copy: unset fields mean "keep", not "clear".
        QCOMPARE(o.copyWith({}), o);
    }

    // UIText defaults and partial options, in both engines.
    void uiText_data()
    {
        // The options column holds QML source that is pasted after "options:". Object literals are
        // wrapped in parentheses because a bare brace after a property's colon would be read as a
        // script block.
        QTest::addColumn<QByteArray>("options");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("weight");
        QTest::addColumn<double>("lineHeight");
        QTest::addColumn<QString>("color");
        // Line height is a multiple of the font size, expected here in pixels: 14 × 1.5 = 21.
        QTest::newRow("no options: bodyM in textPrimary") << QByteArray("null") << 14 << 400 << 21.0 << "#FF15272D";
        QTest::newRow("only a colour keeps size and weight")
            << QByteArray("({ color: '#FF0000FF' })") << 14 << 400 << 21.0 << "#FF0000FF";
        QTest::newRow("a colour token") << QByteArray("({ color: 'brand' })") << 14 << 400 << 21.0 << "#FF6F5BF0";
        // The multiple is kept and not the pixel value, so a new size moves the line height with
        // it: 18 × 1.5 = 27, not 21.
        QTest::newRow("only a size keeps the multiple")
            << QByteArray("({ fontSize: 18 })") << 18 << 400 << 27.0 << "#FF15272D";
        // Size 20 comes from the style, weight 500 from the direct field over the style's 700, and
        // the direct height of 1.2 gives 20 × 1.2 = 24.
        QTest::newRow("style merged, then direct fields")
            << QByteArray("({ style: { fontSize: 20, fontWeight: 700 }, fontWeight: 500, height: 1.2 })") << 20 << 500
            << 24.0 << "#FF15272D";
    }
    void uiText()
    {
        QFETCH(QByteArray, options);
        QFETCH(int, size);
        QFETCH(int, weight);
        QFETCH(double, lineHeight);
        QFETCH(QString, color);
        KitEngines kits;
        // Both engines are alive during the loop, so a widget that took its theme from shared
        // state could resolve the wrong one; make() checks for this. A failed check returns from
        // the slot at once, and the second engine is then not tried.
        for (KitEngine *kit : kits.all()) {
            QQuickItem *item = make(*kit, "UIText", "text: 'Hello'; options: " + options);
            QVERIFY2(item, qPrintable(kit->warnings()));
            const QJsonObject t = findIn(item, QStringLiteral("Hello"));
            // toInt gives 0 for a number that is not whole, so a fractional pixel size fails here
            // instead of being rounded to the expected value.
            QCOMPARE(t.value("fontPixelSize").toInt(), size);
            QCOMPARE(t.value("fontWeight").toInt(), weight);
            QCOMPARE(t.value("lineHeight").toDouble(), lineHeight);
            QCOMPARE(t.value("color").toString(), color);
            QCOMPARE(t.value("fontFamily").toString(), QStringLiteral("Inter"));
            // Checked last, so that warnings raised while the item was created, laid out or dumped
            // all count, not only those that stop creation.
            QVERIFY2(kit->warnings().isEmpty(), qPrintable(kit->warnings()));
        }
    }

    // TitleText: size by level unless the options give one, weight 700 unless given.
    void titleText_data()
    {
        QTest::addColumn<QByteArray>("props");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("weight");
        QTest::addColumn<QString>("color");
        // Of the levels tested, only 2 has a size of its own, 24. Levels 0, 1 and 3 all give 28,
        // so an unlisted level falls back to a size and not to an error.
        QTest::newRow("level 0") << QByteArray("level: 0") << 28 << 700 << "#FF15272D";
        QTest::newRow("level 1") << QByteArray("level: 1") << 28 << 700 << "#FF15272D";
        QTest::newRow("level 2") << QByteArray("level: 2") << 24 << 700 << "#FF15272D";
        QTest::newRow("level 3") << QByteArray("level: 3") << 28 << 700 << "#FF15272D";
        // Level 2 alone would give 24 at weight 700. The options replace both with 30 and 600, and
        // the colour token is resolved through the theme.
        QTest::newRow("options win")
            << QByteArray("level: 2; options: ({ fontSize: 30, fontWeight: 600, color: 'brand' })") << 30 << 600
            << "#FF6F5BF0";
        QTest::newRow("one line with ellipsis") << QByteArray("level: 1; maxLines: 1; overflow: 'ellipsis'") << 28
                                                << 700 << "#FF15272D";
    }
    void titleText()
    {
        QFETCH(QByteArray, props);
        QFETCH(int, size);
        QFETCH(int, weight);
        QFETCH(QString, color);
        KitEngines kits;
        for (KitEngine *kit : kits.all()) {
            QQuickItem *item = make(*kit, "TitleText", "text: 'Meetings'; " + props);
            QVERIFY2(item, qPrintable(kit->warnings()));
            const QJsonObject t = findIn(item, QStringLiteral("Meetings"));
            QCOMPARE(t.value("fontPixelSize").toInt(), size);
            QCOMPARE(t.value("fontWeight").toInt(), weight);
            QCOMPARE(t.value("color").toString(), color);
            // Only the ellipsis row mentions maxLines. The line count and elide mode are read from
            // the live item, since the root of TitleText is itself the text element.
            if (props.contains("maxLines")) {
                QCOMPARE(item->property("maximumLineCount").toInt(), 1);
                QCOMPARE(item->property("elide").toInt(), int(Qt::ElideRight));
            }
            QVERIFY2(kit->warnings().isEmpty(), qPrintable(kit->warnings()));
        }
    }

    void subtitleText()
    {
        KitEngines kits;
        for (KitEngine *kit : kits.all()) {
            // No options are passed, so this pins the widget's defaults, 16 at weight 400 in the
            // primary text colour.
            QQuickItem *item = make(*kit, "SubtitleText", "text: 'Sub'");
            QVERIFY2(item, qPrintable(kit->warnings()));
            const QJsonObject t = findIn(item, QStringLiteral("Sub"));
            QCOMPARE(t.value("fontPixelSize").toInt(), 16);
            QCOMPARE(t.value("fontWeight").toInt(), 400);
            QCOMPARE(t.value("color").toString(), QStringLiteral("#FF15272D"));
            QVERIFY2(kit->warnings().isEmpty(), qPrintable(kit->warnings()));
        }
    }

    // UIAvatar: text rule, circle in accentSurface, text at size × 0.4, weight 500.
    void avatar_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("fullText");
        QTest::addColumn<QString>("shown");
        // The name is trimmed before its first letter is taken and put in upper case: "  ada
        // lovelace " becomes "ada lovelace", then "a", then "A". Without the trim the letter would
        // be a space.
        QTest::newRow("lower case with spaces") << "  ada lovelace " << false << "A";
        QTest::newRow("full text: trimmed, unchanged") << "  ada lovelace " << true << "ada lovelace";
        // Trimming leaves nothing to take a first letter from. The avatar must then show an empty
        // text and raise no warning.
        QTest::newRow("spaces only") << "   " << false << "";
        QTest::newRow("empty") << "" << true << "";
        QTest::newRow("non-latin first letter") << "émile" << false << "É";
    }
    void avatar()
    {
        QFETCH(QString, name);
        QFETCH(bool, fullText);
        QFETCH(QString, shown);
        KitEngines kits;
        for (KitEngine *kit : kits.all()) {
            // The name goes in as an initial property and is not pasted into the source, so its
            // spaces and accents need no quoting. This bypasses make(), which is why the theme
            // probe is declared and compared by hand.
            QQuickItem *item = kit->create(
                "UIAvatar { property var resolvedTheme: UIKitScope.theme; size: 40 }",
                {{"name", name}, {"fullText", fullText}});
            QVERIFY2(item, qPrintable(kit->warnings()));
            QCOMPARE(qvariant_cast<QObject *>(item->property("resolvedTheme")), kit->theme());
            const QJsonArray dump = kit::dumpItems(item);
            // The first entry of the dump is the avatar's background. If the dump were empty,
            // at(0) would give an undefined value and the colour comparison would fail without a
            // crash.
            const QJsonObject circle = dump.at(0).toObject();
            QCOMPARE(circle.value("color").toString(), QStringLiteral("#FFF2F5FE"));
            QCOMPARE(circle.value("width").toDouble(), 40.0);
            const QJsonObject text = kit::findItem(dump, QStringLiteral("avatarText"));
            QCOMPARE(text.value("text").toString(), shown);
            // 40 × 0.4 = 16. For the rows with no letter this also proves that the text item
            // exists, because a missing entry would read as an empty string in the check before
            // it.
            QCOMPARE(text.value("fontPixelSize").toInt(), 16);
            QCOMPARE(text.value("fontWeight").toInt(), 500);
            QCOMPARE(text.value("color").toString(), QStringLiteral("#FF15272D"));
            QVERIFY2(kit->warnings().isEmpty(), qPrintable(kit->warnings()));
        }
    }

    // Pill variants and overrides: background, border and text colour as drawn.
    void pills_data()
    {
        QTest::addColumn<QByteArray>("qml");
        QTest::addColumn<QString>("background");
        QTest::addColumn<QString>("border");
        QTest::addColumn<QString>("text");
        // Colours are written as alpha, red, green, blue. The default pill and the metric one
        // share background and border and differ only in text colour.
        QTest::newRow("UIPill default") << QByteArray("UIPill { label: 'Tag' }") << "#FFFFFFFF" << "#FFEEEDED"
                                        << "#FF7E818B";
        QTest::newRow("UIPill metric") << QByteArray("UIPill { label: 'Tag'; variant: 'metric' }") << "#FFFFFFFF"
                                       << "#FFEEEDED" << "#FF666870";
        // Overrides accept both forms: the tokens successSurface and successText are resolved
        // through the theme, while the literal border colour comes back unchanged.
        QTest::newRow("UIPill overrides") << QByteArray("UIPill { label: 'Tag'; backgroundColor: 'successSurface';"
                                                        " borderColor: '#FF112233'; textColor: 'successText' }")
                                          << "#FFECFBF3" << "#FF112233" << "#FF0F9A54";
        // The glass background has the same red, green and blue as its border and text, with an
        // alpha of 1A, which is 26 of 255 or about a tenth.
        QTest::newRow("WebPill glass") << QByteArray("WebPill { label: 'Tag' }") << "#1A7E818B" << "#FF7E818B"
                                       << "#FF7E818B";
        QTest::newRow("WebPill metric") << QByteArray("WebPill { label: 'Tag'; variant: 'metric' }") << "#FFFFFFFF"
                                        << "#FFEEEDED" << "#FF666870";
    }
    void pills()
    {
        QFETCH(QByteArray, qml);
        QFETCH(QString, background);
        QFETCH(QString, border);
        QFETCH(QString, text);
        KitEngines kits;
        for (KitEngine *kit : kits.all()) {
            // Each row is a complete QML object with its own braces, so it goes straight to
            // create() without the theme probe.
            QQuickItem *item = kit->create(qml);
            QVERIFY2(item, qPrintable(kit->warnings()));
            const QJsonArray dump = kit::dumpItems(item);
            const QJsonObject box = dump.at(0).toObject();
            QCOMPARE(box.value("color").toString(), background);
            QCOMPARE(box.value("borderColor").toString(), border);
            QCOMPARE(box.value("borderWidth").toDouble(), 1.0);
            // Only a lower bound is checked, because the exact height depends on the metrics of
            // the font.
            QVERIFY(box.value("height").toDouble() >= 20);
            const QJsonObject label = kit::findItem(dump, QStringLiteral("Tag"));
            QCOMPARE(label.value("color").toString(), text);
            QCOMPARE(label.value("fontPixelSize").toInt(), 14);
            QCOMPARE(label.value("fontWeight").toInt(), 500);
            QVERIFY2(kit->warnings().isEmpty(), qPrintable(kit->warnings()));
        }
    }

    // A caller's markup is shown as its characters: the drawn width is that of the literal text.
    void markupShownLiterally_data()
    {
        QTest::addColumn<QByteArray>("qml");
        QTest::addColumn<QString>("literal");
        QTest::addColumn<int>("weight");
        QTest::newRow("UIText") << QByteArray("UIText { text: '<b>x</b>' }") << "<b>x</b>" << 400;
        QTest::newRow("UIRichText span") << QByteArray("UIRichText { span: ({ text: '<b>x</b>' }) }") << "<b>x</b>"
                                         << 400;
        // The spans are joined in order, parent text first. The entity must stay as its five
        // characters and not turn into an ampersand, so the expected width covers all of
        // "a<i>&amp;</i>".
        QTest::newRow("UIRichText child span")
            << QByteArray("UIRichText { span: ({ text: 'a', children: [{ text: '<i>&amp;</i>' }] }) }")
            << "a<i>&amp;</i>" << 400;
        QTest::newRow("AppText") << QByteArray("AppText { text: '<u>y</u>' }") << "<u>y</u>" << 400;
        QTest::newRow("UIPill label") << QByteArray("UIPill { label: '<b>p</b>' }") << "<b>p</b>" << 500;
    }
    void markupShownLiterally()
    {
        QFETCH(QByteArray, qml);
        QFETCH(QString, literal);
        QFETCH(int, weight);
        KitEngines kits;
        for (KitEngine *kit : kits.all()) {
            QQuickItem *item = kit->create(qml);
            QVERIFY2(item, qPrintable(kit->warnings()));
            // The text element may be the root itself or lie deeper, as in a pill. The loop below
            // keeps the first visible one and skips hidden text items. The type is matched by
            // class name, which needs no private Qt header.
            QQuickItem *text = item->inherits("QQuickText") ? item : nullptr;
            for (QQuickItem *child : item->findChildren<QQuickItem *>())
                if (!text && child->inherits("QQuickText") && child->isVisible())
                    text = child;
            QVERIFY(text);
            const QFontMetricsF metrics(ui_kit::kitFont(QStringLiteral("Inter"), 14, weight));
            // Interpreted markup would draw "<b>x</b>" as a single x, far narrower than its eight
            // characters, so a tolerance of 1.5 still tells the two apart while it absorbs
            // rounding. The implicit width is used because it follows the content and not the size
            // the item was given.
            QVERIFY2(qAbs(text->implicitWidth() - metrics.horizontalAdvance(literal)) < 1.5,
                     qPrintable(QStringLiteral("%1 drawn %2 wide, the literal is %3")
                                    .arg(literal)
                                    .arg(text->implicitWidth())
                                    .arg(metrics.horizontalAdvance(literal))));
            QVERIFY2(kit->warnings().isEmpty(), qPrintable(kit->warnings()));
        }
    }

    // messageTextWidget: both parts escaped; the label run in 600 #535353, the value textSecondary.
    void messageText()
    {
        // The escaping is tested on the function itself first, then the widget is checked with
        // plain words. The separator ": " is added after the escaped label and belongs to the
        // label's run.
        const QString runs = ui_kit::messageRuns(nullptr, QStringLiteral("<b>Lang</b>"), QStringLiteral("a & b"));
        QVERIFY(runs.contains(QStringLiteral("&lt;b&gt;Lang&lt;/b&gt;: ")));
        QVERIFY(runs.contains(QStringLiteral("a &amp; b")));
        KitEngines kits;
        for (KitEngine *kit : kits.all()) {
            QQuickItem *item = make(*kit, "MessageTextWidget", "label: 'Language'; value: 'English'");
            QVERIFY2(item, qPrintable(kit->warnings()));
            const QString text = item->property("text").toString();
            // This matches the generated markup character for character, so reordering the style
            // attributes or changing their spacing breaks the test even when the text looks the
            // same.
            QVERIFY(text.contains(QStringLiteral("font-weight:600; color:#535353;\">Language: </span>")));
            QVERIFY(text.contains(QStringLiteral("color:#7e818b; line-height:130%;\">English</span>")));
            QVERIFY2(kit->warnings().isEmpty(), qPrintable(kit->warnings()));
        }
    }

    // WebBreadcrumb: tappable items in textPrimary underlined, the others in textSecondary, ">"
    // separators in textTertiary; a tap reaches the item's action.
    void breadcrumb()
    {
        KitEngines kits;
        for (KitEngine *kit : kits.all()) {
            // Three kinds of item are covered: Home has an action, Docs has one but is marked not
            // clickable, and Page has none. Both actions raise the same counter, so a tap wrongly
            // accepted on Docs would show in it.
            QQuickItem *item = make(*kit, "WebBreadcrumb",
                                    "property int taps: 0\n"
                                    "items: [{ label: 'Home', action: function() { taps++ } },"
                                    " { label: 'Docs', action: function() { taps++ }, clickable: false },"
                                    " { label: 'Page' }]");
            QVERIFY2(item, qPrintable(kit->warnings()));
            // Positions and widths are read below, so the layout has to have run first.
            QTRY_VERIFY(item->width() > 0);
            const QJsonArray dump = kit::dumpItems(item);
            const QJsonObject home = kit::findItem(dump, QStringLiteral("Home"));
            QCOMPARE(home.value("color").toString(), QStringLiteral("#FF15272D"));
            QCOMPARE(home.value("fontPixelSize").toInt(), 16);
            QCOMPARE(kit::findItem(dump, QStringLiteral("Docs")).value("color").toString(), QStringLiteral("#FF7E818B"));
            QCOMPARE(kit::findItem(dump, QStringLiteral("Page")).value("color").toString(), QStringLiteral("#FF7E818B"));
            const QJsonObject sep = kit::findItem(dump, QStringLiteral("crumbSeparator_0"));
            QCOMPARE(sep.value("text").toString(), QStringLiteral(">"));
            QCOMPARE(sep.value("color").toString(), QStringLiteral("#FF666870"));
            // 8 pt each side of the separator (the layout places items on whole pixels)
            const double gap = sep.value("x").toDouble() - (home.value("x").toDouble() + home.value("width").toDouble());
            QVERIFY2(qAbs(gap - 8) < 1, qPrintable(QString::number(gap)));
            // Separators stand only between items: three crumbs give separators 0 and 1, and none
            // follows the last.
            QVERIFY(kit::findItem(dump, QStringLiteral("crumbSeparator_2")).isEmpty());
            auto *homeItem = itemNamed(item, QStringLiteral("crumb_0"));
            QVERIFY(homeItem && homeItem->property("font").value<QFont>().underline());
            QVERIFY(!itemNamed(item, QStringLiteral("crumb_1"))->property("font").value<QFont>().underline());
            // The click needs window coordinates, so the item's centre is mapped to the scene.
            const QPointF homeCentre = homeItem->mapToScene(QPointF(homeItem->width() / 2, homeItem->height() / 2));
            auto *docsItem = itemNamed(item, QStringLiteral("crumb_1"));
            const QPointF docsCentre = docsItem->mapToScene(QPointF(docsItem->width() / 2, docsItem->height() / 2));
            QTest::mouseClick(kit->view(), Qt::LeftButton, {}, homeCentre.toPoint());
            // The 400 ms delay sets this click apart from the one on Home. Docs is clicked
            // although it must not react: Home adds one and Docs nothing, which leaves the counter
            // at 1.
            QTest::mouseClick(kit->view(), Qt::LeftButton, {}, docsCentre.toPoint(), 400);
            QTRY_COMPARE(item->property("taps").toInt(), 1);
            QVERIFY2(kit->warnings().isEmpty(), qPrintable(kit->warnings()));
        }
    }

    // The pull-to-refresh state machine: a refresh only for a release at or past the threshold,
    // once, and none while one runs.
    void pullStateMachine_data()
    {
        // Each number is the whole distance pulled so far, not a step. 10, 40 and 79.5 would add
        // up to 129.5, yet the row stays below the threshold of 80 because only the latest
        // distance counts.
        QTest::addColumn<QList<qreal>>("pulls");
        QTest::addColumn<bool>("refreshes");
        QTest::newRow("below the threshold") << QList<qreal>{10, 40, 79.5} << false;
        QTest::newRow("at the threshold") << QList<qreal>{40, 80} << true;
        QTest::newRow("past it") << QList<qreal>{50, 120, 160} << true;
        QTest::newRow("past it, then back below before letting go") << QList<qreal>{120, 30} << false;
        QTest::newRow("no pull") << QList<qreal>{} << false;
    }
    void pullStateMachine()
    {
        QFETCH(QList<qreal>, pulls);
        QFETCH(bool, refreshes);
        PullToRefresh pull;
        QSignalSpy requested(&pull, &PullToRefresh::refreshRequested);
        for (qreal d : pulls)
            pull.pull(d);
        // The returned value, the signal count and the refreshing flag must all tell the same
        // story, since callers may rely on any of them.
        QCOMPARE(pull.release(), refreshes);
        QCOMPARE(requested.size(), refreshes ? 1 : 0);
        QCOMPARE(pull.refreshing(), refreshes);
        if (refreshes) { // a second gesture while the refresh runs starts nothing
            pull.pull(200);
            QCOMPARE(pull.release(), false);
            QCOMPARE(requested.size(), 1);
        }
        // finish() is also called in the rows where nothing was started, and has to leave the
        // machine idle with no progress there too.
        pull.finish();
        QCOMPARE(pull.state(), PullToRefresh::State::Idle);
        QCOMPARE(pull.progress(), 0.0);
    }

    // The mouse wheel's pull: notches up at the top add up to the threshold (80 pt, three
    // notches of 32) and start one refresh at once; anything else starts the count again.
    // Steps: "u" a notch up at the top, "a" a notch up away from the top, "d" a notch down at the
    // top, "pN" N pixels up at the top (a touchpad), "i" the wheel rests.
    void wheelPull_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<int>("refreshes");
        QTest::addColumn<qreal>("progress"); // after the steps, when nothing started
        // Three notches make 3 × 32 = 96, which is past 80, and the progress is capped at 1.0 and
        // does not read 1.2.
        QTest::newRow("three notches at the top") << "u u u" << 1 << 1.0;
        QTest::newRow("two notches") << "u u" << 0 << 0.8;
        // The first two notches reach 64, the one away from the top drops them, and the last
        // counts alone: 32 / 80 = 0.4.
        QTest::newRow("away from the top in between") << "u u a u" << 0 << 0.4;
        QTest::newRow("a notch down in between") << "u u d u u" << 0 << 0.8;
        QTest::newRow("a rest in between") << "u u i u" << 0 << 0.4;
        QTest::newRow("only away from the top") << "a a a a" << 0 << 0.0;
        QTest::newRow("touchpad pixels to the threshold") << "p30 p50" << 1 << 1.0;
        // The third notch starts the refresh. The four after it are ignored while it runs, so they
        // neither start another nor change the progress.
        QTest::newRow("more notches while it refreshes") << "u u u u u u u" << 1 << 1.0;
    }
    void wheelPull()
    {
        QFETCH(QString, steps);
        QFETCH(int, refreshes);
        QFETCH(qreal, progress);
        PullToRefresh pull;
        QSignalSpy requested(&pull, &PullToRefresh::refreshRequested);
        // Turns of the wheel go in as the first argument, 120 units a notch, and touchpad pixels
        // as the second, with the other left empty. The last argument says whether the page is at
        // its top.
        for (const QString &step : steps.split(QLatin1Char(' '))) {
            if (step == QLatin1String("i"))
                pull.wheelIdle();
            else if (step.startsWith(QLatin1Char('p')))
                pull.wheel({}, QPointF(0, step.mid(1).toDouble()), true);
            else
                pull.wheel(QPointF(0, step == QLatin1String("d") ? -120 : 120), {}, step != QLatin1String("a"));
        }
        QCOMPARE(requested.size(), refreshes);
        QCOMPARE(pull.refreshing(), refreshes > 0);
        QCOMPARE(pull.progress(), progress);
        pull.finish();
        // finish() clears the progress only after a refresh. A count that has not reached the
        // threshold stays as it was: two notches still read 0.8.
        QCOMPARE(pull.progress(), refreshes > 0 ? 0.0 : progress);
        // Dragging is untouched by a wheel count: a short drag still does not refresh.
        pull.pull(10);
        QCOMPARE(pull.release(), false);
    }

    // PageScrollLayout under the wheel: three notches up over a page at its top call the action
    // once; two notches call nothing; over a page scrolled down they scroll it and call nothing.
    void pageScrollLayoutWheel_data()
    {
        QTest::addColumn<qreal>("scrolledTo");
        QTest::addColumn<int>("notches");
        QTest::addColumn<int>("calls");
        QTest::newRow("at the top, three notches") << qreal(0) << 3 << 1;
        QTest::newRow("at the top, five notches") << qreal(0) << 5 << 1;
        QTest::newRow("at the top, two notches") << qreal(0) << 2 << 0;
        QTest::newRow("scrolled down, three notches") << qreal(600) << 3 << 0;
    }
    void pageScrollLayoutWheel()
    {
        QFETCH(qreal, scrolledTo);
        QFETCH(int, notches);
        QFETCH(int, calls);
        KitEngine kit(QStringLiteral("wheelPull"));
        // The action returns a promise and stores its resolve function in settle, so the test
        // decides when the refresh ends. The 2000 pt rectangle in a 600 pt page leaves room to
        // start scrolled down at 600.
        QQuickItem *item = make(kit, "PageScrollLayout",
                                "width: 480; height: 600\n"
                                "property int calls: 0\n"
                                "property var settle: null\n"
                                "refreshAction: function() { calls++;"
                                " return new Promise(function(resolve) { settle = resolve }) }\n"
                                "Rectangle { width: 100; height: 2000; color: 'gray' }");
        QVERIFY2(item, qPrintable(kit.warnings()));
        QQuickWindow *window = kit.view();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto *flick = item->findChild<QQuickItem *>(QStringLiteral("pageScrollFlickable"));
        QVERIFY(flick);
        flick->setProperty("contentY", scrolledTo);
        const QPointF at(240, 300);
        // The turns are sent without a pause, since a rest would start the count again. sendEvent
        // delivers each one before it returns, so the number of calls can be compared right after
        // the loop without waiting.
        for (int i = 0; i < notches; ++i) {
            QWheelEvent turn(at, window->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                             Qt::NoScrollPhase, false);
            QGuiApplication::sendEvent(window, &turn);
        }
        QCOMPARE(item->property("calls").toInt(), calls);
        QCOMPARE(item->property("refreshing").toBool(), calls > 0);
        if (scrolledTo > 0) // the turns still reach the list, which scrolls up
            QTRY_VERIFY(flick->property("contentY").toReal() < scrolledTo);
        if (calls > 0) {
            // Resolving a promise runs its follow-up later and not inside this call, so the end of
            // the refresh has to be waited for.
            item->property("settle").value<QJSValue>().call();
            QTRY_VERIFY(!item->property("refreshing").toBool());
        }
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    // PageScrollLayout under a real drag (the list moves 0.4 pt per pt of drag past the start
    // distance, so 200 pt of drag reach the 80 pt threshold): a pull past the threshold calls the
    // action once and keeps the spinner until its promise settles; a shorter pull calls nothing.
    void pageScrollLayoutRefresh_data()
    {
        QTest::addColumn<int>("drag");
        QTest::addColumn<int>("calls");
        // At 0.4 pt per pt, drags of 40 and 120 move the list at most 16 and 48 pt, short of 80.
        // Drags of 240 and 300 give up to 96 and 120, which leaves a margin for the start
        // distance.
        QTest::newRow("short pull") << 40 << 0;
        QTest::newRow("medium pull") << 120 << 0;
        QTest::newRow("long pull") << 240 << 1;
        QTest::newRow("longer pull") << 300 << 1;
    }
    void pageScrollLayoutRefresh()
    {
        QFETCH(int, drag);
        QFETCH(int, calls);
        KitEngines kits;
        for (KitEngine *kit : kits.all()) {
            QQuickItem *item = make(*kit, "PageScrollLayout",
                                    "width: 480; height: 600\n"
                                    "property int calls: 0\n"
                                    "property var settle: null\n"
                                    "refreshAction: function() { calls++;"
                                    " return new Promise(function(resolve) { settle = resolve }) }\n"
                                    "UIText { text: 'Body' }");
            QVERIFY2(item, qPrintable(kit->warnings()));
            QQuickWindow *window = kit->view();
            QVERIFY(QTest::qWaitForWindowExposed(window));
            // The longest drag, 300, ends at y = 400 and so stays inside the 600 pt page.
            const QPoint start(240, 100);
            QTest::mousePress(window, Qt::LeftButton, {}, start);
            // The drag is sent as ten moves, as a hand would make it, so the list can take hold of
            // it and follow. Multiplying before dividing makes the last move land exactly on the
            // full distance, where the button is then released.
            for (int step = 1; step <= 10; ++step)
                QTest::mouseMove(window, start + QPoint(0, drag * step / 10), 16);
            QTest::mouseRelease(window, Qt::LeftButton, {}, start + QPoint(0, drag), 16);
            QCOMPARE(item->property("calls").toInt(), calls);
            QCOMPARE(item->property("refreshing").toBool(), calls > 0);
            if (calls > 0) {
                QVERIFY(!kit::findItem(kit::dumpItems(item), QStringLiteral("refreshSpinner")).isEmpty());
                QJSValue settle = item->property("settle").value<QJSValue>();
                // settle starts as null and is filled only when the action has run and built its
                // promise, so this confirms that there is something to resolve.
                QVERIFY(settle.isCallable());
                settle.call();
                QTRY_VERIFY(!item->property("refreshing").toBool());
                // Settling the promise must only end the refresh, not start the action a second
                // time.
                QCOMPARE(item->property("calls").toInt(), 1);
            }
            QVERIFY2(kit->warnings().isEmpty(), qPrintable(kit->warnings()));
        }
    }
};

// The macro's main creates the application object before the slots run, which the fonts and
// windows used above need. The include after it brings in the meta-object code, required because
// the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TextWidgetsTest)
#include "test_text_widgets.moc"
