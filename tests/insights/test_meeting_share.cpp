// Sharing a meeting and naming a note: the share id and server message read from the answer's
// shapes, the shared text, and note titles cut without splitting a character.
#include "presentation/meeting_insights/meeting_share.h"

#include <QtTest>

using namespace mirel;

namespace {
// Turns an absent value into visible text, so one QString column can hold both outcomes and a
// failed comparison prints something readable.
QString opt(const std::optional<QString> &v) { return v ? *v : QStringLiteral("<none>"); }
Json parsed(const char *text) { return Json::parse(text); }
} // namespace

// Qt Test pairs each slot with the _data slot of the same base name and runs it once per row. The
// rows hold raw JSON bodies, which go through the parser just before the call under test.
class MeetingShareTest : public QObject {
    Q_OBJECT
private slots:
    void shareId_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("id");
        QTest::newRow("map share_id trimmed") << QByteArray("{\"share_id\":\"  s-1 \"}") << "s-1";
        QTest::newRow("map shareId") << QByteArray("{\"shareId\":\"s-2\"}") << "s-2";
        // A null share_id counts as absent, so the search goes on to shareId instead of ending
        // there.
        QTest::newRow("null share_id falls to shareId") << QByteArray("{\"share_id\":null,\"shareId\":\"s-3\"}") << "s-3";
        // A number is not turned into text: 42 yields no id, not "42".
        QTest::newRow("numeric share_id") << QByteArray("{\"share_id\":42}") << "<none>";
        QTest::newRow("blank share_id") << QByteArray("{\"share_id\":\"  \"}") << "<none>";
        // The body is a JSON string whose content is itself an object, {"shareId":"s-4"}, so the
        // id is found only after a second parse.
        QTest::newRow("text holding JSON") << QByteArray("\"{\\\"shareId\\\":\\\"s-4\\\"}\"") << "s-4";
        // Once parsed, the text reads ok: "share_id" : " s-5 " more. That is not JSON as a whole,
        // so the id has to come from the quoted pair inside it, with spaces allowed around the
        // colon and trimmed from the value.
        QTest::newRow("text with a quoted pair") << QByteArray("\"ok: \\\"share_id\\\" : \\\" s-5 \\\" more\"") << "s-5";
        QTest::newRow("blank text") << QByteArray("\"   \"") << "<none>";
        QTest::newRow("a list") << QByteArray("[\"s-6\"]") << "<none>";
    }
    void shareId()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, id);
        QCOMPARE(opt(share::shareIdFromBody(parsed(body.constData()))), id);
    }

    void serverMessage_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        // message wins although detail comes earlier in the body.
        QTest::newRow("message first") << QByteArray("{\"detail\":\"d\",\"message\":\" m \"}") << "m";
        // The blank msg and the bare "x" are passed over, "Field required" is taken, and "later"
        // is never reached.
        QTest::newRow("detail list, first non-blank msg")
            << QByteArray("{\"detail\":[{\"msg\":\" \"},\"x\",{\"msg\":\"Field required\"},{\"msg\":\"later\"}]}") << "Field required";
        QTest::newRow("numeric status only") << QByteArray("{\"status\":500}") << "<none>";
        QTest::newRow("error text") << QByteArray("{\"error\":\"Nope\"}") << "Nope";
        QTest::newRow("plain text") << QByteArray("\" Bad gateway \"") << "Bad gateway";
        QTest::newRow("text holding JSON") << QByteArray("\"{\\\"detail\\\":\\\"Not yours\\\"}\"") << "Not yours";
        QTest::newRow("no body") << QByteArray("null") << "<none>";
    }
    void serverMessage()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QCOMPARE(opt(share::serverMessageFromBody(parsed(body.constData()))), message);
    }

    void sharedText_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("tldr");  // "<none>": absent
        QTest::addColumn<QString>("text");
        const QString url = QStringLiteral("https://share.example/m/s-1");
        QTest::newRow("title and tldr") << "Weekly sync" << "Launch holds" << "Weekly sync\nTLDR: Launch holds\n" + url;
        QTest::newRow("no tldr") << "Weekly sync" << "<none>" << "Weekly sync\n" + url;
        // A present but blank tldr gives the same text as an absent one, with no empty TLDR line.
        QTest::newRow("blank tldr") << "Weekly sync" << " \n " << "Weekly sync\n" + url;
        QTest::newRow("blank title") << "   " << "<none>" << "Meeting\n" + url;
        // Inner line breaks and tabs collapse to single spaces, so title and tldr each stay on one
        // line of the shared text.
        QTest::newRow("multi-line both") << " Weekly\n  sync " << "Launch\n\tholds\n" << "Weekly sync\nTLDR: Launch holds\n" + url;
    }
    void sharedText()
    {
        QFETCH(QString, title);
        QFETCH(QString, tldr);
        QFETCH(QString, text);
        // Only the marker becomes nullopt. The blank row still passes a present optional, which
        // keeps the two cases apart. The link below must equal url in sharedText_data().
        const std::optional<QString> t = tldr == QLatin1String("<none>") ? std::nullopt : std::optional<QString>(tldr);
        QCOMPARE(share::composeShareText(title, t, QStringLiteral("https://share.example/m/s-1")), text);
    }

    void noteTitles_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // two UTF-16 units
        QTest::newRow("blank") << " \n\t " << "Add a note";
        QTest::newRow("blanks collapsed") << "  Send\n\n the  deck " << "Send the deck";
        QTest::newRow("exactly 80") << QString(80, u'a') << QString(80, u'a');
        QTest::newRow("longer cut at 80") << QString(100, u'b') << QString(80, u'b');
        // The emoji would fill units 80 and 81, so a plain cut at 80 would leave half a surrogate
        // pair. The title ends at 79 instead.
        QTest::newRow("emoji across 80 is kept whole out") << QString(79, u'c') + emoji + "tail" << QString(79, u'c');
        // 78 letters plus two units make exactly 80, so the pair fits whole and only the tail
        // goes.
        QTest::newRow("emoji ending at 80 stays") << QString(78, u'd') + emoji + "tail" << QString(78, u'd') + emoji;
    }
    void noteTitles()
    {
        QFETCH(QString, text);
        QFETCH(QString, title);
        QCOMPARE(deriveNoteTitle(text), title);
    }
};

QTEST_GUILESS_MAIN(MeetingShareTest)
#include "test_meeting_share.moc"
