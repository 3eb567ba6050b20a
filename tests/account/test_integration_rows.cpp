// The "connect your tools" section on screen: what each row's pill or spinner shows for the link
// flags and the busy tool, and which action a tap on a row or its pill runs.
#include "integrations_rig.h"
#include "support/kit_harness.h"

#include <QQuickView>
#include <QColor>
#include <QtTest>

using namespace mirel;
using namespace mirel::test;
using namespace std::chrono_literals;

namespace {

// The two colours trade places between the pill's states: Connect is white on the accent,
// Disconnect is the accent on white. The border keeps the accent in both.
const QColor kAccent(0x5B, 0x86, 0xF0);
const QColor kWhite(Qt::white);

// Link flags written as the linked tools' initials in table order, e.g. "-sj".
LinkedTools flags(const QString &text)
{
    // Only the presence of a letter counts, not its position, and other characters are ignored:
    // "-sj" and "js" both give false, true, true for WhatsApp, Slack and Jira.
    return LinkedTools{text.contains('w'), text.contains('s'), text.contains('j')};
}

// The section over a model in one kit engine.
struct Section {
    // The order of the members matters: the kit is declared after the screen and destroyed before
    // it, so the items bound to the model are gone before the model is.
    IntegrationsScreen screen;
    KitEngine kit{QStringLiteral("tools")};
    // Stays null when the section could not be created, so the tests check it first and print the
    // kit's warnings as the reason.
    QQuickItem *item = nullptr;

    explicit Section(std::optional<MeResponse> profile) : screen(std::move(profile))
    {
        // The model is passed as a plain pointer and stays owned by the screen. The section gets
        // it through its "tools" property, as its page would bind it.
        item = kit.create("import \"qrc:/Mirel/qml/pages/profile\"\n"
                          "ConnectToolsSection { width: 400; property QtObject tools; model: tools }",
                          {{"tools", QVariant::fromValue<QObject *>(screen.model.get())}});
    }

    // The object names in the section are a prefix plus the tool's key: "toolPill_" and "slack"
    // give "toolPill_slack". end() and tap() handle a null result.
    QQuickItem *part(const char *what, const QString &key) const
    {
        return kit.find(QLatin1String(what) + key);
    }
    // What the row shows at its end: the pill's label, or "spinner".
    QString end(const QString &key) const
    {
        QQuickItem *pill = part("toolPill_", key);
        QQuickItem *spinner = part("toolSpinner_", key);
        if (!pill || !spinner)
            return QStringLiteral("<missing>");
        // Exactly one of the two may be visible. Equal flags are returned as a text of their own,
        // so a comparison of rows fails and shows which row is wrong, where an early return would
        // hide the others.
        if (spinner->isVisible() == pill->isVisible())
            return QStringLiteral("<both or neither>");
        return spinner->isVisible() ? QStringLiteral("spinner") : pill->property("label").toString();
    }
    // Sends a real click through the window at the item's centre, so whatever lies on top there
    // receives it. An invisible pill can thus not react just because it was named. On a null
    // target QVERIFY marks the test as failed but returns from this helper alone; the caller goes
    // on.
    void tap(QQuickItem *target) const
    {
        QVERIFY(target);
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, centre.toPoint());
    }
    // The row itself, away from the pill: on the title.
    void tapRow(const QString &key) const { tap(part("toolTitle_", key)); }
    void tapPill(const QString &key) const { tap(part("toolPill_", key)); }
};

// The rows from top to bottom. The expected ends and the titles are lists with the same positions,
// so a new tool needs an entry in each of them.
const QStringList kKeys{"whatsapp", "slack", "jira"};

} // namespace

