// Markdown rendering: the two cleaners, the element formats of both styles, raw HTML and images
// kept inert, tables cut into their own sections with cells limited to three lines, styling in
// parts giving the sections of the whole text, and where a tapped link goes.
#include "engine/engine.h"
#include "engine/facilities/window_facility.h"
#include "presentation/ui_kit/markdown/chat_link_launcher.h"
#include "presentation/ui_kit/markdown/markdown_document.h"
#include "presentation/ui_kit/markdown/markdown_model.h"
#include "presentation/ui_kit/markdown/markdown_text.h"
#include "presentation/ui_kit/kit_fonts.h"
#include "support/fake_url_facility.h"
#include "support/heap_in_use.h"

#include <QFontMetricsF>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QQuickView>
#include <QTextLayout>
#include <QTextBlock>
#include <QtTest>
#include <cmath>
#include <cstdio>
#include <optional>

using namespace mirel;
using namespace mirel::markdown;

namespace {

// The format of the first run of text that contains `text`.
std::optional<QTextCharFormat> formatOf(const QTextDocument &document, const QString &text)
{
    // Walks the blocks in document order, table cells included, and each block's fragments, a
    // fragment being a stretch of text in one character format. The searched text must lie inside
    // a single fragment: in "a **strong** b" the word "strong" is found, while "a strong" spans
    // two formats and gives nullopt.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().text().contains(text))
                return it.fragment().charFormat();
    // Callers check the optional before reading the format, so text that is missing fails the test
    // instead of comparing a default format.
    return std::nullopt;
}

// Goes by character format and not by text, because a document holds an image as one placeholder
// character whose format is an image format. Alt text kept as words does not count.
bool hasImage(const QTextDocument &document)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                return true;
    return false;
}

const QUrl kViewUrl(QStringLiteral("qrc:/Mirel/qml/ui_kit/MarkdownView.qml"));

// The text styled part by part (markdownBreaks) and joined, as the model does.
QList<MarkdownSection> sectionsInParts(const QString &text, MarkdownStyle style)
{
    QList<QList<MarkdownSection>> parts;
    // Each part runs from the previous cut to the next, so the parts cover the text with no gap or
    // overlap. The cuts must ascend and stay within the text, or sliced() would get a range
    // outside it.
    qsizetype from = 0;
    QList<qsizetype> cuts = markdownBreaks(text);
    // The end of the text serves as the last cut. A text without breaks thus becomes a single
    // part, and the piece after the last break is not lost.
    cuts.append(text.size());
    for (qsizetype cut : cuts) {
        // The last argument is passed for parts only; sectionsAtOnce leaves it at its default.
        // joinSections then has to turn these lists into what the whole text would give.
        parts.append(splitSections(*buildStyledDocument(text.sliced(from, cut - from), style), style, true));
        from = cut;
    }
    return joinSections(parts);
}

// The reference result for sectionsInParts: one document for the whole text, split once, with no
// joining step.
QList<MarkdownSection> sectionsAtOnce(const QString &text, MarkdownStyle style)
{
    return splitSections(*buildStyledDocument(text, style), style);
}

// Compares field by field, whatever the kind of the section. Column widths are compared exactly,
// with no tolerance, so both ways of styling have to measure a table's cells identically.
bool sameSections(const QList<MarkdownSection> &a, const QList<MarkdownSection> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].kind != b[i].kind || a[i].html != b[i].html || a[i].table.rows != b[i].table.rows
            || a[i].table.headerRows != b[i].table.headerRows || a[i].table.columnWidths != b[i].table.columnWidths)
            return false;
    }
    return true;
}

// One engine with a fake URL facility and a MarkdownView of the given text and style.
struct ViewFixture {
    // The order of these members matters. The engine is constructed with the table, so the table
    // comes first; the view runs on the engine's QML engine without owning it, so the view comes
    // last and is destroyed first.
    engine::EntryTable entries;
    engine::Engine engine{QStringLiteral("markdown"), QStringLiteral("none"), entries};
    // Shared with the engine's facilities, so that a test can still read which addresses were
    // opened through the view.
    std::shared_ptr<test::FakeUrlFacility> urls = std::make_shared<test::FakeUrlFacility>();
    std::unique_ptr<QQuickView> view;

    // Loads the view and waits until its window is exposed. It returns false when the QML gave no
    // root object or the window did not appear, so tests wrap it in QVERIFY before they look for
    // items.
    bool show(const QString &text, bool inter, int width, const QString &styleName = {})
    {
        // The facilities go in before the model is fetched and the QML is loaded, so that a tapped
        // link finds the fake. Only the URL facility is filled; the other three stay empty.
        engine.objects().put(std::make_unique<engine::PlatformFacilities>(
            engine::PlatformFacilities{{}, {}, {}, urls}));
        view = std::make_unique<QQuickView>(engine.qmlEngine(), nullptr);
        // The root item takes the window's size, so the width passed to show() is the width the
        // Markdown is laid out in. The table test relies on this when it expects exactly 200.
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        // Initial properties must be set before setSource, which creates the root object with
        // them. Set later, they would miss the first evaluation of the bindings.
        view->setInitialProperties({{QStringLiteral("markdown"), QVariant::fromValue<QObject *>(&MarkdownModel::of(engine))},
                                    {QStringLiteral("text"), text},
                                    {QStringLiteral("inter"), inter},
                                    {QStringLiteral("styleName"), styleName}});
        view->setSource(kViewUrl);
        view->resize(width, 600);
        view->show();
        return view->rootObject() && QTest::qWaitForWindowExposed(view.get());
    }

