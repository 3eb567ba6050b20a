/*
 * Answers the demo's HTTP API from one in-memory state per service. Installing builds that state
 * from a JSON resource, registers the picture and the icons, and passes the account routes a
 * function that looks a request up in the route table. The lookup picks the matching entry with
 * the fewest path variables and calls its handler, which reads or changes the state and builds the
 * answer. Generated meeting times are computed from the start moment, so the lists look current
 * whenever the service runs. The same table, without its handlers, is published as a catalogue of
 * sample requests.
 */
#include "demo_routes.h"
#include "transcript_socket.h"

#include "account_routes.h"
#include "appcast_routes.h"
#include "demo_insights.h"
#include "demo_media.h"
#include "fake_scripts.h"
#include "upload_socket.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QHash>
#include <QSet>
#include <memory>
#include <tuple>
#include <QStringList>
#include <chrono>
#include <functional>
#include <stdexcept>

namespace mirel::fake {

namespace {
using OJson = nlohmann::ordered_json;
using Vars = QHash<QString, QString>;

std::string s(const QString &text) { return text.toStdString(); }
// Anything that is not a JSON string, null included, reads as an empty QString. Handlers lean on
// this together with value(key, OJson()): a missing field and a null one both end up empty, and
// get<std::string>(), which would throw on another type, is not reached.
QString q(const OJson &value) { return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString(); }

// The ordered JSON type keeps its keys in insertion order, so fields go out in the order in which
// the handlers list them.
Answer ok(const OJson &body) { return Answer::json(QByteArray::fromStdString(body.dump())); }
Answer notFound(const char *what) { return Answer::failure(404, QByteArray::fromStdString(OJson{{"detail", what}}.dump())); }
Answer done(const char *message) { return ok(OJson{{"success", true}, {"message", message}}); }

// The sample upload of the route catalogue: the three fields, then the demo PDF.
constexpr const char *kDemoUploadSampleType = "multipart/form-data; boundary=demo-upload-boundary";
QByteArray demoUploadSample()
{
    QByteArray body;
    const auto field = [&body](const char *name, const char *value) {
        body += QByteArray("--demo-upload-boundary\r\nContent-Disposition: form-data; name=\"") + name + "\"\r\n\r\n"
            + value + "\r\n";
    };
    // The part order matches what DemoState::upload insists on. The empty meeting_id still has to
    // be sent as a part of its own: upload counts four parts, and leaving one out would turn this
    // sample into a 422.
    field("source_type", "space");
    field("meeting_id", "");
    field("space_id", "demo-space-1");
    // A part's header block ends with an empty line, and the line break in front of a boundary
    // belongs to the boundary, not to the PDF's bytes.
    body += "--demo-upload-boundary\r\nContent-Disposition: form-data; name=\"file\"; filename=\"demo-document.pdf\"\r\n"
            "Content-Type: application/pdf\r\n\r\n"
        + demoPdf() + "\r\n--demo-upload-boundary--\r\n";
    return body;
}

// A sample multipart body of the route catalogue: plain fields, then one file part.
QByteArray demoMultipartSample(const QList<std::pair<const char *, const char *>> &fields, const char *fileField,
                               const char *fileName, const char *fileType, const QByteArray &fileBytes)
{
    // The boundary written here is the one named in kDemoUploadSampleType, so a route that uses
    // this sample must also take that content type. With an empty field list the body is the file
    // part alone, which is how the picture upload uses it.
    QByteArray body;
    for (const auto &[name, value] : fields)
        body += QByteArray("--demo-upload-boundary\r\nContent-Disposition: form-data; name=\"") + name + "\"\r\n\r\n"
            + value + "\r\n";
    body += QByteArray("--demo-upload-boundary\r\nContent-Disposition: form-data; name=\"") + fileField
        + "\"; filename=\"" + fileName + "\"\r\nContent-Type: " + fileType + "\r\n\r\n" + fileBytes
        + "\r\n--demo-upload-boundary--\r\n";
    return body;
}

OJson bodyOf(const RecordedRequest &r)
{
    // The false switches exceptions off, so unreadable JSON gives a discarded value instead of a
    // throw. That value becomes an empty object, and an empty or broken body then runs through a
    // handler's value(...) defaults like a body without fields.
    OJson body = OJson::parse(r.body.toStdString(), nullptr, false);
    return body.is_discarded() ? OJson::object() : body;
}

int queryInt(const RecordedRequest &r, const char *key, int fallback)
{
    // toInt leaves okNumber false for a missing, empty or non-numeric value, so all of these give
    // the fallback. Zero and negative numbers do parse and pass through; the callers raise them to
    // 1 with std::max.
    bool okNumber = false;
    const int value = r.query.queryItemValue(QString::fromLatin1(key)).toInt(&okNumber);
    return okNumber ? value : fallback;
}

// A query value as a service reads a form-encoded query: "+" is a blank (the app's HTTP layer
// writes the blank of a day bound that way), percent escapes decoded.
QString formValue(const RecordedRequest &r, const QString &key)
{
    // The order of the steps matters. Fetched fully encoded, a real plus is still %2B here, so the
    // replacement touches the pluses that mean a blank and no others; decoding first would mix the
    // two. "2025-03-05+09:00:00" becomes "2025-03-05 09:00:00", while "%2B02:00" comes out as
    // "+02:00", which boundOf can read as a zone.
    QByteArray raw = r.query.queryItemValue(key, QUrl::FullyEncoded).toUtf8();
    raw.replace('+', ' ');
    return QUrl::fromPercentEncoding(raw);
}

// The state of one demo service.
class DemoState : public QObject {
public:
    // The state is a child of the service, so Qt destroys it along with the service, and user()
    // and some handlers find the service again through parent(). The lists are copied out of data
    // and live apart from it afterwards: deleting a space changes spaces and leaves data["spaces"]
    // as loaded.
    DemoState(FakeService *service, const QDateTime &start)
        : QObject(service), service(*service), data(demoData()), startedAt(start)
    {
        sinceStart.start();
        const OJson dated = demoMeetingsAround(start);
        meetings = dated["recent"];
        ongoing = dated["ongoing"];
        upcoming = dated["upcoming"];
        spaces = data["spaces"];
        notifications = notificationsBefore(data["notifications"], start);
        documents = data["documents"];
        notes = OJson::array({data["note"]});
    }

    FakeService &service;
    // The meeting made for each recording session that ended (POST /audio/end).
    QHash<QString, QString> recordingMeetings;

    // Meeting insights and their generation; the notes of every meeting (GET /notes/).
    DemoInsights insights;
    OJson notes;

    // The parsed data file, private to this state. Handlers write to parts of it, such as the
    // user, the profile, the chats and the today sections, and several routes answer straight from
    // it, so a change shows in the next answer.
    OJson data;
    // Recent, running and coming meetings are held in separate lists. meeting(), removeMeeting(),
    // the date range and the search each walk all three, so a further list would have to be added
    // in all of these places.
    OJson meetings, ongoing, upcoming, spaces, notifications, documents;
    // Shared by every id that nextId makes and by the paths of uploaded pictures, so numbers are
    // not consecutive within one kind: an added meeting may be demo-adhoc-1 and the next recording
    // demo-recording-2.
    int counter = 0;
    // How long POST /documents/ takes to answer (PUT /demo/faults/upload-delay), so that an
    // upload can be cancelled while it is in flight.
    std::chrono::milliseconds uploadDelay{0};
    // now() adds the elapsed time of sinceStart to this, so a service given a start in the past or
    // the future has a clock that runs on from that moment instead of jumping to the system's
    // time.
    QDateTime startedAt;
    QElapsedTimer sinceStart;

    // The demo's present moment: its start plus the time the service has run.
    QDateTime now() const { return startedAt.addMSecs(sinceStart.elapsed()); }

    // The notifications newest first, dated back from `start` five hours apart (the newest seven
    // minutes before it), so the list spans today, yesterday and the days before.
    static OJson notificationsBefore(OJson list, const QDateTime &start)
    {
        // Rows are dated in the order in which they stand in the list: the first gets 7 minutes
        // before start, the second 307, the third 607. File order therefore decides which one is
        // newest, and any timestamp from the file is overwritten.
        qint64 minutesBack = 7;
        for (OJson &n : list) {
            n["timestamp"] = s(start.toUTC().addSecs(-minutesBack * 60).toString(Qt::ISODate));
            minutesBack += 5 * 60;
        }
        return list;
    }

    // PUT /demo/live-meeting: while off, GET /meetings/ongoing answers no meeting, so Today shows
    // the next meeting under UP NEXT instead of the live one.
    bool liveMeetingOn = true;

    // A "done" or "removed" item leaves every Today section.
    bool dropTodayItem(const QString &uuid)
    {
        // Goes through all four sections even after a hit, since the same item may stand in more
        // than one. A section is rebuilt and then put back, which avoids erasing while iterating.
        // The result tells the status route whether to answer 404.
        bool found = false;
        for (const char *key : {"your_next", "dependencies", "watch", "cos_noticed"}) {
            OJson &list = data["today"][key];
            OJson kept = OJson::array();
            for (const OJson &item : list) {
                if (q(item.value("item_uuid", OJson())) == uuid)
                    found = true;
                else
                    kept.push_back(item);
            }
            list = std::move(kept);
        }
        return found;
    }

    // ---- join settings and meetings added by link ----

    // A meeting made by POST /meetings/: upcoming (in start order) when it starts later than now,
    // else ongoing.
    void addCreatedMeeting(const OJson &m)
    {
        // A missing or unreadable start counts as running now. Otherwise one pass copies upcoming
        // and puts the meeting in front of the first one that starts strictly later, so among
        // equal starts the new one comes last. Rows without a readable start are passed over in
        // the comparison, and a meeting later than all others is appended at the end.
        const std::optional<QDateTime> at = startOf(m);
        if (!at || *at <= now()) {
            ongoing.push_back(m);
            return;
        }
        OJson list = OJson::array();
        bool placed = false;
        for (const OJson &other : upcoming) {
            const std::optional<QDateTime> otherAt = startOf(other);
            if (!placed && otherAt && *at < *otherAt) {
                list.push_back(m);
                placed = true;
            }
            list.push_back(other);
        }
        if (!placed)
            list.push_back(m);
        upcoming = std::move(list);
    }

    // The user, its picture on this service's address.
    OJson user() const
    {
        // The picture has to go out as an absolute address, and the service's address is known
        // only once it listens, so the path is resolved against baseUrl() at each call. The links
        // replace whatever the data file has under "linked", so linking or disconnecting a tool
        // shows in the next answer.
        OJson out = data["user"];
        if (auto *service = qobject_cast<FakeService *>(parent()))
            out["picture"] = s(service->baseUrl().resolved(QUrl(picturePath.isEmpty() ? QString::fromLatin1(kDemoPicturePath) : picturePath)).toString());
        out["linked"] = linked;
        return out;
    }

    // Picture uploads, tool links, the voice check
    OJson linked = OJson{{"whatsapp", false}, {"slack", true}, {"jira", false}};
    QString picturePath; // the last uploaded picture, served by the service; empty: the demo's
    int voiceMisses = 0; // voice checks still to answer as a miss

