// The meeting insights page: its view model over the demo service and its QML offscreen (each
// state drawn without QML warnings), the menu's entries and the note dialog used by clicks, an
// extra section opened by a click, service text that tries to be markup, the note dialog, the
// optimistic delete, attach-then-refresh, rename and the sheets.
#include "presentation/meeting_insights/meeting_insights_page.h"
#include "presentation/chat/animated_chat_fab.h"
#include "ground/analytics/app_analytics.h"
#include "ground/connectivity/connectivity.h"
#include "ground/utils/uri_components.h"
#include "meetings/meetings_rig.h"
#include "presentation/ui_kit/markdown/markdown_model.h"
#include "support/chat_button_probe.h"
#include "support/kit_harness.h"
#include "tools/fake_service/demo_routes.h"

#include <QFile>
#include <QQuickItem>
#include <QQuickView>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QQuickTextDocument>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QtTest>
#include <algorithm>

using namespace mirel;
using namespace mirel::test;
using namespace std::chrono_literals;
using fake::Answer;

namespace {

QCoro::Task<std::optional<NoteData>> noteAfter(Clock *clock, std::chrono::milliseconds wait, std::optional<NoteData> answer)
{
    co_await ClockDelay(*clock, wait);
    co_return answer;
}

QCoro::Task<bool> answerNow(bool value) { co_return value; }

// A fake player: the page's card only needs one to exist.
struct SilentPlayer : AudioPlayerBackend {
    void setSource(const QUrl &) override {}
    void play(std::int64_t) override {}
    void pause() override {}
    QString seek(std::int64_t) override { return {}; }
};

QCoro::Task<std::optional<QString>> noAddress() { co_return std::nullopt; }

struct PageFixture {
    MeetingsApiRig rig;
    MeetingInsightsRepositoryImpl insights{*rig.client};
    AppAnalytics analytics{std::make_unique<LocalAnalyticsSink>()};
    NetworkObserver network{rig.connectivity};
    InsightsLayoutVersion version = InsightsLayoutVersion::v2;
    QStringList said; // toasts, navigation and list marks, in order
    QList<QUrl> opened;
    std::function<void(bool)> deleteDone;
    bool attachAnswer = true;
    bool confirmAnswer = true;
    bool frameAnswer = true;
    CalendarMeetingPtr framed; // the record the framing dialog was given
    std::optional<NoteData> noteAnswer;
    std::chrono::milliseconds noteWait = 0ms;
    QStringList noteCalls;
    CalendarMeetingPtr current;
    std::unique_ptr<MeetingInsightsPageModel> page;

    explicit PageFixture(const QString &meetingId = QStringLiteral("demo-meeting-1"), bool open = true)
    {
        fake::installDemoRoutes(rig.service);
        rig.service.allowWithoutBearer([](const fake::RecordedRequest &) { return true; });
        if (open)
            openPage(meetingId);
    }

    MeetingInsightsPagePorts ports()
    {
        MeetingInsightsPagePorts p;
        p.toast = [this](const QString &t) { said << t; };
        p.toastInstead = [this](const QString &t) { said << "instead " + t; };
        p.pop = [this] { said << "pop"; };
        p.pushPage = [this](const QString &screen, const QVariantMap &args) {
            said << "push " + screen + " " + args.value("meetingId").toString();
        };
        p.attachFile = [this](QString meetingId) {
            said << "attach " + meetingId;
            return answerNow(attachAnswer);
        };
        p.confirmDelete = [this] { return answerNow(confirmAnswer); };
        p.deleteMeeting = [this](QString id, std::function<void(bool)> done) {
            said << "delete " + id;
            deleteDone = std::move(done);
        };
        p.markDeleted = [this](const QString &id, bool hidden) { said << (hidden ? "hide " : "show ") + id; };
        p.createNote = [this](QString text, QString meetingId, QString title) {
            noteCalls << "create " + meetingId + " | " + title + " | " + text;
            return noteAfter(&rig.clock, noteWait, noteAnswer);
        };
        p.updateNote = [this](QString text, QString noteId, QString title) {
            noteCalls << "update " + noteId + " | " + title + " | " + text;
            return noteAfter(&rig.clock, noteWait, noteAnswer);
        };
        p.share = [this](QString id, QString title, std::optional<QString> tldr) {
            said << "share " + id + " " + title + " " + tldr.value_or("<none>");
        };
        p.openUrl = [this](const QUrl &url) { opened << url; };
        p.frame = [this](CalendarMeetingPtr meeting) {
            said << "frame " + meeting->id.value_or(QString());
            framed = meeting;
            return answerNow(frameAnswer);
        };
        p.currentMeeting = [this] { return current; };
        p.resolveRecording = [](QString, QString) { return noAddress(); };
        p.makePlayer = [] { return std::make_unique<SilentPlayer>(); };
        return p;
    }