    // Items made by repeaters and loaders hang in the item tree, not the object tree.
    QList<QQuickItem *> items(const QString &name) const
    {
        // Breadth-first search from the root item, so the results come level by level and not
        // strictly from top to bottom. It needs a root object, which means show() must have
        // succeeded.
        QList<QQuickItem *> found;
        QList<QQuickItem *> pending{view->rootObject()};
        while (!pending.isEmpty()) {
            QQuickItem *item = pending.takeFirst();
            if (item->objectName() == name)
                found.append(item);
            pending.append(item->childItems());
        }
        return found;
    }
};

} // namespace

// The tests go from the inside out: first the cleaners and the styled document without a window,
// then the real view through ViewFixture, then link opening, and last the model with its cache. A
// slot with a matching _data slot runs once for each row.
class MarkdownTest : public QObject {
    Q_OBJECT
private slots:
    // In these literals "\\n" is a backslash followed by the letter n, while "\n" is a real line
    // feed. The first column picks the cleaner: false for the basic one, true for the one that
    // also unescapes Markdown's control characters.
    void cleaners_data()
    {
        QTest::addColumn<bool>("unescapeControls");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        const auto row = [](const char *name, bool unescape, const QString &in, const QString &out) {
            QTest::newRow(name) << unescape << in << out;
        };
        row("escaped n", false, "a\\nb", "a\nb");
        row("real line feed stays", false, "a\nb", "a\nb");
        row("escaped tab", false, "a\\tb", "a\tb");
        row("escaped quote", false, "say \\\"hi\\\"", "say \"hi\"");
        row("two backslashes", false, "a\\\\b", "a\\b");
        // Fixes the order of the replacements. Of the two backslashes before the n, the second
        // forms a line feed with it and the first stays. Reducing backslash pairs first would
        // leave one backslash and an n, which gives a different result.
        row("backslash pair then n", false, "x\\\\ny", "x\\\ny");
        row("backslash pair then t", false, "x\\\\ty", "x\\\ty");
        // Four backslashes and an n: the last backslash and the n become a line feed, three
        // backslashes remain, and the one pair among them shrinks to one. Two backslashes and a
        // line feed are left.
        row("four backslashes then n", false, "a\\\\\\\\nb", "a\\\\\nb");
        // Real and escaped line feeds mixed at the ends. The escaped ones must be turned into line
        // feeds before trimming, or they would survive as visible text at the end.
        row("trimmed", false, "\n\n  text  \\n\\n", "text");
        row("blank lines around", false, "\\n\\n# Title\\n\\nbody\\n", "# Title\n\nbody");
        // The basic cleaner leaves escapes it does not know as they are, including the escaped
        // asterisk that the second cleaner would unescape.
        row("other escapes kept", false, "a\\*b\\x", "a\\*b\\x");
        row("controls unescaped", true, "\\*word\\* \\_u\\_ \\# \\[l\\](t) \\{\\} \\+\\-\\.\\!\\>\\|\\~\\`",
            "*word* _u_ # [l](t) {} +-.!>|~`");
        // A backslash before a letter that is no Markdown control character stays in the text.
        row("ordinary letter kept", true, "\\a\\z", "\\a\\z");
        // Shows that the basic cleaning runs before the controls are unescaped: two backslashes
        // shrink to one, and that one then escapes the asterisk and is dropped.
        row("cleaned first", true, "a\\\\*b", "a*b");
        // Both passes halve the backslashes here: four become two in the basic cleaning, then two
        // become one when the controls are unescaped.
        row("escaped backslash", true, "a\\\\\\\\b", "a\\b");
        row("all steps", true, "  \\n\\*bold\\*\\t\\\"q\\\"\\n ", "*bold*\t\"q\"");
        row("empty", true, "", "");
    }
    void cleaners()
    {
        QFETCH(bool, unescapeControls);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        const QString got = unescapeControls ? MarkdownUtils::processMarkdownDataAndUnescapeControls(input)
                                             : MarkdownUtils::processMarkdownData(input);
        QCOMPARE(got, expected);
    }

    // Ties the second cleaner to the renderer. Left escaped, the asterisks would be drawn as
    // characters; unescaped, they make the word italic and vanish from the plain text.
    void unescapedEmphasisRenders()
    {
        const auto doc = buildStyledDocument(MarkdownUtils::processMarkdownDataAndUnescapeControls("a \\*word\\* b"),
                                             MarkdownStyle::Inter);
        const auto format = formatOf(*doc, "word");
        QVERIFY(format);
        QVERIFY(format->fontItalic());
        QCOMPARE(doc->toPlainText(), QStringLiteral("a word b"));
    }