    // POST /authentication/update-picture: the part "file" becomes the picture, served publicly
    // at a new address.
    Answer uploadPicture(const RecordedRequest &r)
    {
        auto *service = qobject_cast<FakeService *>(parent());
        for (const MultipartPart &part : multipartParts(r)) {
            // A field called "file" that carries no file name is not an upload and is passed over.
            // The first usable part ends the loop; without one the request falls through to the
            // 422.
            if (part.name != "file" || !part.fileName)
                continue;
            // The counter gives an upload a path of its own, so it does not replace what an
            // earlier address serves. user() reads picturePath, so the new picture shows in
            // /authentication/me from the next request on.
            picturePath = QStringLiteral("/demo/images/uploaded-%1.jpg").arg(++counter);
            // Answer::json serves here to wrap raw bytes, so the content type is set by hand
            // afterwards, as it is for the demo picture and the icons.
            Answer image = Answer::json(part.body);
            image.contentType = part.contentType.isEmpty() ? QByteArray("image/jpeg") : part.contentType;
            service->allowWithoutBearer(picturePath);
            service->serve("GET", picturePath, image);
            return ok(OJson{{"picture", s(service->baseUrl().resolved(QUrl(picturePath)).toString())}});
        }
        return Answer::failure(422, QByteArray(R"({"detail":"file required"})"));
    }

    // POST /auth/verify-voice: both fields required; a match unless a miss was asked for.
    Answer verifyVoice(const RecordedRequest &r)
    {
        QString expected;
        bool audio = false;
        for (const MultipartPart &part : multipartParts(r)) {
            if (part.name == "expected_text")
                expected = QString::fromUtf8(part.body);
            if (part.name == "audio_file" && part.fileName && !part.body.isEmpty())
                audio = true;
        }
        if (expected.isEmpty() || !audio)
            return Answer::failure(422, QByteArray(R"({"detail":"expected_text and audio_file required"})"));
        // The field check above returns first, so a request refused with 422 does not use up a
        // miss. After two calls of the voice-miss route the next two complete checks answer 0.2
        // and a different text, and the third matches again.
        const bool match = voiceMisses == 0;
        if (!match)
            --voiceMisses;
        return ok(OJson{{"original_string", s(expected)},
                        {"transcribed_string", match ? s(expected) : std::string("something else entirely")},
                        {"match_success", match}, {"similarity_score", match ? 1.0 : 0.2}});
    }

    QString nextId(const char *prefix) { return QStringLiteral("%1-%2").arg(QLatin1String(prefix)).arg(++counter); }

