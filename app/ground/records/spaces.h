/*
 * Describes the data of the spaces feature as field tables: each value class pairs its members
 * with JSON keys, and the generic reader and writer work from that table. Types with special
 * reading rules declare their own read and fromJson in place of MIREL_VALUE_JSON. Nested value
 * classes are held by value, so each must be defined above the type that contains it. Lists of
 * spaces hold shared pointers instead, so a change made through one holder is seen by the others.
 */
#pragma once
// Spaces (a user's collections of meetings and documents), a space's overview and documents.
//
// `Space`, `SpacesResponse` and `DeleteSpaceResponse` are plain records with hand-written
// readers and writers. A `Space` is mutable and shared between the lists and screens that show
// it: hold it by `SpacePtr`. Everything else is an immutable value class.

#include "ground/wire/enum_table.h"
#include "ground/wire/json.h"
#include "ground/wire/reader.h"
#include "ground/wire/value_class.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace mirel {

// ---- value classes ---------------------------------------------------------------------------

struct SpaceMomentOverview {
    std::optional<double> momentumBar;
    std::optional<QString> momentumStatus;
    // A plain list has no absent state, so after reading, a missing list cannot be told from an
    // empty one.
    QList<QString> drivers;

    // The generic code sees only the members named in this table; a new member needs its own entry
    // to reach JSON.
    MIREL_VALUE_CLASS(SpaceMomentOverview,
        MIREL_FIELD(momentumBar, "momentum_bar"),
        MIREL_FIELD(momentumStatus, "momentum_status"),
        MIREL_FIELD(drivers, "drivers"))
    MIREL_VALUE_JSON(SpaceMomentOverview)
};

// Every field is optional, so a screen has to cope with an item that lacks even its title.
struct ExecutionBoardItem {
    std::optional<QString> status;
    std::optional<QString> title;
    // Kept as the text that was received. Nothing here parses it, so code that sorts or compares
    // due dates has to convert them first.
    std::optional<QString> dueDate;
    std::optional<QString> owner;
    std::optional<QString> meetingDate;
    std::optional<QString> meetingName;

    MIREL_VALUE_CLASS(ExecutionBoardItem,
        MIREL_FIELD(status, "status"),
        MIREL_FIELD(title, "title"),
        MIREL_FIELD(dueDate, "due_date"),
        MIREL_FIELD(owner, "owner"),
        MIREL_FIELD(meetingDate, "meeting_date"),
        MIREL_FIELD(meetingName, "meeting_name"))
    MIREL_VALUE_JSON(ExecutionBoardItem)
};

// Has the same six fields and keys as ExecutionBoardItem but is a distinct type, so the compiler
// keeps the two kinds of list apart. A key changed in one table does not change in the other.
struct OverviewItem {
    std::optional<QString> status;
    std::optional<QString> title;
    std::optional<QString> dueDate;
    std::optional<QString> owner;
    std::optional<QString> meetingDate;
    std::optional<QString> meetingName;

    MIREL_VALUE_CLASS(OverviewItem,
        MIREL_FIELD(status, "status"),
        MIREL_FIELD(title, "title"),
        MIREL_FIELD(dueDate, "due_date"),
        MIREL_FIELD(owner, "owner"),
        MIREL_FIELD(meetingDate, "meeting_date"),
        MIREL_FIELD(meetingName, "meeting_name"))
    MIREL_VALUE_JSON(OverviewItem)
};

struct RiskOpenQuestionItem {
    std::optional<QString> status;
    std::optional<QString> title;
    std::optional<QString> dueDate;
    std::optional<QString> owner;
    std::optional<QString> meetingDate;
    std::optional<QString> meetingName;
    // Free text rather than an enum, so a level this code does not know is kept instead of being
    // refused.
    std::optional<QString> severity;

    MIREL_VALUE_CLASS(RiskOpenQuestionItem,
        MIREL_FIELD(status, "status"),
        MIREL_FIELD(title, "title"),
        MIREL_FIELD(dueDate, "due_date"),
        MIREL_FIELD(owner, "owner"),
        MIREL_FIELD(meetingDate, "meeting_date"),
        MIREL_FIELD(meetingName, "meeting_name"),
        MIREL_FIELD(severity, "severity"))
    MIREL_VALUE_JSON(RiskOpenQuestionItem)
};

// The id is a plain QString because read() insists on it. A default-constructed record still has
// an empty id, so only records that came through read() or fromJson() carry that guarantee.
struct RecentMeetingOverview {
    QString id;  // required
    std::optional<QString> title;
    std::optional<QString> startTime;
    std::optional<QString> endTime;
    QList<QString> attendees;
    std::optional<QString> meetingType;
    std::optional<QString> tldr;

