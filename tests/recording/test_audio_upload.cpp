// The audio-file upload: the validator and the header durations (fixtures made here), the
// repository's three steps against the fake service, the state machine, and the dialog offscreen.

#include "data/network/dio_api_client.h"
#include "data/network/interceptors.h"
#include "ground/config/app_configuration.h"
#include "data/events/app_events.h"
#include "data/events/event_bus.h"
#include "presentation/recording/audio_upload.h"
#include "recording_rig.h"
#include "spaces/scripted_file_panel.h"
#include "support/await_task.h"
#include "support/kit_harness.h"
#include "ground/di/service_locator.h"
#include "presentation/navigation/global_members.h"
#include "tools/fake_service/audio_upload_routes.h"

#include <QFile>
#include <QSignalSpy>
#include <QtEndian>
#include <QTcpServer>
#include <QTcpSocket>
#include <QColor>
#include <QtTest>

using namespace mirel;
using namespace std::chrono_literals;
using fake::Answer;

namespace {

// Appends the low byte first, as RIFF fields need: 1000 (0x3E8) becomes E8 03 00 00.
void putLe32(QByteArray &b, quint32 v)
{
    char c[4];
    qToLittleEndian(v, c);
    // The explicit length matters: these bytes often include zeros, and an append that took the
    // array as a C string would stop at the first one.
    b.append(c, 4);
}
void putLe16(QByteArray &b, quint16 v)
{
    char c[2];
    qToLittleEndian(v, c);
    b.append(c, 2);
}
void putBe32(QByteArray &b, quint32 v)
{
    char c[4];
    qToBigEndian(v, c);
    b.append(c, 4);
}
void putBe64(QByteArray &b, quint64 v)
{
    char c[8];
    qToBigEndian(v, c);
    b.append(c, 8);
}

// A 44-byte WAV header: 8-bit mono at 1000 Hz (1000 bytes a second) and `dataBytes` of data.
QByteArray wavHeader(quint32 dataBytes)
{
    QByteArray b("RIFF");
    // The RIFF size counts all that follows its own 8 bytes: the other 36 header bytes plus the
    // data. With 3000 data bytes it is 3036, for a file of 3044.
    putLe32(b, 36 + dataBytes);
    b += "WAVEfmt ";
    // The format chunk's body is 16 bytes, filled by the next six fields: 2 + 2 + 4 + 4 + 2 + 2.
    putLe32(b, 16);
    putLe16(b, 1);
    putLe16(b, 1);
    putLe32(b, 1000);
    // Byte rate is 1000 samples × 1 channel × 1 byte. Seconds are therefore dataBytes / 1000,
    // which is why the tests write lengths as 7199 * 1000.
    putLe32(b, 1000);
    putLe16(b, 1);
    putLe16(b, 8);
    b += "data";
    putLe32(b, dataBytes);
    return b;
}

// Wraps a body in an MP4 box. Boxes nest by passing one box's result as part of another's body, as
// m4a() does with mvhd inside moov.
QByteArray box(const QByteArray &type, const QByteArray &body)
{
    QByteArray b;
    // The size includes the 8 bytes of size and type, so a 24-byte body gives 32. Leaving them out
    // would make a reader land inside the box when it skips to the next.
    putBe32(b, quint32(8 + body.size()));
    return b + type + body;
}

// ftyp, then moov holding an mvhd of `version` with the timescale and duration.
QByteArray m4a(int version, quint32 timescale, quint64 duration)
{
    // The first byte is the version and the three zero bytes after it are the flags; the version
    // decides the width of the fields that follow.
    QByteArray mvhd(1, char(version));
    mvhd += QByteArray(3, 0);
    // Version 1 stores the creation time, modification time and duration in 64 bits, but the
    // timescale stays at 32. The duration therefore sits at a different offset in each version,
    // and the tests need both.
    if (version == 1) {
        putBe64(mvhd, 0);
        putBe64(mvhd, 0);
        putBe32(mvhd, timescale);
        putBe64(mvhd, duration);
    } else {
        putBe32(mvhd, 0);
        putBe32(mvhd, 0);
        putBe32(mvhd, timescale);
        putBe32(mvhd, quint32(duration));
    }
    // Rate, volume, reserved bytes, matrix, predefined bytes and next track id fill the last 80
    // bytes. They are left zero because the duration tests depend only on the timescale and
    // duration.
    mvhd += QByteArray(80, 0);
    return box("ftyp", "M4A \0\0\0\0isom") + box("free", QByteArray(16, 0)) +
           box("moov", box("mvhd", mvhd) + box("trak", QByteArray(24, 0)));
}

// MPEG-1 layer III, 128 kbit/s, 44.1 kHz, stereo: 417-byte frames of 1152 samples.
QByteArray mp3Frame()
{
    QByteArray f;
    putBe32(f, 0xFFFB9004u);
    // The 417 bytes include the 4-byte header: 144 × 128000 / 44100 is 417.96, rounded down as
    // there is no padding. A wrong length would put the next frame's sync bytes where a reader
    // does not expect them.
    return f + QByteArray(417 - 4, 0);
}

// An ID3 tag, then a first frame carrying a Xing header with `frames`, then two plain frames.
QByteArray mp3WithXing(quint32 frames)
{
    // The length is given because the header contains zeros. Its last byte, 0x0A, announces a
    // 10-byte tag body, so the first audio frame starts at offset 20.
    QByteArray id3("ID3\x03\0\0\0\0\0\x0A", 10);
    id3 += QByteArray(10, 'x');
    QByteArray first = mp3Frame();
    QByteArray xing("Xing");
    // Flag 1 says that a frame count follows; without it the next four bytes would have no meaning
    // to a reader.
    putBe32(xing, 1);
    putBe32(xing, frames);
    // The Xing header goes after the 4-byte frame header and the 32 bytes of side information of a
    // stereo MPEG-1 frame. It overwrites 12 bytes with 12, so the frame stays 417 bytes long and
    // the next one is still found.
    first.replace(4 + 32, xing.size(), xing);
    return id3 + first + mp3Frame() + mp3Frame();
}

// Everything an upload needs, built in member order: the interceptor refers to the HTTP client and
// the rig, the API client to the interceptor, and the repository to the API client. Destruction
// runs the other way, so keep the order when adding members.
struct UploadRig {
    test::RecordingRig rig;
    HttpClient dio;
    AuthInterceptor auth{dio, *rig.tokens, *rig.rest};
    std::unique_ptr<DioApiClient> client;
    std::unique_ptr<AudioUploadRepository> repository;