    // Returns a pointer into the list, so a handler can change the stored row through it. The
    // pointer holds until the list is next added to, rebuilt or replaced and must not be kept
    // across such a change. nullptr means that no row has the id.
    OJson *findIn(OJson &list, const QString &id)
    {
        for (auto &item : list)
            if (q(item.value("id", OJson())) == id)
                return &item;
        return nullptr;
    }
    // The first list that holds the id wins, searched as recent, ongoing, upcoming. The pointer
    // obeys the same rule as findIn's: it leads into the stored list and dies when that list
    // changes.
    OJson *meeting(const QString &id)
    {
        for (OJson *list : {&meetings, &ongoing, &upcoming})
            if (OJson *m = findIn(*list, id))
                return m;
        return nullptr;
    }
    bool removeMeeting(const QString &id)
    {
        // A meeting has to go from two places: the meeting lists and the spaces, which refer to it
        // by id. The result depends on the lists alone, so an id that stands in a space without
        // naming a meeting is cleared from there and still reported as not found.
        bool removed = false;
        for (OJson *list : {&meetings, &ongoing, &upcoming}) {
            OJson kept = OJson::array();
            for (auto &m : *list) {
                if (q(m.value("id", OJson())) == id)
                    removed = true;
                else
                    kept.push_back(m);
            }
            *list = std::move(kept);
        }
        for (auto &space : spaces) {
            OJson ids = OJson::array();
            for (auto &m : space.value("meeting_ids", OJson::array()))
                if (q(m) != id)
                    ids.push_back(m);
            // Both count fields are written from the shortened list so that neither goes stale.
            // This has to come before the move two lines down, after which ids may no longer be
            // read.
            space["meeting_count"] = ids.size();
            space["meetings_count"] = ids.size();
            space["meeting_ids"] = std::move(ids);
        }
        return removed;
    }
    // A meeting as the detail answer sends it: always with an agenda list.
    static OJson detail(OJson m)
    {
        // m is a copy, so filling in the agenda changes the answer and leaves the stored meeting
        // as it is. A null agenda is treated like a missing one.
        if (!m.contains("agenda") || m["agenda"].is_null())
            m["agenda"] = OJson::array();
        return m;
    }
    static OJson page(const OJson &list, const RecordedRequest &r)
    {
        // Values below 1 are raised to 1, which keeps the start index from going negative and the
        // division valid. With 46 rows and a limit of 20, page 3 starts at index 40 and holds 6
        // rows, and total_pages is (46 + 19) / 20 = 3. A page past the end has no rows, and an
        // empty list still reports one page.
        const int limit = std::max(1, queryInt(r, "limit", 20));
        const int page = std::max(1, queryInt(r, "page", 1));
        OJson rows = OJson::array();
        for (std::size_t i = std::size_t(page - 1) * limit; i < list.size() && rows.size() < std::size_t(limit); ++i)
            rows.push_back(list[i]);
        const int total = int(list.size());
        return OJson{{"meetings", rows}, {"page", page}, {"limit", limit},
                     {"total_pages", std::max(1, (total + limit - 1) / limit)}, {"total_meetings", total}};
    }
    // GET /meetings/: every meeting whose start lies within start_date..end_date (both ends
    // included, each optional, read as UTC wall time in either text form), in `order` ("asc", else
    // newest first; meetings without a start last), paged only when page or limit is sent.
    Answer dateRange(const RecordedRequest &r)
    {
        std::optional<QDateTime> from, to;
        // One loop serves both bounds: the tuple carries the key, the variable to fill and whether
        // a bare day means its end. A bound that is not sent stays empty and restricts nothing,
        // while one that is sent but cannot be read answers 422 with the name of its key.
        for (const auto &[key, bound, endOfDay] : {std::tuple{"start_date", &from, false}, std::tuple{"end_date", &to, true}}) {
            const QString key_ = QString::fromLatin1(key);
            if (!r.query.hasQueryItem(key_))
                continue;
            *bound = boundOf(formValue(r, key_), endOfDay);
            if (!bound->has_value())
                return Answer::failure(422, QByteArray::fromStdString(OJson{{"detail", std::string(key) + " is not a date-time"}}.dump()));
        }
        QList<std::pair<std::optional<QDateTime>, OJson>> rows;
        for (const OJson *list : {&meetings, &ongoing, &upcoming})
            for (const auto &m : *list) {
                const std::optional<QDateTime> at = startOf(m);
                // Without bounds, meetings that have no start are kept; as soon as one bound is
                // given they drop out, because there is nothing to compare. This test also
                // protects the dereferences of at in the next condition.
                if ((from || to) && !at)
                    continue;
                if ((from && *at < *from) || (to && *at > *to))
                    continue;
                rows.append({at, m});
            }
        const bool ascending = r.query.queryItemValue(QStringLiteral("order")) == QLatin1String("asc");
        // A dated row goes before an undated one in both directions, so "asc" does not bring the
        // undated ones to the top. Two undated rows compare as equal and, the sort being stable,
        // keep the order they had in the lists.
        std::stable_sort(rows.begin(), rows.end(), [ascending](const auto &a, const auto &b) {
            if (!a.first || !b.first)
                return a.first.has_value() && !b.first.has_value();
            return ascending ? *a.first < *b.first : *b.first < *a.first;
        });
        OJson list = OJson::array();
        for (const auto &row : rows)
            list.push_back(row.second);
        // page() receives the full list of matches and does its own cutting, so total_meetings is
        // the same in both shapes. The plain shape has no page, limit or total_pages.
        if (r.query.hasQueryItem(QStringLiteral("page")) || r.query.hasQueryItem(QStringLiteral("limit")))
            return ok(page(list, r));
        return ok(OJson{{"meetings", list}, {"total_meetings", list.size()}});
    }
    static std::optional<QDateTime> startOf(const OJson &m)
    {
        // Missing, null and unreadable times all give nullopt, so callers have one case to handle.
        // The format also reads times without milliseconds.
        const QDateTime at = QDateTime::fromString(q(m.value("start_time", OJson())), Qt::ISODateWithMs);
        return at.isValid() ? std::optional<QDateTime>(at.toUTC()) : std::nullopt;
    }
    // "yyyy-MM-dd", "yyyy-MM-ddTHH:mm:ss[.zzz]" or the same with a blank for the "T", as UTC; a
    // text with its own zone designator keeps it.
    static std::optional<QDateTime> boundOf(QString text, bool endOfDay)
    {
        // Three forms are tried in turn: ten characters are a bare day, a text with a zone ending
        // is converted from that zone, and the rest is read as UTC. "2025-03-05" as an end bound
        // becomes 23:59:59.999 of that day, so meetings held on the last day of a range are
        // included.
        text = text.trimmed();
        if (text.size() == 10) {
            const QDate day = QDate::fromString(text, Qt::ISODate);
            if (!day.isValid())
                return std::nullopt;
            return QDateTime(day, endOfDay ? QTime(23, 59, 59, 999) : QTime(0, 0), Qt::UTC);
        }
        if (text.size() > 10 && text[10] == QLatin1Char(' '))
            text[10] = QLatin1Char('T');
        // The search starts at index 11, behind the date and its separator, so an offset is looked
        // for in the time part alone. +02, +0200 and +02:00 are recognised at the end of the text.
        if (text.endsWith(QLatin1Char('Z')) || text.indexOf(QRegularExpression(QStringLiteral("[+-]\\d\\d(:?\\d\\d)?$")), 11) > 0) {
            const QDateTime zoned = QDateTime::fromString(text, Qt::ISODateWithMs);
            return zoned.isValid() ? std::optional<QDateTime>(zoned.toUTC()) : std::nullopt;
        }
        const QDate day = QDate::fromString(text.left(10), Qt::ISODate);
        const QTime time = QTime::fromString(text.mid(11), Qt::ISODateWithMs);
        // Sixteen characters are the shortest form with minutes, "yyyy-MM-ddTHH:mm". The length is
        // tested first, which keeps text[10] inside the text.
        if (text.size() < 16 || text[10] != QLatin1Char('T') || !day.isValid() || !time.isValid())
            return std::nullopt;
        return QDateTime(day, time, Qt::UTC);
    }
    static OJson overviewRow(const OJson &m)
    {
        // Renames while copying: the row's title is the meeting's summary, and tldr is its
        // overall_reason. A field that the meeting lacks goes out as null, or as an empty list for
        // attendees, so the row has the same keys for every meeting.
        return OJson{{"id", m.value("id", OJson())}, {"title", m.value("summary", OJson())},
                     {"start_time", m.value("start_time", OJson())}, {"end_time", m.value("end_time", OJson())},
                     {"attendees", m.value("attendees", OJson::array())}, {"meeting_type", m.value("meeting_type", OJson())},
                     {"tldr", m.value("overall_reason", OJson())}};
    }
    // The documents whose `key` ("space_id" or "meeting_id") is `id`, newest first.
    OJson documentsOf(const char *key, const QString &id) const
    {
        // Keeps the order of documents, to which upload adds at the front. An unknown id gives an
        // empty list just like a space without documents, so the routes check first that the space
        // or meeting exists.
        OJson rows = OJson::array();
        for (const OJson &d : documents)
            if (q(d.value(key, OJson())) == id)
                rows.push_back(d);
        return OJson{{"documents", rows}, {"total", rows.size()}};
    }
    // POST /documents/: a multipart body of exactly the fields "source_type", "meeting_id" and
    // "space_id" in this order, then the part "file" with a file name. The document is stored
    // with its name, type and size and is listed at once.
    Answer upload(const RecordedRequest &r)
    {
        const QList<MultipartPart> parts = multipartParts(r);
        static const char *const order[] = {"source_type", "meeting_id", "space_id", "file"};
        // Starting from the count keeps the loop from indexing past the list when parts are
        // missing. At each position the name must fit, and a file name must be present on the
        // fourth part and absent on the first three.
        bool inOrder = parts.size() == 4;
        for (qsizetype i = 0; inOrder && i < 4; ++i)
            inOrder = parts[i].name == order[i] && (i == 3) == parts[i].fileName.has_value();
        if (!inOrder)
            return Answer::failure(422, R"({"detail":"expected the fields source_type, meeting_id, space_id, then a file"})");
        const QString source = QString::fromUtf8(parts[0].body);
        const QString meetingId = QString::fromUtf8(parts[1].body);
        const QString spaceId = QString::fromUtf8(parts[2].body);
        const MultipartPart &file = parts[3];
        if (source != QLatin1String("space") && source != QLatin1String("meeting"))
            return Answer::failure(422, R"({"detail":"source_type must be meeting or space"})");
        // The id that belongs to source_type is the one checked. The other is stored as sent, or
        // as null when it is empty.
        if (source == QLatin1String("space") ? !findIn(spaces, spaceId) : !meeting(meetingId))
            return notFound(source == QLatin1String("space") ? "Space not found" : "Meeting not found");
        const QString id = nextId("demo-doc-upload");
        const std::string name = file.fileName->toStdString();
        const std::string at = s(now().toUTC().toString(Qt::ISODate));
        const auto orNull = [](const QString &text) { return text.isEmpty() ? OJson() : OJson(s(text)); };
        // Inserting at the front keeps the newest document first. It happens before the delayed
        // answer is returned, so the document is already held while the uploader may still be
        // waiting for its reply.
        documents.insert(documents.begin(),
                         OJson{{"document_id", s(id)}, {"filename", name}, {"file_size_bytes", file.body.size()},
                               {"gcs_path", "demo/documents/" + s(id) + "/" + name}, {"source_type", s(source)},
                               {"meeting_id", orNull(meetingId)}, {"space_id", orNull(spaceId)},
                               {"document_type", file.contentType.toStdString()}, {"created_at", at}, {"updated_at", at}});
        Answer answer = ok(OJson{{"document_id", s(id)}, {"filename", name},
                                 {"gcs_path", "demo/documents/" + s(id) + "/" + name}, {"message", "Document uploaded"}});
        answer.delay = uploadDelay;
        return answer;
    }
    // A space as GET /spaces/{id} and the meeting removal answer it.
    static OJson spaceDetail(const OJson &space)
    {
        // The count is taken from the ids themselves and not from the space's stored counts, so it
        // fits the list in the same answer. created_at is the same fixed time for every space, and
        // updated_at falls back to one when the space has none.
        const OJson ids = space.value("meeting_ids", OJson::array());
        return OJson{{"id", space["id"]}, {"name", space.value("name", OJson())},
                     {"description", space.value("description", OJson())}, {"meeting_ids", ids},
                     {"meeting_count", ids.size()}, {"created_at", "2025-03-01T09:00:00Z"},
                     {"updated_at", space.value("updated_at", OJson("2025-03-05T09:00:00Z"))}};
    }
    // The overview of a space: the data file's when it has one (a space without a payload
    // answers no "space_overview" at all), else the space's own texts.
    OJson overviewOf(const OJson &space) const
    {
        const QString id = q(space["id"]);
        OJson out{{"id", space["id"]}};
        // data is const in this method, and operator[] on a const JSON object requires the key to
        // exist, so the data file must have space_overview even if it is empty. The entry is laid
        // over the id that out already holds.
        const OJson &all = data["space_overview"];
        if (const auto it = all.find(s(id)); it != all.end())
            out.update(*it);
        else
            out.update(OJson{{"name", space.value("name", OJson())}, {"description", space.value("description", OJson())}});
        return out;
    }
    QList<OJson> meetingsOfSpace(const QString &spaceId)
    {
        // Ids that name no meeting are skipped, and an unknown space gives an empty list, so a
        // caller that must tell an unknown space from an empty one has to look the space up
        // itself. The meetings are copies; changing them does not reach the state.
        QList<OJson> out;
        if (OJson *space = findIn(spaces, spaceId))
            for (auto &id : space->value("meeting_ids", OJson::array()))
                if (OJson *m = meeting(q(id)))
                    out.append(*m);
        return out;
    }
};

using Handler = std::function<Answer(DemoState &, const RecordedRequest &, const Vars &)>;

// One entry of the table: info is what the catalogue publishes, while the extra match condition
// and the handler stay inside. The handler receives the variables that match() took from
// info.pattern, so the names it asks for must be the ones written in braces there.
struct Route {
    DemoRoute info;
    QString requiredQueryKey; // the route matches only when the query has this key
    Handler handler;
};

// The chat's answer: progress, then Markdown in pieces about 150 ms apart (a list and the Slack
// installer's link), then follow-up questions, one JSON object per line.
Answer streamAnswer(const RecordedRequest &r)
{
    const OJson body = bodyOf(r);
    const std::string question = body.value("query", std::string("your question"));
    const std::vector<OJson> lines{
        OJson{{"progress", "Reading your meetings"}},
        OJson{{"answer", "Here is what I found about **" + question + "**:\n\n"}},
        OJson{{"answer", "- The team agreed on the *launch checklist*\n"}},
        OJson{{"answer", "- Sam owns the press kit, due Friday\n"}},
        OJson{{"answer", "- Pricing waits on legal\n\n"}},
        OJson{{"answer", "Want these in your channels? "}},
        OJson{{"answer", "[Connect Slack](https://slack.integrations.mirel.example/oauth/install?team=demo&state="
                         "dana%40demo.mirel.example%7Chttps%3A%2F%2Fapp.mirel.example%2Fprofile)."}},
        OJson{{"actionable", {"Draft a follow-up e-mail", "Show open action items"}}}};
    // The first of the eight lines goes out without a delay and the other seven wait 150 ms each,
    // about a second in all. The newline after each object is what lets a reader split the stream,
    // and dump() itself writes none in its compact form.
    std::vector<StreamStep> steps;
    for (const OJson &line : lines)
        steps.push_back(StreamStep{std::chrono::milliseconds(steps.empty() ? 0 : 150),
                                   QByteArray::fromStdString(line.dump()) + '\n', false});
    return Answer::streamed(std::move(steps));
}

// The suggested prompts of a chat type ("meeting", "space", "global"), their icons on this service.
Answer promptsAnswer(const RecordedRequest &r, const QUrl &base)
{
    // Every type other than "meeting" and "space", a missing one included, gets the global
    // prompts. The icon names used are the two that installDemoRoutes serves, so a third would
    // need an entry there. "Risks" and "Connect Slack" carry no icon_url, so a client meets both
    // cases.
    const QString type = r.query.queryItemValue("type");
    const auto icon = [&](const char *name) { return s(base.resolved(QUrl(QStringLiteral("/chat/prompt-icons/%1.svg").arg(QLatin1String(name)))).toString()); };
    OJson prompts = OJson::array();
    if (type == u"meeting") {
        prompts.push_back(OJson{{"label", "Summarise"}, {"message", "Summarise this meeting"}, {"color", "#FF5B86F0"}, {"icon_url", icon("spark")}});
        prompts.push_back(OJson{{"label", "Action items"}, {"message", "List the action items with owners"}, {"color", "#FFFFAA00"}, {"icon_url", icon("check")}});
    } else if (type == u"space") {
        prompts.push_back(OJson{{"label", "What changed"}, {"message", "What changed in this space this week?"}, {"color", "#FF5B86F0"}, {"icon_url", icon("spark")}});
        prompts.push_back(OJson{{"label", "Risks"}, {"message", "Which risks are open here?"}, {"color", "#FFFF5B5B"}});
    } else {
        prompts.push_back(OJson{{"label", "Prepare"}, {"message", "Prepare me for my next meeting"}, {"color", "#FF5B86F0"}, {"icon_url", icon("spark")}});
        prompts.push_back(OJson{{"label", "Follow up"}, {"message", "Draft follow-ups from today"}, {"color", "#FFFFAA00"}, {"icon_url", icon("check")}});
        prompts.push_back(OJson{{"label", "Connect Slack"}, {"message", "Connect my Slack"}, {"color", "#FF15272D"}});
    }
    return ok(OJson{{"prompts", prompts}});
}

// ---- meeting search ----
// The categories the demo's search hits take in turn (a meeting of the data file may name its
// own): the four the search screen filters by, then one it does not know.
std::string demoSearchCategory(int hit)
{
    // The position wraps around: hit 0 is "Takeaways", hit 4 "Risks" and hit 5 "Takeaways" again.
    // hit must not be negative.
    static const char *const categories[] = {"Takeaways", "Action Items", "Decisions", "Summary", "Risks"};
    return categories[hit % 5];
}

// Each call builds a new table whose handlers have their own state, such as the poll counters of
// the temporary transcripts. The samples are built here too, so the PDF resource must be present
// even for a caller that wants the catalogue alone. The order of entries matters where two match
// with equally many variables: route() then keeps the earlier one.
QList<Route> routeTable()
{
    const QString m1 = QStringLiteral("demo-meeting-1");
    const QString s1 = QStringLiteral("demo-space-1");
    QList<Route> routes;
    // The sample body and its content type start out empty. A route that needs them sets them
    // through routes.last() directly after its own add, so no other add may be put in between.
    auto add = [&](const char *method, const char *pattern, const char *record, QString sample, QString query,
                   Handler handler, QString requiredKey = {}) {
        routes.append(Route{DemoRoute{method, QString::fromLatin1(pattern), QString::fromLatin1(record), std::move(sample),
                                      std::move(query), QByteArray(), QByteArray()},
                            std::move(requiredKey), std::move(handler)});
    };
    // The key is looked up when a request comes, so an entry that another handler has changed,
    // like profile or today, is answered as it stands at that moment. Capturing the value here
    // would freeze it.
    auto fixed = [](const char *key) {
        return [key](DemoState &st, const RecordedRequest &, const Vars &) { return ok(st.data[key]); };
    };
    // Wraps a producer so that it runs only for a meeting that exists. m leads into the state's
    // lists, so what a producer writes to it is kept. The pattern must call its variable
    // meeting_id; under another name the lookup would ask for an empty id.
    auto meetingOr404 = [](auto produce) {
        return [produce](DemoState &st, const RecordedRequest &r, const Vars &v) {
            OJson *m = st.meeting(v.value("meeting_id"));
            return m ? produce(st, *m, r) : notFound("Meeting not found");
        };
    };

    // ---- account ----
    add("PUT", "/authentication/update", "UpdateUserResponse", "/authentication/update", {},
        [](DemoState &st, const RecordedRequest &r, const Vars &) {
            const OJson body = bodyOf(r);
            if (body.contains("onboardingCompleted"))
                st.data["user"]["onboardingCompleted"] = body["onboardingCompleted"];
            // The name, the bot settings and the onboarding answers are kept;
            // a key sent as null leaves its value alone.
            for (const char *key : {"name", "default_bot_name", "defaultBotScheduling"})
                if (body.contains(key) && !body[key].is_null())
                    st.data["user"][key] = body[key];
            // A profile replaces the stored one as a whole, and only if it is a list; other types
            // are ignored without an error. The profile route answers the new one from then on.
            if (body.contains("profile") && body["profile"].is_array())
                st.data["profile"] = body["profile"];
            return ok(OJson{{"message", "Profile updated"}});
        });
    // The profile picture, the tool links and the voice check's switch
    add("POST", "/authentication/update-picture", "UpdatePictureResponse", "/authentication/update-picture", {},
        [](DemoState &st, const RecordedRequest &r, const Vars &) { return st.uploadPicture(r); });
    routes.last().info.sampleBody = demoMultipartSample({}, "file", "me.png", "image/png", QByteArray("png bytes"));
    routes.last().info.sampleContentType = kDemoUploadSampleType;
    // Sets the link that user() reports. The tool must be one of those in linked, so a misspelt
    // name is a 404 and does not add a new entry. The disconnect route below passes over an
    // unknown name and still answers done.
    add("PUT", "/demo/tools/{key}", "", "/demo/tools/slack", {}, [](DemoState &st, const RecordedRequest &, const Vars &v) {
        if (!st.linked.contains(s(v.value("key"))))
            return notFound("Unknown tool");
        st.linked[s(v.value("key"))] = true;
        return done("Tool linked");
    });
    add("PUT", "/demo/faults/voice-miss", "", "/demo/faults/voice-miss", {},
        [](DemoState &st, const RecordedRequest &, const Vars &) {
            st.voiceMisses += 1;
            return done("The next voice check misses");
        });
    add("GET", "/authentication/me", "UserDo", "/authentication/me", {}, [](DemoState &st, const RecordedRequest &, const Vars &) {
        return ok(st.user());
    });
    add("GET", "/authentication/profile", "", "/authentication/profile", {}, fixed("profile"));
    add("GET", "/authentication/accounts", "LinkedAccountsResponse", "/authentication/accounts", {}, fixed("linked_accounts"));
    add("POST", "/authentication/logout", "", "/authentication/logout", {},
        [](DemoState &, const RecordedRequest &, const Vars &) { return done("Logged out"); });
    add("DELETE", "/authentication/disconnect", "", "/authentication/disconnect", "service=slack",
        [](DemoState &st, const RecordedRequest &r, const Vars &) {
            const std::string key = s(r.query.queryItemValue(QStringLiteral("service")));
            if (st.linked.contains(key))
                st.linked[key] = false;
            return done("Integration disconnected");
        });
    add("GET", "/authentication/onboarding-languages", "", "/authentication/onboarding-languages", {},
        fixed("onboarding_languages"));
    add("GET", "/auth/voice-sample-prompts", "", "/auth/voice-sample-prompts", {}, fixed("voice_prompts"));

    // ---- meetings ----
    add("GET", "/meetings/", "Meetings", "/meetings/", "order=desc",
        [](DemoState &st, const RecordedRequest &r, const Vars &) { return st.dateRange(r); });
    add("POST", "/meetings/", "CalendarMeetingDo", "/meetings/", {},
        [](DemoState &st, const RecordedRequest &r, const Vars &) {
            const OJson body = bodyOf(r);
            // The title is stored as summary, the name under which the other routes read it.
            // Missing times, link and type go in as null; addCreatedMeeting then files a meeting
            // without a start under ongoing.
            OJson m{{"id", s(st.nextId("demo-adhoc"))},
                    {"event_id", body.value("event_id", OJson())},
                    {"summary", body.value("title", OJson("New Meeting"))},
                    {"start_time", body.value("start_time", OJson())},
                    {"end_time", body.value("end_time", OJson())},
                    {"attendees", OJson::array()},
                    {"meeting_link", body.value("meeting_link", OJson())},
                    {"meeting_type", body.value("meeting_type", OJson())},
                    {"bot_scheduled", true},
                    {"transcript_available", false},
                    {"transcript_finished", false}};
            st.addCreatedMeeting(m);
            return ok(m);
        });
    add("GET", "/meetings/{meeting_id}/transcripts", "PastTranscriptData", "/meetings/" + m1 + "/transcripts", {},
        meetingOr404([](DemoState &st, OJson &m, const RecordedRequest &r) {
            OJson t = st.data["transcript"];
            t["meeting_id"] = m["id"];
            t["session_id"] = m.value("bot_session_id", OJson());
            // One page of `limit` (20) lines; a page past the end has none.
            const int page = std::max(1, r.query.queryItemValue(QStringLiteral("page")).toInt());
            // A missing or unreadable number reads as 0, which gives page 1 and the default of 20
            // lines. Page 2 with a limit of 20 takes the segments with the indexes 20 to 39.
            const int asked = r.query.queryItemValue(QStringLiteral("limit")).toInt();
            const int limit = asked > 0 ? asked : 20;
            OJson lines = OJson::array();
            const OJson &all = t["segments"];
            for (std::size_t i = std::size_t(page - 1) * limit; i < all.size() && i < std::size_t(page) * limit; ++i)
                lines.push_back(all[i]);
            // all refers to t["segments"], so the page has to be collected in a list of its own
            // before this line overwrites what all points at.
            t["segments"] = lines;
            return ok(t);
        }));
    // Sends the whole transcript with is_streaming set; the count, page and limit of the query are
    // not read.
    add("GET", "/meetings/{meeting_id}/live-transcript", "PastTranscriptData", "/meetings/" + m1 + "/live-transcript",
        "count=0&page=1&limit=20", meetingOr404([](DemoState &st, OJson &m, const RecordedRequest &) {
            OJson t = st.data["transcript"];
            t["meeting_id"] = m["id"];
            t["is_streaming"] = true;
            return ok(t);
        }));
    add("GET", "/meetings/{meeting_id}/transcripts/temporary", "StructuredTemporaryTranscriptData",
        "/meetings/" + m1 + "/transcripts/temporary", {},
        meetingOr404([polls = std::make_shared<QHash<QString, int>>()](DemoState &st, OJson &m, const RecordedRequest &) {
            OJson segments = OJson::array();
            for (const auto &seg : st.data["transcript"]["segments"])
                segments.push_back(OJson{{"text", seg["text"]}, {"timestamp", seg["time_start"]}});
            // A meeting made by POST /audio/end is still being processed: no
            // segments at the first poll, then a third of them, two thirds (under "processing"),
            // then "completed" with all of them.
            const QString id = QString::fromStdString(m["id"].get<std::string>());
            // This is the prefix that POST /audio/end passes to nextId. Changed there alone, new
            // recordings would skip the staged answers and look finished at the first poll.
            if (id.startsWith(QLatin1String("demo-recording"))) {
                // The map hangs on a shared pointer because a handler is copied along with its
                // route, and all copies must count together. Counting is per meeting: with 10
                // segments, polls 1 to 3 show 0, 3 and 6 of them, and from the fourth on all 10
                // are there.
                const int poll = ++(*polls)[id];
                const int shown = int(segments.size()) * (poll - 1) / 3;
                if (poll <= 3) {
                    OJson partial = OJson::array();
                    for (int i = 0; i < shown; ++i)
                        partial.push_back(segments[size_t(i)]);
                    return ok(OJson{{"meeting_id", m["id"]}, {"session_id", m.value("bot_session_id", OJson())},
                                    {"segments", partial}, {"insights_status", "processing"}});
                }
                return ok(OJson{{"meeting_id", m["id"]}, {"session_id", m.value("bot_session_id", OJson())},
                                {"segments", segments}, {"insights_status", "completed"}});
            }
            return ok(OJson{{"meeting_id", m["id"]}, {"session_id", m.value("bot_session_id", OJson())},
                            {"segments", segments}, {"insights_status", "done"}});
        }));
    add("DELETE", "/meetings/{meeting_id}", "", "/meetings/" + m1, {},
        [](DemoState &st, const RecordedRequest &, const Vars &v) {
            return st.removeMeeting(v.value("meeting_id")) ? done("Meeting deleted") : notFound("Meeting not found");
        });
    add("PUT", "/meetings/{meeting_id}", "CalendarMeetingDo", "/meetings/" + m1, {},
        meetingOr404([](DemoState &, OJson &m, const RecordedRequest &r) {
            // Fields that are not sent stay as they are. A null agenda is stored as null, but
            // detail() sends it as an empty list.
            const OJson body = bodyOf(r);
            if (body.contains("title"))
                m["summary"] = body["title"];
            if (body.contains("agenda"))
                m["agenda"] = body["agenda"];
            return ok(DemoState::detail(m));
        }));
    add("GET", "/meetings/{meeting_id}", "CalendarMeetingDo", "/meetings/" + m1, {},
        meetingOr404([](DemoState &, OJson &m, const RecordedRequest &) { return ok(DemoState::detail(m)); }));
    add("GET", "/meetings/share-link/{meeting_id}", "", "/meetings/share-link/" + m1, {},
        meetingOr404([](DemoState &, OJson &m, const RecordedRequest &) {
            const std::string id = m["id"].get<std::string>();
            return ok(OJson{{"share_link", "https://app.demo.mirel.example/shared/share-" + id}, {"share_id", "share-" + id}});
        }));
    // Redeems the share id in the body's "share_id": "share-<meeting id>" (as the share-link route
    // makes them) names that meeting while it exists. "share-camel" answers the key in camel case
    // and "share-blank" a blank id, as older services did; anything else is not found.
    add("POST", "/meetings/shared-meeting", "", "/meetings/shared-meeting", {},
        [m1](DemoState &st, const RecordedRequest &r, const Vars &) {
            const OJson body = bodyOf(r);
            // The type is tested first because value() throws on JSON that is not an object. A
            // list or a number therefore reads as an empty share id and ends in the 404.
            const QString shareId = body.is_object() ? q(body.value("share_id", OJson())) : QString();
            if (shareId == QLatin1String("share-camel"))
                return ok(OJson{{"success", true}, {"meetingId", s(m1)}});
            if (shareId == QLatin1String("share-blank"))
                return ok(OJson{{"success", true}, {"meeting_id", "  "}});
            // The rest behind the six characters is the meeting id: "share-demo-meeting-1" looks
            // up demo-meeting-1. The two special ids begin with the same prefix, so they have to
            // be handled before this point or they would end in a failed lookup.
            const QString prefix = QStringLiteral("share-");
            if (shareId.startsWith(prefix)) {
                if (const OJson *m = st.meeting(shareId.mid(prefix.size())))
                    return ok(OJson{{"success", true}, {"meeting_id", (*m)["id"]}, {"share_id", s(shareId)},
                                    {"summary", m->value("summary", OJson())}});
            }
            return notFound("Shared meeting not found");
        });
    routes.last().info.sampleBody = R"({"share_id":"share-demo-meeting-1"})";
    add("GET", "/meetings/settings/bot-scheduling", "BotSettingsResponse@preferences", "/meetings/settings/bot-scheduling",
        {}, fixed("bot_settings"));
    add("POST", "/meetings/{meeting_id}/generate-agenda", "MeetingAgenda", "/meetings/" + m1 + "/generate-agenda", {},
        meetingOr404([](DemoState &st, OJson &m, const RecordedRequest &) {
            // Stored in the meeting as well as answered, so a later GET of the meeting carries the
            // generated agenda.
            m["agenda"] = st.data["agenda"]["agenda"];
            return ok(st.data["agenda"]);
        }));
    add("POST", "/meetings/{meeting_id}/framing", "", "/meetings/" + m1 + "/framing", {},
        meetingOr404([](DemoState &, OJson &m, const RecordedRequest &r) {
            const OJson body = bodyOf(r);
            if (body.contains("framing"))
                m["framing"] = body["framing"];
            return done("Meeting framed");
        }));
    add("POST", "/meetings/{meeting_id}/update-tracker", "MeetingTracker", "/meetings/" + m1 + "/update-tracker", {},
        meetingOr404([](DemoState &st, OJson &, const RecordedRequest &) { return ok(st.data["tracker"]); }));
    add("GET", "/insights/{meeting_id}", "ComprehensiveInsights", "/insights/" + m1, {},
        meetingOr404([](DemoState &st, OJson &m, const RecordedRequest &) {
            // One body serves all meetings: the copy takes the id of the meeting asked for, and
            // the one in data stays as loaded.
            OJson insights = st.data["insights"];
            insights["meeting_id"] = m["id"];
            return ok(insights);
        }));
    // Insights in both layouts, their generation and edits (demo_insights.h)
    add("GET", "/insights/{meeting_id}/new", "FormattedNewInsightsResponse", "/insights/" + m1 + "/new", {},
        meetingOr404([](DemoState &st, OJson &m, const RecordedRequest &) { return ok(st.insights.classicBody(m)); }));
    add("GET", "/insights/{meeting_id}/solvane", "FormattedNewInsightsResponse", "/insights/demo-recent-01/solvane", {},
        meetingOr404([](DemoState &st, OJson &m, const RecordedRequest &) { return st.insights.status(m); }));
    add("POST", "/insights/{meeting_id}/solvane", "", "/insights/demo-recent-02/solvane", {},
        meetingOr404([](DemoState &st, OJson &m, const RecordedRequest &) { return st.insights.trigger(m); }));
    add("PATCH", "/insights/{meeting_id}/edit", "", "/insights/" + m1 + "/edit", {},
        meetingOr404([](DemoState &st, OJson &m, const RecordedRequest &r) { return st.insights.edit(m, bodyOf(r)); }));
    // This path also fits "/meetings/{meeting_id}". route() prefers the entry without variables,
    // so a literal path like this one may stand after the general one.
    add("GET", "/meetings/ongoing", "Meetings", "/meetings/ongoing", {},
        [](DemoState &st, const RecordedRequest &, const Vars &) {
            return ok(OJson{{"meetings", st.liveMeetingOn ? st.ongoing : OJson::array()}});
        });
    add("PUT", "/demo/live-meeting", "", "/demo/live-meeting", {}, [](DemoState &st, const RecordedRequest &r, const Vars &) {
        // A missing field arrives as null and is refused like any other value that is not a
        // boolean, so the switch moves only on an explicit true or false.
        const OJson on = bodyOf(r).value("ongoing", OJson());
        if (!on.is_boolean())
            return Answer::failure(422, R"({"detail":"ongoing must be true or false"})");
        st.liveMeetingOn = on.get<bool>();
        return ok(OJson{{"ongoing", on}});
    });
    routes.last().info.sampleBody = R"({"ongoing":true})";
    add("GET", "/meetings/upcoming", "Meetings", "/meetings/upcoming", "page=1&limit=20",
        [](DemoState &st, const RecordedRequest &r, const Vars &) { return ok(DemoState::page(st.upcoming, r)); });
    // The second client asks for the recent meetings it may add to a space on the same path:
    // the dated recordings that are not in that space yet, as meeting rows.
    add("GET", "/meetings/recent", "UpcomingMeetingListResponse", "/meetings/recent", "page=1&limit=20&space_id=" + s1,
        [](DemoState &st, const RecordedRequest &r, const Vars &) {
            QSet<QString> inSpace;
            for (const OJson &m : st.meetingsOfSpace(r.query.queryItemValue("space_id", QUrl::FullyDecoded)))
                inSpace.insert(q(m.value("id", OJson())));
            // Requiring both times as text leaves out the undated upload and the recordings made
            // through POST /audio/end. The filter runs before the paging, so the totals count the
            // meetings that can still be added.
            OJson rows = OJson::array();
            for (const OJson &m : st.meetings)
                if (!inSpace.contains(q(m.value("id", OJson()))) && m.value("start_time", OJson()).is_string()
                    && m.value("end_time", OJson()).is_string())
                    rows.push_back(m);
            OJson answer = DemoState::page(rows, r);
            return ok(answer);
        },
        QStringLiteral("space_id"));
    // Must stay behind the entry that requires space_id. Neither pattern has variables, and
    // route() keeps the first of equals, so placed earlier this one would also take the requests
    // that carry a space_id.
    add("GET", "/meetings/recent", "Meetings", "/meetings/recent", "page=1&limit=20",
        [](DemoState &st, const RecordedRequest &r, const Vars &) { return ok(DemoState::page(st.meetings, r)); });

    // ---- notes ----
    add("POST", "/notes/", "NoteData", "/notes/", {}, [](DemoState &st, const RecordedRequest &r, const Vars &) {
        // Starting from the data file's note gives the answer every field a note has, with the id,
        // title, description and meeting replaced. The new note goes to the end of the list that
        // GET /notes/ sends.
        OJson note = st.data["note"];
        const OJson body = bodyOf(r);
        note["id"] = s(st.nextId("demo-note"));
        note["title"] = body.value("title", OJson(""));
        note["description"] = body.value("description", OJson(""));
        note["meeting_id"] = body.value("meeting_id", OJson());
        st.notes.push_back(note);
        return ok(note);
    });
    add("GET", "/notes/", "", "/notes/", {}, [](DemoState &st, const RecordedRequest &, const Vars &) { return ok(st.notes); });
    add("PUT", "/notes/{note_id}", "NoteData", "/notes/demo-note-1", {},
        [](DemoState &st, const RecordedRequest &r, const Vars &v) {
            OJson note = st.data["note"];
            const OJson body = bodyOf(r);
            note["id"] = s(v.value("note_id"));
            note["title"] = body.value("title", OJson(""));
            note["description"] = body.value("description", OJson(""));
            // A held note changes in title and description alone, and the answer is then that note
            // with its own meeting_id. When no note has the id, the answer is the template filled
            // with the sent values, and nothing is stored.
            for (OJson &held : st.notes)
                if (held.value("id", OJson()) == note["id"]) {
                    held["title"] = note["title"];
                    held["description"] = note["description"];
                    note = held;
                }
            return ok(note);
        });

    // ---- notifications ----
    add("POST", "/notifications/activate", "ActivateNotificationResponse", "/notifications/activate", {},
        [](DemoState &, const RecordedRequest &, const Vars &) {
            return ok(OJson{{"success", true}, {"message", "Notifications activated"},
                            {"connection_id", "demo-connection"}, {"status", "active"}});
        });
    add("GET", "/notifications/", "NotificationDo[]@notifications", "/notifications/", "page=1&limit=12",
        [](DemoState &st, const RecordedRequest &r, const Vars &) {
            // Cuts a page as DemoState::page does but sends no totals, so a reader can tell the
            // end of the list by a short or empty page.
            const int limit = std::max(1, queryInt(r, "limit", 12));
            const int page = std::max(1, queryInt(r, "page", 1));
            OJson rows = OJson::array();
            for (std::size_t i = std::size_t(page - 1) * limit; i < st.notifications.size() && rows.size() < std::size_t(limit); ++i)
                rows.push_back(st.notifications[i]);
            return ok(OJson{{"notifications", rows}});
        });
    add("DELETE", "/notifications/all", "", "/notifications/all", {},
        [](DemoState &st, const RecordedRequest &, const Vars &) {
            st.notifications = OJson::array();
            return done("Notifications cleared");
        });
    add("DELETE", "/notifications/{notification_id}", "", "/notifications/demo-notification-1", {},
        [](DemoState &st, const RecordedRequest &, const Vars &v) {
            // Success is answered even when no row has the id, so removing the same notification
            // twice is not an error.
            OJson kept = OJson::array();
            for (auto &n : st.notifications)
                if (q(n["id"]) != v.value("notification_id"))
                    kept.push_back(n);
            st.notifications = std::move(kept);
            return done("Notification removed");
        });

    // ---- audio ----
    // As the service does: no meeting until the upload socket has the session's end message (the
    // app asks again until one comes), then the same meeting for every later call.
    add("POST", "/audio/end", "", "/audio/end", {}, [](DemoState &st, const RecordedRequest &r, const Vars &) {
        const OJson body = bodyOf(r);
        const OJson sessionField = body.value("session_id", OJson());
        const QString session = sessionField.is_string() ? q(sessionField) : QString();
        // Looked up first, so a repeated call for a finished session gives the same id and makes
        // no second meeting. An empty session id is not found here, because the check below
        // returns before anything is stored for it.
        if (const auto made = st.recordingMeetings.constFind(session); made != st.recordingMeetings.cend())
            return ok(OJson{{"success", true}, {"meeting_id", s(*made)}, {"message", "Recording ended"}});
        const auto received = st.service.uploadSocket().session(session);
        if (session.isEmpty() || !received || received->ends.isEmpty())
            return ok(OJson{{"success", true}, {"meeting_id", nullptr}, {"message", "Recording is still being received"}});
        const QString id = st.nextId("demo-recording");
        st.recordingMeetings.insert(session, id);
        // The row goes to the front of the recent list. It has no start_time, so a date range with
        // a bound leaves it out, and without bounds it is sorted behind the dated meetings.
        // bot_session_id keeps the session's id as the app sent it.
        st.meetings.insert(st.meetings.begin(),
                           OJson{{"id", s(id)},
                                 {"summary", "Voice note"},
                                 {"bot_session_id", body.value("session_id", OJson())},
                                 {"attendees", OJson::array()},
                                 {"meeting_type", "audio_stream"},
                                 {"transcript_available", true},
                                 {"transcript_finished", false}});
        return ok(OJson{{"success", true}, {"meeting_id", s(id)}, {"message", "Recording ended"}});
    });
    add("PUT", "/audio/speakers/{meeting_id}", "", "/audio/speakers/" + m1, {},
        [](DemoState &, const RecordedRequest &, const Vars &) { return done("Speakers updated"); });
    add("GET", "/audio/speakers/{meeting_id}", "", "/audio/speakers/" + m1, {}, fixed("speakers"));

    // ---- spaces ----
    add("GET", "/spaces/", "SpacesResponse", "/spaces/", "page=1&limit=20",
        [](DemoState &st, const RecordedRequest &, const Vars &) {
            // All spaces go out at once whatever page and limit the query has, and total_pages is
            // 1 to match.
            return ok(OJson{{"spaces", st.spaces}, {"page", 1}, {"limit", 20}, {"total_pages", 1},
                            {"total_spaces", st.spaces.size()}});
        });
    add("POST", "/spaces/", "Space", "/spaces/", {}, [](DemoState &st, const RecordedRequest &r, const Vars &) {
        const OJson body = bodyOf(r);
        // The ids are stored as sent, whether or not they name a meeting; meetingsOfSpace passes
        // over those that do not.
        OJson ids = body.value("meeting_ids", OJson::array());
        // A new id never names a space already held (the demo's own are demo-space-1 and -2).
        QString id = st.nextId("demo-space");
        // On a fresh service the counter gives demo-space-1 and then demo-space-2, both held, so
        // the first space made gets demo-space-3. The numbers tried are used up for other kinds of
        // ids as well.
        while (st.findIn(st.spaces, id))
            id = st.nextId("demo-space");
        OJson space{{"id", s(id)}, {"name", body.value("name", OJson("New space"))},
                    {"description", body.value("description", OJson())}, {"meeting_ids", ids},
                    {"meetings_count", ids.size()}, {"category", "work"}};
        st.spaces.push_back(space);
        return ok(space);
    });
    add("PUT", "/spaces/{space_id}", "Space", "/spaces/" + s1, {},
        [](DemoState &st, const RecordedRequest &r, const Vars &v) {
            OJson *space = st.findIn(st.spaces, v.value("space_id"));
            if (!space)
                return notFound("Space not found");
            for (const char *key : {"name", "description"})
                if (bodyOf(r).contains(key))
                    (*space)[key] = bodyOf(r)[key];
            // The app's edit form always writes "meeting_ids" (empty): membership changes go
            // through the space's meeting routes, so an empty list keeps the meetings.
            const OJson ids = bodyOf(r).value("meeting_ids", OJson());
            if (ids.is_array() && !ids.empty())
                (*space)["meeting_ids"] = ids;
            (*space)["meetings_count"] = space->value("meeting_ids", OJson::array()).size();
            return ok(*space);
        });
    add("DELETE", "/spaces/{space_id}", "DeleteSpaceResponse", "/spaces/" + s1, {},
        [](DemoState &st, const RecordedRequest &, const Vars &v) {
            const QString id = v.value("space_id");
            OJson kept = OJson::array();
            for (auto &space : st.spaces)
                if (q(space["id"]) != id)
                    kept.push_back(space);
            // Equal sizes mean that nothing was left out, so the id is unknown. The removals of
            // chat threads and documents below detect it in the same way. The meetings of a
            // deleted space stay, since it held no more than their ids.
            if (kept.size() == st.spaces.size())
                return notFound("Space not found");
            st.spaces = std::move(kept);
            return ok(OJson{{"success", true}, {"message", "Space deleted"}, {"space_id", s(id)}});
        });
    add("POST", "/spaces/{space_id}/meetings/{meeting_id}", "", "/spaces/" + s1 + "/meetings/demo-meeting-2", {},
        [](DemoState &st, const RecordedRequest &, const Vars &v) {
            OJson *space = st.findIn(st.spaces, v.value("space_id"));
            if (!space || !st.meeting(v.value("meeting_id")))
                return notFound("Space or meeting not found");
            // A reference into the stored space. operator[] creates a missing meeting_ids as null,
            // and the test that follows turns this, or anything else that is not a list, into an
            // empty list before it is searched.
            OJson &ids = (*space)["meeting_ids"];
            if (!ids.is_array())
                ids = OJson::array();
            // Adding a meeting that is already in the space leaves the list alone and still
            // answers done, so the request may be repeated.
            if (std::find(ids.begin(), ids.end(), OJson(s(v.value("meeting_id")))) == ids.end())
                ids.push_back(s(v.value("meeting_id")));
            (*space)["meetings_count"] = ids.size();
            (*space)["meeting_count"] = ids.size();
            return done("Meeting added to space");
        });
    add("POST", "/spaces/{space_id}/meetings", "", "/spaces/" + s1 + "/meetings",
        {}, [](DemoState &st, const RecordedRequest &r, const Vars &v) {
            OJson *space = st.findIn(st.spaces, v.value("space_id"));
            const OJson body = bodyOf(r);
            if (!space)
                return notFound("Space not found");
            if (!body.contains("meeting_ids") || !body["meeting_ids"].is_array())
                return Answer::failure(422, R"({"detail":"meeting_ids must be a list"})");
            OJson &ids = (*space)["meeting_ids"];
            if (!ids.is_array())
                ids = OJson::array();
            // Ids that are not text, name no meeting or are in the list already are passed over
            // without an error. The check runs against the growing list, so an id sent twice in
            // one request goes in once.
            for (const auto &id : body["meeting_ids"])
                if (id.is_string() && st.meeting(q(id)) && std::find(ids.begin(), ids.end(), id) == ids.end())
                    ids.push_back(id);
            (*space)["meetings_count"] = ids.size();
            (*space)["meeting_count"] = ids.size();
            return done("Meetings added to space");
        });
    routes.last().info.sampleBody = R"({"meeting_ids":["demo-meeting-2","demo-recent-01"]})";
    add("GET", "/meetings/search", "SearchMeetingResponse", "/meetings/search", "searchTerm=sync",
        [](DemoState &st, const RecordedRequest &r, const Vars &) {
            const QString term = r.query.queryItemValue("searchTerm", QUrl::FullyDecoded);
            OJson results = OJson::array();
            // Counts the hits to pick their categories. The increment sits in an argument that is
            // evaluated for each hit, so a meeting with its own category still uses up a turn: if
            // the first hit has one, the second gets "Action Items", not "Takeaways".
            int hit = 0;
            for (const OJson *list : {&st.meetings, &st.ongoing, &st.upcoming})
                for (const auto &m : *list) {
                    // Title and description are searched as one text. The blank keeps the last
                    // word of the one and the first of the other from running together, and an
                    // empty term matches every meeting.
                    const QString text = q(m.value("summary", OJson())) + ' ' + q(m.value("description", OJson()));
                    if (term.isEmpty() || text.contains(term, Qt::CaseInsensitive))
                        results.push_back(OJson{{"title", m.value("summary", OJson())}, {"id", m["id"]},
                                                {"event_id", m.value("event_id", OJson())},
                                                {"start_time", m.value("start_time", OJson())},
                                                {"end_time", m.value("end_time", OJson())},
                                                {"meeting_type", m.value("meeting_type", OJson())},
                                                {"attendees", m.value("attendees", OJson::array())},
                                                {"action_items_count", m.value("action_items_count", 0)},
                                                {"decisions_count", m.value("decisions_count", 0)},
                                                {"risks_count", m.value("risks_count", 0)},
                                                {"category", m.value("category", OJson(demoSearchCategory(hit++)))},
                                                {"description", m.value("description", OJson())}});
                }
            return ok(OJson{{"results", results}, {"total_results", results.size()}, {"search_term", s(term)}});
        });

    // ---- chat ----
    add("GET", "/chat/search", "ChatsListResponse", "/chat/search", "query=pricing",
        [](DemoState &st, const RecordedRequest &r, const Vars &) {
            const QString term = r.query.queryItemValue("query", QUrl::FullyDecoded);
            OJson chats = OJson::array();
            for (const auto &c : st.data["chats"])
                if (term.isEmpty() || q(c["title"]).contains(term, Qt::CaseInsensitive))
                    chats.push_back(c);
            return ok(OJson{{"chats", chats}});
        });
    // The same thread is answered whatever id is asked for.
    add("GET", "/chat/threads/{thread_id}", "ChatThreadResponse", "/chat/threads/demo-thread-1", {}, fixed("chat_thread"));
    for (const char *path : {"/chat/message/stream", "/chat/message-space/stream", "/chat/message-global/stream"})
        add("POST", path, "", QString::fromLatin1(path), {},
            [](DemoState &, const RecordedRequest &r, const Vars &) { return streamAnswer(r); });
    add("GET", "/chat/prompts", "PromptsResponseModel", "/chat/prompts", "type=global",
        [](DemoState &st, const RecordedRequest &r, const Vars &) {
            auto *service = qobject_cast<FakeService *>(st.parent());
            return promptsAnswer(r, service ? service->baseUrl() : QUrl());
        });
    add("DELETE", "/chat/{thread_id}", "", "/chat/demo-thread-1", {},
        [](DemoState &st, const RecordedRequest &, const Vars &v) {
            OJson kept = OJson::array();
            for (const auto &c : st.data["chats"])
                if (q(c["thread_id"]) != v.value("thread_id"))
                    kept.push_back(c);
            if (kept.size() == st.data["chats"].size())
                return notFound("Thread not found");
            st.data["chats"] = std::move(kept);
            return done("Thread deleted");
        });
    add("GET", "/audio/stt-token", "SttTokenResponse", "/audio/stt-token", {}, fixed("stt_token"));

    // ---- today ----
    add("GET", "/insights/today-dashboard", "TodayDashboardResponse", "/insights/today-dashboard", {}, fixed("today"));
    add("POST", "/insights/today-dashboard/update-status", "", "/insights/today-dashboard/update-status", {},
        [](DemoState &st, const RecordedRequest &r, const Vars &) {
            const OJson body = bodyOf(r);
            const QString status = q(body.value("status", OJson()));
            // The status is checked but not stored, because both values do the same: the item
            // leaves the sections. A second request for an item that is already gone therefore
            // ends in a 404.
            if (status != u"done" && status != u"removed")
                return Answer::failure(422, R"({"detail":"status must be done or removed"})");
            if (!st.dropTodayItem(q(body.value("item_uuid", OJson()))))
                return notFound("Item not found");
            return done("Status updated");
        });
    routes.last().info.sampleBody = R"({"item_uuid":"demo-item-3","status":"done"})";
    add("GET", "/insights/momentum-details", "MomentumDetailsResponse", "/insights/momentum-details", {}, fixed("momentum"));
    add("GET", "/insights/today-dashboard/details", "TodayDashboardDetailsResponse", "/insights/today-dashboard/details",
        "id=demo-item-1", [](DemoState &st, const RecordedRequest &r, const Vars &) {
            // Every demo item has its details; an unknown id gets the first item's.
            const std::string id = r.query.queryItemValue("id", QUrl::FullyDecoded).toStdString();
            const OJson &byId = st.data["today_details_by_id"];
            return ok(byId.contains(id) ? byId[id] : st.data["today_details"]);
        });

    // ---- beyond the table: playback address, voice check, the second client's paths ----
    add("GET", "/audio/stream-url/{session_id}", "", "/audio/stream-url/demo-session-1", {},
        [](DemoState &st, const RecordedRequest &, const Vars &v) {
            // The signed address points at this service's own recordings (below).
            auto *service = qobject_cast<FakeService *>(st.parent());
            // The service's port differs between runs, so the address is built for each request.
            // Its parts have to fit two other places: the .wav ending is what the /media/{file}
            // route accepts, and signature=demo is what the rule in installDemoRoutes lets through
            // without a bearer.
            QUrl media = service ? service->baseUrl() : QUrl(QStringLiteral("http://127.0.0.1/"));
            media.setPath(QStringLiteral("/media/") + v.value("session_id") + QStringLiteral(".wav"));
            media.setQuery(QStringLiteral("signature=demo"));
            return ok(OJson{{"signed_url", s(media.toString())}, {"expires_in", 3600}});
        });
    // A few seconds of tone for every recording, with byte ranges.
    add("GET", "/media/{file}", "", "/media/demo-session-1.wav", {},
        [](DemoState &, const RecordedRequest &r, const Vars &v) {
            if (!v.value("file").endsWith(QLatin1String(".wav")))
                return Answer::failure(404, R"({"detail":"Not Found"})");
            // Made at the first request and kept from then on, 96044 bytes for three seconds.
            // Every recording has these same bytes, so ranges asked for one after another fit
            // together.
            static const QByteArray wav = demoToneWav(3);
            return rangeAnswer(wav, r.header("Range"), "audio/wav");
        });
    add("POST", "/auth/verify-voice", "VerifyVoiceResponse", "/auth/verify-voice", {},
        [](DemoState &st, const RecordedRequest &r, const Vars &) { return st.verifyVoice(r); });
    routes.last().info.sampleBody = demoMultipartSample({{"expected_text", "The quick brown fox jumps over the lazy dog."}},
                                                        "audio_file", "voice.wav", "audio/wav", demoToneWav(1));
    routes.last().info.sampleContentType = kDemoUploadSampleType;
    // ---- documents ----
    add("GET", "/documents/space/{space_id}", "SpaceDocumentsResponse", "/documents/space/" + s1, {},
        [](DemoState &st, const RecordedRequest &, const Vars &v) {
            if (!st.findIn(st.spaces, v.value("space_id")))
                return notFound("Space not found");
            return ok(st.documentsOf("space_id", v.value("space_id")));
        });
    add("GET", "/documents/meeting/{meeting_id}", "SpaceDocumentsResponse", "/documents/meeting/" + m1, {},
        meetingOr404([](DemoState &st, const OJson &m, const RecordedRequest &) {
            return ok(st.documentsOf("meeting_id", q(m["id"])));
        }));
    add("POST", "/documents/", "SpaceDocumentUploadResponse", "/documents/", {},
        [](DemoState &st, const RecordedRequest &r, const Vars &) { return st.upload(r); });
    routes.last().info.sampleBody = demoUploadSample();
    routes.last().info.sampleContentType = kDemoUploadSampleType;
    add("DELETE", "/documents/{document_id}", "SpaceDocumentDeleteResponse", "/documents/demo-doc-2", {},
        [](DemoState &st, const RecordedRequest &, const Vars &v) {
            OJson kept = OJson::array();
            for (auto &d : st.documents)
                if (q(d.value("document_id", OJson())) != v.value("document_id"))
                    kept.push_back(d);
            if (kept.size() == st.documents.size())
                return notFound("Document not found");
            st.documents = std::move(kept);
            return ok(OJson{{"message", "Document deleted"}, {"document_id", s(v.value("document_id"))}});
        });
    add("PUT", "/demo/faults/upload-delay", "", "/demo/faults/upload-delay", {},
        [](DemoState &st, const RecordedRequest &r, const Vars &) {
            const OJson body = bodyOf(r);
            const OJson delay = body.value("delay_ms", OJson(0));
            // The type is tested first because get<qint64>() would throw on text. A fraction such
            // as 1.5 is refused too, and a missing delay_ms counts as 0, which turns the delay
            // off. The upper limit is ten minutes.
            if (!delay.is_number_integer() || delay.get<qint64>() < 0 || delay.get<qint64>() > 600000)
                return Answer::failure(422, R"({"detail":"delay_ms must be a whole number of milliseconds up to 600000"})");
            st.uploadDelay = std::chrono::milliseconds(delay.get<qint64>());
            return ok(OJson{{"delay_ms", delay}});
        });
    routes.last().info.sampleBody = R"({"delay_ms":0})";
    add("GET", "/spaces/{space_id}/overview", "SpaceOverviewResponse", "/spaces/" + s1 + "/overview", {},
        [](DemoState &st, const RecordedRequest &, const Vars &v) {
            const OJson *space = st.findIn(st.spaces, v.value("space_id"));
            return space ? ok(st.overviewOf(*space)) : notFound("Space not found");
        });
    add("GET", "/spaces/{space_id}/meetings", "MeetingsListResponse", "/spaces/" + s1 + "/meetings", {},
        [](DemoState &st, const RecordedRequest &r, const Vars &v) {
            // An unknown space gives an empty page with status 200 here, where the space's detail
            // and overview routes answer 404.
            OJson rows = OJson::array();
            for (const OJson &m : st.meetingsOfSpace(v.value("space_id")))
                rows.push_back(DemoState::overviewRow(m));
            return ok(DemoState::page(rows, r));
        });
    add("GET", "/spaces/{space_id}", "SpaceDetailResponse", "/spaces/" + s1, {},
        [](DemoState &st, const RecordedRequest &, const Vars &v) {
            OJson *space = st.findIn(st.spaces, v.value("space_id"));
            return space ? ok(DemoState::spaceDetail(*space)) : notFound("Space not found");
        });
    add("DELETE", "/spaces/{space_id}/meetings/{meeting_id}", "SpaceDetailResponse",
        "/spaces/" + s1 + "/meetings/" + m1, {}, [](DemoState &st, const RecordedRequest &, const Vars &v) {
            OJson *space = st.findIn(st.spaces, v.value("space_id"));
            if (!space)
                return notFound("Space not found");
            OJson ids = OJson::array();
            for (const auto &id : space->value("meeting_ids", OJson::array()))
                if (q(id) != v.value("meeting_id"))
                    ids.push_back(id);
            // As many ids as before means that the meeting was not in the space. Nothing has been
            // written up to here, so the 404 leaves the space untouched. On success the meeting
            // leaves this space alone and stays in the meeting lists, unlike with DELETE
            // /meetings/{meeting_id}.
            if (ids.size() == space->value("meeting_ids", OJson::array()).size())
                return notFound("Meeting is not in this space");
            (*space)["meetings_count"] = ids.size();
            (*space)["meeting_count"] = ids.size();
            (*space)["meeting_ids"] = std::move(ids);
            return ok(DemoState::spaceDetail(*space));
        });
    // The space_id of the query is not read: every space lists the same chats.
    add("GET", "/chat/", "ChatsListResponse", "/chat/", "space_id=" + s1,
        [](DemoState &st, const RecordedRequest &, const Vars &) { return ok(OJson{{"chats", st.data["chats"]}}); });

    // ---- join settings ----
    // Saves a meeting's bot scheduling and bot name (null clears the name). The organiser of
    // kDemoNoBotsMeetingId refuses meeting bots: 400 with a message.
    add("POST", "/meetings/update-scheduling", "", "/meetings/update-scheduling", {},
        [](DemoState &st, const RecordedRequest &r, const Vars &) {
            const OJson body = bodyOf(r);
            const QString id = q(body.value("meeting_id", OJson()));
            // Tested before the lookup, so this id answers 400 whether or not the lists hold such
            // a meeting, and its settings are not touched.
            if (id == QLatin1String(kDemoNoBotsMeetingId))
                return Answer::failure(400, QByteArray::fromStdString(OJson{{"message", kDemoNoBotsMessage}}.dump()));
            OJson *m = st.meeting(id);
            if (!m)
                return notFound("Meeting not found");
            (*m)["bot_scheduled"] = body.value("schedule_bot", OJson(false));
            // Anything but text removes the name, so a request that leaves bot_name out clears it
            // just as null does. The key is erased rather than set to null, and a meeting without
            // a name has no such field.
            const OJson name = body.value("bot_name", OJson());
            if (name.is_string())
                (*m)["bot_name"] = name;
            else
                m->erase("bot_name");
            return ok(OJson{{"message", "Scheduling updated"}});
        });
    routes.last().info.sampleBody = R"({"meeting_id":"demo-upcoming-01","schedule_bot":true,"bot_name":null})";
    return routes;
}

// The variables of `path` when it has the shape of `pattern`; each {name} is one non-empty segment.
std::optional<Vars> match(const QString &pattern, const QString &path)
{
    // Splitting keeps empty pieces: "/meetings/" gives "", "meetings" and "", as many as
    // "/meetings/{meeting_id}". This is why an empty piece may not fill a variable; otherwise
    // DELETE /meetings/ would go looking for a meeting with an empty id.
    const QStringList want = pattern.split(QLatin1Char('/'));
    const QStringList have = path.split(QLatin1Char('/'));
    if (want.size() != have.size())
        return std::nullopt;
    Vars vars;
    for (qsizetype i = 0; i < want.size(); ++i) {
        if (want[i].startsWith(QLatin1Char('{')) && want[i].endsWith(QLatin1Char('}'))) {
            if (have[i].isEmpty())
                return std::nullopt;
            // mid() drops the braces, so {meeting_id} is stored under meeting_id. Decoding has to
            // follow the splitting: an id sent as a%2Fb then fills one variable with a/b instead
            // of breaking into two segments.
            vars.insert(want[i].mid(1, want[i].size() - 2), QUrl::fromPercentEncoding(have[i].toUtf8()));
        } else if (want[i] != have[i]) {
            return std::nullopt;
        }
    }
    return vars;
}

std::optional<Answer> route(DemoState &state, const QList<Route> &routes, const RecordedRequest &request)
{
    // Goes through the whole table instead of stopping at the first match. GET /meetings/upcoming
    // fits "/meetings/upcoming" with no variable and "/meetings/{meeting_id}" with one, so the
    // literal entry wins wherever it stands. When no entry fits, nullopt leaves the request to the
    // caller.
    const Route *best = nullptr;
    Vars bestVars;
    int bestCount = 0;
    for (const Route &r : routes) {
        if (r.info.method != request.method)
            continue;
        if (!r.requiredQueryKey.isEmpty() && !request.query.hasQueryItem(r.requiredQueryKey))
            continue;
        // Matched on the path as sent, so an id holding "/" stays one segment.
        auto vars = match(r.info.pattern, request.rawPath.isEmpty() ? request.path : request.rawPath);
        if (!vars)
            continue;
        // Strictly fewer, so on a tie the earlier entry stays; the two entries for
        // /meetings/recent depend on it.
        if (!best || vars->size() < bestCount) {
            best = &r;
            bestVars = *vars;
            bestCount = int(vars->size());
        }
    }
    if (!best)
        return std::nullopt;
    return best->handler(state, request, bestVars);
}
} // namespace

nlohmann::ordered_json demoMeetingsAround(const QDateTime &now)
{
    const OJson file = demoData();
    // Seconds are cut off below, so times fall on whole minutes: a start at 10:07:42 counts its
    // offsets from 10:07:00. The start of demo-joinable-now, which has to be exact to the second,
    // is computed from now instead.
    QDateTime base = now.toUTC();
    base.setTime(QTime(base.time().hour(), base.time().minute()));
    const auto at = [&base](qint64 minutes) { return s(base.addSecs(minutes * 60).toString(Qt::ISODate)); };
    static const char *const titles[] = {"Sprint planning", "1:1 with Lee", "Design critique", "Hiring sync",
                                         "Budget review", "Partner call: Contoso", "Marketing standup",
                                         "Support escalations", "Roadmap deep-dive", "Investor update"};
    static const char *const links[][2] = {{"https://meet.google.com/abc-defg-hij", "googlemeet"},
                                           {"https://zoom.us/j/1234567890", "zoom"},
                                           {"https://teams.microsoft.com/l/meetup-join/demo", "teams"}};
    // n picks the title and the link by remainder, so neighbouring rows differ: n = 3 takes
    // "Hiring sync" and the first link again. n must not be negative. Link and type come from the
    // same row of links, so they always fit each other.
    const auto meeting = [&](const QString &id, int n, qint64 startMinutes, int lengthMinutes) {
        return OJson{{"id", s(id)},
                     {"event_id", s(QStringLiteral("evt-") + id)},
                     {"summary", titles[n % 10]},
                     {"description", std::string("Demo meeting: ") + titles[n % 10]},
                     {"start_time", at(startMinutes)},
                     {"end_time", at(startMinutes + lengthMinutes)},
                     {"attendees", {"dana@demo.mirel.example", "lee@demo.mirel.example"}},
                     {"meeting_link", links[n % 3][0]},
                     {"meeting_type", links[n % 3][1]},
                     {"status", "confirmed"},
                     {"bot_scheduled", true}};
    };

    OJson ongoing = OJson::array();
    // Whatever times the file holds, a running meeting is made to last an hour that began 15
    // minutes ago, so it is in progress when the service comes up.
    for (OJson m : file["ongoing"]) {
        m["start_time"] = at(-15);
        m["end_time"] = at(45);
        ongoing.push_back(m);
    }

    // Filled in start order: 11, 18 and 120 minutes ahead, then from 420 on. addCreatedMeeting
    // relies on this, since it puts a new meeting in front of the first later one and does not
    // sort.
    OJson upcoming = OJson::array();
    // Two meetings for the details page's join button: one already inside its join window (from
    // 15 minutes before the start to the end), one whose window opens 3 minutes after `now`.
    {
        const OJson people = {"dana@demo.mirel.example", "lee.park@demo.mirel.example", "kim_o-neil@demo.mirel.example",
                              "ash@demo.mirel.example", "bo@demo.mirel.example"};
        upcoming.push_back(OJson{{"id", "demo-joinable-now"},
                                 {"event_id", "evt-demo-joinable-now"},
                                 {"summary", "Product sync"},
                                 {"description", "Weekly product sync."},
                                 // 11 minutes after `now` to the second: its ten-minute reminder
                                 // comes one minute after the service starts.
                                 {"start_time", s(now.toUTC().addSecs(11 * 60).toString(Qt::ISODate))},
                                 {"end_time", at(55)},
                                 {"attendees", people},
                                 {"agenda", {{{"title", "Release status"}, {"time", 10}, {"discussion_prompts", OJson::array()}},
                                             {{"title", "Open questions"}, {"discussion_prompts", OJson::array()}}}},
                                 {"meeting_link", "https://meet.google.com/demo-join-now"},
                                 {"meeting_type", "googlemeet"},
                                 {"status", "confirmed"},
                                 {"bot_scheduled", true},
                                 {"transcript_available", false},
                                 {"transcript_finished", false},
                                 {"owner", "dana@demo.mirel.example"}});
        upcoming.push_back(OJson{{"id", "demo-joinable-soon"},
                                 {"event_id", "evt-demo-joinable-soon"},
                                 {"summary", "Customer call: Fabrikam"},
                                 {"description", "  Renewal terms and the onboarding plan.  "},
                                 {"start_time", at(18)},
                                 {"end_time", at(48)},
                                 {"attendees", {"dana@demo.mirel.example", "sam@fabrikam.example"}},
                                 {"meeting_link", "https://zoom.us/j/5550001111"},
                                 {"meeting_type", "zoom"},
                                 {"status", "confirmed"},
                                 {"bot_scheduled", false},
                                 {"transcript_available", false},
                                 {"transcript_finished", false},
                                 {"framing", {{"primary_purpose", {"Decide"}}}},
                                 {"owner", "dana@demo.mirel.example"}});
    }
    for (OJson m : file["upcoming"]) {
        m["start_time"] = at(120);
        m["end_time"] = at(180);
        // A meeting without a link, so that the tray lists one it cannot join.
        m.erase("meeting_link");
        upcoming.push_back(m);
    }
    // i = 1 starts 180 + 240 = 420 minutes ahead and i = 25 starts 6180 ahead, a little over four
    // days. The number in the id is padded to two digits. With these 25 rows the list is longer
    // than one page of 20.
    for (int i = 1; i <= 25; ++i) {
        OJson m = meeting(QStringLiteral("demo-upcoming-%1").arg(i, 2, 10, QLatin1Char('0')), i, 180 + i * 240, 30);
        m["transcript_available"] = false;
        m["transcript_finished"] = false;
        if (i == 5) {
            m["denied"] = true;
            m["bot_status"] = "denied";
        }
        upcoming.push_back(m);
    }

    // Recorded: 4 today, 6 yesterday, 36 over the two months before; newest first.
    QList<qint64> starts;
    // Offsets are minutes counted back from base: 60, 150, 240 and 330 here, then 1440 to 1890 in
    // the next loop.
    for (int k = 0; k < 4; ++k)
        starts << -(60 + k * 90);
    for (int k = 0; k < 6; ++k)
        starts << -(24 * 60 + k * 90);
    // Spreads 36 rows evenly from 2 to 60 days back: k = 0 gives 2880 minutes and k = 35 gives
    // 2880 + 83520 = 86400. Dividing by 35 last keeps the rounding loss below a minute per row,
    // where a rounded step would add up.
    for (int k = 0; k < 36; ++k)
        starts << -(2 * 24 * 60 + qint64(k) * 58 * 24 * 60 / 35);
    OJson recent = OJson::array();
    // The rows come out newest first because starts does: i = 0 becomes demo-recent-01 with the
    // session demo-session-r1. The counts further down are remainders of i, so they vary from row
    // to row but are the same at every start; i = 3 has 3 action items, 0 decisions, 2 takeaways
    // and 1 risk.
    for (int i = 0; i < starts.size(); ++i) {
        const QString id = QStringLiteral("demo-recent-%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        OJson m = meeting(id, i, starts[i], 45);
        m["bot_session_id"] = s(QStringLiteral("demo-session-r%1").arg(i + 1));
        m["bot_status"] = "done";
        m["transcript_available"] = true;
        m["transcript_finished"] = true;
        m["insight_generation_started"] = true;
        m["insight_generation_finished"] = true;
        m["action_items_count"] = i % 4;
        m["decisions_count"] = i % 3;
        m["takeaways_count"] = 1 + i % 2;
        m["risks_count"] = i % 2;
        m["owner"] = "dana@demo.mirel.example";
        if (i == 1) {
            // A recording made in the app whose insights are still being written.
            m["summary"] = "Voice note: hiring plan";
            m["meeting_type"] = "audio_stream";
            m.erase("meeting_link");
            m.erase("bot_status");
            m["insight_generation_finished"] = false;
            m["duration"] = 900;
        }
        recent.push_back(m);
    }
    // Read back to front, so the last row in the file is the first to follow the generated ones.
    // These rows keep the times they have in the file.
    OJson fixed = file["meetings"];
    for (auto it = fixed.rbegin(); it != fixed.rend(); ++it)
        recent.push_back(*it);
    // Without a start_time this row drops out of bounded date ranges and of the meetings offered
    // for a space, and it is sorted behind the dated ones.
    recent.push_back(OJson{{"id", "demo-meeting-undated"},
                           {"summary", "Uploaded recording"},
                           {"bot_session_id", "demo-voice-1"}, // its recording: /media/demo-voice-1.wav
                           {"attendees", OJson::array()},
                           {"meeting_type", "audio_upload"},
                           {"transcript_available", true},
                           {"transcript_finished", true},
                           {"owner", "dana@demo.mirel.example"}});
    return OJson{{"ongoing", ongoing}, {"upcoming", upcoming}, {"recent", recent}};
}

nlohmann::ordered_json demoData()
{
    // The resource is read and parsed at each call, so a caller gets a copy of its own to change.
    // A missing resource throws here and malformed JSON throws from parse, so neither passes for
    // an empty demo.
    QFile file(QStringLiteral(":/mirel-fake/demo/demo_data.json"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("demo data resource is missing");
    return nlohmann::ordered_json::parse(file.readAll().toStdString());
}

QList<DemoRoute> demoRoutes()
{
    // Copies the describing part of each route; the handlers go away with the temporary table. The
    // account routes have a table of their own, and their entries are added so that the catalogue
    // covers both.
    QList<DemoRoute> out;
    for (const Route &r : routeTable())
        out.append(r.info);
    out.append(AccountRoutes::catalog());
    return out;
}

QByteArray demoPicture()
{
    QFile file(QStringLiteral(":/mirel-fake/demo/demo_user_picture.png"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("demo picture resource is missing");
    return file.readAll();
}

QByteArray demoPdf()
{
    QFile file(QStringLiteral(":/mirel-fake/demo/demo_document.pdf"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("demo document resource is missing");
    return file.readAll();
}

QByteArray demoErrorBody(const QString &name)
{
    // Takes the element by value, because demoData() returns a temporary that is gone after this
    // line.
    const auto errors = demoData()["errors"];
    const auto it = errors.find(name.toStdString());
    if (it == errors.end())
        throw std::invalid_argument("no demo error body named " + name.toStdString());
    // An entry that is a JSON string is sent as its bare text without quotes, so the data file can
    // also hold bodies that are not JSON. Other entries are sent as JSON.
    return it->is_string() ? QByteArray::fromStdString(it->get<std::string>()) : QByteArray::fromStdString(it->dump());
}

AccountRoutes *installDemoRoutes(FakeService &service, QDateTime start)
{
    // An invalid start stands for the current time. The service owns the state, and the function
    // installed at the end holds it as a plain pointer, so the state must not be deleted ahead of
    // the service.
    auto *state = new DemoState(&service, start.isValid() ? start : QDateTime::currentDateTimeUtc());
    service.requireBearer(QString::fromLatin1(kDemoAccessToken));
    const QString picturePath = QString::fromLatin1(kDemoPicturePath);
    service.allowWithoutBearer(picturePath);
    Answer picture = Answer::json(demoPicture());
    picture.contentType = "image/png";
    service.serve("GET", picturePath, picture);
    service.enableRefresh(QString::fromLatin1(kDemoRefreshToken), false);
    installAppcastRoutes(service, QVersionNumber::fromString(QStringLiteral(MIREL_APP_VERSION)));
    // Recordings behind a signed address need no bearer (the query signs them).
    service.allowWithoutBearer([](const RecordedRequest &r) {
        return r.path.startsWith(QLatin1String("/media/")) && r.query.queryItemValue(QStringLiteral("signature")) == u"demo";
    });
    // The prompt icons, public like any picture.
    service.allowWithoutBearer([](const RecordedRequest &r) { return r.path.startsWith(QLatin1String("/chat/prompt-icons/")); });
    for (const auto &[name, shape] : {std::pair{"spark", "<path d='M12 2l2.5 7.5L22 12l-7.5 2.5L12 22l-2.5-7.5L2 12l7.5-2.5z' fill='#5B86F0'/>"},
                                      std::pair{"check", "<path d='M4 12l5 5L20 6' stroke='#15272D' stroke-width='2.5' fill='none'/>"}}) {
        Answer icon = Answer::json(QByteArray("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24'>") + shape + "</svg>");
        icon.contentType = "image/svg+xml";
        service.serve("GET", QStringLiteral("/chat/prompt-icons/%1.svg").arg(QLatin1String(name)), icon);
    }
    // The live meeting's transcript stream (a history count, a line every 2 s, the end)
    service.transcriptSocket().setScript(QStringLiteral("demo-meeting-live"),
                                         FakeTranscriptSocket::demoScript(2, 8, std::chrono::milliseconds(2000)));
    // The table is built once, when this function is made, and lives in its capture, so the poll
    // counters survive from one request to the next. Building it inside the body would start them
    // afresh each time. The state is reached through the pointer, so all handlers work on the same
    // one.
    return installAccountRoutes(service, [state, routes = routeTable()](const RecordedRequest &request) {
        return route(*state, routes, request);
    });
}

} // namespace mirel::fake
