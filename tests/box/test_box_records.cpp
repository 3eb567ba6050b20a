// Stored bytes of SessionMetadata and ChunkMetadata (golden bytes, round trips, corrupt input),
// the adapter registry, and the JSON and text forms of the recording records.
// Runs with TZ=Europe/Berlin so that local date-times have fixed instants.

#include "data/datasource/local/recording_record_adapters.h"
#include "ground/utils/iso_date_time.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace mirel;
using box::BoxError;

// Compares fixed records with known byte strings in both directions, then feeds damaged bytes to
// the same decoder and expects a BoxError whose text names the fault. The helpers at the top build
// the sample records, and RecordBytes assembles stored bytes field by field through BoxWriter. The
// golden, round-trip and corrupt-input tests share one registry that is filled on first use, so
// they do not depend on running order. The later tests leave the byte format and check the JSON,
// text and log forms of the data classes directly. The metatype declarations let QTest carry the
// records in its data columns.
Q_DECLARE_METATYPE(SessionMetadata)
Q_DECLARE_METATYPE(ChunkMetadata)

namespace {

// The text must parse, because the result is dereferenced without a check. The UTC flag comes from
// the trailing Z in the text, not from this function.
QDateTime utc(const char* iso) { return *parseIsoDateTime(QString::fromLatin1(iso)); }

// Independently computed bytes (little-endian doubles, UTF-8 text with a 32-bit length).
const QByteArray kSessionOpen = QByteArray::fromHex(
    "210900041800000036356630633066666565303132333435363738396162636401040b0000005765656b6c792073"
    "796e6302120090276d6b5679420103010000000000000840040300050300060100000000000000000700080100"
    "00000000000000");
// A record is a tag (0x21 = 32 + type id 1), a field count (9), then for each field its number, a
// value tag and the value. The title has length 0x0c = 12 for 9 characters, since é takes two
// bytes in UTF-8 and ✓ three. Both date-times end in flag byte 00 for local time, and the last
// eight bytes are 2388.0, the elapsed seconds.
const QByteArray kSessionEnded = QByteArray::fromHex(
    "210900041800000036356630633066666565303132333435363738396162636501040c00000052c3a9756e696f6e"
    "20e29c9302120000e20968567942000301000000000000000004030105030006010000000000000000071200404b"
    "456a5679420008010000000000a8a240");
// Tag 0x20 is 32 + type id 0, with seven fields. The path length 0x34 is 52 bytes. Status is the
// last field, so the final eight bytes hold it as a double: 2.0, the index of
// ChunkStatus::uploaded.
const QByteArray kChunk = QByteArray::fromHex(
    "200700041a0000003635663063306666656530313233343536373839616263645f33010418000000363566306330"
    "6666656530313233343536373839616263640204340000002f646174612f617564696f5f7261772f363566306330"
    "6666656530313233343536373839616263642f6368756e6b5f332e70636d030100000000a0ea2a4104120090276d"
    "6b567942010501000000000000004006010000000000000040");

// Leaves out the stored count, elapsed seconds and end time, so the golden bytes also fix what the
// defaults are written as: 0.0 for fields 6 and 8, and a null (tag 00) for field 7.
SessionMetadata openSession() {
    return SessionMetadata(QStringLiteral("65f0c0ffee0123456789abcd"), QStringLiteral("Weekly sync"),
                           utc("2025-03-05T14:30:12.345Z"), 3, false, false);
}

// Elapsed time is independent of the two date-times: they lie 2340.5 seconds apart, while the
// record holds 2388.
SessionMetadata endedSession() {
    // Local (Berlin) times: 14:31 local = 13:31Z, 15:10:00.5 local = 14:10:00.500Z.
    return SessionMetadata(QStringLiteral("65f0c0ffee0123456789abce"), QStringLiteral("Réunion ✓"),
                           *parseIsoDateTime(u"2025-03-05T14:31:00"), 0, true, false, 0, 2388,
                           *parseIsoDateTime(u"2025-03-05T15:10:00.500"));
}

ChunkMetadata chunk() {
    ChunkMetadata c(QStringLiteral("65f0c0ffee0123456789abcd_3"), QStringLiteral("65f0c0ffee0123456789abcd"),
                    QStringLiteral("/data/audio_raw/65f0c0ffee0123456789abcd/chunk_3.pcm"), 882000,
                    utc("2025-03-05T14:30:12.345Z"), 2);
    // The constructor call above sets no status, so it is assigned here. A value other than the
    // default makes the golden bytes show that the field is really written.
    c.status = ChunkStatus::uploaded;
    return c;
}

// The adapters are registered by the initializer of a second static, which runs once on the first
// call; later calls return the same filled registry. Registration order does not follow the type
// ids.
box::AdapterRegistry& registry() {
    static box::AdapterRegistry r;
    static bool once = [] {
        r.registerAdapter(std::make_shared<ChunkMetadataAdapter>());
        r.registerAdapter(std::make_shared<SessionMetadataAdapter>());
        return true;
    }();
    (void)once;
    // The cast above uses the flag for nothing; it keeps the compiler from warning about an unused
    // variable.
    return r;
}

// Equal field values including each date-time's UTC-or-local flag.
void compareSessions(const SessionMetadata& a, const SessionMetadata& b) {
    // Two QDateTime values are equal when they mean the same instant, even if one is UTC and the
    // other local. The flags are therefore compared separately below. A failing QCOMPARE returns
    // from this helper only, not from the test that called it.
    QCOMPARE(a, b);
    QCOMPARE(a.createdAt.timeSpec(), b.createdAt.timeSpec());
    QCOMPARE(a.endTime.has_value(), b.endTime.has_value());
    // Reading b.endTime is valid here because the line before has already returned if just one of
    // the two is set.
    if (a.endTime) QCOMPARE(a.endTime->timeSpec(), b.endTime->timeSpec());
}

// Builds stored bytes field by field, for inputs the adapters never write.
struct RecordBytes {
    // Holds the bytes written so far. The field methods append to it and return the object, so
    // that a record can be built in one chained expression.
    box::BoxWriter w;
    // The count is written as given and is not compared with the fields that follow. Tests use
    // this to announce more or fewer fields than they add.
    RecordBytes(int tag, int count) {
        w.writeByte(quint8(tag));
        w.writeByte(quint8(count));
    }
    RecordBytes& text(int field, const QString& v) { w.writeByte(quint8(field)); w.writeText(v); return *this; }
    RecordBytes& integer(int field, qint64 v) { w.writeByte(quint8(field)); w.writeInteger(v); return *this; }
    RecordBytes& boolean(int field, bool v) { w.writeByte(quint8(field)); w.writeBool(v); return *this; }
    RecordBytes& date(int field, const QDateTime& v) { w.writeByte(quint8(field)); w.writeDateTime(v); return *this; }
    // Writes an explicit null, which differs in bytes from leaving the field out: the field number
    // is present and counts towards the total.
    RecordBytes& null(int field) { w.writeByte(quint8(field)); w.writeNull(); return *this; }
    // Appends the hex bytes without adding a field number or a value tag, so the text must contain
    // both. For example "2807" is field 40 with value tag 7.
    RecordBytes& raw(const QByteArray& hex) { for (char c : QByteArray::fromHex(hex)) w.writeByte(quint8(c)); return *this; }
    QByteArray bytes() const { return w.bytes(); }
};

// The six required SessionMetadata fields (count given by the caller).
RecordBytes sessionBase(int count) {
    // A count above 6 obliges the caller to append the difference: sessionBase(9) needs three more
    // fields. A count of 5 makes the reader stop before field 5.
    RecordBytes b(33, count);
    b.text(0, "s1").text(1, "T").date(2, utc("2025-03-05T14:30:12.345Z")).integer(3, 4).boolean(4, false).boolean(5, true);
    return b;
}

// All seven chunk fields are present and well formed, so that the status index alone decides
// whether the record can be read.
RecordBytes chunkWithStatus(qint64 status) {
    RecordBytes b(32, 7);
    b.text(0, "c").text(1, "s").text(2, "/p").integer(3, 10).date(4, utc("2025-03-05T14:30:12.345Z")).integer(5, 0).integer(6, status);
    return b;
}

// Takes the array by value, so the golden constants stay unchanged when a row damages a copy of
// them.
QByteArray replaceByte(QByteArray b, int at, char v) { b[at] = v; return b; }

}  // namespace