    UploadRig()
    {
        rig.service.requireBearer(rig.accessToken());
        // Storage paths are exempt from the bearer check, so an upload without a token gets
        // through to its route and the tests can assert that none was sent.
        rig.service.allowWithoutBearer([](const fake::RecordedRequest &r) { return r.path.startsWith("/storage/"); });
        client = std::make_unique<DioApiClient>(dio, QList<Interceptor *>{&auth},
                                                AppConfiguration::fromValues(rig.service.baseUrl().toString()),
                                                *rig.cache, rig.connectivity, DioTimeouts{5000ms, 5000ms});
        repository = std::make_unique<AudioUploadRepository>(*client);
    }
    QString storageUrl(const QString &key) const { return rig.service.baseUrl().toString() + "/storage/" + key; }
    // Sets the answer to the first upload step, the request for a signed address. Tests call it to
    // choose the address that the PUT goes to.
    void signedAnswer(const QByteArray &body) { rig.service.on("POST", "/audio/upload-signed-url", Answer::json(body)); }
};

// An API client whose every call throws something that is not an HTTP failure.
class ThrowingApiClient final : public ApiClient {
public:
    QCoro::Task<ApiResult<Json>> send(ApiRequest) override
    {
        // The co_return below makes this function a coroutine, so the exception is kept in the
        // task and comes out where the task is awaited. Without it the throw would leave the call
        // itself.
        throw std::logic_error("client torn down");
        co_return Failure{UnknownException("unreachable")};
    }
};

// Writes `head` and, if `size` is larger, extends the file to that many bytes. The default of -1
// leaves just the head, and a smaller size never cuts it.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &head, qint64 size = -1)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(head);
    if (size > head.size())
        f.resize(size); // sparse: the rest reads as zeros
    return path;
}

} // namespace