class IntegrationRowsTest : public QObject {
    Q_OBJECT
private slots:
    void rowsShowFlagsAndBusyTool_data()
    {
        QTest::addColumn<bool>("hasProfile");
        QTest::addColumn<QString>("linked");
        QTest::addColumn<QStringList>("started"); // actions started on these tools, in order
        QTest::addColumn<QStringList>("ends");    // per row: the pill's label or "spinner"

        const QString c = "Connect", d = "Disconnect", s = "spinner";
        // The letters have no effect here: without a profile no record is built from them. They
        // show that the flags given in a row are not what makes a tool linked when the record is
        // absent.
        QTest::newRow("no profile record: all connect") << false << "wsj" << QStringList{} << QStringList{c, c, c};
        QTest::newRow("nothing linked") << true << "" << QStringList{} << QStringList{c, c, c};
        QTest::newRow("slack linked") << true << "s" << QStringList{} << QStringList{c, d, c};
        QTest::newRow("all linked") << true << "wsj" << QStringList{} << QStringList{d, d, d};
        QTest::newRow("slack disconnecting") << true << "sj" << QStringList{"slack"} << QStringList{c, s, d};
        QTest::newRow("whatsapp disconnecting") << true << "wsj" << QStringList{"whatsapp"} << QStringList{s, d, d};
        // Slack goes back to "Disconnect" and not to "Connect": its answer is still outstanding,
        // and its flag comes from the profile record, which has not changed.
        QTest::newRow("busy moves from slack to jira")
            << true << "sj" << QStringList{"slack", "jira"} << QStringList{c, d, s};
        // Connecting opens the browser and is over at once; the chat never makes a tool busy.
        QTest::newRow("connects leave no spinner")
            << true << "" << QStringList{"whatsapp", "slack", "jira"} << QStringList{c, c, c};
    }
    void rowsShowFlagsAndBusyTool()
    {
        QFETCH(bool, hasProfile);
        QFETCH(QString, linked);
        QFETCH(QStringList, started);
        QFETCH(QStringList, ends);

        // The optional is spelt out in one branch so that both have a common type; std::nullopt
        // alone has no value type to deduce.
        Section section(hasProfile ? std::optional(profileWith("a@x", flags(linked))) : std::nullopt);
        QVERIFY2(section.item, qPrintable(section.kit.warnings()));
        // Calls the model directly, without taps, since the rows' display is the subject. The
        // screen's clock is not moved on, so a started disconnect stays unanswered and its spinner
        // stays visible.
        for (const QString &key : started)
            section.screen.model->activate(key);

        QStringList shown;
        for (const QString &key : kKeys)
            shown << section.end(key);
        QCOMPARE(shown, ends);

        for (int i = 0; i < kKeys.size(); ++i) {
            // A row with a spinner has its pill hidden, so there is no look to compare.
            if (ends[i] == "spinner")
                continue;
            QQuickItem *button = section.part("toolPill_", kKeys[i]);
            const bool connect = ends[i] == "Connect";
            const QQuickItem *pill = findItem(button, "actionButtonPill");
            const QQuickItem *label = findItem(button, "actionButtonLabel");
            QVERIFY(pill && label);
            QCOMPARE(pill->property("color").value<QColor>(), connect ? kAccent : kWhite);
            QCOMPARE(label->property("color").value<QColor>(), connect ? kWhite : kAccent);
            // The border is a grouped property: it is read as an object of its own, whose colour
            // and width are then read from it.
            const QObject *border = pill->property("border").value<QObject *>();
            QCOMPARE(border->property("color").value<QColor>(), kAccent);
            QCOMPARE(border->property("width").toReal(), 1.0);
            QVERIFY(button->width() >= 50 && button->height() >= 24);
        }
        // Checked last, so that warnings from bindings that ran again after the actions count too
        // and not just those from loading.
        QVERIFY2(section.kit.warnings().isEmpty(), qPrintable(section.kit.warnings()));
    }

    // The rows' fixed parts: heading, order, titles, 16-pt icons.
    void sectionLayout()
    {
        Section section(profileWith("a@x"));
        QVERIFY2(section.item, qPrintable(section.kit.warnings()));
        QCOMPARE(section.kit.find("sectionHeaderText")->property("text").toString(), QString("CONNECT YOUR TOOLS"));
        const QStringList titles{"WhatsApp", "Slack", "Jira"};
        // Starts below zero so that a first row at the very top, at 0, still counts as lower. From
        // then on each row must lie strictly below the one before.
        qreal lastY = -1;
        for (int i = 0; i < kKeys.size(); ++i) {
            QQuickItem *row = section.part("toolRow_", kKeys[i]);
            QVERIFY(row);
            // The position in the scene is used because a row's own y is relative to its parent
            // and would not be comparable if the rows had different parents.
            const qreal y = row->mapToScene({0, 0}).y();
            QVERIFY2(y > lastY, qPrintable(kKeys[i]));
            lastY = y;
            QCOMPARE(section.part("toolTitle_", kKeys[i])->property("text").toString(), titles[i]);
            QQuickItem *icon = section.part("toolIcon_", kKeys[i]);
            // The icon's name is built from the key: "slack" gives "assets/images/ic_slack.svg".
            // Renaming a key or a picture breaks this link.
            QCOMPARE(icon->property("name").toString(), "assets/images/ic_" + kKeys[i] + ".svg");
            QCOMPARE(icon->size(), QSizeF(16, 16));
            QCOMPARE(icon->property("status").toInt(), 1); // Image.Ready
        }
        QVERIFY2(section.kit.warnings().isEmpty(), qPrintable(section.kit.warnings()));
    }