class TestBoxRecords : public QObject {
    Q_OBJECT

private slots:
    // ---- golden bytes and round trips

    void sessionGoldenBytes_data() {
        QTest::addColumn<SessionMetadata>("session");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("unfinished, UTC created, no end time") << openSession() << kSessionOpen;
        QTest::newRow("ended, local times, UTF-8 title") << endedSession() << kSessionEnded;
    }
    void sessionGoldenBytes() {
        QFETCH(SessionMetadata, session);
        QFETCH(QByteArray, bytes);
        // Both directions are checked against the fixed bytes. A round trip alone would miss an
        // error that the writer and the reader share.
        QCOMPARE(registry().encode(session).toHex(), bytes.toHex());
        compareSessions(registry().decode<SessionMetadata>(bytes), session);
    }

    void chunkGoldenBytes() {
        QCOMPARE(registry().encode(chunk()).toHex(), kChunk.toHex());
        const ChunkMetadata back = registry().decode<ChunkMetadata>(kChunk);
        QCOMPARE(back, chunk());
        QCOMPARE(back.createdAt.timeSpec(), Qt::UTC);
        // The JSON form names the status by text, whereas the stored bytes hold its index.
        QCOMPARE(QString::fromStdString(back.toJson()["status"].get<std::string>()), u"ChunkStatus.uploaded"_qs);
    }

