// The recording player for real: the demo service's tone WAV, asked for in byte ranges, played
// by the app's QtMultimedia player into a private PulseAudio server to its end; a recording the
// player cannot open, on the card as the user sees it. And the byte ranges the demo service
// answers.
#include "presentation/meeting_insights/insight_player.h"
#include "presentation/meeting_insights/qt_audio_player.h"
#include "support/kit_harness.h"
#include "support/manual_clock.h"
#include "support/pulse_daemon.h"
#include "tools/fake_service/demo_media.h"
#include "tools/fake_service/demo_routes.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQuickItem>
#include <QQuickView>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

using namespace mirel;
using namespace mirel::test;
using namespace std::chrono_literals;

namespace {

QCoro::Task<std::optional<QString>> addressOf(QString url) { co_return url; }

} // namespace

class InsightAudioTest : public QObject {
    Q_OBJECT
private slots:
    // Ranges over a 44-byte header plus 3 s of 16 kHz 16-bit samples (96,044 bytes).
    void byteRanges_data()
    {
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentRange"); // empty: none
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("length");
        QTest::newRow("whole file") << QByteArray() << 200 << QByteArray() << qint64(0) << qint64(96044);
        QTest::newRow("first bytes") << QByteArray("bytes=0-43") << 206 << QByteArray("bytes 0-43/96044") << qint64(0) << qint64(44);
        QTest::newRow("open end") << QByteArray("bytes=96000-") << 206 << QByteArray("bytes 96000-96043/96044")
                                  << qint64(96000) << qint64(44);
        QTest::newRow("end beyond the file") << QByteArray("bytes=96040-200000") << 206
                                             << QByteArray("bytes 96040-96043/96044") << qint64(96040) << qint64(4);
        QTest::newRow("suffix") << QByteArray("bytes=-10") << 206 << QByteArray("bytes 96034-96043/96044") << qint64(96034)
                                << qint64(10);
        QTest::newRow("start beyond the file") << QByteArray("bytes=96044-") << 416 << QByteArray("bytes */96044")
                                               << qint64(0) << qint64(0);
        QTest::newRow("not a range") << QByteArray("items=0-1") << 416 << QByteArray("bytes */96044") << qint64(0) << qint64(0);
        QTest::newRow("reversed") << QByteArray("bytes=9-3") << 416 << QByteArray("bytes */96044") << qint64(0) << qint64(0);
    }
    // Over HTTP from the demo service, so the headers are seen as a client sees them.
    void byteRanges()
    {
        QFETCH(QByteArray, range);
        QFETCH(int, status);
        QFETCH(QByteArray, contentRange);
        QFETCH(qint64, first);
        QFETCH(qint64, length);
        fake::FakeService service;
        QVERIFY(service.start());
        fake::installDemoRoutes(service);
        const QByteArray wav = fake::demoToneWav(3);
        QNetworkAccessManager nam;
        QNetworkRequest request(service.baseUrl().resolved(QUrl("/media/demo-voice-1.wav?signature=demo")));
        if (!range.isEmpty())
            request.setRawHeader("Range", range);
        QNetworkReply *reply = nam.get(request);
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
        QCOMPARE(reply->rawHeader("Content-Range"), contentRange);
        QCOMPARE(reply->rawHeader("Accept-Ranges"), status == 416 ? QByteArray() : QByteArray("bytes"));
        if (status != 416)
            QCOMPARE(reply->readAll(), wav.mid(first, length));
        reply->deleteLater();
    }