    // Each row names a run of text and the exact format it must have. "Older" rows use
    // MarkdownStyle::App and the others MarkdownStyle::Inter. The styles differ in text colour, in
    // paragraph size (14 against 16) and in the third heading level (15 against 16).
    void elementFormats_data()
    {
        QTest::addColumn<bool>("inter");
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("run");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<int>("weight");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<bool>("underline");
        const QColor grey(0x53, 0x53, 0x53), primary(0x15, 0x27, 0x2D), brand(0x6F, 0x5B, 0xF0);
        const QString link = QStringLiteral("see [the site](https://example.org) now");
        QTest::newRow("older paragraph") << false << "plain words" << "plain" << 14 << 400 << grey << false;
        QTest::newRow("older heading 1") << false << "# Big" << "Big" << 18 << 700 << grey << false;
        QTest::newRow("older heading 2") << false << "## Mid" << "Mid" << 16 << 700 << grey << false;
        QTest::newRow("older heading 3") << false << "### Small" << "Small" << 15 << 700 << grey << false;
        QTest::newRow("older link") << false << link << "the site" << 14 << 400 << brand << true;
        QTest::newRow("older strong") << false << "a **strong** b" << "strong" << 14 << 700 << grey << false;
        QTest::newRow("inter paragraph") << true << "plain words" << "plain" << 16 << 400 << primary << false;
        QTest::newRow("inter heading 1") << true << "# Big" << "Big" << 18 << 700 << primary << false;
        QTest::newRow("inter heading 2") << true << "## Mid" << "Mid" << 16 << 700 << primary << false;
        QTest::newRow("inter heading 3") << true << "### Small" << "Small" << 16 << 700 << primary << false;
        QTest::newRow("inter link") << true << link << "the site" << 16 << 400 << brand << true;
        QTest::newRow("inter list item") << true << "- item one" << "item one" << 16 << 400 << primary << false;
        // The run starts with the space after the link, so this checks that the link's colour and
        // underline end right at the link's last character.
        QTest::newRow("inter text after link") << true << link << " now" << 16 << 400 << primary << false;
    }
    void elementFormats()
    {
        QFETCH(bool, inter);
        QFETCH(QString, markdown);
        QFETCH(QString, run);
        QFETCH(int, pixelSize);
        QFETCH(int, weight);
        QFETCH(QColor, color);
        QFETCH(bool, underline);
        const auto doc = buildStyledDocument(markdown, inter ? MarkdownStyle::Inter : MarkdownStyle::App);
        const auto format = formatOf(*doc, run);
        QVERIFY(format);
        // The whole family list is compared, so a fallback family added beside Inter would fail
        // too.
        QCOMPARE(format->fontFamilies().toStringList(), QStringList{QStringLiteral("Inter")});
        // Reads the raw property because the size has to be set in pixels. A size given in points
        // would leave this property at 0.
        QCOMPARE(format->intProperty(QTextFormat::FontPixelSize), pixelSize);
        QCOMPARE(format->fontWeight(), weight);
        QCOMPARE(format->foreground().color(), color);
        QCOMPARE(format->fontUnderline(), underline);
        // Qt's Markdown import gives headings a relative size step through this property. Left in
        // place, it would compete with the pixel size, so the style has to clear it.
        QVERIFY(!format->hasProperty(QTextFormat::FontSizeAdjustment));
        // The view receives the same formats through Qt's HTML of the section.
        const auto sections = splitSections(*doc, inter ? MarkdownStyle::Inter : MarkdownStyle::App);
        // A text without a table stays one section. The checks below read its HTML, since a format
        // that is right in the document but lost in the HTML would not reach the screen.
        QCOMPARE(sections.size(), 1);
        QVERIFY2(sections[0].html.contains(QStringLiteral("font-size:%1px").arg(pixelSize)), qPrintable(sections[0].html));
        // QColor::name() gives the form "#535353". Letter case is ignored because only the colour
        // matters here.
        QVERIFY(sections[0].html.contains(color.name(), Qt::CaseInsensitive));
    }

    // Raw tags must come through as visible characters, both inline and as a block of their own,
    // and a Markdown image must shrink to its alt text. Otherwise a text could bring its own
    // markup into the view or make it load a file or an address.
    void rawHtmlAndImagesStayInert()
    {
        const QString text = QStringLiteral("<b>x</b> and <img src=\"file:///etc/passwd\"> and ![alt text](https://example.org/p.png)\n\n"
                                            "<div onclick=\"x()\">block</div>");
        for (MarkdownStyle style : {MarkdownStyle::App, MarkdownStyle::Inter}) {
            const auto doc = buildStyledDocument(text, style);
            const QString plain = doc->toPlainText();
            QVERIFY2(plain.contains(QStringLiteral("<b>x</b>")), qPrintable(plain));
            QVERIFY(plain.contains(QStringLiteral("<img src=\"file:///etc/passwd\">")));
            QVERIFY(plain.contains(QStringLiteral("<div onclick=\"x()\">block</div>")));
            QVERIFY(plain.contains(QStringLiteral("alt text")));
            QVERIFY(!hasImage(*doc));
            // value(0) gives an empty section when there is none, so the checks below fail
            // normally instead of reading past the end of the list.
            const QString html = splitSections(*doc, style).value(0).html;
            // The HTML goes to a rich text item, which would read a bare tag as markup. The
            // brackets therefore have to be written as entities, and the two checks after this one
            // make sure that no live tag stands beside them.
            QVERIFY(html.contains(QStringLiteral("&lt;b&gt;x&lt;/b&gt;")));
            QVERIFY(!html.contains(QStringLiteral("<img"), Qt::CaseInsensitive));
            QVERIFY(!html.contains(QStringLiteral("<b>")));
        }
    }