    void roundTrip_data() {
        QTest::addColumn<SessionMetadata>("session");
        SessionMetadata big = openSession();
        // Integers are stored as doubles. Above 2^53 = 9007199254740992 neighbouring whole numbers
        // can no longer all be told apart, so this is the last magnitude up to which each integer
        // is exact.
        big.totalChunks = qint64(1) << 53;        // largest exactly held by a double's mantissa
        big.chunksStoredCount = -(qint64(1) << 53);
        big.elapsedSeconds = 7199;
        QTest::newRow("integers at the 53-bit limit") << big;
        SessionMetadata mixed = openSession();
        // One millisecond before the epoch in UTC is 00:59:59.999 on 1 January 1970 in Berlin. The
        // case needs a negative millisecond value and the local flag to survive together.
        mixed.endTime = QDateTime::fromMSecsSinceEpoch(-1, Qt::LocalTime);  // before the epoch, local
        // A null QString compares equal to an empty one, so the test does not depend on which of
        // the two the reader returns.
        mixed.title = QString();
        QTest::newRow("empty title, local end before the epoch") << mixed;
        SessionMetadata all = endedSession();
        // endedSession() has already set endEventSent, so both flags are true here and the end
        // time is present too.
        all.endEventAckReceived = true;
        all.chunksStoredCount = 12;
        QTest::newRow("every flag set") << all;
    }
    void roundTrip() {
        QFETCH(SessionMetadata, session);
        compareSessions(registry().decode<SessionMetadata>(registry().encode(session)), session);
    }

    void chunkStatusesRoundTrip() {
        // Goes through the list of enum values instead of naming them, so a status added to that
        // list is covered without a change here.
        for (ChunkStatus s : wire::enumValues<ChunkStatus>()) {
            ChunkMetadata c = chunk();
            c.status = s;
            QCOMPARE(registry().decode<ChunkMetadata>(registry().encode(c)).status, s);
        }
    }

    void invalidDateTimeIsNotWritten() {
        SessionMetadata s = openSession();
        // A default-constructed QDateTime is invalid and has no instant to store, so encoding has
        // to throw instead of writing some substitute.
        s.createdAt = QDateTime();
        QVERIFY_THROWS_EXCEPTION(BoxError, registry().encode(s));
    }

    // ---- reading rules

    void laterDuplicateWinsAndUnknownFieldsAreSkipped() {
        // The count of 9 is the six base fields plus the three appended next: a second title and
        // two fields with numbers the session record does not use.
        RecordBytes b = sessionBase(9);
        b.text(1, "Later title").text(40, "from a newer build").integer(99, 5);
        const SessionMetadata s = registry().decode<SessionMetadata>(b.bytes());
        QCOMPARE(s.title, u"Later title"_qs);
        QCOMPARE(s.totalChunks, 4);
        // Field 5 was true in the base, so the two skipped values did not disturb what was read
        // before them.
        QVERIFY(s.endEventAckReceived);
    }

