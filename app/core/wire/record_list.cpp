// Every wire record known to mirel-wire and the fixture tests, one line each, grouped by family.
// Add a record at the end of its family's block (keep the blocks in place: each family's lines
// then merge without touching the others).

#include "core/wire/record_registry.h"

// Record headers, by family.
#include "data/models/calendar_meeting_do.h"

namespace mirel::wire {

void registerRecords(RecordRegistry& r) {
    (void)r;
    // ---- Meeting record
    r.add<CalendarMeetingDo>("CalendarMeetingDo", [](const CalendarMeetingPtr& m) { return m->keptFields(); });
    r.add<CalendarMeetingDo>("CalendarMeetingDo.local",
                             [](const CalendarMeetingPtr& m) { return m->toJsonToSaveLocally(std::nullopt); });
    r.add<SpacesRef>("SpacesRef");
    r.add<Shared>("Shared");

    // ---- Meeting lists, upcoming meetings and search results

    // ---- Transcript records

    // ---- Agenda, tracker, note and bot-settings records

    // ---- Comprehensive insights

    // ---- New insights layout and derived insight views

    // ---- Spaces and documents

    // ---- Today dashboard and momentum

    // ---- Chat

    // ---- Notifications

    // ---- Recording sessions and chunks

    // ---- Authentication, user and linked accounts

    // ---- Profile, settings, onboarding and voice check
}

}  // namespace mirel::wire
