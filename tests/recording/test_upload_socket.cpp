// The upload socket client: its address, its end message, the ids it accepts from the service.
#include "data/datasource/remote/voice_note_websocket_controller.h"

#include <QtTest>

using namespace mirel;

namespace {

QDateTime utc(const char *text) { return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs); }

// JSON written with ' for " (keeps the expected frames readable).
QByteArray json(const char *text) { return QByteArray(text).replace('\'', '"'); }

} // namespace

class TestUploadSocket : public QObject {
    Q_OBJECT
private slots:
    void address_data()
    {
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("sessionId");
        QTest::addColumn<bool>("create");
        QTest::addColumn<QString>("expected");

        const QString hex = QStringLiteral("65f1a2b3c4d5e6f708192a3b");
        QTest::newRow("first connection creates") << "wss://api.mirel.example/" << "eyJ.a-b_c" << hex << true
                                                  << "wss://api.mirel.example/audio/stream/ws?token=eyJ.a-b_c&session_id=" + hex + "&type=create";
        QTest::newRow("established session") << "wss://api.mirel.example/" << "eyJ.a-b_c" << hex << false
                                             << "wss://api.mirel.example/audio/stream/ws?token=eyJ.a-b_c&session_id=" + hex;
        QTest::newRow("no session id") << "ws://127.0.0.1:4100/" << "t" << QString() << true
                                       << "ws://127.0.0.1:4100/audio/stream/ws?token=t&type=create";
        QTest::newRow("token with +/= stays one value") << "wss://api.mirel.example/" << "rec.test-token+/=" << hex << false
                                                        << "wss://api.mirel.example/audio/stream/ws?token=rec.test-token%2B%2F%3D&session_id=" + hex;
        QTest::newRow("values cannot add parameters") << "wss://api.mirel.example/" << "a&type=create b" << "x&type=create#y" << false
                                                      << "wss://api.mirel.example/audio/stream/ws?token=a%26type%3Dcreate%20b&session_id=x%26type%3Dcreate%23y";
        QTest::newRow("root with a path") << "wss://api.mirel.example/v2/" << "t" << "s1" << false
                                          << "wss://api.mirel.example/v2/audio/stream/ws?token=t&session_id=s1";
    }

    void address()
    {
        QFETCH(QString, root);
        QFETCH(QString, token);
        QFETCH(QString, sessionId);
        QFETCH(bool, create);
        QFETCH(QString, expected);
        const QUrl url = VoiceNoteWebsocketController::endpointUrl(
            QUrl(root), token, sessionId.isEmpty() ? std::nullopt : std::optional<QString>(sessionId), create);
        QCOMPARE(url.toString(QUrl::FullyEncoded), expected);
        // What a server reads back is exactly what was given.
        const QUrlQuery query(url);
        QCOMPARE(query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded), token);
        QCOMPARE(query.queryItemValue(QStringLiteral("session_id"), QUrl::FullyDecoded), sessionId);
    }

    void endMessage_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("title");
        QTest::addColumn<std::optional<SessionMetadata>>("record");
        QTest::addColumn<QByteArray>("expected");

        // Stored in another zone: sent in UTC, always with milliseconds.
        QDateTime created = utc("2026-03-02T11:00:00.000+01:00");
        QDateTime ended = utc("2026-03-02T10:42:07.250Z");
        SessionMetadata stopped(QStringLiteral("65f1a2b3c4d5e6f708192a3b"), QStringLiteral("Standup"), created, 0,
                                true, false, 0, 2527, ended);
        SessionMetadata running = stopped;
        running.endTime.reset();

        QTest::newRow("record with end time")
            << "65f1a2b3c4d5e6f708192a3b" << "Standup" << std::optional<SessionMetadata>(stopped)
            << json("{'type':'end','id':'65f1a2b3c4d5e6f708192a3b','title':'Standup','device_type':'android',"
                    "'start_time':'2026-03-02T10:00:00.000Z','end_time':'2026-03-02T10:42:07.250Z','duration':2527}");
        QTest::newRow("record without end time")
            << "65f1a2b3c4d5e6f708192a3b" << "Standup" << std::optional<SessionMetadata>(running)
            << json("{'type':'end','id':'65f1a2b3c4d5e6f708192a3b','title':'Standup','device_type':'android',"
                    "'start_time':'2026-03-02T10:00:00.000Z','duration':2527}");
        QTest::newRow("no record")
            << "65f1a2b3c4d5e6f708192a3b" << "Standup" << std::optional<SessionMetadata>()
            << json("{'type':'end','id':'65f1a2b3c4d5e6f708192a3b','title':'Standup','device_type':'android'}");
        QTest::newRow("title is JSON text")
            << "srv_1" << QString::fromUtf8("Q1 \"review\" \\ Zürich\n") << std::optional<SessionMetadata>()
            << QByteArray("{\"type\":\"end\",\"id\":\"srv_1\",\"title\":\"Q1 \\\"review\\\" \\\\ Z\xc3\xbcrich\\n\",\"device_type\":\"android\"}");
    }

    void endMessage()
    {
        QFETCH(QString, id);
        QFETCH(QString, title);
        QFETCH(std::optional<SessionMetadata>, record);
        QFETCH(QByteArray, expected);
        QCOMPARE(VoiceNoteWebsocketController::endMessage(id, title, record), expected);
    }

    void acceptableSessionIds_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("acceptable");
        QTest::newRow("recorder id") << "65f1a2b3c4d5e6f708192a3b" << true;
        QTest::newRow("letters, digits, _ and -") << "Srv_09-x" << true;
        QTest::newRow("64 characters") << QString(64, QLatin1Char('a')) << true;
        QTest::newRow("65 characters") << QString(65, QLatin1Char('a')) << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("parent folder") << "../x" << false;
        QTest::newRow("slash") << "a/b" << false;
        QTest::newRow("dot") << "a.b" << false;
        QTest::newRow("blank") << "a b" << false;
        QTest::newRow("non-ASCII letter") << QString::fromUtf8("sé") << false;
    }

    void acceptableSessionIds()
    {
        QFETCH(QString, id);
        QFETCH(bool, acceptable);
        QCOMPARE(VoiceNoteWebsocketController::isAcceptableSessionId(id), acceptable);
    }
};

QTEST_GUILESS_MAIN(TestUploadSocket)
#include "test_upload_socket.moc"
