// mirel-kit-gallery as a program: every page shows without a QML warning, the dump is JSON,
// helpers answer, and several engines each take their own theme.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

namespace {
// Hands back what the gallery prints on standard output and stores the exit status through
// exitCode, which must not be null because each path writes to it. A run that cannot start or does
// not end in time gives -1 and an empty answer; no row below expects -1, so such a run fails its
// test.
QByteArray run(const QStringList &arguments, int *exitCode)
{
    QProcess p;
    // The program's path comes from the environment, so the test needs MIREL_KIT_GALLERY set. With
    // the variable unset the start fails and the wait below returns false.
    p.start(qEnvironmentVariable("MIREL_KIT_GALLERY"), arguments);
    // A bound for a loaded 2-core machine, where one run of the gallery takes far longer than here.
    if (!p.waitForFinished(120000)) {
        p.kill();
        *exitCode = -1;
        return {};
    }
    *exitCode = p.exitCode();
    // The two channels are read apart, so that warnings never mix with the JSON the callers parse.
    // They are shown only on a non-zero exit, which includes the rows that expect one.
    const QByteArray err = p.readAllStandardError();
    if (*exitCode != 0)
        qWarning().noquote() << err;
    return p.readAllStandardOutput();
}
} // namespace

// Each test starts the gallery as a process of its own and judges it by exit code and printed
// JSON, so no state passes from one row to the next.
class GalleryTest : public QObject {
    Q_OBJECT
private slots:
    void pages_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("expectedText");
        QTest::newRow("tokens") << "tokens" << "textPrimary  #15272D";
        QTest::newRow("type") << "type" << "bodyM · 14/400/1.5";
        QTest::newRow("text") << "text" << "Meetings";
        QTest::newRow("buttons") << "buttons" << "Get started";
        // An empty expected text asks only for exit code 0 and a dump with at least one entry.
        QTest::newRow("icons") << "icons" << "";
        QTest::newRow("capture") << "capture" << "";
        QTest::newRow("botstatus") << "botstatus" << "In session";
        QTest::newRow("markdown") << "markdown" << "buildInterMarkdownWidget";
        QTest::newRow("feedback") << "feedback" << "You're offline";
        QTest::newRow("cards") << "cards" << "Participants";
        QTest::newRow("status") << "status" << "loaderLine(false)";
        QTest::newRow("integrations") << "integrations" << "CONNECT YOUR TOOLS";
        QTest::newRow("search-rows") << "search-rows" << "5 Mar";
        QTest::newRow("calendar-panel") << "calendar-panel" << "March 2026";
        QTest::newRow("space-cards") << "space-cards" << "-12.5% momentum";
    }
    void pages()
    {
        QFETCH(QString, page);
        QFETCH(QString, expectedText);
        int code = 0;
        const QByteArray out = run({"--page", page, "--dump"}, &code);
        QCOMPARE(code, 0); // a QML warning makes it 1
        // Output that is not JSON, or is JSON but not an array, turns into an empty array here, so
        // the next check catches both.
        const QJsonArray dump = QJsonDocument::fromJson(out).array();
        QVERIFY(!dump.isEmpty());
        bool found = expectedText.isEmpty();
        // The whole text of one entry must match, not a part of it: "Meetings" is not found in an
        // entry that reads "Meetings today".
        for (const auto &v : dump)
            found = found || v.toObject().value("text").toString() == expectedText;
        QVERIFY2(found, out.left(2000).constData());
    }

    // The feedback overlay examples open without a QML warning and draw their texts.
    void feedbackExamples_data()
    {
        QTest::addColumn<QString>("example");
        QTest::addColumn<QString>("expectedText");
        // The tags belong to the expected text: the dump must give them back as written
        // characters.
        QTest::newRow("toast") << "toast" << "Meeting link copied. <b>Markup</b> from outside stays text.";
        QTest::newRow("toastShort") << "toastShort" << "";
        QTest::newRow("snackbar") << "snackbar" << "Weekly sync has started";
        QTest::newRow("snackbarLoader") << "snackbarLoader" << "Weekly sync has started";
        QTest::newRow("snackInfo") << "snackInfo" << "Link copied to the clipboard";
        QTest::newRow("snackError") << "snackError" << "No internet connection";
        QTest::newRow("loading") << "loading" << "";
        QTest::newRow("sessionExpired") << "sessionExpired" << "Your session has expired";
        QTest::newRow("microphone") << "microphone" << "Microphone access required";
    }
    void feedbackExamples()
    {
        QFETCH(QString, example);
        QFETCH(QString, expectedText);
        int code = 0;
        const QByteArray out = run({"--page", "overlays", "--show", example, "--dump"}, &code);
        QCOMPARE(code, 0);
        // Unlike in pages(), the output cannot be parsed as a whole, because result lines stand
        // beside the dump. The dump must therefore fit on one line that starts with '['; if
        // several do, the last one counts.
        QJsonArray dump; // the dump's line, among the examples' result lines
        for (const QByteArray &line : out.split('\n'))
            if (line.startsWith('['))
                dump = QJsonDocument::fromJson(line).array();
        QVERIFY(!dump.isEmpty());
        bool found = expectedText.isEmpty();
        for (const auto &v : dump)
            found = found || v.toObject().value("text").toString() == expectedText;
        QVERIFY2(found, out.left(2000).constData());
    }

    // Each row passes a helper's name and a JSON array of its arguments. The answer is compared as
    // bytes, so key order, spacing and number format count: 24.0 would not match 24.
    void helpers_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("exitCode");
        // The answer needs the R"x( form because its text contains a closing parenthesis followed
        // by a quote, which would end a plain raw string too early.
        QTest::newRow("language") << QStringList{"--call", "formatLanguageDisplay", R"(["Hindi",[{"english":"Hindi","native":"हिन्दी"}]])"}
                                  << QByteArray(R"x({"result":"Hindi (हिन्दी)"})x") << 0;
        QTest::newRow("greeting") << QStringList{"--call", "WebStrings.todayGreetingMobile", R"(["Dana"])"}
                                  << QByteArray(R"({"result":"Hi, Dana"})") << 0;
        QTest::newRow("padding at the boundary") << QStringList{"--call", "WebSpacing.pagePaddingForWidth", "[833.9]"}
                                                 << QByteArray(R"({"result":{"horizontal":24.0,"vertical":32.0}})") << 0;
        QTest::newRow("markdown cleaner") << QStringList{"--call", "MarkdownUtils.processMarkdownData", R"(["  x  "])"}
                                          << QByteArray(R"({"result":"x"})") << 0;
        // The literal is split after \x23 because a hex escape takes in every hex digit that
        // follows; joined up, it would swallow FF7E818B as well instead of giving '#'.
        QTest::newRow("interMediumTextStyle is always 14 pt")
            << QStringList{"--call", "interMediumTextStyle", "[\"\x23" "FF7E818B\"]"}
            << QByteArray("{\"result\":{\"family\":\"InterMedium\",\"pixelSize\":14,\"weight\":400,\"color\":\"\x23" "FF7E818B\","
                          "\"height\":null,\"letterSpacing\":null}}")
            << 0;
        // A failed helper call still prints JSON on standard output, and exits with 1. An unknown
        // component, further down, exits with 2.
        QTest::newRow("unknown helper") << QStringList{"--call", "nope", "[]"}
                                        << QByteArray(R"({"error":"no helper named nope"})") << 1;
        QTest::newRow("bad arguments") << QStringList{"--call", "WebStrings.todayGreetingMobile", "[1]"}
                                       << QByteArray(R"({"error":"argument 1 must be a text"})") << 1;
    }
    void helpers()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, answer);
        QFETCH(int, exitCode);
        int code = 0;
        // Trimming drops the line end after the answer. The call must come before the exit code
        // check, since it is what fills code.
        QCOMPARE(run(arguments, &code).trimmed(), answer);
        QCOMPARE(code, exitCode);
    }

    void components_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("expectedText");
        QTest::addColumn<int>("exitCode");
        // The blanks around the name must not count, and the initial is a capital: " dana " shows
        // "D".
        QTest::newRow("avatar") << QStringList{"--component", "UIAvatar", "--props", R"({"name":" dana ","size":40})", "--dump"}
                                << "D" << 0;
        QTest::newRow("bot status from wire JSON")
            << QStringList{"--component", "meetStatusWidget", "--props", R"({"meeting":{"bot_status":"denied"}})", "--dump"}
            << "Denied" << 0;
        QTest::newRow("no such component") << QStringList{"--component", "noSuchThing", "--dump"} << "" << 2;
    }
    void components()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, expectedText);
        QFETCH(int, exitCode);
        int code = 0;
        const QByteArray out = run(arguments, &code);
        QCOMPARE(code, exitCode);
        // Rows without a text end here, with only the exit code checked. An empty dump passes at
        // this point, unlike in pages().
        if (expectedText.isEmpty())
            return;
        bool found = false;
        for (const auto &v : QJsonDocument::fromJson(out).array())
            found = found || v.toObject().value("text").toString() == expectedText;
        QVERIFY2(found, out.left(2000).constData());
    }

    void fourEngines()
    {
        int code = 0;
        const QByteArray out = run({"--engines", "4", "--page", "tokens", "--memory"}, &code);
        QCOMPARE(code, 0);
        // Anything but a JSON object becomes an empty object, whose "engines" reads as 0, so bad
        // output fails on the next line.
        const QJsonObject report = QJsonDocument::fromJson(out).object();
        QCOMPARE(report.value("engines").toInt(), 4);
        QVERIFY(report.value("rssMiB").toDouble() > 0);
    }
};

QTEST_MAIN(GalleryTest)
#include "test_gallery.moc"
