#pragma once
// Agenda, tracker, note and bot-settings records: small records that travel with one meeting.

#include "ground/wire/json.h"
#include "ground/wire/reader.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace mirel {

// One agenda item of a meeting.
struct Agenda {
    QString title;
    std::optional<QString> outcomeGoal;
    std::optional<QString> whyItMatters;
    std::optional<QString> leadOwner;
    // Always a list: an item made on the device without prompts writes [] so that it reads back.
    QStringList discussionPrompts;
    std::optional<QString> description;
    std::optional<qint64> time;  // minutes set aside for the item

    // "Intro (15m)" when a time is set, else the title alone.
    QString titleWithTime() const;

    static Agenda read(const wire::JsonReader& r);
    static Agenda fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    Json toJson() const;
    bool operator==(const Agenda&) const = default;
};

// A whole agenda: body of the agenda update and answer of the agenda requests.
struct MeetingAgenda {
    QList<Agenda> agenda;

    static MeetingAgenda read(const wire::JsonReader& r);
    static MeetingAgenda fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    Json toJson() const;
};

// Body of the request that asks the service to write an agenda from the user's words.
struct GenerateAgendaRequest {
    QString agenda;
    Json toJson() const;
};

// One agenda item's progress.
struct Tracker {
    QString title;
    QString description;
    QString status;

    static Tracker read(const wire::JsonReader& r);
    static Tracker fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    Json toJson() const;
};

// Answer of the agenda-progress update.
struct MeetingTracker {
    QList<Tracker> tracker;

    static MeetingTracker read(const wire::JsonReader& r);
    static MeetingTracker fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    Json toJson() const;
};

// One note on a meeting. Never fails to read: every value is taken as its text form and dates
// that do not parse are left out.
struct NoteData {
    std::optional<QString> id;
    std::optional<QString> userId;
    QString title;
    QString description;
    std::optional<QString> meetingId;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;

    static NoteData read(const wire::JsonReader& r);
    static NoteData fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    Json toJson() const;
};

struct NoteCreateRequest {
    QString title;
    QString description;
    QString meetingId;
    // "meeting_id" carries the trimmed id and is left out when that is empty.
    Json toJson() const;
};

struct NoteUpdateRequest {
    QString title;
    QString description;
    Json toJson() const;
};

// The user's note-taking bot scheduling settings.
struct BotSettingsResponse {
    std::optional<QString> userId;
    std::optional<bool> defaultScheduleBots;
    // Key order of the answer is kept so the record writes back what it read.
    QList<QPair<QString, bool>> recurringEventPreferences;
    QList<QPair<QString, bool>> individualMeetingPreferences;

    static BotSettingsResponse read(const wire::JsonReader& r);
    static BotSettingsResponse fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    Json toJson() const;
};

}  // namespace mirel