    void openPage(const QString &meetingId)
    {
        MeetingInsightsScreenPorts screen{[this] { return version; }, [this](InsightsLayoutVersion v) { version = v; },
                                          [this](const QString &t) { said << t; }};
        page = std::make_unique<MeetingInsightsPageModel>(
            meetingId, MeetingInsightsPageDeps{insights, *rig.repository, analytics, network, rig.clock, screen}, ports());
    }
    int requestsTo(const QByteArray &method, const QString &path) { return rig.service.requestsTo(method, path).size(); }
};

QByteArray fixture(const char *name)
{
    QFile f(QStringLiteral(MIREL_INSIGHTS_FIXTURES "/") + QLatin1String(name));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

QString htmlOf(const QVariantList &sections)
{
    QString out;
    for (const QVariant &s : sections)
        out += s.toMap().value("html").toString();
    return out;
}

QQuickItem *openView(KitEngine &kit, MeetingInsightsPageModel &model, int height = 600)
{
    return kit.create("import \"qrc:/Mirel/qml/pages/meeting_insights\"\n"
                      "MeetingInsightsPage { width: 480; height: " + QByteArray::number(height) + " }",
                      {{"viewModel", QVariant::fromValue<QObject *>(&model)}});
}

} // namespace

class InsightsPageTest : public QObject {
    Q_OBJECT
private slots:
    // The page drawn offscreen through its states: the skeleton, the classic insights (TL;DR
    // runs, pills, lists cut to 2 items with the toggle, the extra section, the info rows), the
    // menu, the new insights' card, and an error. No QML warnings at any point.
    void pageOffscreen()
    {
        KitEngine kit(QStringLiteral("insightsPage"), QSize(480, 600));
        PageFixture f;
        QQuickItem *view = openView(kit, *f.page);
        QVERIFY2(view, qPrintable(kit.warnings()));
        QCOMPARE(f.page->contentName(), QString("shimmer"));
        if (const QImage image = kit.view()->grabWindow(); !qEnvironmentVariable("MIREL_GRAB_DIR").isEmpty())
            image.save(qEnvironmentVariable("MIREL_GRAB_DIR") + "/insights_shimmer.png");
        QVERIFY(findItem(view, "insightsShimmer")->isVisible());

        QTRY_COMPARE(f.page->contentName(), QString("insights"));
        QTRY_COMPARE(findItem(view, "insightsTitle")->property("text").toString(), QString("Weekly product sync"));
        kit.view()->grabWindow();
        const QString tldr = findItem(view, "tldrBody")->property("text").toString();
        QVERIFY2(tldr.contains("font-weight:700;\">track</span>"), qPrintable(tldr));
        QVERIFY2(tldr.contains("font-style:italic;\">the last open item</span>"), qPrintable(tldr));
        QVERIFY(!tldr.contains("*"));
        // The runs alone carry a style: the body is drawn in the view's Inter 14 medium, not in a
        // document's default font pinned on the whole text.
        for (const char *pinned : {"font-size", "font-family", "<body", "<p "})
            QVERIFY2(!tldr.contains(QLatin1String(pinned)), qPrintable(tldr));
        QCOMPARE(findItem(view, "insightsTldr")->property("tldr").toMap().value("frameLabel").toString(), QString("Frame"));
        // The confidence pill and the Frame button carry their icons, each found and drawn.
        QQuickItem *confidenceIcon = findItem(findItem(view, "tldrConfidence"), "pillIcon");
        QCOMPARE(confidenceIcon->property("name").toString(), QString("check_circle"));
        QTRY_COMPARE(confidenceIcon->property("status").toInt(), 1);
        QVERIFY(confidenceIcon->isVisible());
        // The kit's metric pill in green, its label 14 pt.
        QCOMPARE(findItem(view, "tldrConfidence")->property("color").value<QColor>(), QColor(0xEC, 0xFB, 0xF3));
        QCOMPARE(findItem(findItem(view, "tldrConfidence"), "pillText")->property("font").value<QFont>().pixelSize(), 14);
        QTRY_COMPARE(findItem(view, "tldrFrameIcon")->property("status").toInt(), 1);
        QVERIFY(findItem(view, "tldrFrameIcon")->isVisible());
        QVERIFY(findItem(view, "metricPill_actionItems"));
        QCOMPARE(findItem(findItem(view, "insightList_0"), "insightListTitle")->property("text").toString(),
                 QString("Action items"));
        QVERIFY(findItem(view, "insightListItem_1"));
        QVERIFY(!findItem(findItem(view, "insightList_0"), "insightListToggle")->isVisible());
        QVERIFY(findItem(findItem(view, "insightList_0"), "insightListEdit")->isVisible());
        QVERIFY(findItem(view, "expandableSection_0"));
        QVERIFY(!findItem(view, "infoFiles")->isVisible() || f.page->info().value("fileCount").toInt() > 0);
        // The participants row inks over its whole width while pressed, and only then.
        {
            QQuickItem *participants = findItem(view, "infoParticipants");
            QQuickItem *ink = findItem(participants, "infoRowInk");
            QCOMPARE(ink->width(), participants->width());
            QCOMPARE(ink->property("radius").toReal(), 12.0);
            const QPoint at = participants->mapToScene(QPointF(40, participants->height() / 2)).toPoint();
            QTest::mousePress(kit.view(), Qt::LeftButton, {}, at);
            QTRY_VERIFY(ink->property("color").value<QColor>().alpha() > 0);
            QTest::mouseRelease(kit.view(), Qt::LeftButton, {}, at);
            QTRY_COMPARE(f.page->sheet(), QString("participants"));
            f.page->closeSheet();
        }
        QVERIFY(!findItem(view, "insightsPlayer")->isVisible());

        // A metric pill scrolls its first section under the app bar (72 + 8), within the extent;
        // a type without a section leaves the page where it is.
        auto *scroll = findItem(view, "insightsScroll");
        const double before = scroll->property("contentY").toDouble();
        QMetaObject::invokeMethod(view, "scrollToSection", Q_ARG(QVariant, QVariant("time_sensitive")));
        QTest::qWait(50);
        QCOMPARE(scroll->property("contentY").toDouble(), before);
        QMetaObject::invokeMethod(view, "scrollToSection", Q_ARG(QVariant, QVariant("decision")));
        QQuickItem *decisions = findItem(view, "insightList_2");
        const double maxY = scroll->property("contentHeight").toDouble() - scroll->height();
        QTRY_VERIFY(std::abs(decisions->mapToItem(view, QPointF(0, 0)).y() - 80) < 1
                    || std::abs(scroll->property("contentY").toDouble() - maxY) < 1);
        QVERIFY(scroll->property("contentY").toDouble() > 0);

        // Menu, then the new insights: the card while the generation is offered.
        f.page->openMenu();
        kit.view()->grabWindow();
        QVERIFY(findItem(view, "menuEntry_Try new insights (beta)"));
        f.page->menuAction("Try new insights (beta)");
        QCOMPARE(f.page->sheet(), QString());
        QTRY_COMPARE(f.page->contentName(), QString("card"));
        kit.view()->grabWindow();
        QVERIFY(findItem(view, "insightsGenerateCard")->isVisible());
        QTRY_VERIFY(!findItem(view, "generateTitle")->property("text").toString().isEmpty());
        if (findItem(view, "generateButton")->isVisible()) {
            // Padded 16; the title, 8, the text, 16, a text button in the brand colour.
            kit.view()->grabWindow();
            const auto rect = [&](const char *name) {
                QQuickItem *item = findItem(view, name);
                return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            };
            QCOMPARE(rect("generateTitle").top() - rect("insightsGenerateCard").top(), 16.0);
            QCOMPARE(rect("generateText").top() - rect("generateTitle").bottom(), 8.0);
            QCOMPARE(rect("generateButton").top() - rect("generateText").bottom(), 16.0);
            QCOMPARE(rect("insightsGenerateCard").bottom() - rect("generateButton").bottom(), 16.0);
            QCOMPARE(findItem(view, "generateButton")->property("color").value<QColor>().alpha(), 0);
        }

        // Back to classic, then a failing reload shows the error view.
        f.page->switchVersion();
        QTRY_COMPARE(f.page->contentName(), QString("insights"));
        f.rig.service.on("GET", "/insights/demo-meeting-1/new", Answer::failure(500, R"({"detail":"The insights store is down"})"));
        f.page->retry();
        QTRY_COMPARE(f.page->contentName(), QString("error"));
        kit.view()->grabWindow();
        QVERIFY(findItem(view, "insightsError")->isVisible());
        QVERIFY(!findItem(view, "insightsErrorText")->property("text").toString().isEmpty());
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    // Each entry of the menu, clicked: the menu closes and the entry's sheet, page, dialog or
    // layout follows.
    void menuEntriesAct_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("sheet");   // the sheet that follows, with its part that shows
        QTest::addColumn<QString>("shows");
        QTest::addColumn<QString>("said");    // what the page asked outside
        QTest::addColumn<QString>("content"); // the page's content after
        QTest::newRow("new insights") << "Try new insights (beta)" << "" << "insightsGenerateCard" << "" << "card";
        QTest::newRow("rename") << "Edit meeting name" << "rename" << "renameField" << "" << "insights";
        QTest::newRow("speakers") << "Edit speaker names" << "" << "" << "push EditSpeakersScreen demo-meeting-1"
                                  << "insights";
        QTest::newRow("transcript") << "View transcript" << "" << "" << "push TranscriptScreen demo-meeting-1"
                                    << "insights";
        QTest::newRow("agenda") << "View agenda" << "agenda" << "agendaText" << "" << "insights";
        QTest::newRow("note") << "Add a note" << "note" << "noteField" << "" << "insights";
        QTest::newRow("attach") << "Attach Files" << "" << "" << "attach demo-meeting-1" << "insights";
        QTest::newRow("delete") << "Delete" << "" << "" << "delete demo-meeting-1" << "insights";
    }
    void menuEntriesAct()
    {
        QFETCH(QString, entry);
        QFETCH(QString, sheet);
        QFETCH(QString, shows);
        QFETCH(QString, said);
        QFETCH(QString, content);
        KitEngine kit(QStringLiteral("insightsMenu"), QSize(480, 900));
        PageFixture f;
        QQuickItem *view = openView(kit, *f.page, 900);
        QVERIFY2(view, qPrintable(kit.warnings()));
        QTRY_COMPARE(f.page->contentName(), QString("insights"));
        QTRY_VERIFY(f.page->controller().meetingRecord());
        const auto openMenu = [&] {
            kit.view()->grabWindow();
            QTest::mouseClick(kit.view(), Qt::LeftButton, {}, centreOf(findItem(view, "insightsMenu")));
            kit.view()->grabWindow();
        };
        // A click on the sheet off its entries keeps it, one on the barrier above it closes it.
        openMenu();
        QCOMPARE(f.page->sheet(), QString("menu"));
        QQuickItem *sheetBox = findItem(view, "insightsSheet");
        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, sheetBox->mapToScene(QPointF(sheetBox->width() / 2, 8)).toPoint());
        QCOMPARE(f.page->sheet(), QString("menu"));
        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, sheetBox->mapToScene(QPointF(sheetBox->width() / 2, -40)).toPoint());
        QCOMPARE(f.page->sheet(), QString());
        QTRY_VERIFY(!findItem(view, "menuEntry_" + entry));