    void tablesBecomeTheirOwnSections()
    {
        // The table carries two edge cases: a cell with inline emphasis, which must come out as
        // the plain text "Ann A", and an empty cell, which must stay in its row so that the
        // columns keep lining up.
        const QString text = QStringLiteral("Intro\n\n| Name | Role |\n|---|---|\n| Ann **A** | Lead |\n| Bo | |\n\nAfter");
        const auto doc = buildStyledDocument(text, MarkdownStyle::Inter);
        const auto sections = splitSections(*doc, MarkdownStyle::Inter);
        QCOMPARE(sections.size(), 3);
        QCOMPARE(sections[0].kind, MarkdownSection::Kind::Text);
        QVERIFY(sections[0].html.contains(QStringLiteral("Intro")));
        // The table's words must not be drawn a second time in the text section before it.
        QVERIFY(!sections[0].html.contains(QStringLiteral("Name")));
        QCOMPARE(sections[1].kind, MarkdownSection::Kind::Table);
        const TableSection &table = sections[1].table;
        QCOMPARE(table.headerRows, 1);
        QCOMPARE(table.rows, (QList<QStringList>{{"Name", "Role"}, {"Ann A", "Lead"}, {"Bo", ""}}));
        QCOMPARE(table.columnWidths.size(), 2);
        // Each column here has at least one filled cell, so its width must exceed the padding on
        // both sides. A width equal to the padding would mean that the text was not measured.
        for (qreal w : table.columnWidths)
            QVERIFY(w > 2 * tableCellPaddingH);
        QCOMPARE(sections[2].kind, MarkdownSection::Kind::Text);
        QVERIFY(sections[2].html.contains(QStringLiteral("After")));
    }

    // The box is as wide as the columns together, but no narrower than the available width and no
    // wider than twice that width. Columns shrink only beyond the upper limit, and then the widest
    // give way first while narrow ones keep their own width.
    void columnsFitTheBox_data()
    {
        QTest::addColumn<QList<qreal>>("intrinsic");
        QTest::addColumn<qreal>("available");
        QTest::addColumn<QList<qreal>>("columns");
        QTest::addColumn<qreal>("box");
        // The columns need 120 of 300. They are not stretched; the box alone takes the full 300.
        QTest::newRow("narrow table: box is the available width") << QList<qreal>{50, 70} << 300.0 << QList<qreal>{50, 70} << 300.0;
        QTest::newRow("between once and twice") << QList<qreal>{200, 250} << 300.0 << QList<qreal>{200, 250} << 450.0;
        QTest::newRow("exactly twice") << QList<qreal>{300, 300} << 300.0 << QList<qreal>{300, 300} << 600.0;
        // The columns need 650 but the box stops at 400. The narrow one keeps its 50, which leaves
        // 350 for the wide one.
        QTest::newRow("wider: the wide column gives way") << QList<qreal>{600, 50} << 200.0 << QList<qreal>{350, 50} << 400.0;
        // The limit is 600. An even share would be 200, but the middle column needs only 50, so
        // the other two share the remaining 550. Both want more than 275, so both are cut to it,
        // the one of 300 as well.
        QTest::newRow("wider: wide columns share a cap") << QList<qreal>{1000, 50, 300} << 300.0 << QList<qreal>{275, 50, 275} << 600.0;
        QTest::newRow("wider: all cut alike") << QList<qreal>{500, 500} << 100.0 << QList<qreal>{100, 100} << 200.0;
    }
    void columnsFitTheBox()
    {
        QFETCH(QList<qreal>, intrinsic);
        QFETCH(qreal, available);
        QFETCH(QList<qreal>, columns);
        QFETCH(qreal, box);
        const ColumnLayout layout = fitColumns(intrinsic, available);
        QCOMPARE(layout.columns, columns);
        QCOMPARE(layout.boxWidth, box);
    }

    void cellsStopAtThreeLines()
    {
        ViewFixture f;
        // Trimmed because the cell is later found by comparing its whole text, and a trailing
        // space would not survive as part of a table cell. At 120 words it cannot fit in three
        // lines of a view 200 wide.
        const QString longCell = QStringLiteral("word ").repeated(120).trimmed();
        QVERIFY(f.show(QStringLiteral("Before\n\n| A | B |\n|---|---|\n| short | %1 |\n\nafter").arg(longCell), true, 200));
        const auto cells = f.items(QStringLiteral("markdownCell"));
        // Two header cells and two body cells. The body cells are then picked by their text, so
        // the test does not depend on the order in which items() returns them.
        QCOMPARE(cells.size(), 4);
        QQuickItem *shortCell = nullptr, *long_ = nullptr;
        for (QQuickItem *cell : cells) {
            if (cell->property("text").toString() == QLatin1String("short"))
                shortCell = cell;
            if (cell->property("text").toString() == longCell)
                long_ = cell;
        }
        QVERIFY(shortCell && long_);
        QCOMPARE(shortCell->property("lineCount").toInt(), 1);
        QVERIFY(!shortCell->property("truncated").toBool());
        // Both values are needed: the line count shows that the limit holds, and the truncated
        // flag shows that it cut the text, where the short cell has one line and no cut.
        QCOMPARE(long_->property("lineCount").toInt(), 3);
        QVERIFY(long_->property("truncated").toBool());
        QCOMPARE(long_->property("font").value<QFont>().pixelSize(), 16);
        // The table scrolls sideways inside the view's width, at most twice as wide.
        const auto tables = f.items(QStringLiteral("markdownTable"));
        QCOMPARE(tables.size(), 1);
        QCOMPARE(tables[0]->width(), 200.0);
        // The columns want far more than twice the view, so the scrolled content stops at the
        // limit of 2 * 200 while the table item itself keeps the view's width.
        QCOMPARE(tables[0]->property("contentWidth").toReal(), 400.0);
        // The paragraphs before and after the table are text items of their own, which shows that
        // the split into sections reaches the view.
        QCOMPARE(f.items(QStringLiteral("markdownText")).size(), 2);
        // A failed QML binding only logs a warning and leaves the items in place, so the warnings
        // are checked separately.
        QVERIFY2(f.engine.qmlWarnings().isEmpty(), qPrintable(f.engine.qmlWarnings().value(0).toString()));
    }

