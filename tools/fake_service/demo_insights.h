#pragma once
// The demo's meeting insights: the classic body of GET /insights/<id>/new and the generated
// body of GET /insights/<id>/solvane, and the generation state of every meeting.
//
// Generation: demo-meeting-2 answers a failed run, demo-meeting-3 belongs to someone else (403),
// demo-recent-01 is already generated, every other meeting has not started. A POST starts a run
// (202) that answers 404 "in_progress" for `pollsBeforeReady` status reads, then 200 with the
// generated body; a POST while running or after answers 409 with the matching detail status.
// Edits (PATCH /insights/<id>/edit) are kept per meeting and merged into the bodies as the service
// does: an edited section (by its id) takes the fields the edit carries, the classic body from
// "insights", the generated one from "sections", "narrative" and "executiveBrief".

#include "fake_service.h"

#include <QHash>
#include <QString>
#include <nlohmann/json.hpp>

namespace mirel::fake {

class DemoInsights {
public:
    using OJson = nlohmann::ordered_json;

    int pollsBeforeReady = 2;

    // The bodies for `meeting` (a meeting row of the demo).
    OJson classicBody(const OJson &meeting) const;
    OJson generatedBody(const OJson &meeting) const;

    Answer status(const OJson &meeting);
    Answer trigger(const OJson &meeting);
    Answer edit(const OJson &meeting, const OJson &body);

private:
    struct Run {
        QString status; // "not_started", "in_progress", "ready", "failed", "not_owner"
        int pollsLeft = 0;
    };
    Run &runOf(const QString &meetingId);
    // `body` with the meeting's edits merged in.
    OJson withEdits(const QString &meetingId, OJson body, bool generated) const;

    QHash<QString, Run> m_runs;
    QHash<QString, OJson> m_edits;
};

} // namespace mirel::fake