        openMenu();
        QCOMPARE(f.page->sheet(), QString("menu"));
        QQuickItem *row = findItem(view, "menuEntry_" + entry);
        QVERIFY2(row, qPrintable(f.page->menuEntries().join(", ")));
        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, centreOf(row));

        QTRY_COMPARE(f.page->sheet(), sheet);
        if (!said.isEmpty())
            QTRY_VERIFY2(f.said.contains(said), qPrintable(f.said.join(", ")));
        QTRY_COMPARE(f.page->contentName(), content);
        kit.view()->grabWindow();
        if (!shows.isEmpty())
            QTRY_VERIFY(findItem(view, shows) && findItem(view, shows)->isVisible());
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    // The insights' Markdown style: strong text dark in the grey body, headings dark at 600.
    void insightMarkdownStyle()
    {
        PageFixture f;
        QObject *md = f.page->property("markdown").value<QObject *>();
        QVariantList out;
        QMetaObject::invokeMethod(md, "sectionsInStyle", Q_RETURN_ARG(QVariantList, out),
                                  Q_ARG(QString, QStringLiteral("## Head\n\nPlain **strong**")), Q_ARG(QString, QStringLiteral("insight")));
        QCOMPARE(out.size(), 1);
        QTextDocument document;
        document.setHtml(out.first().toMap().value("html").toString());
        QTextBlock head = document.begin();
        QTextBlock body = head.next();
        QCOMPARE(head.text(), QString("Head"));
        const QTextCharFormat headRun = head.begin().fragment().charFormat();
        QCOMPARE(headRun.foreground().color(), QColor(0x15, 0x27, 0x2D));
        QCOMPARE(headRun.fontWeight(), 600);
        QColor plain, strong;
        for (auto it = body.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            (fragment.text().contains("strong") ? strong : plain) = fragment.charFormat().foreground().color();
        }
        QCOMPARE(plain, QColor(0x66, 0x68, 0x70));
        QCOMPARE(strong, QColor(0x15, 0x27, 0x2D));

        // Headings on lines of 1.35 (body 1.5); a quote is a section of
        // its own, without the importer's indent, between the text before and after it.
        QMetaObject::invokeMethod(md, "sectionsInStyle", Q_RETURN_ARG(QVariantList, out),
                                  Q_ARG(QString, QStringLiteral("# One\n\n### Three\n\nBefore\n\n> Quoted *words*\n\nAfter")),
                                  Q_ARG(QString, QStringLiteral("insight")));
        QStringList kinds;
        for (const QVariant &s : out)
            kinds << s.toMap().value("kind").toString();
        QCOMPARE(kinds, (QStringList{"text", "quote", "text"}));
        document.setHtml(out.first().toMap().value("html").toString());
        QTextBlock one = document.begin();
        while (one.isValid() && one.text() != "One")
            one = one.next();
        QVERIFY(one.isValid());
        QCOMPARE(one.blockFormat().lineHeight(), 135.0);
        const QTextBlock three = one.next();
        QCOMPARE(three.text(), QString("Three"));
        QCOMPARE(three.next().blockFormat().lineHeight(), 150.0);
        QTextDocument quote;
        quote.setHtml(out.at(1).toMap().value("html").toString());
        QTextBlock quoted = quote.begin();
        while (quoted.isValid() && quoted.text().isEmpty())
            quoted = quoted.next();
        QCOMPARE(quoted.text(), QString("Quoted words"));
        QCOMPARE(quoted.blockFormat().leftMargin(), 0.0);
        QCOMPARE(quoted.blockFormat().indent(), 0);

        // Drawn: the quote's box, its bar and the text padded 16 by 8 after the bar.
        KitEngine kit(QStringLiteral("insightsQuote"), QSize(400, 200));
        QQuickItem *view = kit.create(
            "import \"qrc:/Mirel/qml/ui_kit\"\nimport QtQuick\nRectangle { width: 400; height: 200; property QtObject md\n"
            "  MarkdownView { x: 16; y: 16; width: 368; markdown: md; styleName: \"insight\"; selectable: false;"
            " text: \"Before\\n\\n> Quoted *words* that run on\\n\\nAfter\" } }",
            {{"md", QVariant::fromValue(md)}});
        QVERIFY2(view, qPrintable(kit.warnings()));
        QQuickItem *box = nullptr;
        QTRY_VERIFY((box = findItem(view, "markdownQuote")));
        QCOMPARE(box->property("color").value<QColor>(), QColor(0xFB, 0xF9, 0xF9));
        QQuickItem *bar = findItem(box, "markdownQuoteBar");
        QCOMPARE(bar->width(), 3.0);
        QCOMPARE(bar->property("color").value<QColor>(), QColor(0xEE, 0xED, 0xED));
        QQuickItem *text = findItem(box, "markdownQuoteText");
        QCOMPARE(text->x(), 19.0);
        QCOMPARE(text->y(), 8.0);
        QCOMPARE(box->height(), text->height() + 16);
        QVERIFY(!text->property("selectByMouse").toBool());
        if (const QImage image = kit.view()->grabWindow(); !qEnvironmentVariable("MIREL_GRAB_DIR").isEmpty())
            image.save(qEnvironmentVariable("MIREL_GRAB_DIR") + "/insights_quote.png");
    }

    // The new insights' Executive Brief is a text that opens with a list: every point keeps its
    // bullet and its style, the first as the others (the first used to lose both).
    void briefOpensWithItsBullets()
    {
        PageFixture f;
        KitEngine kit(QStringLiteral("insightsBrief"), QSize(400, 300));
        QQuickItem *view = kit.create(
            "import \"qrc:/Mirel/qml/ui_kit\"\nimport QtQuick\nColumn { width: 400; property QtObject md\n"
            "  MarkdownView { width: 400; markdown: md; inter: true; text: \"- First point\\n- Second point\\n- Third\" } }",
            {{"md", QVariant::fromValue(f.page->property("markdown").value<QObject *>())}});
        QVERIFY2(view, qPrintable(kit.warnings()));
        QQuickItem *text = nullptr;
        QTRY_VERIFY((text = findItem(view, "markdownText")));
        auto *quickDocument = text->property("textDocument").value<QQuickTextDocument *>();
        QVERIFY(quickDocument);
        QStringList points;
        QList<qreal> sizes;
        for (QTextBlock b = quickDocument->textDocument()->begin(); b.isValid(); b = b.next()) {
            QVERIFY2(b.textList(), qPrintable(b.text()));   // a bullet
            points << b.text();
            sizes << QFontInfo(b.charFormat().font()).pixelSize();
        }
        QCOMPARE(points, (QStringList{"First point", "Second point", "Third"}));
        QCOMPARE(sizes.first(), sizes.last());
        QCOMPARE(kit.warnings(), QString());
    }

    // The sheets as drawn: the menu's entries each with its icon (every one found) and the
    // dividers between them, 16 under the handle; the rename and the evidence as centred cards
    // (the field's fill, outline, focus outline and padding; "Evidence" in h3, 8 above its text);
    // the agenda's text selectable at 14 with a line of 1.5; the editors' close button and their
    // Save of 50, rounded 25; the list editor's remove buttons as icons; the note's field.
    void sheetsAsDrawn()
    {
        KitEngine kit(QStringLiteral("insightsSheets"), QSize(480, 900));
        PageFixture f;
        QQuickItem *view = openView(kit, *f.page, 900);
        QVERIFY2(view, qPrintable(kit.warnings()));
        QTRY_COMPARE(f.page->contentName(), QString("insights"));
        QTRY_VERIFY(f.page->controller().meetingRecord());
        kit.view()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(kit.view()));
        const auto shot = [&](const QString &name) {
            const QImage image = kit.view()->grabWindow();
            if (const QString dir = qEnvironmentVariable("MIREL_GRAB_DIR"); !dir.isEmpty())
                image.save(dir + "/insights_" + name + ".png");
        };
        const auto sceneRect = [](QQuickItem *item) {
            return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        };

        f.page->openMenu();
        shot("menu");
        QStringList drawn;
        const QVariantList rows = f.page->menuRows();
        for (const QVariant &row : rows)
            drawn << (row.toMap().value("divider").toBool() ? QStringLiteral("|") : row.toMap().value("label").toString());
        QCOMPARE(drawn, (QStringList{"Try new insights (beta)", "Edit meeting name", "|", "Edit speaker names", "|",
                                     "View transcript", "|", "View agenda", "|", "|", "Add a note", "|", "Attach Files",
                                     "|", "Delete"}));
        QStringList icons;
        for (const QString &label : f.page->menuEntries()) {
            QQuickItem *entry = findItem(view, "menuEntry_" + label);
            QVERIFY2(entry, qPrintable(label));
            QQuickItem *icon = findItem(entry, "menuIcon");
            QCOMPARE(icon->width(), 24.0);
            QTRY_COMPARE(icon->property("status").toInt(), 1);   // Image.Ready: the asset was found
            icons << icon->property("name").toString();
        }
        QCOMPARE(icons.removeDuplicates(), 0);
        QQuickItem *handle = findItem(view, "sheetHandle");
        const QRectF first = sceneRect(findItem(view, "menuEntry_Try new insights (beta)"));
        QCOMPARE(first.top() - sceneRect(handle).bottom(), 16.0);
        QCOMPARE(findItem(view, "insightsSheet")->width(), 480.0);   // a bottom sheet
        // Square at the bottom: the rounded rectangle reaches one radius below the window.
        QCOMPARE(sceneRect(findItem(view, "insightsSheet")).bottom(), 900.0 + 16);
        QCOMPARE(findItem(view, "sheetBarrier")->property("color").value<QColor>(), QColor::fromRgba(0x8A000000));

        f.page->closeSheet();
        f.page->openRename();
        QQuickItem *box = findItem(view, "insightsSheet");
        QTRY_COMPARE(box->width(), 400.0);
        QCOMPARE(sceneRect(box).center(), QPointF(240, 450));
        QVERIFY(!handle->isVisible());
        QQuickItem *field = findItem(view, "renameField");
        QQuickItem *fieldBox = findItem(view, "renameFieldBox");
        QCOMPARE(fieldBox->property("radius").toReal(), 14.0);
        QCOMPARE(fieldBox->property("color").value<QColor>(), QColor(0xFB, 0xF9, 0xF9));
        QCOMPARE(fieldBox->property("border").value<QObject *>()->property("color").value<QColor>(), QColor(0xEE, 0xED, 0xED));
        QCOMPARE(field->property("leftPadding").toReal(), 16.0);
        QCOMPARE(field->property("topPadding").toReal(), 12.0);
        QCOMPARE(field->property("font").value<QFont>().pixelSize(), 16);
        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, centreOf(field));
        QTRY_COMPARE(fieldBox->property("border").value<QObject *>()->property("color").value<QColor>(), QColor(0xD0, 0xD2, 0xD8));
        QQuickItem *save = findItem(view, "renameSave");
        QCOMPARE(save->property("radius").toReal(), 30.0);
        QCOMPARE(sceneRect(save).top() - sceneRect(field).bottom(), 20.0);
        shot("rename");

        f.page->closeSheet();
        f.page->openEvidence(QStringLiteral("  Said at 12:40  "));
        // The dialog card: 24 from the window's sides, radius 12, over the lighter scrim, with a
        // close button 8 from its top right corner.
        QTRY_COMPARE(box->width(), 432.0);
        QCOMPARE(box->property("radius").toReal(), 12.0);
        QCOMPARE(findItem(view, "sheetBarrier")->property("color").value<QColor>(), QColor::fromRgba(0x66000000));
        shot("evidence");
        QQuickItem *title = findItem(view, "sheetTitle");
        QCOMPARE(title->property("font").value<QFont>().pixelSize(), 18);
        QCOMPARE(title->property("font").value<QFont>().weight(), QFont::DemiBold);
        QCOMPARE(sceneRect(findItem(view, "sheetBodyText")).top() - sceneRect(title).bottom(), 8.0);
        QQuickItem *evidenceClose = findItem(view, "evidenceClose");
        QVERIFY(evidenceClose->isVisible());
        QCOMPARE(sceneRect(box).right() - sceneRect(evidenceClose).right(), 8.0);
        QCOMPARE(sceneRect(evidenceClose).top() - sceneRect(box).top(), 8.0);
        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, centreOf(evidenceClose));
        QTRY_COMPARE(f.page->sheet(), QString());

        // Participants: no handle, the title and its close icon, a 0.5 rule (at least a device
        // pixel) 12 below it and 12 above the names; padded 16 at the top and 24 at the bottom.
        f.page->openParticipants();
        QTRY_COMPARE(f.page->sheet(), QString("participants"));
        shot("participants");
        QVERIFY(!handle->isVisible());
        QQuickItem *rule = findItem(view, "participantsRule");
        QCOMPARE(rule->height(), std::max(0.5, 1.0 / kit.view()->devicePixelRatio()));
        QCOMPARE(rule->property("color").value<QColor>(), QColor(0xE5, 0xE7, 0xEB));
        QQuickItem *names = findItem(view, "participantsList");
        QCOMPARE(sceneRect(names).top() - sceneRect(rule).bottom(), 12.0);
        QCOMPARE(900.0 - sceneRect(names).bottom(), 24.0);
        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, centreOf(findItem(view, "participantsClose")));
        QTRY_COMPARE(f.page->sheet(), QString());

        f.page->closeSheet();
        f.page->openAgenda();
        QTRY_COMPARE(box->width(), 480.0);
        shot("agenda");
        QQuickItem *agenda = findItem(view, "agendaText");
        QVERIFY(agenda->isVisible());
        QVERIFY(agenda->property("selectByMouse").toBool());
        QCOMPARE(agenda->property("font").value<QFont>().pixelSize(), 14);
        agenda->setProperty("text", QStringLiteral("one\ntwo\nthree"));
        // Three lines of 14 pt at 1.5: well over the 3 × 17 of the font's own line.
        QTRY_VERIFY2(agenda->property("contentHeight").toReal() >= 3 * 14 * 1.5 - 1,
                     qPrintable(QString::number(agenda->property("contentHeight").toReal())));
        QCOMPARE(sceneRect(agenda).top() - sceneRect(findItem(view, "sheetTitle")).bottom(), 12.0);

        f.page->closeSheet();
        f.page->openNarrativeEditor();
        QTRY_COMPARE(f.page->sheet(), QString("narrative"));
        shot("narrative");
        QQuickItem *narrativeSave = findItem(view, "narrativeSave");
        QCOMPARE(narrativeSave->height(), 50.0);
        QCOMPARE(narrativeSave->property("radius").toReal(), 25.0);
        QCOMPARE(findItem(view, "narrativeField")->property("padding").toReal(), 12.0);
        QCOMPARE(findItem(view, "narrativeField")->property("font").value<QFont>().pixelSize(), 14);
        QVERIFY(std::abs(box->height() - 16 - 900 * 0.85) < 1);   // the field fills the sheet (one radius below the window)
        QQuickItem *close = nullptr;
        for (QQuickItem *c : view->findChildren<QQuickItem *>("editorClose"))
            if (c->isVisible())
                close = c;
        QVERIFY(close);
        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, centreOf(close));
        QTRY_COMPARE(f.page->sheet(), QString());

        f.page->openListEditor(0);
        QTRY_COMPARE(f.page->sheet(), QString("listEditor"));
        QTRY_VERIFY2(findItem(view, "listEditorRemove_1"), qPrintable(kit.warnings()));
        shot("list_editor");
        QCOMPARE(findItem(view, "listEditorSave")->height(), 50.0);
        QCOMPARE(sceneRect(findItem(view, "listEditorEntry_0")).left(), 20.0);   // padded 20
        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, centreOf(findItem(view, "listEditorRemove_1")));
        QTRY_VERIFY(!findItem(view, "listEditorRemove_1"));

        // The note's field: 16 pt, padded 20, five lines high when empty, outlined darker when
        // focused.
        f.page->closeSheet();
        f.page->openNote(-1);
        QTRY_COMPARE(f.page->sheet(), QString("note"));
        shot("note");
        QQuickItem *note = findItem(view, "noteField");
        QCOMPARE(note->property("padding").toReal(), 20.0);
        QCOMPARE(note->property("font").value<QFont>().pixelSize(), 16);
        const qreal line = QFontMetricsF(note->property("font").value<QFont>()).lineSpacing();
        QCOMPARE(note->height(), 5 * line + 40);
        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, centreOf(note));
        QTRY_COMPARE(findItem(view, "noteFieldBox")->property("border").value<QObject *>()->property("color").value<QColor>(),
                     QColor(0xD0, 0xD2, 0xD8));
        note->setProperty("text", QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9"));
        QTRY_COMPARE(note->height(), 7 * line + 40);   // grows to seven lines, no further
        // 28 above the pen, 12 between "Add" and "Cancel".
        QCOMPARE(sceneRect(findItem(view, "notePen")).top() - sceneRect(findItem(view, "insightsSheet")).top(), 28.0);
        QCOMPARE(sceneRect(findItem(view, "noteCancel")).top() - sceneRect(findItem(view, "noteSubmit")).bottom(), 12.0);
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    // The note dialog reached from the menu and used by clicks: typed text, "Add note" sends it
    // and closes the dialog; "Cancel" closes it without sending.
    void noteDialogByClicks()
    {
        KitEngine kit(QStringLiteral("insightsNote"), QSize(480, 900));
        PageFixture f;
        f.noteAnswer = NoteData{};
        QQuickItem *view = openView(kit, *f.page, 900);
        QTRY_COMPARE(f.page->contentName(), QString("insights"));
        const auto click = [&](const char *name) {
            kit.view()->grabWindow();
            QQuickItem *item = findItem(view, name);
            QVERIFY2(item && item->isVisible(), name);
            QTest::mouseClick(kit.view(), Qt::LeftButton, {}, centreOf(item));
        };
        click("insightsMenu");
        click("menuEntry_Add a note");
        QTRY_COMPARE(f.page->sheet(), QString("note"));
        click("noteCancel");
        QTRY_COMPARE(f.page->sheet(), QString());
        QTRY_VERIFY(!findItem(view, "menuEntry_Add a note"));

        click("insightsMenu");
        click("menuEntry_Add a note");
        QTRY_COMPARE(f.page->sheet(), QString("note"));
        kit.view()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(kit.view()));
        click("noteField");
        for (const char c : QByteArray("Ship it"))
            QTest::keyClick(kit.view(), c);
        click("noteSubmit");
        QTRY_COMPARE(f.noteCalls, QStringList{"create demo-meeting-1 | Ship it | Ship it"});
        f.rig.clock.advance(1ms); // the service's answer
        QTRY_COMPARE(f.page->sheet(), QString());
        QTRY_VERIFY(f.said.contains("Note added"));
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    // An extra section starts closed; a click on its header opens it on its text, a second click
    // closes it again.
    void extraSectionOpensOnAClick()
    {
        KitEngine kit(QStringLiteral("insightsExtra"), QSize(480, 600));
        PageFixture f;
        QQuickItem *view = openView(kit, *f.page);
        QVERIFY2(view, qPrintable(kit.warnings()));
        QTRY_COMPARE(f.page->contentName(), QString("insights"));
        QQuickItem *section = findItem(view, "expandableSection_0");
        QVERIFY(section);
        QCOMPARE(findItem(section, "expandableTitle")->property("text").toString(), QString("Talking points"));
        QQuickItem *body = findItem(section, "expandableBody");
        QVERIFY(!body->isVisible());

        // Scrolled to the end, where the extra sections are.
        QQuickItem *scroll = findItem(view, "insightsScroll");
        kit.view()->grabWindow();
        scroll->setProperty("contentY", scroll->property("contentHeight").toReal() - scroll->height());
        kit.view()->grabWindow();
        QQuickItem *header = findItem(section, "expandableHeader");
        // Padded 16 around a line of 1.25 × 16 and the 24 chevron, an icon that loads.
        QCOMPARE(header->height(), 56.0);
        QQuickItem *chevron = findItem(section, "expandableChevron");
        QCOMPARE(chevron->width(), 24.0);
        QTRY_COMPARE(chevron->property("status").toInt(), 1);
        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, centreOf(header));
        QTRY_VERIFY(body->isVisible() && body->height() > 16); // more than its bottom padding
        QTRY_COMPARE(chevron->rotation(), 180.0);   // half a turn
        QQuickItem *text = findItem(body, "markdownText");
        QVERIFY(text);
        QVERIFY2(text->property("text").toString().contains("the beta feedback"), qPrintable(text->property("text").toString()));
        // In the insights' own style, not the chat's: grey 14 pt body text on lines of 1.5.
        auto *document = text->property("textDocument").value<QQuickTextDocument *>()->textDocument();
        const QTextBlock first = document->begin();
        const QTextCharFormat run = first.begin().fragment().charFormat();
        QCOMPARE(run.font().pixelSize(), 14);
        QCOMPARE(run.foreground().color(), QColor(0x66, 0x68, 0x70));
        QCOMPARE(first.blockFormat().lineHeight(), 150.0);
        QCOMPARE(first.blockFormat().lineHeightType(), int(QTextBlockFormat::ProportionalHeight));
        if (const QString dir = qEnvironmentVariable("MIREL_GRAB_DIR"); !dir.isEmpty()) {
            QTRY_COMPARE(chevron->rotation(), 180.0);
            scroll->setProperty("contentY", scroll->property("contentHeight").toReal() - scroll->height());
            kit.view()->grabWindow().save(dir + "/insights_extra_open.png");
        }

        // The page's model tells the view of a change (a pull to refresh starting, an answer
        // arriving): the open section, the open text block and the open list stay open (the
        // cards are kept, not made anew).
        QQuickItem *text0 = findItem(view, "insightText_0");
        QVERIFY(text0);
        text0->setProperty("expanded", true);
        QQuickItem *list0 = findItem(view, "insightList_0");
        list0->setProperty("expanded", true);
        emit f.page->changed();
        kit.view()->grabWindow();
        QCOMPARE(findItem(view, "expandableSection_0"), section);
        QVERIFY(section->property("expanded").toBool());
        QVERIFY(body->isVisible());
        QCOMPARE(findItem(view, "insightText_0"), text0);
        QVERIFY(text0->property("expanded").toBool());
        QCOMPARE(findItem(view, "insightList_0"), list0);
        QVERIFY(list0->property("expanded").toBool());

        kit.view()->grabWindow();
        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, centreOf(header));
        QTRY_VERIFY(!body->isVisible());
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    // The chat button: "Chat with this meeting" with the chat image, flush with the right edge
    // and 16 above the bottom; dragging the page down past 70 folds it to the image, dragging back
    // to the top unfolds it; a tap opens the meeting's chat; offline it is gone.
    void chatButtonFollowsTheDragAndOpensTheChat()
    {
        KitEngine kit(QStringLiteral("insightsChat"), QSize(480, 600));
        PageFixture f;
        QQuickItem *view = openView(kit, *f.page);
        QVERIFY2(view, qPrintable(kit.warnings()));
        QTRY_COMPARE(f.page->contentName(), QString("insights"));
        QQuickItem *button = findItem(view, "insightsChatButton");
        QVERIFY(button->isVisible());
        QVERIFY(chatImageIn(button));
        QCOMPARE(findItem(button, "chatFabLabel")->property("text").toString(), QString("Chat with this meeting"));
        QCOMPARE(windowRect(button).right(), 479);
        QCOMPARE(windowRect(button).bottom(), 600 - 16 - 1);
        const qreal extended = button->width();

        QQuickItem *scroll = findItem(view, "insightsScroll");
        const auto dragBy = [&](int dy) {
            const QPoint start(240, dy < 0 ? 450 : 150);
            QTest::mousePress(kit.view(), Qt::LeftButton, {}, start);
            for (int i = 1; i <= 12; ++i) {
                QTest::mouseMove(kit.view(), start + QPoint(0, dy * i / 12));
                QTest::qWait(16);
            }
            QTest::mouseRelease(kit.view(), Qt::LeftButton, {}, start + QPoint(0, dy));
        };
        dragBy(-250);
        QVERIFY(scroll->property("contentY").toDouble() >= 70);
        QTRY_VERIFY(!f.page->chatFab()->expanded());
        QTRY_COMPARE(button->width(), 74.0);
        QTRY_VERIFY(scroll->property("contentY").toDouble() >= 70 && !scroll->property("moving").toBool());
        dragBy(400);
        QTRY_VERIFY(!scroll->property("moving").toBool());
        QVERIFY(f.page->chatFab()->expanded());
        QTRY_COMPARE(button->width(), extended);

        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, centreOf(button));
        QCOMPARE(f.said.filter("push ").value(0), QString("push MirelChatScreen demo-meeting-1"));

        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));

        KitEngine offlineKit(QStringLiteral("insightsChatOffline"), QSize(480, 600));
        PageFixture offline(QStringLiteral("demo-meeting-1"), false);
        offline.rig.service.on("GET", "/insights/demo-meeting-1/new", Answer::dropped());
        offline.rig.connectivity.setOffline();
        offline.openPage(QStringLiteral("demo-meeting-1"));
        QQuickItem *offlineView = openView(offlineKit, *offline.page);
        QTRY_COMPARE(offline.page->contentName(), QString("offline"));
        QVERIFY(findItem(offlineView, "insightsOffline")->isVisible());
        QVERIFY(!findItem(offlineView, "insightsChatButton")->isVisible());
        QVERIFY2(offlineKit.warnings().isEmpty(), qPrintable(offlineKit.warnings()));
    }

    // Service text that tries to be markup stays text: the TL;DR's tags are escaped text, the
    // Markdown's raw HTML is text and its images fetch nothing, and of its links only http(s)
    // ones open.
    void hostileTextStaysText()
    {
        KitEngine kit(QStringLiteral("insightsHostile"));
        PageFixture f(QStringLiteral("hostile-1"), false);
        f.rig.service.on("GET", "/insights/hostile-1/new", Answer::json(fixture("hostile_insights.json")));
        f.openPage(QStringLiteral("hostile-1"));
        QQuickItem *view = openView(kit, *f.page);
        QVERIFY2(view, qPrintable(kit.warnings()));
        QTRY_COMPARE(f.page->contentName(), QString("insights"));
        kit.view()->grabWindow();

        const QString tldr = f.page->tldr().value("html").toString();
        QVERIFY2(!tldr.contains("<img", Qt::CaseInsensitive) && !tldr.contains("<b>"), qPrintable(tldr));
        QVERIFY2(tldr.contains("&lt;img"), qPrintable(tldr));

        auto *md = static_cast<markdown::MarkdownModel *>(f.page->markdown());
        QString html;
        for (const QVariant &s : f.page->markdownSections())
            html += htmlOf(md->sections(s.toMap().value("text").toString(), true));
        for (const QVariant &s : f.page->ancillarySections())
            html += htmlOf(md->sections(s.toMap().value("markdown").toString(), true));
        QVERIFY2(!html.contains("<img", Qt::CaseInsensitive), qPrintable(html));
        QVERIFY2(!html.contains("<script", Qt::CaseInsensitive), qPrintable(html));
        QVERIFY2(!html.contains("src=\"", Qt::CaseInsensitive), qPrintable(html)); // only as escaped text
        QVERIFY2(!html.contains("<iframe", Qt::CaseInsensitive), qPrintable(html));
        QVERIFY2(html.contains("&lt;script&gt;"), qPrintable(html));
        QCOMPARE(findItem(view, "insightsTitle")->property("text").toString(), QString("<b>Board</b> sync"));

        const QStringList links{"javascript:alert(1)", "file:///etc/passwd", "mailto:a@b.example", "https://example.com/a",
                                "http://example.com/b", "https:///nohost"};
        for (const QString &link : links)
            md->activateLink(link, true);
        QCOMPARE(f.opened, (QList<QUrl>{QUrl("https://example.com/a"), QUrl("http://example.com/b")}));
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    // The note dialog: add and edit send the trimmed text and the derived title; a missing answer
    // keeps the dialog open with the failure toast; a missing id fails before any request; an
    // answer that arrives after the dialog closed is dropped.
    void noteDialog_data()
    {
        QTest::addColumn<bool>("edit");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<bool>("closeFirst");
        QTest::addColumn<QString>("meetingId");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("toasts");
        QTest::addColumn<bool>("refetched");
        QTest::newRow("add") << false << true << false << "demo-meeting-1"
                             << QStringList{"create demo-meeting-1 | Ship it today | Ship  it\n today"}
                             << QStringList{"Note added"} << true;
        QTest::newRow("add fails") << false << false << false << "demo-meeting-1"
                                   << QStringList{"create demo-meeting-1 | Ship it today | Ship  it\n today"}
                                   << QStringList{"Failed to add note"} << false;
        QTest::newRow("add without a meeting") << false << true << false << "  " << QStringList{}
                                               << QStringList{"Failed to add note"} << false;
        QTest::newRow("closed while saving") << false << true << true << "demo-meeting-1"
                                             << QStringList{"create demo-meeting-1 | Ship it today | Ship  it\n today"}
                                             << QStringList{} << false;
        QTest::newRow("edit") << true << true << false << "demo-meeting-1"
                              << QStringList{"update note-7 | Ship it today | Ship  it\n today"} << QStringList{"Note updated"}
                              << true;
        QTest::newRow("edit fails") << true << false << false << "demo-meeting-1"
                                    << QStringList{"update note-7 | Ship it today | Ship  it\n today"}
                                    << QStringList{"Failed to update note"} << false;
    }
    void noteDialog()
    {
        QFETCH(bool, edit);
        QFETCH(bool, answered);
        QFETCH(bool, closeFirst);
        QFETCH(QString, meetingId);
        QFETCH(QStringList, calls);
        QFETCH(QStringList, toasts);
        QFETCH(bool, refetched);
        PageFixture f;
        QStringList shown;
        int saved = 0;
        int closed = 0;
        f.noteWait = 200ms;
        if (answered)
            f.noteAnswer = NoteData{};
        NoteData note;
        note.id = QStringLiteral("note-7");
        note.description = QStringLiteral("old text");
        MeetingNoteDialog dialog(meetingId, edit ? std::optional<NoteData>(note) : std::nullopt, f.ports().createNote,
                                 f.ports().updateNote, [&](const QString &t) { shown << t; }, [&] { ++saved; },
                                 [&] { ++closed; });
        QCOMPARE(dialog.title(), edit ? QString("Edit note") : QString("Add a note"));
        QCOMPARE(dialog.text(), edit ? QString("old text") : QString());
        dialog.setText("   ");
        QVERIFY(!dialog.canSubmit());
        dialog.setText("  Ship  it\n today ");
        QVERIFY(dialog.canSubmit());
        dialog.submit();
        QCOMPARE(f.noteCalls, calls);
        if (!calls.isEmpty()) {
            QVERIFY(dialog.submitting() && !dialog.canSubmit());
            dialog.cancel(); // not while submitting
            QCOMPARE(closed, 0);
        }
        if (closeFirst)
            dialog.closed();
        f.rig.clock.advance(200ms);
        QTRY_COMPARE(shown, toasts);
        QCOMPARE(saved, refetched ? 1 : 0);
        QCOMPARE(closed, refetched ? 1 : 0);
        QCOMPARE(dialog.text(), QString("  Ship  it\n today ")); // kept after a failure
    }

    // Confirmed delete: hidden everywhere, toast and pop at once; a refusal that arrives after
    // the page is gone shows the meeting again with "Something went wrong", in place of the
    // success toast still up. Not confirmed: nothing.
    void optimisticDelete_data()
    {
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<QStringList>("said");
        QTest::newRow("deleted") << true << true
                                 << QStringList{"hide demo-meeting-1", "Meeting deleted successfully", "pop",
                                                "delete demo-meeting-1"};
        QTest::newRow("refused") << true << false
                                 << QStringList{"hide demo-meeting-1", "Meeting deleted successfully", "pop",
                                                "delete demo-meeting-1", "show demo-meeting-1",
                                                "instead Something went wrong"};
        QTest::newRow("not confirmed") << false << false << QStringList{};
    }
    void optimisticDelete()
    {
        QFETCH(bool, confirmed);
        QFETCH(bool, deleted);
        QFETCH(QStringList, said);
        PageFixture f;
        QTRY_COMPARE(f.page->contentName(), QString("insights"));
        f.said.clear();
        f.confirmAnswer = confirmed;
        f.page->deleteMeeting();
        QTRY_VERIFY(!confirmed || f.deleteDone);
        f.page.reset(); // the page closed before the service answered
        if (f.deleteDone)
            f.deleteDone(deleted);
        QCOMPARE(f.said, said);
    }

    // A meeting whose id cannot be one path segment ("." or ".." from a link or the list) is
    // never "deleted": the page says why at once, asks nothing and sends nothing.
    void deleteOfAnIdThatIsNoSegment_data()
    {
        QTest::addColumn<QString>("meetingId");
        QTest::newRow("dot") << ".";
        QTest::newRow("dot dot") << "..";
    }
    void deleteOfAnIdThatIsNoSegment()
    {
        QFETCH(QString, meetingId);
        PageFixture f(meetingId);
        QTest::qWait(50);
        f.said.clear();
        f.page->deleteMeeting();
        QTest::qWait(50);
        QVERIFY(!f.deleteDone);
        QCOMPARE(f.said, QStringList{unusableIdMessage()});
    }

    // Attach: a finished upload asks for the file count again; a dismissed dialog does not.
    void attachRefreshesFileCount_data()
    {
        QTest::addColumn<bool>("attached");
        QTest::newRow("attached") << true;
        QTest::newRow("dismissed") << false;
    }
    void attachRefreshesFileCount()
    {
        QFETCH(bool, attached);
        PageFixture f;
        QTRY_COMPARE(f.page->contentName(), QString("insights"));
        const QString path = "/documents/meeting/demo-meeting-1";
        QTRY_COMPARE(f.requestsTo("GET", path), 1);
        f.attachAnswer = attached;
        f.page->menuAction("Attach Files");
        QTest::qWait(100);
        QTRY_COMPARE(f.requestsTo("GET", path), attached ? 2 : 1);
    }

    // Rename: blank or unchanged closes without a request; a new name renames the current
    // meeting at once, sends the title and ends in the "Meeting renamed" toast.
    void rename_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("sent");
        QTest::newRow("unchanged") << " Weekly product sync " << false;
        QTest::newRow("blank") << "   " << false;
        QTest::newRow("new name") << "  Launch review " << true;
    }
    void rename()
    {
        QFETCH(QString, typed);
        QFETCH(bool, sent);
        PageFixture f;
        f.current = std::make_shared<CalendarMeetingDo>();
        f.current->id = QStringLiteral("demo-meeting-1");
        f.current->summary = QStringLiteral("Weekly product sync");
        QTRY_COMPARE(f.page->contentName(), QString("insights"));
        QTRY_COMPARE(f.page->title(), QString("Weekly product sync"));
        f.page->openRename();
        QCOMPARE(f.page->sheetData().value("name").toString(), QString("Weekly product sync"));
        f.page->saveRename(typed);
        QCOMPARE(f.page->sheet(), QString());
        if (sent) {
            QCOMPARE(*f.current->summary, QString("Launch review"));
            QCOMPARE(f.page->title(), QString("Launch review")); // the page's own record is renamed too
            QTRY_VERIFY(f.said.contains("Meeting renamed"));
            QTest::qWait(100); // the insights fetched again after the rename keep it
            QCOMPARE(f.page->title(), QString("Launch review"));
        } else {
            QTest::qWait(100);
            QVERIFY(!f.said.contains("Meeting renamed"));
            QCOMPARE(*f.current->summary, QString("Weekly product sync"));
        }
        QCOMPARE(f.requestsTo("PATCH", "/meetings/demo-meeting-1/title") + f.requestsTo("PUT", "/meetings/demo-meeting-1"),
                 sent ? 1 : 0);
    }

    // Frame: a saved framing marks the shown record framed and fetches the insights again; a
    // dismissed dialog changes nothing.
    void frame_data()
    {
        QTest::addColumn<bool>("saved");
        QTest::newRow("saved") << true;
        QTest::newRow("dismissed") << false;
    }
    void frame()
    {
        QFETCH(bool, saved);
        PageFixture f;
        QTRY_COMPARE(f.page->contentName(), QString("insights"));
        QCOMPARE(f.page->tldr().value("frameLabel").toString(), QString("Frame"));
        const int fetched = f.requestsTo("GET", "/insights/demo-meeting-1/new");
        f.frameAnswer = saved;
        f.page->frame();
        QTRY_VERIFY(f.said.contains("frame demo-meeting-1"));
        QTest::qWait(50);
        QTRY_COMPARE(f.requestsTo("GET", "/insights/demo-meeting-1/new"), fetched + (saved ? 1 : 0));
        QCOMPARE(f.framed->frameProvided, saved);
    }

    // The editors' saves from the sheets: the list editor's rows (blank text dropped, empty
    // owner or due left out) and the narrative (unchanged: nothing sent) become the edit request,
    // and the result arrives as the toast.
    void editorSaves()
    {
        PageFixture f;
        QTRY_COMPARE(f.page->contentName(), QString("insights"));
        f.page->openListEditor(0);
        QCOMPARE(f.page->sheet(), QString("listEditor"));
        QCOMPARE(f.page->sheetData().value("entries").toList().size(), 2);
        f.page->openNarrativeEditor();
        const QString initial = f.page->sheetData().value("text").toString();
        f.page->saveNarrative("  " + initial + "\n");
        QCOMPARE(f.page->sheet(), QString());
        QVariantList rows{QVariantMap{{"text", " Finish the press kit "}, {"owner", "Sam"}, {"due", ""}},
                          QVariantMap{{"text", "   "}, {"owner", "Dana"}, {"due", ""}}};
        f.page->openListEditor(0);
        f.page->saveListSection(0, rows);
        QTRY_VERIFY(f.said.contains("Insights updated"));
        const auto patches = f.rig.service.requestsTo("PATCH", "/insights/demo-meeting-1/edit");
        QCOMPARE(patches.size(), 1);
        QCOMPARE(QString::fromUtf8(patches[0].body),
                 QString(R"({"insights":[{"id":"action_items","content":[{"text":"Finish the press kit","attributes":{"owner":"Sam"}}]}]})"));
    }

    // An editor's Save, clicked twice while the service holds the edit: while the edit is handed
    // over the button shows its white spinner and takes no click, the editor closes, one edit
    // goes out (a later save of a closed editor sends nothing), and its answer becomes the toast.
    void editorSaveOnceWithSpinner_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("save");
        QTest::newRow("narrative") << "narrative" << "narrativeSave";
        QTest::newRow("list section") << "listEditor" << "listEditorSave";
    }
    void editorSaveOnceWithSpinner()
    {
        QFETCH(QString, editor);
        QFETCH(QString, save);
        KitEngine kit(QStringLiteral("insightsEditorSave"), QSize(480, 900));
        PageFixture f;
        const QString editPath = QStringLiteral("/insights/demo-meeting-1/edit");
        auto gate = std::make_shared<fake::AnswerGate>();
        Answer held = Answer::json("{}");
        held.gate = gate;
        f.rig.service.on("PATCH", editPath, held);
        QQuickItem *view = openView(kit, *f.page, 900);
        QVERIFY2(view, qPrintable(kit.warnings()));
        QTRY_COMPARE(f.page->contentName(), QString("insights"));
        kit.view()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(kit.view()));
        if (editor == u"narrative") {
            f.page->openNarrativeEditor();
            QTRY_VERIFY(findItem(view, "narrativeField"));
            findItem(view, "narrativeField")->setProperty("text", QStringLiteral("A shorter story."));
        } else {
            f.page->openListEditor(0);
        }
        QCOMPARE(f.page->sheet(), editor);
        QQuickItem *button = findItem(view, save);
        QVERIFY(button);
        kit.view()->grabWindow();
        const QPoint at = centreOf(button);
        QQuickItem *spinner = button->findChild<QQuickItem *>("darkButtonSpinner");
        QQuickItem *area = button->findChild<QQuickItem *>("darkButtonArea");
        QVERIFY(spinner && area);
        // (A mouse area's own `enabled`, not the item's.)
        QVERIFY(!spinner->isVisible() && area->property("enabled").toBool());

        struct Seen { bool spinner; bool clickable; QColor colour; qreal size; };
        QList<Seen> whileSaving;
        QObject::connect(f.page.get(), &MeetingInsightsPageModel::sheetChanged, button, [&] {
            if (!f.page->editSaving())
                return;
            whileSaving << Seen{spinner->isVisible(), area->property("enabled").toBool(), spinner->property("color").value<QColor>(),
                                spinner->width()};
            const QImage image = kit.view()->grabWindow();
            if (const QString dir = qEnvironmentVariable("MIREL_GRAB_DIR"); !dir.isEmpty())
                image.save(dir + "/insights_" + editor + "_saving.png");
        });
        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, at);
        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, at);
        QCOMPARE(whileSaving.size(), 1);
        QVERIFY(whileSaving[0].spinner);
        QVERIFY(!whileSaving[0].clickable);
        QCOMPARE(whileSaving[0].colour, QColor(Qt::white));
        QCOMPARE(whileSaving[0].size, 20.0);
        QCOMPARE(f.page->sheet(), QString());
        QVERIFY(!f.page->editSaving());

        QTRY_COMPARE(f.rig.service.requestsTo("PATCH", editPath).size(), 1);
        f.page->saveNarrative(QStringLiteral("Another story."));
        f.page->saveListSection(0, {});
        QTest::qWait(100);
        QCOMPARE(f.rig.service.requestsTo("PATCH", editPath).size(), 1);
        QVERIFY(!f.said.contains("Insights updated"));
        gate->open();
        QTRY_VERIFY(f.said.contains("Insights updated"));
        QCOMPARE(f.rig.service.requestsTo("PATCH", editPath).size(), 1);
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    // A list section edited by clicks: the edited entries show once the page has fetched the
    // insights again, and the meeting's other sections are still there, then and on the next
    // opening.
    void listEditByClicksKeepsTheOtherSections()
    {
        KitEngine kit(QStringLiteral("insightsListEdit"), QSize(480, 900));
        PageFixture f;
        QQuickItem *view = openView(kit, *f.page, 900);
        QVERIFY2(view, qPrintable(kit.warnings()));
        QTRY_COMPARE(f.page->contentName(), QString("insights"));
        kit.view()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(kit.view()));
        const auto click = [&](QQuickItem *item) {
            kit.view()->grabWindow();
            QVERIFY(item && item->isVisible());
            QTest::mouseClick(kit.view(), Qt::LeftButton, {}, centreOf(item));
        };
        const auto listTitles = [&](QQuickItem *page) {
            QStringList titles;
            for (int i = 0; QQuickItem *list = findItem(page, "insightList_" + QString::number(i)); ++i)
                titles << findItem(list, "insightListTitle")->property("text").toString();
            return titles;
        };
        const QStringList sections{"Action items", "Risks", "Decisions"};
        QCOMPARE(listTitles(view), sections);
        // What the reader opened stays open across the reload with the edited answer: a text
        // block, a list, an item's evidence and an extra section.
        findItem(view, "insightText_0")->setProperty("expanded", true);
        findItem(view, "insightList_1")->setProperty("expanded", true);
        findItem(findItem(view, "insightList_2"), "insightListItem_0")->setProperty("evidenceOpen", true);
        findItem(view, "expandableSection_0")->setProperty("expanded", true);

        click(findItem(findItem(view, "insightList_0"), "insightListEdit"));
        QTRY_COMPARE(f.page->sheet(), QString("listEditor"));
        kit.view()->grabWindow();
        click(findItem(view, "listEditorEntry_0"));
        QTest::keyClick(kit.view(), Qt::Key_End, Qt::ControlModifier);
        for (const char c : QByteArray(" today"))
            QTest::keyClick(kit.view(), c);
        click(findItem(view, "listEditorSave"));
        QTRY_VERIFY2(f.said.contains("Insights updated"), qPrintable(f.said.join(", ")));
        QTRY_COMPARE(f.requestsTo("GET", "/insights/demo-meeting-1/new"), 2);

        const auto firstItem = [&](QQuickItem *page) {
            QQuickItem *row = findItem(findItem(page, "insightList_0"), "insightListItem_0");
            return row ? findItem(row, "insightItemText")->property("text").toString() : QString();
        };
        QTRY_COMPARE(firstItem(view), QString("Finish the press kit today"));
        QCOMPARE(f.page->contentName(), QString("insights"));
        kit.view()->grabWindow();
        QCOMPARE(listTitles(view), sections);
        QVERIFY(findItem(view, "expandableSection_0"));
        QVERIFY(findItem(view, "insightText_0")->property("expanded").toBool());
        QVERIFY(findItem(view, "insightList_1")->property("expanded").toBool());
        QVERIFY(findItem(findItem(view, "insightList_2"), "insightListItem_0")->property("evidenceOpen").toBool());
        QVERIFY(findItem(view, "expandableSection_0")->property("expanded").toBool());
        QVERIFY(!findItem(view, "insightList_0")->property("expanded").toBool());
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));

        // Opened again (the shown page stays): the same sections, with the edit.
        const auto shown = std::move(f.page);
        f.openPage(QStringLiteral("demo-meeting-1"));
        QTRY_COMPARE(f.page->contentName(), QString("insights"));
        QStringList titles;
        for (const QVariant &section : f.page->listSections())
            titles << section.toMap().value("title").toString();
        QCOMPARE(titles, sections);
        QCOMPARE(f.page->listSections().value(0).toMap().value("items").toList().value(0).toMap().value("text").toString(),
                 QString("Finish the press kit today"));
    }

    // Insights the page cannot show: the error view says so in its own words, whatever the
    // client wrote in the log (a reader's path into the answer, a bare status).
    void loadFailuresShowThePagesText_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a section without its title") << 200
            << QByteArray(R"({"meetingData":{"id":"demo-meeting-1"},"insights":[{"id":"risks","content":[{"text":"x"}]}]})")
            << "Something went wrong";
        QTest::newRow("a status without text") << 500 << QByteArray("{}") << "Something went wrong";
        QTest::newRow("the service's own text") << 500 << QByteArray(R"({"detail":"The insights store is down"})")
                                                << "The insights store is down";
    }
    void loadFailuresShowThePagesText()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        KitEngine kit(QStringLiteral("insightsLoadFailure"), QSize(480, 600));
        PageFixture f(QStringLiteral("demo-meeting-1"), false);
        f.rig.service.on("GET", "/insights/demo-meeting-1/new",
                         status == 200 ? Answer::json(body) : Answer::failure(status, body));
        f.openPage(QStringLiteral("demo-meeting-1"));
        QQuickItem *view = openView(kit, *f.page);
        QVERIFY2(view, qPrintable(kit.warnings()));
        QTRY_COMPARE(f.page->contentName(), QString("error"));
        kit.view()->grabWindow();
        QVERIFY(findItem(view, "insightsError")->isVisible());
        QCOMPARE(findItem(view, "insightsErrorText")->property("text").toString(), shown);
        // The view: a 64 error icon (an asset that loads), 24 above the title, 8 above the text,
        // 16 above "Retry", 16 below the app bar.
        const auto rect = [&](const char *name) {
            QQuickItem *item = findItem(view, name);
            return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        };
        QQuickItem *icon = findItem(view, "insightsErrorIcon");
        QCOMPARE(icon->width(), 64.0);
        QTRY_COMPARE(icon->property("status").toInt(), 1);
        QCOMPARE(rect("insightsErrorIcon").top(), 72.0 + 16);
        QCOMPARE(rect("insightsErrorTitle").top() - rect("insightsErrorIcon").bottom(), 24.0);
        QCOMPARE(rect("insightsErrorText").top() - rect("insightsErrorTitle").bottom(), 8.0);
        QCOMPARE(rect("insightsRetry").top() - rect("insightsErrorText").bottom(), 16.0);
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    // New insights of a meeting someone else owns, chosen by clicks: no generate card and no
    // skeleton left waiting, but the page's view of what the service answers, whose "Retry" asks
    // again; back to classic shows the classic insights.
    void newInsightsOfAMeetingNotOwned()
    {
        KitEngine kit(QStringLiteral("insightsNotOwner"), QSize(480, 900));
        PageFixture f(QStringLiteral("demo-meeting-3"));
        QQuickItem *view = openView(kit, *f.page, 900);
        QVERIFY2(view, qPrintable(kit.warnings()));
        QTRY_COMPARE(f.page->contentName(), QString("insights"));
        const auto click = [&](const char *name) {
            kit.view()->grabWindow();
            QQuickItem *item = findItem(view, name);
            QVERIFY2(item && item->isVisible(), name);
            QTest::mouseClick(kit.view(), Qt::LeftButton, {}, centreOf(item));
        };
        click("insightsMenu");
        click("menuEntry_Try new insights (beta)");
        QTRY_COMPARE(f.page->contentName(), QString("error"));
        kit.view()->grabWindow();
        QVERIFY(!findItem(view, "insightsShimmer")->isVisible());
        QVERIFY(!findItem(view, "insightsGenerateCard")->isVisible());
        QVERIFY(findItem(view, "insightsError")->isVisible());
        QCOMPARE(findItem(view, "insightsErrorText")->property("text").toString(),
                 QString("Only the meeting owner can view generated insights"));
        const int asked = f.requestsTo("GET", "/insights/demo-meeting-3/solvane");
        click("insightsRetry");
        QTRY_COMPARE(f.requestsTo("GET", "/insights/demo-meeting-3/solvane"), asked + 1);
        QTRY_COMPARE(f.page->contentName(), QString("error"));

        click("insightsMenu");
        click("menuEntry_Switch to classic insights");
        QTRY_COMPARE(f.page->contentName(), QString("insights"));
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    // The user's note and the "Files" row stay on the page through a reframe, a rename and a
    // switch to the new insights and back, all clicked: the insights come back with what the page
    // knew, never a moment without it, and the insights shown stay while they load again (no
    // skeleton).
    void reloadsKeepTheNoteAndTheFilesRow_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("reframe") << "reframe";
        QTest::newRow("rename") << "rename";
        QTest::newRow("new insights and back") << "versions";
    }
    void reloadsKeepTheNoteAndTheFilesRow()
    {
        QFETCH(QString, action);
        const QString id = QStringLiteral("demo-recent-01"); // its new insights are generated already
        KitEngine kit(QStringLiteral("insightsReload"), QSize(480, 900));
        PageFixture f(id, false);
        f.rig.service.on("GET", "/notes/",
                         Answer::json(R"([{"id":"n-1","title":"Prep","description":"Bring the numbers","meeting_id":"demo-recent-01"}])"));
        f.rig.service.on("GET", "/documents/meeting/" + id.toUtf8(), Answer::json(R"({"documents":[],"total":2})"));
        f.openPage(id);
        QQuickItem *view = openView(kit, *f.page, 900);
        QVERIFY2(view, qPrintable(kit.warnings()));
        const auto noteShown = [&] {
            kit.view()->grabWindow();
            QQuickItem *row = findItem(view, "noteRow_0");
            return row && row->isVisible();
        };
        const auto filesShown = [&] {
            QQuickItem *row = findItem(view, "infoFiles");
            return row && row->isVisible();
        };
        QTRY_VERIFY(f.page->contentName() == u"insights" && noteShown() && filesShown());
        // From here on, whenever the insights show, the note and the files row are there.
        QStringList lapses;
        bool firstOfALayout = false; // the new insights' first showing may load
        QObject::connect(f.page.get(), &MeetingInsightsPageModel::changed, [&] {
            if (f.page->contentName() == u"shimmer" && !firstOfALayout)
                lapses << "skeleton";
            if (f.page->contentName() != u"insights")
                return;
            if (f.page->notes().isEmpty())
                lapses << "no note";
            if (!f.page->info().value("showFiles").toBool())
                lapses << "no files row";
        });
        const auto click = [&](const QString &name) {
            kit.view()->grabWindow();
            QQuickItem *item = findItem(view, name);
            QVERIFY2(item && item->isVisible(), qPrintable(name));
            QTest::mouseClick(kit.view(), Qt::LeftButton, {}, centreOf(item));
        };
        const QString classic = "/insights/" + id + "/new";
        const int fetched = f.requestsTo("GET", classic);
        if (action == u"reframe") {
            QQuickItem *scroll = findItem(view, "insightsScroll");
            scroll->setProperty("contentY", 0);
            click("tldrFrameButton");
            QTRY_VERIFY(f.said.contains("frame " + id));
        } else if (action == u"rename") {
            click("insightsMenu");
            click("menuEntry_Edit meeting name");
            QTRY_COMPARE(f.page->sheet(), QString("rename"));
            findItem(view, "renameField")->setProperty("text", "Launch review");
            click("renameSave");
            QTRY_VERIFY(f.said.contains("Meeting renamed"));
        } else {
            firstOfALayout = true;
            click("insightsMenu");
            click("menuEntry_Try new insights (beta)");
            QTRY_VERIFY(f.rig.service.requestsTo("GET", "/insights/" + id + "/solvane").size() > 0);
            QTRY_VERIFY(f.page->contentName() == u"insights" && noteShown() && filesShown());
            firstOfALayout = false;
            click("insightsMenu");
            click("menuEntry_Switch to classic insights");
        }
        QTRY_VERIFY(f.requestsTo("GET", classic) > fetched);
        QTRY_VERIFY(f.page->contentName() == u"insights" && noteShown() && filesShown());
        QTest::qWait(100); // late answers change nothing
        QVERIFY(noteShown() && filesShown());
        QVERIFY2(lapses.isEmpty(), qPrintable(lapses.join(", ")));
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    // Sheets: evidence text ("—" when blank), participants only with some, the agenda of the
    // meeting record, the files page, and the share line (the TL;DR).
    void sheetsAndNavigation()
    {
        PageFixture f;
        QTRY_COMPARE(f.page->contentName(), QString("insights"));
        QTRY_VERIFY(f.page->controller().meetingRecord());
        f.page->openEvidence("  ");
        QCOMPARE(f.page->sheet(), QString("evidence"));
        QCOMPARE(f.page->sheetData().value("text").toString(), QString("—"));
        f.page->openEvidence(" Clear owners ");
        QCOMPARE(f.page->sheetData().value("text").toString(), QString("Clear owners"));
        f.page->closeSheet();
        f.page->openParticipants();
        QCOMPARE(f.page->sheet(), f.page->info().value("participants").toStringList().isEmpty() ? QString() : QString("participants"));
        f.page->openAgenda();
        QCOMPARE(f.page->sheet(), QString("agenda"));
        QVERIFY(!f.page->sheetData().value("text").toString().isEmpty());
        f.page->openFiles();
        f.page->openChat();
        QVERIFY(f.said.contains("push MirelChatScreen demo-meeting-1"));
        f.page->share();
        QVERIFY(f.said.contains("push MeetingFilesPage demo-meeting-1"));
        QVERIFY(f.said.contains(
            "share demo-meeting-1 Weekly product sync The launch stays on **track**; the press kit is *the last open item*."));
    }
};

QTEST_MAIN(InsightsPageTest)
#include "test_insights_page.moc"