    // What the view draws of each heading is the style's size and weight, not the relative size
    // that rich text gives a heading tag: its first line's ascent is that of the style's font.
    void headingsKeepTheirSizesInTheView_data()
    {
        // The sizes match those in elementFormats_data, but here they are measured on what the
        // view has laid out, after the HTML has been parsed again. The paragraph row is the case
        // without a heading tag.
        QTest::addColumn<bool>("inter");
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<int>("pixelSize");
        QTest::newRow("older heading 1") << false << "# Weekly sync" << 18;
        QTest::newRow("older heading 2") << false << "## Weekly sync" << 16;
        QTest::newRow("older heading 3") << false << "### Weekly sync" << 15;
        QTest::newRow("inter heading 1") << true << "# Weekly sync" << 18;
        QTest::newRow("inter heading 2") << true << "## Weekly sync" << 16;
        QTest::newRow("inter heading 3") << true << "### Weekly sync" << 16;
        QTest::newRow("inter paragraph") << true << "Weekly sync" << 16;
    }
    void headingsKeepTheirSizesInTheView()
    {
        QFETCH(bool, inter);
        QFETCH(QString, markdown);
        QFETCH(int, pixelSize);
        ViewFixture f;
        QVERIFY(f.show(markdown, inter, 400));
        const auto texts = f.items(QStringLiteral("markdownText"));
        QCOMPARE(texts.size(), 1);
        // The text item is reached through its QML properties. Its textDocument property is a
        // handle, and the QTextDocument behind it holds the lines as they are drawn.
        auto *handle = texts[0]->property("textDocument").value<QQuickTextDocument *>();
        QVERIFY(handle && handle->textDocument());
        QTextDocument *document = handle->textDocument();
        document->documentLayout(); // laid out
        // Blocks without text may come before the heading after the HTML import, so the search
        // moves on to the first block that has some. The check after the loop also covers running
        // off the end.
        QTextBlock block = document->begin();
        while (block.isValid() && block.text().isEmpty())
            block = block.next();
        QVERIFY(block.isValid() && block.layout() && block.layout()->lineCount() > 0);
        // The same font is built directly, with weight 700 for a heading and 400 for the
        // paragraph. Both ascents are rounded, so tiny differences in the font metrics do not fail
        // the test, while a size scaled by the heading tag would.
        const QFont expected = ui_kit::kitFont(QStringLiteral("Inter"), pixelSize, markdown.startsWith('#') ? 700 : 400);
        QCOMPARE(qRound(block.layout()->lineAt(0).ascent()), qRound(QFontMetricsF(expected).ascent()));
        QVERIFY(f.engine.qmlWarnings().isEmpty());
    }