// QtTest runs each `_data` slot first and then its partner once per row. The class has no fields:
// every test builds its own rig, so no answers or recorded requests carry over.
class TestAudioUpload : public QObject {
    Q_OBJECT

private slots:
    void validator_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("contentType");
        const QString format = "Unsupported format. Please select MP3, M4A, or WAV.";
        QTest::newRow("upper-case mp3") << "Talk.MP3" << qint64(10) << "" << "audio/mpeg";
        QTest::newRow("m4a") << "call.m4a" << qint64(10) << "" << "audio/mp4";
        QTest::newRow("wav") << "a.b.Wav" << qint64(10) << "" << "audio/wav";
        // An unknown extension is refused, yet the content type lookup still answers, with
        // audio/mpeg as its fallback.
        QTest::newRow("ogg") << "talk.ogg" << qint64(10) << format << "audio/mpeg";
        QTest::newRow("no dot: the name is the extension") << "wav" << qint64(10) << "" << "audio/wav";
        QTest::newRow("no dot, other name") << "recording" << qint64(10) << format << "audio/mpeg";
        // This file breaks both rules, and the expected text shows that the format is checked
        // before the size.
        QTest::newRow("format before size") << "talk.ogg" << qint64(0) << format << "audio/mpeg";
        QTest::newRow("empty") << "a.mp3" << qint64(0) << "Selected file is empty." << "audio/mpeg";
        // The limit is 500 × 1024 × 1024 = 524288000 bytes and is inclusive; the next row goes one
        // byte over.
        QTest::newRow("exactly 500 MB") << "a.mp3" << qint64(524288000) << "" << "audio/mpeg";
        QTest::newRow("one byte more") << "a.mp3" << qint64(524288001) << "File is too large. Maximum size is 500 MB."
                                       << "audio/mpeg";
    }
    void validator()
    {
        QFETCH(QString, name);
        QFETCH(qint64, size);
        QFETCH(QString, message);
        QFETCH(QString, contentType);
        // A valid file gives no message, which value_or turns into the empty string used in the
        // rows.
        QCOMPARE(AudioUploadValidator::validateFile(name, size).value_or(QString()), message);
        QCOMPARE(AudioUploadValidator::contentTypeForExtension(name), contentType);
    }

    // Durations read from headers; nothing for bytes that are none of the three.
    void durations_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<double>("seconds"); // -1: unreadable
        QTest::addColumn<bool>("refused");
        // The header promises 7200 seconds but no data follows. The expected result is 0 seconds,
        // so the length comes from the data present, not from the declared size. That is why the
        // WAV limit needs real, if sparse, files in wavLimitThroughPick().
        QByteArray wavLong = wavHeader(7200 * 1000);
        QTest::newRow("wav header, data missing") << wavLong << 0.0 << false;
        QTest::newRow("m4a v0 60 min") << m4a(0, 600, 3600 * 600) << 3600.0 << false;
        QTest::newRow("m4a v0 119:59") << m4a(0, 1000, 7199 * 1000) << 7199.0 << false;
        // Exactly 7200 seconds is already refused while 7199 passes, so the 120-minute limit is
        // exclusive, unlike the size limit.
        QTest::newRow("m4a v1 120:00") << m4a(1, 44100, quint64(7200) * 44100) << 7200.0 << true;
        // 275625 frames × 1152 samples / 44100 Hz is exactly 7200 s. The bytes hold just three
        // frames, so the result has to come from the Xing count.
        QTest::newRow("mp3 xing 120:00") << mp3WithXing(275625) << 7200.0 << true;
        QTest::newRow("mp3 xing 10 s") << mp3WithXing(383) << 383 * 1152 / 44100.0 << false;
        // There is no Xing count here, so the length must come from the frames themselves: 50 ×
        // 1152 / 44100 is about 1.31 s.
        QTest::newRow("mp3 frame walk") << mp3Frame().repeated(50) << 50 * 1152 / 44100.0 << false;
        QTest::newRow("garbage") << QByteArray("this is not audio at all, not even close").repeated(20) << -1.0 << false;
        QTest::newRow("truncated m4a") << m4a(0, 600, 7200 * 600).left(40) << -1.0 << false;
    }
    void durations()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(double, seconds);
        QFETCH(bool, refused);
        const std::optional<double> read = audioDurationSeconds(bytes);
        // A negative expectation stands for "no duration at all", which differs from the 0.0 of a
        // readable file without data.
        if (seconds < 0)
            QVERIFY(!read);
        else
            QVERIFY2(read && qAbs(*read - seconds) < 0.05, qPrintable(QString::number(read.value_or(-1))));
        // A file whose duration cannot be read is not refused: the garbage and truncated rows
        // expect no message here.
        QCOMPARE(AudioUploadValidator::validateDuration(bytes).has_value(), refused);
    }

    // The WAV limit through the cubit, over sparse files: 119:59 passes, 120:00 is refused and
    // keeps the file chosen before.
    void wavLimitThroughPick()
    {
        QTemporaryDir dir;
        UploadRig u;
        test::ScriptedPanel *panel = new test::ScriptedPanel;
        FilePickerService picker{std::unique_ptr<FilePanel>(panel)};
        AudioUploadCubit cubit({picker, *u.repository, {}});
        // The file size is the 44 header bytes plus the data, so the bytes on disk match the
        // length that the header declares.
        const QString ok = writeFile(dir, "ok.wav", wavHeader(7199 * 1000), 44 + 7199 * 1000);
        const QString tooLong = writeFile(dir, "long.wav", wavHeader(7200 * 1000), 44 + 7200 * 1000);
        test::await(cubit.pickPath(ok));
        QCOMPARE(cubit.state().status, AudioUploadStatus::fileSelected);
        QCOMPARE(cubit.state().fileName, std::optional<QString>("ok.wav"));
        test::await(cubit.pickPath(tooLong));
        QCOMPARE(cubit.state().status, AudioUploadStatus::failure);
        QCOMPARE(cubit.state().errorMessage, std::optional<QString>("Audio exceeds the maximum duration of 120 minutes."));
        QCOMPARE(cubit.state().fileName, std::optional<QString>("ok.wav"));
    }

    // The three steps against the fake.
    void repository_data()
    {
        QTest::addColumn<QByteArray>("signedBody"); // %1: the storage address
        QTest::addColumn<int>("storageStatus");
        QTest::addColumn<QString>("error"); // empty: success
        QTest::addColumn<bool>("putSent");
        QTest::newRow("signed_url") << QByteArray(R"({"signed_url": "%1", "gcs_path": "uploads/k1"})") << 200 << "" << true;
        QTest::newRow("upload_url alias") << QByteArray(R"({"upload_url": "%1", "gcs_path": "uploads/k1"})") << 200 << "" << true;
        // An answer without the storage key must stop the upload before the PUT, since the confirm
        // step would have nothing to name.
        QTest::newRow("no gcs_path") << QByteArray(R"({"signed_url": "%1"})") << 200
                                     << "Missing signed_url or gcs_path in response" << false;
        QTest::newRow("storage 403") << QByteArray(R"({"signed_url": "%1", "gcs_path": "uploads/k1"})") << 403
                                     << "Upload to storage failed (403)" << true;
        // A JSON null has its own message, distinct from that of an object with missing fields.
        QTest::newRow("null answer") << QByteArray("null") << 200 << "Failed to get upload URL" << false;
        QTest::newRow("plain http off loopback")
            << QByteArray("{\"signed_url\": \"http:/" "/storage.example/k1\", \"gcs_path\": \"uploads/k1\"}") << 200
            << "Unsafe upload URL in response" << false;
    }
    // Runs one upload per row, then reads the requests recorded by the fake to see how far it got.
    // A failure must stop the later steps: a bad signing answer means no PUT, and a refused PUT
    // means no confirmation.
    void repository()
    {
        QFETCH(QByteArray, signedBody);
        QFETCH(int, storageStatus);
        QFETCH(QString, error);
        QFETCH(bool, putSent);
        UploadRig u;
        // The fake's address is known only once the rig exists, so the rows carry a placeholder.
        // replace() leaves a body without %1 unchanged, where arg() would warn.
        u.signedAnswer(QString::fromUtf8(signedBody).replace("%1", u.storageUrl("k1")).toUtf8());
        u.rig.service.on("PUT", "/storage/k1", Answer::json("", storageStatus));
        u.rig.service.on("POST", "/audio/confirm-upload", Answer::json(R"({"meeting_id": "m-up-1"})"));
        // 44 header bytes and 3000 of data, so 3044 is the length expected in Content-Length and
        // in the last progress report.
        const QByteArray bytes = wavHeader(3000) + QByteArray(3000, 'a');
        QList<QPair<qint64, qint64>> progress;
        const ApiResult<Json> result = test::await(u.repository->uploadAudio(
            bytes, "Board call.wav", [&](qint64 sent, qint64 total) { progress.append({sent, total}); }));
        if (error.isEmpty()) {
            QVERIFY2(result.isSuccess(), qPrintable(result.isSuccess() ? QString() : result.failure()->exception.message()));
            QCOMPARE(QString::fromStdString(result.success()->data["meeting_id"].get<std::string>()), QString("m-up-1"));
        } else {
            QVERIFY(result.failure());
            QCOMPARE(result.failure()->exception.message(), error);
        }
        const auto asks = u.rig.service.requestsTo("POST", "/audio/upload-signed-url");
        QCOMPARE(asks.size(), 1);
        QCOMPARE(Json::parse(asks.first().body.toStdString()),
                 Json::parse(R"({"filename": "Board call.wav", "content_type": "audio/wav"})"));
        // The request to the API carries the bearer, while the PUT below must not: its signed
        // address is its own authorization, and the token should not go to the storage host.
        QVERIFY(!asks.first().header("Authorization").isEmpty());
        const auto puts = u.rig.service.requestsTo("PUT", "/storage/k1");
        QCOMPARE(puts.size(), putSent ? 1 : 0);
        if (putSent) {
            QCOMPARE(puts.first().body, bytes);
            QCOMPARE(puts.first().header("Content-Type"), QByteArray("audio/wav"));
            QCOMPARE(puts.first().header("Content-Length"), QByteArray::number(bytes.size()));
            QVERIFY(puts.first().header("Authorization").isEmpty());
            QVERIFY(!progress.isEmpty());
            // Some report must show all bytes sent, here (3044, 3044). The number and size of the
            // earlier steps are left open, as they depend on how the data is sent.
            QVERIFY(progress.contains(QPair<qint64, qint64>(bytes.size(), bytes.size())));
        }
        const auto confirms = u.rig.service.requestsTo("POST", "/audio/confirm-upload");
        // In the 403 row the PUT is sent but no confirmation follows, so the API is never told of
        // a file that storage refused.
        QCOMPARE(confirms.size(), error.isEmpty() ? 1 : 0);
        if (error.isEmpty())
            QCOMPARE(Json::parse(confirms.first().body.toStdString()),
                     Json::parse(R"({"gcs_path": "uploads/k1", "filename": "Board call.wav", "content_type": "audio/wav"})"));
    }

    // The fake's storage routes end to end: the bytes land under a signed address without the
    // bearer, with either answer shape; a forged signature is refused with the status shown.
    void storageRoutes()
    {
        // Each answer shape gets a new rig, so the key numbering starts again at 1 and both passes
        // expect the same key.
        for (bool uploadUrlOnly : {false, true}) {
            UploadRig u;
            auto &audio = fake::AudioUploadRoutes::install(u.rig.service);
            audio.setUploadUrlOnly(uploadUrlOnly);
            const QByteArray bytes = mp3WithXing(50);
            const ApiResult<Json> result = test::await(u.repository->uploadAudio(bytes, "Team sync.mp3", {}));
            QVERIFY(result.isSuccess());
            // The stored key is a counter and the file name, with the space turned into an
            // underscore.
            QCOMPARE(audio.keys(), QStringList{"1-Team_sync.mp3"});
            const auto stored = audio.file("1-Team_sync.mp3");
            QCOMPARE(stored->body, bytes);
            QCOMPARE(stored->contentType, QByteArray("audio/mpeg"));
            QVERIFY(!stored->authorization);
            QVERIFY(stored->confirmed);
        }
        UploadRig u;
        fake::AudioUploadRoutes::install(u.rig.service);
        // The answer is well formed and points at the fake's own storage, so signing succeeds and
        // the refusal comes from the PUT. It is set after the routes are installed because it has
        // to take the place of their own answer.
        u.signedAnswer(QString("{\"signed_url\": \"%1?sig=forged\", \"gcs_path\": \"audio/1-x.wav\"}")
                           .arg(u.storageUrl("audio/1-x.wav"))
                           .toUtf8());
        const ApiResult<Json> forged = test::await(u.repository->uploadAudio(wavHeader(10) + QByteArray(10, 0), "x.wav", {}));
        QVERIFY(forged.failure());
        QCOMPARE(forged.failure()->exception.message(), QString("Upload to storage failed (403)"));
    }

    // A second Browse while the panel is up opens nothing; the pick then goes through.
    void secondBrowseIgnored()
    {
        QTemporaryDir dir;
        UploadRig u;
        // The picker takes ownership of the panel; the raw pointer is kept to inspect and answer
        // it, and is valid only while the picker lives.
        auto *panel = new test::ScriptedPanel;
        FilePickerService picker{std::unique_ptr<FilePanel>(panel)};
        AudioUploadCubit cubit({picker, *u.repository, {}});
        // The task starts at once and runs until it waits for the panel, so the panel is already
        // open before anything awaits the task.
        auto first = cubit.pickFile();
        QVERIFY(panel->isOpen);
        // This call has to finish while the panel is still unanswered; if it waited for an answer,
        // the test would not get past this line.
        test::await(cubit.pickFile());
        QCOMPARE(panel->opened.size(), 1);
        // The panel is answered before the first task is awaited, because nothing else in the test
        // would let that task end.
        panel->answer(writeFile(dir, "memo.m4a", m4a(0, 600, 600)));
        test::await(std::move(first));
        QCOMPARE(cubit.state().status, AudioUploadStatus::fileSelected);
        QCOMPARE(cubit.state().fileBytes->size(), m4a(0, 600, 600).size());
    }

    // Upload outcomes through the dialog: success closes, toasts and asks the lists to reload; a
    // failure of any kind, also an error that is not the HTTP client's, ends in failure with its
    // text and frees the next upload.
    void dialogOutcomes_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("toast");
        QTest::newRow("success") << "ok" << "success" << "Upload done";
        QTest::newRow("storage refuses") << "403" << "failure" << "Upload to storage failed (403)";
        QTest::newRow("client throws") << "throw" << "failure" << "Upload failed: client torn down";
        QTest::newRow("storage takes the bytes and goes quiet")
            << "quiet" << "failure" << "Upload to storage failed: the storage server did not answer in time";
    }
    void dialogOutcomes()
    {
        QFETCH(QString, kind);
        QFETCH(QString, status);
        QFETCH(QString, toast);
        UploadRig u;
        // A storage server that accepts the connection, reads what comes and never answers.
        QTcpServer quietServer;
        QList<QTcpSocket *> quietPeers;
        // Listening without a port lets the system choose a free one, which is then read back for
        // the storage address.
        QVERIFY(quietServer.listen(QHostAddress::LocalHost));
        connect(&quietServer, &QTcpServer::newConnection, [&] {
            while (QTcpSocket *peer = quietServer.nextPendingConnection()) {
                quietPeers << peer;
                // Reading the bytes lets the upload be sent in full, so what remains to time out
                // is the wait for an answer.
                connect(peer, &QTcpSocket::readyRead, peer, [peer] { peer->readAll(); });
            }
        });
        const QString storage = kind == "quiet"
            ? QStringLiteral("http://127.0.0.1:%1/storage/k2").arg(quietServer.serverPort())
            : u.storageUrl("k2");
        u.signedAnswer(QString(R"({"signed_url": "%1", "gcs_path": "uploads/k2"})").arg(storage).toUtf8());
        u.rig.service.on("PUT", "/storage/k2", Answer::json("", kind == "403" ? 403 : 200));
        u.rig.service.on("POST", "/audio/confirm-upload", Answer::json(R"({"ok": true})"));
        ThrowingApiClient throwing;
        AudioUploadRepository throwingRepository(throwing);
        // The 300 ms limit makes the quiet case give up soon, so the test need not sit through a
        // longer wait.
        AudioUploadRepository quietRepository(*u.client, nullptr, 300ms);
        FilePickerService picker{std::make_unique<test::ScriptedPanel>()};
        EventBus bus;
        int refreshes = 0;
        auto sub = bus.on<RefreshMeetingsEvent>([&](const RefreshMeetingsEvent &) { ++refreshes; });
        QStringList said;
        int closed = 0;
        // All three choices are existing repositories, so the expression refers to one of them
        // without copying. The closures count closings and collect toasts, and the bus carries the
        // reload event.
        AudioUploadDialogModel dialog({picker, kind == "throw" ? throwingRepository : kind == "quiet" ? quietRepository : *u.repository, {}},
                                      {[&] { ++closed; }, [&](const QString &t) { said << t; }, &bus});
        QCOMPARE(dialog.buttonText(), QString("Add"));
        QVERIFY(!dialog.canAdd());
        dialog.cubit().acceptDroppedFile("Talk.MP3", mp3WithXing(100));
        QVERIFY(dialog.canAdd());
        QStringList labels;
        // Connected after the file is chosen, so the first label recorded belongs to the upload
        // and must read 0%.
        connect(&dialog, &AudioUploadDialogModel::changed, [&] { labels << dialog.buttonText(); });
        test::await(dialog.cubit().upload());
        QCOMPARE(dialog.status(), status);
        QVERIFY(!dialog.cubit().isUploading());
        QCOMPARE(said, QStringList{toast});
        QCOMPARE(labels.first(), QString("Uploading 0%"));
        QCOMPARE(closed, status == "success" ? 1 : 0);
        // Polled, so that the event may also arrive through the event loop. In the failure rows
        // the expected 0 matches at once.
        QTRY_COMPARE(refreshes, status == "success" ? 1 : 0);
        if (status == "failure") {
            QCOMPARE(dialog.errorMessage(), toast);
            QVERIFY(!dialog.canAdd()); // a valid file must be chosen again
            dialog.cubit().acceptDroppedFile("Talk.MP3", mp3WithXing(100));
            QVERIFY(dialog.canAdd());
            // Choosing a new valid file also clears the old error, so the dialog does not show a
            // message about the previous attempt.
            QVERIFY(dialog.errorMessage().isEmpty());
        } else {
            QVERIFY(labels.contains("Uploading 100%"));
        }
    }

    // The dialog offscreen: the empty zone, a drop of several items taking the first readable
    // one, the chosen file's name as plain text, then "remove"; no QML warnings.
    void dialogView()
    {
        QTemporaryDir dir;
        UploadRig u;
        FilePickerService picker{std::make_unique<test::ScriptedPanel>()};
        AudioUploadDialogModel dialog({picker, *u.repository, {}}, {});
        test::KitEngine kit(QStringLiteral("audioUpload"));
        QQuickItem *view = kit.create("import \"qrc:/Mirel/qml/pages/recording\"\n"
                                      "AudioUploadDialog { width: 480; height: 700 }",
                                      {{"model", QVariant::fromValue<QObject *>(&dialog)}});
        QVERIFY2(view, qPrintable(kit.warnings()));
        // Grabbing the window renders the scene, so layout and visibility are settled before the
        // checks and any warnings from rendering are collected.
        kit.view()->grabWindow();
        QVERIFY(test::findItem(view, "audioUploadBrowse")->isVisible());
        QVERIFY(!test::findItem(view, "audioUploadError")->isVisible());

        // The markup in the name would vanish if the label treated it as rich text. The name needs
        // a file system that allows angle brackets.
        const QString first = writeFile(dir, "<i>first.wav", wavHeader(1000) + QByteArray(1000, 1));
        const QString second = writeFile(dir, "second.mp3", mp3WithXing(10));
        // missing.wav is never written, so it must be skipped without ending the drop. first.wav
        // is then taken, and second.mp3 is ignored although it is valid too.
        test::await(dialog.dropItems({QUrl::fromLocalFile(dir.filePath("missing.wav")), QUrl::fromLocalFile(first),
                                      QUrl::fromLocalFile(second)}));
        QCOMPARE(dialog.fileName(), QString("<i>first.wav"));
        // The pictures are saved only when this variable is set; they are for looking at, and no
        // check compares them.
        const QString grabDir = qEnvironmentVariable("MIREL_GRAB_DIR");
        const QImage chosen = kit.view()->grabWindow();
        if (!grabDir.isEmpty())
            chosen.save(grabDir + QStringLiteral("/audio-upload-file.png"));
        QQuickItem *name = test::findItem(view, "audioUploadFileName");
        QVERIFY(name->isVisible());
        QCOMPARE(name->property("textFormat").toInt(), int(Qt::PlainText));
        QVERIFY(test::findItem(view, "audioUploadRemove")->isVisible());
        // The progress circle that replaces "remove" while uploading: 20, stroke 2, the app's progress colour.
        QQuickItem *progress = test::findItem(view, "audioUploadProgress");
        // Nothing is uploading here, so the circle must be in the item tree even when it is not in
        // use.
        QCOMPARE(progress->property("strokeWidth").toReal(), 2.0);
        QCOMPARE(progress->property("color").value<QColor>(), QColor(0xFF15272D));

        // This file can be read but has the wrong extension, so unlike the missing file it must
        // produce a visible error.
        test::await(dialog.dropItems({QUrl::fromLocalFile(writeFile(dir, "notes.txt", "hello"))}));
        const QImage refused = kit.view()->grabWindow();
        if (!grabDir.isEmpty())
            refused.save(grabDir + QStringLiteral("/audio-upload-refused.png"));
        QVERIFY(test::findItem(view, "audioUploadError")->isVisible());
        QCOMPARE(test::findItem(view, "audioUploadError")->property("text").toString(),
                 QString("Unsupported format. Please select MP3, M4A, or WAV."));
        dialog.removeFile();
        kit.view()->grabWindow();
        QVERIFY(test::findItem(view, "audioUploadBrowse")->isVisible());
        // Checked last, so that it covers warnings from every state the dialog went through.
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    // launchAudioUpload in an engine: the sheet opens over the window; a dropped WAV and "Add"
    // land the bytes in the fake's storage, close the sheet and ask the lists to reload.
    void launchInEngine()
    {
        QTemporaryDir dir;
        UploadRig u;
        auto &audio = fake::AudioUploadRoutes::install(u.rig.service);
        test::KitEngine kit(QStringLiteral("audioLaunch"));
        // Registered before the launch so that the dialog finds this client. The locator takes
        // ownership, hence a second client instead of the rig's own. The factory runs later and
        // refers to `u`, which is declared before the engine and so outlives it.
        ServiceLocator::of(kit.engine()).registerLazySingleton<ApiClient>([&u]() -> std::unique_ptr<ApiClient> {
            return std::make_unique<DioApiClient>(u.dio, QList<Interceptor *>{&u.auth},
                                                  AppConfiguration::fromValues(u.rig.service.baseUrl().toString()),
                                                  *u.rig.cache, u.rig.connectivity);
        });
        int refreshes = 0;
        auto sub = GlobalMembers::of(kit.engine()).eventBus().on<RefreshMeetingsEvent>(
            [&](const RefreshMeetingsEvent &) { ++refreshes; });
        launchAudioUpload(kit.engine());
        QQuickItem *sheet = nullptr;
        // The sheet may appear only after the event loop has run, so the lookup, with its
        // assignment, is repeated until it finds the item.
        QTRY_VERIFY((sheet = kit.find(QStringLiteral("audioUploadDialog"))));
        auto *model = qobject_cast<AudioUploadDialogModel *>(sheet->property("model").value<QObject *>());
        QVERIFY(model);
        const QString wav = writeFile(dir, "memo.wav", wavHeader(2000) + QByteArray(2000, 3));
        test::await(model->dropItems({QUrl::fromLocalFile(wav)}));
        QCOMPARE(model->status(), QString("fileSelected"));
        // add() does not hand back a task to await, so the checks below poll for its effects:
        // first the stored file, then the closed sheet, then the event.
        model->add();
        QTRY_COMPARE(audio.keys(), QStringList{"1-memo.wav"});
        QTRY_VERIFY(!kit.find(QStringLiteral("audioUploadDialog")));
        QTRY_COMPARE(refreshes, 1);
        // 44 header bytes plus 2000 of data.
        QCOMPARE(audio.file("1-memo.wav")->body.size(), 2044);
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }
};

// Starts a GUI application, which the tests that open QML windows need. The moc include below is
// required because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestAudioUpload)
#include "test_audio_upload.moc"