    void optionalSessionFieldsDefault_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("fields 6 to 8 missing") << sessionBase(6).bytes();
        // A null in these fields must read like an absent field: 0 for the two counters and no
        // value for the end time.
        QTest::newRow("fields 6 to 8 null") << sessionBase(9).null(6).null(7).null(8).bytes();
    }
    void optionalSessionFieldsDefault() {
        QFETCH(QByteArray, bytes);
        const SessionMetadata s = registry().decode<SessionMetadata>(bytes);
        QCOMPARE(s.chunksStoredCount, 0);
        QCOMPARE(s.elapsedSeconds, 0);
        QVERIFY(!s.endTime);
    }

    void corruptInputFailsOneRead_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        // Even the record tag is missing, so the error is about the first byte.
        QTest::newRow("empty") << QByteArray() << "needs 1 bytes";
        QTest::newRow("store value tag, not a record") << replaceByte(kSessionOpen, 0, 4) << "not a record tag";
        // The tag byte is 32 plus the type id, so 39 asks for type id 7, which the shared registry
        // does not have.
        QTest::newRow("type id without adapter") << replaceByte(kSessionOpen, 0, char(32 + 7)) << "no adapter for type id 7";
        // Fields 0 and 1 are text in both records, so reading only fails at field 2, a date-time
        // in the session and the file path in a chunk.
        QTest::newRow("session bytes read as chunk") << replaceByte(kSessionOpen, 0, 32) << "field 2 (filePath): expected text, found date-time";
        QTest::newRow("field count beyond the bytes") << replaceByte(kSessionOpen, 1, char(200)) << "200 fields announced";
        // Field 0, text tag, length ffffffff and a single byte of content. The length has to be
        // checked against the remaining bytes before it is used.
        QTest::newRow("text length beyond the buffer")
            << RecordBytes(33, 1).raw("0004ffffffff41").bytes() << "text length 4294967295 exceeds";
        QTest::newRow("status 9") << chunkWithStatus(9).bytes() << "index 9 outside 0..3";
        QTest::newRow("status -1") << chunkWithStatus(-1).bytes() << "index -1 outside 0..3";
        // A field with an unknown number is skipped by means of its value tag, which tells how
        // long the value is. With an unknown tag there is no length to skip, so the read must
        // fail.
        QTest::newRow("unsupported value tag in an unknown field")
            << sessionBase(7).raw("2807").bytes() << "unsupported value tag 7";
        // The bytes hold six fields but announce five, so field 5 is never read. The expected text
        // shows that the missing field is reported ahead of the unread rest.
        QTest::newRow("required field missing") << sessionBase(5).bytes() << "field 5 (endEventAckReceived): missing";
        QTest::newRow("required field of the wrong kind")
            << RecordBytes(33, 1).integer(0, 1).bytes() << "field 0 (sessionId): expected text, found integer";
        // The pair 04 03 is field 4 with the boolean tag, and the byte two places on is its value.
        // Only 0 and 1 are valid there.
        QTest::newRow("boolean byte 2") << replaceByte(kSessionOpen, kSessionOpen.indexOf(QByteArray::fromHex("0403")) + 2, 2)
                                        << "boolean byte 2";
        // The text is two bytes long: c3 opens a two-byte UTF-8 sequence, but 28 is not a
        // continuation byte.
        QTest::newRow("text not UTF-8") << RecordBytes(33, 1).raw("000402000000c328").bytes() << "not valid UTF-8";
        // The eight bytes are the double 0.5, which cannot become an integer without loss.
        QTest::newRow("integer not a whole number")
            << RecordBytes(33, 1).raw("0301000000000000e03f").bytes() << "not a whole number";
        // NaN needs its own row because comparisons with it are false, so a range check alone can
        // let it through.
        QTest::newRow("integer NaN") << RecordBytes(33, 1).raw("0301000000000000f87f").bytes() << "not a whole number";
        QTest::newRow("date-time flag 2") << RecordBytes(33, 1).raw("0212000000000000000002").bytes() << "UTC flag 2";
        // The double is positive infinity with a valid UTC flag, so the value itself must be
        // refused.
        QTest::newRow("date-time beyond the range")
            << RecordBytes(33, 1).raw("021200000000000000f07f01").bytes() << "out of range";
        QTest::newRow("bytes after the record") << kChunk + QByteArray(1, '\0') << "1 bytes left after the record";
    }
    void corruptInputFailsOneRead() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        try {
            // The first byte chooses the requested type, so the session bytes retagged as 32 are
            // read as a chunk. The empty row must be tested for first, as it has no byte 0; it
            // takes the session branch.
            if (!bytes.isEmpty() && quint8(bytes[0]) == 32)
                registry().decode<ChunkMetadata>(bytes);
            else
                registry().decode<SessionMetadata>(bytes);
            QFAIL("the read succeeded");
        } catch (const BoxError& e) {
            // Matching a part of the message makes sure that the read failed for the intended
            // reason and not at some earlier damage.
            QVERIFY2(e.text().contains(error), qPrintable(e.text()));
        }
    }

    void everyTruncationFails_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("session without end time") << kSessionOpen;
        QTest::newRow("session with end time") << kSessionEnded;
        QTest::newRow("chunk") << kChunk;
    }
    void everyTruncationFails() {
        QFETCH(QByteArray, bytes);
        const bool isChunk = quint8(bytes[0]) == 32;
        // Runs over the proper prefixes, from 0 bytes to one less than the full size; the complete
        // record is left out because it must succeed.
        for (qsizetype n = 0; n < bytes.size(); ++n) {
            // A copy of exactly n bytes, so that a read past the end is seen by sanitizers.
            const QByteArray cut(bytes.constData(), n);
            bool failed = false;
            try {
                if (isChunk) registry().decode<ChunkMetadata>(cut);
                else registry().decode<SessionMetadata>(cut);
            } catch (const BoxError&) {
                // Only BoxError counts as a refusal. An exception of another type leaves the loop
                // and fails the test.
                failed = true;
            }
            QVERIFY2(failed, qPrintable(QStringLiteral("a cut at %1 bytes was read").arg(n)));
        }
    }

    // ---- adapter registry

    void registryRefusesASecondCodecForATakenId() {
        // Same type id and same behaviour as its base, but a different C++ type. Equality of
        // adapters must look at the type, or this one would pass as the codec already registered.
        struct OtherSessionAdapter : SessionMetadataAdapter {};
        box::AdapterRegistry r;
        r.registerAdapter(std::make_shared<SessionMetadataAdapter>());
        r.registerAdapter(std::make_shared<SessionMetadataAdapter>());  // the same codec again: accepted
        QVERIFY(r.isAdapterRegistered(1));
        QVERIFY(!r.isAdapterRegistered(0));
        QVERIFY_THROWS_EXCEPTION(BoxError, r.registerAdapter(std::make_shared<OtherSessionAdapter>()));
        QVERIFY(SessionMetadataAdapter() == SessionMetadataAdapter());
        QVERIFY(!(SessionMetadataAdapter() == OtherSessionAdapter()));
        // The hash comes from the type id alone, here 1, which is consistent with equality:
        // adapters that compare equal have the same id.
        QCOMPARE(SessionMetadataAdapter().hash(), std::hash<int>{}(1));

        // The tag must fit one byte: 32 + 223 = 255 is the last that does, and 32 + 224 = 256 does
        // not. The overrides exist so that the class can be instantiated; the constructor is
        // expected to throw.
        struct OutOfRange : box::RecordAdapter<int> {
            OutOfRange() : RecordAdapter(224) {}
            QString recordName() const override { return "int"; }
            int read(box::BoxReader&) const override { return 0; }
            void write(box::BoxWriter&, const int&) const override {}
        };
        QVERIFY_THROWS_EXCEPTION(BoxError, OutOfRange());
    }

    // ---- JSON and text forms

    void sessionJsonAndText_data() {
        QTest::addColumn<SessionMetadata>("session");
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("text");
        // Duration is derived, not stored: with no elapsed time, 3 chunks give 30 seconds. An
        // absent end time is written as null in both forms instead of being left out.
        QTest::newRow("no end time")
            << openSession()
            << R"({"sessionId":"65f0c0ffee0123456789abcd","title":"Weekly sync","createdAt":"2025-03-05T14:30:12.345Z","endTime":null,"totalChunks":3,"chunksStoredCount":0,"endEventSent":false,"endEventAckReceived":false,"elapsedSeconds":0,"durationSeconds":30})"
            << "SessionMetadata(id: 65f0c0ffee0123456789abcd, title: Weekly sync, chunks: 3, stored: 0, elapsed: 0s, duration: 30s, endTime: null, endAck: false)";
        // Local times are written without a zone suffix, while UTC times end in Z. The duration
        // equals the elapsed 2388 seconds although there are no chunks.
        QTest::newRow("ended, local end time")
            << endedSession()
            << R"({"sessionId":"65f0c0ffee0123456789abce","title":"Réunion ✓","createdAt":"2025-03-05T14:31:00.000","endTime":"2025-03-05T15:10:00.500","totalChunks":0,"chunksStoredCount":0,"endEventSent":true,"endEventAckReceived":false,"elapsedSeconds":2388,"durationSeconds":2388})"
            << "SessionMetadata(id: 65f0c0ffee0123456789abce, title: Réunion ✓, chunks: 0, stored: 0, elapsed: 2388s, duration: 2388s, endTime: 2025-03-05T15:10:00.500, endAck: false)";
    }
    void sessionJsonAndText() {
        QFETCH(SessionMetadata, session);
        QFETCH(QString, json);
        QFETCH(QString, text);
        // Comparing the dumped text, not parsed objects, also fixes the order of the keys and the
        // unescaped UTF-8 title.
        QCOMPARE(QString::fromStdString(session.toJson().dump()), json);
        QCOMPARE(session.toString(), text);
    }

    void durationSeconds_data() {
        QTest::addColumn<qint64>("elapsed");
        QTest::addColumn<qint64>("chunks");
        QTest::addColumn<qint64>("duration");
        QTest::newRow("elapsed wins when positive") << qint64(42) << qint64(3) << qint64(42);
        QTest::newRow("no elapsed: chunks x 10") << qint64(0) << qint64(3) << qint64(30);
        // A negative elapsed time is treated like zero, so the estimate of 10 seconds per chunk
        // applies: 3 x 10 = 30.
        QTest::newRow("negative elapsed: chunks x 10") << qint64(-5) << qint64(3) << qint64(30);
        QTest::newRow("nothing") << qint64(0) << qint64(0) << qint64(0);
    }
    void durationSeconds() {
        QFETCH(qint64, elapsed);
        QFETCH(qint64, chunks);
        QFETCH(qint64, duration);
        SessionMetadata s = openSession();
        s.elapsedSeconds = elapsed;
        s.totalChunks = chunks;
        QCOMPARE(s.durationSeconds(), duration);
    }

    void chunkJsonAndText() {
        // The retry count is left out here, so this test also fixes the defaults: no retries and
        // status pending.
        ChunkMetadata c(QStringLiteral("c1"), QStringLiteral("s1"), QStringLiteral("/a/b.pcm"), 882000,
                        utc("2025-03-05T14:30:12.345Z"));
        QCOMPARE(c.status, ChunkStatus::pending);
        QCOMPARE(QString::fromStdString(c.toJson().dump()),
                 uR"({"chunkId":"c1","sessionId":"s1","filePath":"/a/b.pcm","sizeBytes":882000,"createdAt":"2025-03-05T14:30:12.345Z","retryCount":0,"status":"ChunkStatus.pending"})"_qs);
        QCOMPARE(c.toString(), u"ChunkMetadata(id: c1, session: s1, status: ChunkStatus.pending, retries: 0)"_qs);
    }

    void voiceNoteData() {
        const VoiceNoteData fresh;
        QVERIFY(!fresh.id && !fresh.title);
        // A new object stamps itself with the current time. The five-second margin allows for the
        // time between construction and this check.
        QVERIFY(fresh.createdAt && qAbs(fresh.createdAt->secsTo(QDateTime::currentDateTime())) < 5);
        QCOMPARE(currentLocalTimeText(*parseIsoDateTime(u"2025-03-05T14:07:00")), u"05 Mar 2025, 02:07 PM"_qs);

        const VoiceNoteData read = VoiceNoteData::fromJson(Json::parse(R"({"id":"v1","title":null,"createdAt":"2025-03-05T14:30:12.345Z"})"));
        QCOMPARE(read.id, u"v1"_qs);
        QVERIFY(!read.title && !read.localTime);  // absent keys stay absent, no fresh defaults
        // An absent key and an explicit null both come back as null, so writing an object again
        // adds keys that its input did not have.
        QCOMPARE(QString::fromStdString(read.toJson().dump()),
                 uR"({"id":"v1","title":null,"localTime":null,"createdAt":"2025-03-05T14:30:12.345Z"})"_qs);

        VoiceNoteData target = read;
        VoiceNoteData source = fresh;
        source.id = QStringLiteral("other");
        source.title = QStringLiteral("Renamed");
        // Copies the title and creation time from the source but leaves the target's own id in
        // place.
        target.clone(source);
        QCOMPARE(target.id, u"v1"_qs);
        QCOMPARE(target.title, u"Renamed"_qs);
        QCOMPARE(target.createdAt, source.createdAt);

        QVERIFY(!wire::readResult<VoiceNoteData>(Json::parse(R"({"title": 5})")));
        const auto badDate = wire::readResult<VoiceNoteData>(Json::parse(R"({"createdAt": "yesterday"})"));
        // The error carries the path of the offending key, so a caller can tell which field was
        // bad.
        QVERIFY(!badDate && badDate.error->path() == "$.createdAt");
    }

    void captionItems() {
        const OpenAiTextModel item = OpenAiTextModel::fromJson(Json::parse(R"({"itemId":"i1","time":"01:05"})"));
        // Missing text keys read as empty strings, whereas a missing timestamp stays absent and is
        // written as null.
        QCOMPARE(item.actualText, u""_qs);
        QCOMPARE(item.translation, u""_qs);
        QVERIFY(!item.timestamp);
        QCOMPARE(QString::fromStdString(item.toJson().dump()),
                 uR"({"itemId":"i1","actualText":"","translation":"","time":"01:05","timestamp":null})"_qs);

        OpenAiTextModel withStamp = item;
        withStamp.timestamp = QStringLiteral("t0");
        // Without a fourth argument the old timestamp is kept; the last check passes one and gets
        // it back. The item id is carried over in both cases.
        const OpenAiTextModel kept = withStamp.copyWith("hello", "hallo", "01:06");
        QCOMPARE(kept.itemId, u"i1"_qs);
        QCOMPARE(kept.timestamp, u"t0"_qs);
        QCOMPARE(kept.actualText, u"hello"_qs);
        QCOMPARE(withStamp.copyWith("a", "b", "c", QStringLiteral("t1")).timestamp, u"t1"_qs);
    }

    void sttTokenResponse() {
        const auto ok = wire::readResult<SttTokenResponse>(Json::parse(R"({"access_token":"ya29.secret","projectId":"p-1"})"));
        QVERIFY(ok);
        QCOMPARE(ok.value->accessToken, u"ya29.secret"_qs);
        QCOMPARE(ok.value->projectId, u"p-1"_qs);
        // Neither the token nor the project id is required: an object holding just the expiry is
        // accepted. The expiry must be text, so the number in the next case is refused.
        QVERIFY(wire::readResult<SttTokenResponse>(Json::parse(R"({"expires_at":"2025-03-05T15:00:00Z"})")));
        const auto bad = wire::readResult<SttTokenResponse>(Json::parse(R"({"access_token":"x","expires_at":1741186800})"));
        QVERIFY(!bad && bad.error->path() == "$.expires_at");

        // The token never reaches a log form.
        QString logged;
        // There are three ways to a log: the debug stream, logText() and redactedJson(). The
        // sample token contains the word searched for, so the checks cover each of them.
        QDebug(&logged) << *ok.value;
        QVERIFY(!logged.contains(u"secret") && !ok.value->logText().contains(u"secret"));
        QVERIFY(ok.value->redactedJson().dump().find("secret") == std::string::npos);
    }

    void chunkDataOwnsItsBytes() {
        QByteArray buffer("\x01\x02\x03", 3);
        // fromRawData() does not copy, so this array still points into buffer. ChunkData has to
        // make its own copy; otherwise the overwrite below would turn its first byte into 7f.
        const QByteArray unowned = QByteArray::fromRawData(buffer.constData(), buffer.size());
        const ChunkData data(QStringLiteral("c1"), unowned);
        buffer[0] = '\x7f';  // the caller reuses its buffer
        QCOMPARE(data.chunks(), QByteArray("\x01\x02\x03", 3));
        // The bytes appear in JSON as an array of numbers, not as text.
        QCOMPARE(QString::fromStdString(data.toJson().dump()), uR"({"chunkId":"c1","chunks":[1,2,3]})"_qs);

        QString logged;
        QDebug(&logged) << data;
        // The log form gives the size and not the content. The trim removes the space that QDebug
        // may put after a value.
        QCOMPARE(logged.trimmed(), u"ChunkData(id: c1, 3 bytes)"_qs);
    }
};

// Runs without a GUI application object. The include of the .moc file below is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestBoxRecords)
#include "test_box_records.moc"