    // Letter spacing reaches the view: the drawn heading's runs carry it and its line is wider by
    // it, while headings of the other levels and styles, and body text, draw without it.
    void headingLetterSpacingInTheView_data()
    {
        QTest::addColumn<QString>("styleName");
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<int>("weight");
        QTest::addColumn<qreal>("spacing");
        const QString body = QStringLiteral("\n\nThe body under it.");
        // In these rows letter spacing belongs to the third heading level of the insight style
        // alone. The body paragraph under the heading is there to show whether the spacing leaks
        // into the next block.
        QTest::newRow("insight heading 3") << "insight" << "### Risks and blockers" + body << "Risks and blockers" << 14 << 600 << 0.6;
        // The link splits the heading into several runs, and each of them must carry the spacing.
        // The expected line is the text without the link's address.
        QTest::newRow("insight heading 3 with a link") << "insight" << "### See [the plan](https://example.org)" + body
                                                       << "See the plan" << 14 << 600 << 0.6;
        QTest::newRow("insight heading 3 among others") << "insight" << "# Top\n\nText\n\n### Risks and blockers\n\nMore"
                                                        << "Risks and blockers" << 14 << 600 << 0.6;
        QTest::newRow("insight heading 1") << "insight" << "# Risks and blockers" + body << "Risks and blockers" << 16 << 600 << 0.0;
        QTest::newRow("insight heading 2") << "insight" << "## Risks and blockers" + body << "Risks and blockers" << 14 << 600 << 0.0;
        QTest::newRow("insight body") << "insight" << "### Head" + body << "The body under it." << 14 << 400 << 0.0;
        // The text itself contains the words used to mark a block in Qt's HTML. It must be shown
        // literally as body text, without spacing, so the marker has to be recognised in the
        // markup and not in the content.
        QTest::newRow("insight text that reads like the marker")
            << "insight" << "<p style=\"-qt-user-state:60;\">x</p> -qt-user-state:60;"
            << "<p style=\"-qt-user-state:60;\">x</p> -qt-user-state:60;" << 14 << 400 << 0.0;
        QTest::newRow("inter heading 3") << "inter" << "### Risks and blockers" + body << "Risks and blockers" << 16 << 700 << 0.0;
        QTest::newRow("app heading 3") << "app" << "### Risks and blockers" + body << "Risks and blockers" << 15 << 700 << 0.0;
        QTest::newRow("momentum heading 3") << "momentum" << "### Risks and blockers" + body << "Risks and blockers" << 16 << 700 << 0.0;
    }
    void headingLetterSpacingInTheView()
    {
        QFETCH(QString, styleName);
        QFETCH(QString, markdown);
        QFETCH(QString, line);
        QFETCH(int, pixelSize);
        QFETCH(int, weight);
        QFETCH(qreal, spacing);
        ViewFixture f;
        // The inter flag is false for all the rows, yet the "inter" row expects 16 pixels where
        // the older style gives 15. A style name that is given therefore takes precedence over the
        // flag.
        QVERIFY(f.show(markdown, false, 600, styleName));
        // The wanted line may lie in any text item and any block, so all of them are searched for
        // a block whose text equals it exactly. If several match, the last one is kept.
        std::optional<QTextBlock> found;
        for (QQuickItem *text : f.items(QStringLiteral("markdownText"))) {
            auto *handle = text->property("textDocument").value<QQuickTextDocument *>();
            QVERIFY(handle && handle->textDocument());
            handle->textDocument()->documentLayout(); // laid out
            for (QTextBlock block = handle->textDocument()->begin(); block.isValid(); block = block.next()) {
                if (block.text() == line)
                    found = block;
            }
        }
        QVERIFY2(found && found->layout() && found->layout()->lineCount() == 1, qPrintable(line));
        // Checks each run and not just the first, so a heading broken up by a link cannot pass
        // with spacing on only part of it.
        for (auto it = found->begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            QCOMPARE(format.intProperty(QTextFormat::FontPixelSize), pixelSize);
            QCOMPARE(format.fontWeight(), weight);
            QVERIFY2(std::abs(format.font().letterSpacing() - spacing) < 0.01,
                     qPrintable(QStringLiteral("%1 spacing %2").arg(it.fragment().text()).arg(format.font().letterSpacing())));
            // The type matters only where there is spacing: it must be an absolute distance in
            // pixels, not a percentage. In rows without spacing the value is compared with itself,
            // so the type is left open.
            QCOMPARE(format.font().letterSpacingType(), spacing > 0 ? QFont::AbsoluteSpacing : format.font().letterSpacingType());
        }
        // The drawn line: as wide as the unspaced text plus the spacing after each character.
        const QFont plain = ui_kit::kitFont(QStringLiteral("Inter"), pixelSize, weight);
        const qreal unspaced = QFontMetricsF(plain).horizontalAdvance(line);
        QVERIFY2(std::abs(found->layout()->lineAt(0).naturalTextWidth() - (unspaced + spacing * line.size())) < 1.5,
                 qPrintable(QStringLiteral("%1 drawn %2, unspaced %3").arg(line).arg(found->layout()->lineAt(0).naturalTextWidth()).arg(unspaced)));
        QVERIFY2(f.engine.qmlWarnings().isEmpty(), qPrintable(f.engine.qmlWarnings().value(0).toString()));
    }

    // Goes one step further than rawHtmlAndImagesStayInert: the escaped HTML is parsed again by
    // the text item, and after that the tags must still be characters.
    void rawHtmlShowsAsTextInTheView()
    {
        ViewFixture f;
        QVERIFY(f.show(QStringLiteral("<b>x</b> <img src=\"https://example.org/a.png\">"), true, 300));
        const auto texts = f.items(QStringLiteral("markdownText"));
        QCOMPARE(texts.size(), 1);
        QString plain;
        // getText returns what is displayed, without formatting, whereas the item's text property
        // would return the HTML. The method is called by name because the item comes from QML.
        QMetaObject::invokeMethod(texts[0], "getText", Q_RETURN_ARG(QString, plain), Q_ARG(int, 0),
                                  Q_ARG(int, texts[0]->property("length").toInt()));
        QVERIFY2(plain.contains(QStringLiteral("<b>x</b> <img src=\"https://example.org/a.png\">")), qPrintable(plain));
        QVERIFY(f.engine.qmlWarnings().isEmpty());
    }