    void tapRunsTheRowsAction_data()
    {
        QTest::addColumn<QString>("linked");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("onPill");
        QTest::addColumn<QString>("expected"); // "disconnect KEY", "installer HOST" or "chat MESSAGE"

        QTest::newRow("linked slack, pill") << "s" << "slack" << true << "disconnect slack";
        QTest::newRow("linked slack, row") << "s" << "slack" << false << "disconnect slack";
        // Slack is linked here and Jira is not, so the row shows that a tap goes by the tool's own
        // flag, not by whether something is linked.
        QTest::newRow("jira, pill") << "s" << "jira" << true << "installer jira.integrations.mirel.example";
        QTest::newRow("jira, row") << "ws" << "jira" << false << "installer jira.integrations.mirel.example";
        QTest::newRow("slack, row") << "" << "slack" << false << "installer slack.integrations.mirel.example";
        // WhatsApp has no installer: connecting it starts a chat with the message "/whatsapp".
        // Once it is linked, it disconnects like the others, as the next row shows.
        QTest::newRow("whatsapp, pill") << "sj" << "whatsapp" << true << "chat /whatsapp";
        QTest::newRow("linked whatsapp, row") << "w" << "whatsapp" << false << "disconnect whatsapp";
    }
    void tapRunsTheRowsAction()
    {
        QFETCH(QString, linked);
        QFETCH(QString, key);
        QFETCH(bool, onPill);
        Section section(profileWith("a@x", flags(linked)));
        QVERIFY2(section.item, qPrintable(section.kit.warnings()));
        onPill ? section.tapPill(key) : section.tapRow(key);

        // Gathers the traces of all three possible outcomes in one list. Comparing it with a
        // single entry proves both that the right action ran and that no second one did, for
        // instance when a tap on the pill also reached the row.
        QStringList done;
        for (const QString &k : section.screen.disconnected)
            done << "disconnect " + k;
        for (const QUrl &url : section.screen.browser.opened)
            done << "installer " + url.host();
        for (const QString &message : section.screen.chats)
            done << "chat " + message;
        QFETCH(QString, expected);
        QCOMPARE(done, QStringList{expected});
        QVERIFY2(section.kit.warnings().isEmpty(), qPrintable(section.kit.warnings()));
    }

    // A busy row takes no taps, on the row or where its pill was; another row still reacts and
    // takes the spinner over.
    void busyRowIgnoresTaps()
    {
        Section section(profileWith("a@x", flags("sj")));
        QVERIFY2(section.item, qPrintable(section.kit.warnings()));
        // The clock stands still from here until advance(), so the answer to this disconnect is
        // outstanding during the next taps.
        section.tapPill("slack");
        QCOMPARE(section.screen.disconnected, QStringList{"slack"});
        QCOMPARE(section.end("slack"), QString("spinner"));
        QCOMPARE(section.part("toolSpinner_", "slack")->property("color").value<QColor>(), QColor(0xFF15272D));
        // Takes a picture of the busy row only when the variable names a directory; otherwise the
        // test neither waits nor writes a file.
        if (const QString grab = qEnvironmentVariable("MIREL_GRAB_DIR"); !grab.isEmpty()) {
            QTest::qWait(300);
            section.kit.view()->grabWindow().save(grab + "/integration_row_busy.png");
        }

        section.tapRow("slack");
        section.tap(section.part("toolSpinner_", "slack"));
        // Still one entry after two more taps: neither the title nor the spinner passed a tap on
        // to the action.
        QCOMPARE(section.screen.disconnected, QStringList{"slack"});

        // Jira's pill is still active while Slack is busy. There is one busy tool at a time, so
        // Slack's spinner gives way to its pill.
        section.tapPill("jira");
        QCOMPARE(section.screen.disconnected, (QStringList{"slack", "jira"}));
        QCOMPARE(section.end("jira"), QString("spinner"));
        QCOMPARE(section.end("slack"), QString("Disconnect"));

        section.screen.clock.advance(1s);
        QCOMPARE(section.end("jira"), QString("Disconnect")); // until a new profile record says otherwise
        // One refresh for each of the two disconnects: Slack's answer counts although Slack was no
        // longer the busy tool when it came.
        QCOMPARE(section.screen.refreshes, 2);
        // The fresh record holds Slack alone, and only now does Jira's pill change. A successful
        // disconnect by itself does not touch the flags.
        section.screen.model->setProfile(profileWith("a@x", flags("s")));
        QCOMPARE(section.end("jira"), QString("Connect"));
        QVERIFY2(section.kit.warnings().isEmpty(), qPrintable(section.kit.warnings()));
    }
};

// The rows are drawn in a window, so this program needs a GUI application, where the tests of the
// model alone make do with the guiless one.
QTEST_MAIN(IntegrationRowsTest)
#include "test_integration_rows.moc"