    // An unsigned address is refused.
    void unsignedAddressRefused()
    {
        fake::FakeService service;
        QVERIFY(service.start());
        fake::installDemoRoutes(service);
        QNetworkAccessManager nam;
        QNetworkReply *reply = nam.get(QNetworkRequest(service.baseUrl().resolved(QUrl("/media/demo-voice-1.wav"))));
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 401);
        reply->deleteLater();
    }

    // The demo recording over HTTP plays to its end into the sound server: a duration of 3 s,
    // a stream on the server's sink while playing, then the position at the end and paused. The
    // service runs on a thread of its own: the media backend opens the address synchronously.
    void playsToTheEnd()
    {
        PrivatePulseDaemon pulse;
        MIREL_START_PULSE_OR_SKIP(pulse);
        pulse.applyToProcess();
        QThread serviceThread;
        auto *anchor = new QObject; // deleted on its thread when the thread ends
        anchor->moveToThread(&serviceThread);
        connect(&serviceThread, &QThread::finished, anchor, &QObject::deleteLater);
        serviceThread.start();
        std::unique_ptr<fake::FakeService> service;
        QUrl base;
        const auto onServiceThread = [anchor](auto call) {
            QMetaObject::invokeMethod(anchor, call, Qt::BlockingQueuedConnection);
        };
        // A failing check still ends the thread and the service.
        auto stopService = qScopeGuard([&] {
            if (!serviceThread.isRunning())
                return;
            onServiceThread([&] { service.reset(); });
            serviceThread.quit();
            serviceThread.wait();
        });
        onServiceThread([&] {
            service = std::make_unique<fake::FakeService>();
            if (service->start()) {
                fake::installDemoRoutes(*service);
                base = service->baseUrl();
            }
        });
        QVERIFY(base.isValid());
        const QString url = base.resolved(QUrl("/media/demo-voice-1.wav?signature=demo")).toString();

        ManualClock clock;
        std::unique_ptr<AudioPlayerBackend> backend = makeQtAudioPlayer();
        {
            InsightPlayerController player("demo-meeting-undated", *backend, [url] { return addressOf(url); }, clock);
            player.start();
            QTRY_VERIFY(player.enabled());
            QTRY_VERIFY_WITH_TIMEOUT(player.duration() > 0, 10000);
            QVERIFY2(std::abs(player.duration() - 3000) <= 50, qPrintable(QString::number(player.duration())));
            QCOMPARE(player.durationText(), QString("0:03"));
            player.togglePlayPause();
            QTRY_VERIFY_WITH_TIMEOUT(player.playing(), 5000);
            QString inputs;
            QTRY_VERIFY_WITH_TIMEOUT(pulse.pactl({"list", "short", "sink-inputs"}, &inputs) && !inputs.trimmed().isEmpty(),
                                     5000);
            QTRY_VERIFY_WITH_TIMEOUT(!player.playing(), 10000);
            // The end of the media may come just after the stop.
            QTRY_COMPARE(player.position(), player.duration());

            // Play after the end starts again from 0.
            player.togglePlayPause();
            QTRY_VERIFY_WITH_TIMEOUT(player.playing(), 5000);
            QVERIFY(player.position() < 1500);
            backend.reset();
        }
        int mediaRequests = 0;
        onServiceThread([&] {
            mediaRequests = int(service->requestsTo("GET", "/media/demo-voice-1.wav").size());
            service.reset();
        });
        serviceThread.quit();
        serviceThread.wait();
        QVERIFY(mediaRequests > 0);
        pulse.stop();
    }

    // A recording the player cannot open (a file that holds no audio): the card says the
    // recording is unavailable, its button stays "play" and pressing it starts nothing, however
    // the player reports its state.
    void unopenableRecordingShowsAnError()
    {
        PrivatePulseDaemon pulse;
        MIREL_START_PULSE_OR_SKIP(pulse);
        pulse.applyToProcess();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("broken.wav"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray("RIFF not a recording at all, only text").repeated(40));
        }
        const QString url = QUrl::fromLocalFile(path).toString();
        ManualClock clock;
        std::unique_ptr<AudioPlayerBackend> backend = makeQtAudioPlayer();
        InsightPlayerController player("demo-meeting-broken", *backend, [url] { return addressOf(url); }, clock);
        test::KitEngine kit(QStringLiteral("brokenRecording"));
        QQuickItem *card = kit.create("import \"qrc:/Mirel/qml/pages/meeting_insights\"\n"
                                      "InsightAudioPlayer { width: 440 }",
                                      {{"player", QVariant::fromValue<QObject *>(&player)}});
        QVERIFY2(card, qPrintable(kit.warnings()));
        player.start();
        QTRY_VERIFY(!player.loading());
        QQuickItem *play = test::findItem(card, QStringLiteral("playerPlay"));
        QVERIFY(play);
        const auto icon = [&] {
            for (QQuickItem *child : play->childItems())
                if (const QVariant name = child->property("name"); name.isValid())
                    return name.toString();
            return QString();
        };
        // Pressed as soon as the card shows the address: whether the player reports the error at
        // once or only when asked to play, it ends the same way.
        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, test::centreOf(play));
        QTRY_VERIFY_WITH_TIMEOUT(player.failed(), 10000);
        QTest::qWait(300); // what the player reports after its error changes nothing
        QVERIFY(!player.playing());
        QCOMPARE(icon(), QStringLiteral("PlayCircle.svg"));
        QQuickItem *unavailable = test::findItem(card, QStringLiteral("playerUnavailable"));
        QVERIFY(unavailable && unavailable->isVisible());
        QCOMPARE(unavailable->property("text").toString(), QStringLiteral("Recording unavailable"));
        QVERIFY(!player.enabled());
        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, test::centreOf(play));
        QTest::qWait(300);
        QVERIFY(!player.playing());
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
        backend.reset();
        pulse.stop();
    }
};

QTEST_MAIN(InsightAudioTest)
#include "test_insight_audio.moc"