    // Whether a tap opens something depends on both the style and the address: the older style
    // opens nothing, not even a web link, and the Inter style refuses a file address.
    void tappedLink_data()
    {
        QTest::addColumn<bool>("inter");
        QTest::addColumn<QString>("href");
        QTest::addColumn<bool>("opened");
        QTest::newRow("inter web link") << true << "https://example.org/a?b=c" << true;
        QTest::newRow("inter mail link") << true << "mailto:someone@example.org" << true;
        QTest::newRow("inter file link") << true << "file:///etc/passwd" << false;
        QTest::newRow("older web link") << false << "https://example.org/a?b=c" << false;
    }
    void tappedLink()
    {
        QFETCH(bool, inter);
        QFETCH(QString, href);
        QFETCH(bool, opened);
        ViewFixture f;
        QVERIFY(f.show(QStringLiteral("[tap here please](%1)").arg(href), inter, 300));
        const auto texts = f.items(QStringLiteral("markdownText"));
        QCOMPARE(texts.size(), 1);
        QRectF rect;
        // Position 3 is just after "tap". The whole paragraph is the link, so the middle of that
        // cursor rectangle lies within the link in each row.
        QMetaObject::invokeMethod(texts[0], "positionToRectangle", Q_RETURN_ARG(QRectF, rect), Q_ARG(int, 3));
        const QPoint at = texts[0]->mapToScene(rect.center()).toPoint();
        QString linkThere;
        QMetaObject::invokeMethod(texts[0], "linkAt", Q_RETURN_ARG(QString, linkThere), Q_ARG(qreal, rect.center().x()),
                                  Q_ARG(qreal, rect.center().y()));
        // Makes sure the point is on the link before clicking. Without this, the rows that expect
        // nothing to open would also pass when the click missed.
        QCOMPARE(linkThere, href);
        // The click goes to the window in scene coordinates, so it takes the same path through the
        // item tree as a real tap.
        QTest::mouseClick(f.view.get(), Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
        // Compares the whole list, so an address that was altered on the way or opened twice fails
        // as well.
        QCOMPARE(f.urls->opened, opened ? QList<QUrl>{QUrl(href)} : QList<QUrl>{});
        QVERIFY(f.engine.qmlWarnings().isEmpty());
    }

    // The decision goes by the parsed scheme, not by the start of the string, which is why upper
    // case passes. A web address also needs a host, while a mail address has none and still opens.
    // Relative, malformed and empty links are refused.
    void launcherOpensOnlyWebAndMail_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opens");
        QTest::newRow("http") << "http://example.org" << true;
        QTest::newRow("https") << "https://example.org/x?y=1#z" << true;
        QTest::newRow("upper-case scheme") << "HTTPS://example.org" << true;
        QTest::newRow("mailto") << "mailto:a@example.org" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("custom scheme") << "mirelapp://open?x=1" << false;
        QTest::newRow("ftp") << "ftp://example.org/f" << false;
        QTest::newRow("no host") << "https://" << false;
        QTest::newRow("relative") << "/etc/passwd" << false;
        QTest::newRow("not an address") << "http://exa mple.org" << false;
        QTest::newRow("empty") << "" << false;
    }
    void launcherOpensOnlyWebAndMail()
    {
        QFETCH(QString, link);
        QFETCH(bool, opens);
        test::FakeUrlFacility urls;
        // The return value and the fake are checked together: true must mean exactly one opened
        // address, and false must mean that the facility was not called at all.
        QCOMPARE(launchChatLink(link, &urls), opens);
        QCOMPARE(urls.opened.size(), opens ? 1 : 0);
    }