    // Both directions use this table. The hand-written read() only adds the stricter id rule, so a
    // new optional field needs an entry here and no change in read().
    MIREL_VALUE_CLASS(RecentMeetingOverview,
        MIREL_FIELD(id, "id"),
        MIREL_FIELD(title, "title"),
        MIREL_FIELD(startTime, "start_time"),
        MIREL_FIELD(endTime, "end_time"),
        MIREL_FIELD(attendees, "attendees"),
        MIREL_FIELD(meetingType, "meeting_type"),
        MIREL_FIELD(tldr, "tldr"))
    static RecentMeetingOverview read(const wire::JsonReader& r);
    static RecentMeetingOverview fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    Json toJson() const { return wire::writeValueClass(*this); }
};

// The four lists of one overview, each with its own item type. They arrive together as a single
// object.
struct SpaceOverviewPayload {
    QList<ExecutionBoardItem> executionBoard;
    QList<OverviewItem> decisions;
    QList<RiskOpenQuestionItem> risksOpenQuestions;
    QList<RecentMeetingOverview> recentMeetings;

    MIREL_VALUE_CLASS(SpaceOverviewPayload,
        MIREL_FIELD(executionBoard, "execution_board"),
        MIREL_FIELD(decisions, "decisions"),
        MIREL_FIELD(risksOpenQuestions, "risks_open_questions"),
        MIREL_FIELD(recentMeetings, "recent_meetings"))
    MIREL_VALUE_JSON(SpaceOverviewPayload)
};

// The overview of one space. Read only (no writer); the payload may come under "space_overview"
// or "space_detail", and a payload that is not an object is ignored.
struct SpaceOverviewResponse {
    QString id;  // required
    std::optional<QString> name;
    std::optional<QString> description;
    std::optional<QString> category;
    std::optional<QString> latest;
    // Stays text here, while Space::updatedAt is parsed into a date, so the two cannot be compared
    // directly.
    std::optional<QString> lastUpdatedAt;
    std::optional<SpaceMomentOverview> spaceMoment;
    // Absent means that no usable payload object came. An object whose lists are empty still gives
    // a present value with nothing in it, so screens can tell the two apart.
    std::optional<SpaceOverviewPayload> spaceOverview;

    // read() does not go through this table but repeats the keys by hand, so a new field has to be
    // added in both places.
    MIREL_VALUE_CLASS(SpaceOverviewResponse,
        MIREL_FIELD(id, "id"),
        MIREL_FIELD(name, "name"),
        MIREL_FIELD(description, "description"),
        MIREL_FIELD(category, "category"),
        MIREL_FIELD(latest, "latest"),
        MIREL_FIELD(lastUpdatedAt, "last_updated_at"),
        MIREL_FIELD(spaceMoment, "space_moment"),
        MIREL_FIELD(spaceOverview, "space_overview"))
    static SpaceOverviewResponse read(const wire::JsonReader& r);
    static SpaceOverviewResponse fromJson(const Json& j) { return read(wire::JsonReader(j)); }
};

// A space as answered after a meeting was removed from it. Dates must be ISO-8601 text.
struct SpaceDetailResponse {
    std::optional<QString> id;
    std::optional<QString> userId;
    std::optional<QString> name;
    std::optional<QString> description;
    // Unlike the plain lists above, this one can be absent, which is different from a space with
    // no meetings.
    std::optional<QList<QString>> meetingIds;
    // Only this key is listed here, whereas Space::read also accepts "meetings_count".
    std::optional<qint64> meetingCount;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;

    MIREL_VALUE_CLASS(SpaceDetailResponse,
        MIREL_FIELD(id, "id"),
        MIREL_FIELD(userId, "user_id"),
        MIREL_FIELD(name, "name"),
        MIREL_FIELD(description, "description"),
        MIREL_FIELD(meetingIds, "meeting_ids"),
        MIREL_FIELD(meetingCount, "meeting_count"),
        MIREL_FIELD(createdAt, "created_at"),
        MIREL_FIELD(updatedAt, "updated_at"))
    MIREL_VALUE_JSON(SpaceDetailResponse)
};

// The answer to deleting a space, as the spaces screens read it (no writer). The same answer is
// also read as the plain record `DeleteSpaceResponse` by the API function.
struct SpaceDeleteResponse {
    // Three states: true, false and not sent. A bare test of the optional only tells whether a
    // value came, so a present false passes it; test the contained value as well.
    std::optional<bool> success;
    std::optional<QString> message;
    std::optional<QString> spaceId;

    MIREL_VALUE_CLASS(SpaceDeleteResponse,
        MIREL_FIELD(success, "success"),
        MIREL_FIELD(message, "message"),
        MIREL_FIELD(spaceId, "space_id"))
    static SpaceDeleteResponse read(const wire::JsonReader& r) { return wire::readValueClass<SpaceDeleteResponse>(r); }
    static SpaceDeleteResponse fromJson(const Json& j) { return read(wire::JsonReader(j)); }
};

// Every field is optional, including the document id, so check the id before using it to address a
// document.
struct SpaceDocument {
    std::optional<QString> documentId;
    std::optional<QString> filename;
    // 64 bits wide because a file of 3,000,000,000 bytes would overflow a 32-bit int, which ends
    // at 2,147,483,647.
    std::optional<qint64> fileSizeBytes;
    std::optional<QString> gcsPath;
    // Held as text, not as SourceType, so a name outside that enum survives reading and writing.
    std::optional<QString> sourceType;
    std::optional<QString> meetingId;
    std::optional<QString> spaceId;
    std::optional<QString> documentType;
    std::optional<QString> documentUnderstanding;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;

    MIREL_VALUE_CLASS(SpaceDocument,
        MIREL_FIELD(documentId, "document_id"),
        MIREL_FIELD(filename, "filename"),
        MIREL_FIELD(fileSizeBytes, "file_size_bytes"),
        MIREL_FIELD(gcsPath, "gcs_path"),
        MIREL_FIELD(sourceType, "source_type"),
        MIREL_FIELD(meetingId, "meeting_id"),
        MIREL_FIELD(spaceId, "space_id"),
        MIREL_FIELD(documentType, "document_type"),
        MIREL_FIELD(documentUnderstanding, "document_understanding"),
        MIREL_FIELD(createdAt, "created_at"),
        MIREL_FIELD(updatedAt, "updated_at"))
    MIREL_VALUE_JSON(SpaceDocument)
};

struct SpaceDocumentsResponse {
    QList<SpaceDocument> documents;
    // Taken from its own key and not computed from the list, so it may differ from
    // documents.size().
    qint64 total = 0;

    MIREL_VALUE_CLASS(SpaceDocumentsResponse,
        MIREL_FIELD(documents, "documents"),
        MIREL_FIELD(total, "total"))
    MIREL_VALUE_JSON(SpaceDocumentsResponse)
};

// Carries fewer fields than SpaceDocument, with no size or dates, so it cannot stand in for a full
// list entry.
struct SpaceDocumentUploadResponse {
    std::optional<QString> documentId;
    std::optional<QString> filename;
    std::optional<QString> gcsPath;
    std::optional<QString> message;

    MIREL_VALUE_CLASS(SpaceDocumentUploadResponse,
        MIREL_FIELD(documentId, "document_id"),
        MIREL_FIELD(filename, "filename"),
        MIREL_FIELD(gcsPath, "gcs_path"),
        MIREL_FIELD(message, "message"))
    MIREL_VALUE_JSON(SpaceDocumentUploadResponse)
};

// Repeats the document id, which lets the caller match the answer to the entry it removes.
struct SpaceDocumentDeleteResponse {
    std::optional<QString> message;
    std::optional<QString> documentId;

    MIREL_VALUE_CLASS(SpaceDocumentDeleteResponse,
        MIREL_FIELD(message, "message"),
        MIREL_FIELD(documentId, "document_id"))
    MIREL_VALUE_JSON(SpaceDocumentDeleteResponse)
};

// Whether an uploaded document belongs to a meeting or to a space; uploads send the name.
enum class SourceType { meeting, space };
// Each enumerator needs a row, since the name lookups have only this table to go by.
MIREL_ENUM_TABLE(SourceType,
    {SourceType::meeting, "meeting", "meeting"},
    {SourceType::space, "space", "space"})

// ---- plain records ---------------------------------------------------------------------------

class Space {
public:
    // toJson() leaves the id out, so a request that updates a space has to carry it outside the
    // body.
    std::optional<QString> id;
    // Absent and empty differ in memory, but toJson() writes both as an empty list.
    std::optional<QStringList> meetingIds;
    std::optional<qint64> meetingsCount;
    std::optional<QDateTime> updatedAt;
    std::optional<QString> name;
    std::optional<QString> description;
    std::optional<QString> latest;
    std::optional<QString> category;
    std::optional<SpaceMomentOverview> momentum;
    // Ticked in the add-to-space list; never read from or written to JSON.
    bool isSelected = false;

    // Builds a new object with isSelected false, so replacing a list with a fresh read drops the
    // ticks unless they are carried over.
    static Space read(const wire::JsonReader& r);
    static Space fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    // The body of the create and update requests: "meeting_ids" (never null), "description",
    // "name". Nothing else is sent.
    Json toJson() const;
};

using SpacePtr = std::shared_ptr<Space>;

// One page of spaces with its paging numbers. Copying this object copies the pointers, not the
// spaces, so both copies show the same Space objects and any edit made to them.
class SpacesResponse {
public:
    QList<SpacePtr> spaces;
    // The paging values are optional: an answer without them leaves them absent, which is not the
    // same as page 0.
    std::optional<qint64> page;
    std::optional<qint64> limit;
    std::optional<qint64> totalPages;
    std::optional<qint64> totalSpaces;

    static SpacesResponse read(const wire::JsonReader& r);
    static SpacesResponse fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    // Goes through Space::toJson(), so reading the result back does not restore the full spaces.
    Json toJson() const;
};

// Uses the same three keys as SpaceDeleteResponse above but also has a writer. A change to the
// answer's keys has to be made in that table and in this record's read and toJson.
class DeleteSpaceResponse {
public:
    std::optional<bool> success;
    std::optional<QString> message;
    std::optional<QString> spaceId;

    static DeleteSpaceResponse read(const wire::JsonReader& r);
    static DeleteSpaceResponse fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    Json toJson() const;
};

}  // namespace mirel