    // Each text holds constructs where a blank line is not a good place to cut. The second column
    // is the least number of parts the full text must give, since otherwise a markdownBreaks that
    // found no cuts would pass with everything in one part.
    void stylingInPartsGivesTheWholeText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("minParts");
        QTest::newRow("headings, paragraphs, lists") << QStringLiteral(
            "## One\n\nThe team agreed on **item 1** and *owner* [link](https://example.com/1).\n\n"
            "- first point\n- second with `code`\n\n## Two\n\nMore text\nover two lines.\n\n1. a\n2. b\n\nEnd") << 4;
        // Blank lines between the items of a loose list belong to the list. A cut there would make
        // separate lists and change the spacing and numbering.
        QTest::newRow("loose list over blank lines") << QStringLiteral(
            "Intro\n\n- a\n\n- b\n\n  still b\n\nAfter\n\n3) c\n\n4) d\n\nLast") << 2;
        // Inside a fence, blank lines and a line that looks like a heading are code. The second
        // fence opens with four tildes, so the line of three does not close it.
        QTest::newRow("fenced code with blank lines") << QStringLiteral(
            "Before\n\n```js\nlet a = 1;\n\n## not a heading\n\n```\n\nAfter\n\n~~~~\n~~~\n\nx\n~~~~\n\nEnd") << 3;
        QTest::newRow("indented code and quotes") << QStringLiteral(
            "Para\n\n    code\n\n    more code\n\n> quoted\nlazy\n\n> second quote\n\nPlain") << 2;
        // "Bo" has no bars but still continues the table as a row, because only a blank line or
        // another block ends it. The second table has no outer bars.
        QTest::newRow("tables") << QStringLiteral(
            "Intro\n\n| Name | Role |\n|---|---|\n| Ann | Lead |\nBo\n\nAfter\n\nA | B\n--|--\n1 | 2\n\nLast\n\nEnd") << 2;
        QTest::newRow("rules, images, setext") << QStringLiteral(
            "Top\n\n---\n\n![alt text](https://example.com/a.png)\n\nHeading\n===\n\n***\n\nEnd *open") << 3;
        // The definition at the end turns the first paragraph's "[the notes][n]" into a link. A
        // part styled without it would show the brackets, so a single part is accepted here.
        QTest::newRow("link references reach back") << QStringLiteral(
            "See [the notes][n].\n\nMore\n\n[n]: https://example.com/notes") << 1;
        QTest::newRow("blank start, html kept as text") << QStringLiteral(
            "\n\n<div>\n\nx</div>\n\n<!-- c -->\n\n# H1\n\n### H3\n\n#### H4") << 4;
    }

    void stylingInPartsGivesTheWholeText()
    {
        QFETCH(QString, text);
        QFETCH(int, minParts);
        // n breaks make n + 1 parts.
        QVERIFY(markdownBreaks(text).size() + 1 >= minParts);
        // Every prefix, as an answer typed out shows them, in both styles.
        for (MarkdownStyle style : {MarkdownStyle::Inter, MarkdownStyle::App}) {
            // From the empty text up to the full one, so the cut falls inside markers, fences and
            // table rows too. A line may change its meaning with the next character, as "Heading"
            // does once "===" follows it.
            for (qsizetype n = 0; n <= text.size(); ++n) {
                const QString prefix = text.first(n);
                const auto inParts = sectionsInParts(prefix, style);
                const auto atOnce = sectionsAtOnce(prefix, style);
                if (!sameSections(inParts, atOnce)) {
                    QString detail = QStringLiteral("%1 vs %2 sections").arg(inParts.size()).arg(atOnce.size());
                    // The report lists the sections whose HTML differs. A difference in table data
                    // or in the number of sections still shows through the counts and the prefix
                    // in the message.
                    for (qsizetype i = 0; i < std::min(inParts.size(), atOnce.size()); ++i)
                        if (inParts[i].html != atOnce[i].html)
                            detail += QStringLiteral("\nsection %1 in parts:\n%2\nat once:\n%3").arg(i).arg(inParts[i].html, atOnce[i].html);
                    QFAIL(qPrintable(QStringLiteral("differs at %1: %2\n%3").arg(n).arg(prefix, detail)));
                }
            }
        }
    }

    // Guards the cache against wrong hits: a part that was styled for one text or style must not
    // be returned for another.
    void modelKeepsPartsWithoutGoingStale()
    {
        // One model typing an answer out, then other answers sharing its finished parts: each
        // result is what a model that never saw a text gives.
        MarkdownModel warm([](const QString &) {});
        const QString answer = QStringLiteral("## A\n\nOne **two**\n\n- x\n- y\n\n## B\n\n| h | i |\n|---|---|\n| 1 | 2 |\n\nEnd");
        QStringList texts;
        // The step of three keeps the run short but may skip the complete text, so that is added
        // after the loop.
        for (qsizetype n = 0; n <= answer.size(); n += 3)
            texts << answer.first(n);
        // The first 20 characters end with the dash of "- x". Followed by "changed" instead of a
        // space, that line is no longer a list item. The last text shares only its heading with
        // the answer.
        texts << answer << answer.first(20) + QStringLiteral("changed") << QStringLiteral("## A\n\nOther");
        for (const QString &text : texts) {
            MarkdownModel cold([](const QString &) {});
            // Both styles are asked of the same warm model, one after the other, so parts kept for
            // one style must not be served to the other.
            for (bool inter : {true, false})
                QCOMPARE(warm.sections(text, inter), cold.sections(text, inter));
        }
    }

    void typedOutAnswersKeepTheCacheSmall()
    {
        // A day of chat: answers typed out a few characters at a time, as the typewriter shows
        // them. Each step styles the unfinished last part anew; a part the text has grown past
        // will not be asked for again and is let go, so the cache holds finished parts (it held
        // every step's part up to its bound: 827 KiB here).
        const QString paragraph = QStringLiteral(
            "The **team** agreed to ship the *beta* on Friday, with [notes](https://example.org) "
            "for each open item and `owners` named in the tracker.\n\n");
        // Twelve topics, each with a heading, a paragraph and a list, give the model many places
        // to cut and so many finished parts to keep.
        QString answer;
        for (int i = 0; i < 12; ++i)
            answer += QStringLiteral("## Topic %1\n\n").arg(i) + paragraph + QStringLiteral("- one\n- two\n\n");
        MarkdownModel model([](const QString &) {});
        // Measured after the model is built, so only what the calls to sections() leave behind is
        // counted.
        const qint64 before = test::heapInUse();
        for (int n = 0; n < 24; ++n) {
            // The number changes only the opening paragraph. The topics are the same in all 24
            // answers, so their finished parts can be shared between them.
            const QString text = QStringLiteral("Answer %1\n\n").arg(n) + answer;
            for (qsizetype shown = 0; shown < text.size(); shown += 7)
                model.sections(text.first(shown), true);
            // The loop stops short of the full length, so the finished answer is asked for once
            // more, as it would be at the end of typing.
            model.sections(text, true);
        }
        const qint64 held = test::heapInUse() - before;
        std::printf("markdown: %d KiB held after 24 answers typed out\n", int(held / 1024));
        // The bound leaves room for the finished parts but lies well below what keeping each
        // step's part would take.
        QVERIFY2(held < 400 * 1024, qPrintable(QStringLiteral("%1 KiB").arg(held / 1024)));
    }

    // Two engines in one process must not share a model, or a link tapped in one would be opened
    // through the facilities of the other.
    void eachEngineHasItsOwnModel()
    {
        engine::EntryTable entries;
        engine::Engine a(QStringLiteral("a"), QStringLiteral("none"), entries);
        engine::Engine b(QStringLiteral("b"), QStringLiteral("none"), entries);
        auto urlsA = std::make_shared<test::FakeUrlFacility>();
        auto urlsB = std::make_shared<test::FakeUrlFacility>();
        // Put in before the first MarkdownModel::of for this engine, so that the model has a URL
        // facility to work with when a link is activated.
        a.objects().put(std::make_unique<engine::PlatformFacilities>(engine::PlatformFacilities{{}, {}, {}, urlsA}));
        b.objects().put(std::make_unique<engine::PlatformFacilities>(engine::PlatformFacilities{{}, {}, {}, urlsB}));
        QVERIFY(&MarkdownModel::of(a) != &MarkdownModel::of(b));
        // Repeated calls for the same engine give the same object, so the cached parts are kept
        // from one call to the next.
        QCOMPARE(&MarkdownModel::of(a), &MarkdownModel::of(a));
        // Only the second engine's model is used, and only its fake may record the address; the
        // first one stays at zero.
        MarkdownModel::of(b).activateLink(QStringLiteral("https://example.org"), true);
        QCOMPARE(urlsA->opened.size(), 0);
        QCOMPARE(urlsB->opened.size(), 1);
    }
};

// Supplies main() with a GUI application object, which the fonts, text layouts and windows of
// these tests need. The .moc include follows because the Q_OBJECT class is defined in this source
// file and not in a header.
QTEST_MAIN(MarkdownTest)
#include "test_markdown.moc"
