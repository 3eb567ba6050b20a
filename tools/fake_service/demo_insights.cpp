/*
 * Serves made-up meeting insights in two shapes, a classic body and a generated one, and imitates
 * the job that produces the second. trigger() starts a run and status() moves it forward by being
 * polled, both through the per-meeting state that runOf() seeds on first use. edit() stores
 * changes apart from the canned content, and withEdits() lays them over each body as it is built.
 * Edits do not depend on the run's state, so one made before generation shows up once the body is
 * served.
 */
#include "demo_insights.h"

namespace mirel::fake {

namespace {

using OJson = nlohmann::ordered_json;

// The meeting must be a JSON object, since value() throws on anything else. Meetings without an id
// get the empty string and so share one run and one set of edits.
std::string idOf(const OJson &meeting) { return meeting.value("id", std::string()); }

Answer json(const OJson &body, int status = 200) { return Answer::json(QByteArray::fromStdString(body.dump()), status); }

OJson markdown(const char *id, const char *title, const char *text)
{
    return OJson{{"id", id},
                 {"title", title},
                 {"contentType", "text/markdown"},
                 {"content", OJson::array({OJson{{"text", text}, {"attributes", OJson::object()}}})},
                 {"evidence", OJson::array()}};
}

OJson listItem(const char *id, const char *title, OJson content)
{
    return OJson{{"id", id}, {"title", title}, {"contentType", "application/vnd.list"}, {"content", std::move(content)},
                 {"evidence", OJson::array()}};
}

OJson entry(const char *text, OJson attributes = OJson::object())
{
    return OJson{{"text", text}, {"attributes", std::move(attributes)}};
}

// The metric values match the lists in classicBody(): two action items, one risk and one decision.
// Change them together. The ancillary entry likewise names the id of a section there.
OJson commonBody(const OJson &meeting)
{
    return OJson{{"meetingData", meeting},
                 {"insightMetrics", OJson::array({OJson{{"id", "action_items"}, {"label", "Action items"}, {"value", 2}},
                                                  OJson{{"id", "risks"}, {"label", "Risks"}, {"value", 1}},
                                                  OJson{{"id", "decisions"}, {"label", "Decisions"}, {"value", 1}}})},
                 {"summary", OJson{{"tldr", "The launch stays on **track**; the press kit is *the last open item*."},
                                   {"confidence", OJson{{"level", "high"}, {"reason", "Clear owners"}}}}},
                 {"ancillaryInsights", OJson::array({"talking_points"})},
                 {"framing", OJson::object()}};
}

} // namespace

OJson DemoInsights::classicBody(const OJson &meeting) const
{
    OJson body = commonBody(meeting);
    body["insights"] = OJson::array(
        {markdown("summary", "Summary", "The team walked the launch checklist.\\n\\n- Pricing page is done\\n- Press kit is open"),
         listItem("action_items", "Action items",
                  OJson::array({entry("Finish the press kit", {{"owner", "Sam"}, {"due", "Friday"}}),
                                entry("Send the deck to Kim", {{"owner", "Dana"}})})),
         listItem("risks", "Risks", OJson::array({entry("The press kit could slip past Friday")})),
         listItem("decisions", "Decisions", OJson::array({entry("Launch on the planned date")})),
         markdown("talking_points", "Talking points",
                  "Ask **Kim** about the beta feedback.\\n\\n# Open questions\\n\\nWho signs off the launch?"
                  "\\n\\n## Beta\\n\\nThe testers' sign-up flow.\\n\\n### Risks and blockers\\n\\n"
                  "- The press kit could slip past Friday")});
    return withEdits(QString::fromStdString(idOf(meeting)), std::move(body), false);
}

OJson DemoInsights::generatedBody(const OJson &meeting) const
{
    // The generated shape leaves insights empty and puts its content in sections, executiveBrief
    // and narrative. Its sections vary on purpose of coverage: risks has a label where the others
    // have a title, and the decision item has neither badges nor evidence.
    OJson body = commonBody(meeting);
    body["is_v3"] = true;
    body["insights"] = OJson::array();
    body["executiveBrief"] = OJson::array({"The launch date holds.", "Sam owns the press kit, due Friday."});
    body["narrative"] = "Dana opened with the launch checklist. Lee listed two open items; Sam took the press kit.";
    body["sections"] = OJson::array(
        {OJson{{"id", "action_items"},
               {"title", "Action items"},
               {"items", OJson::array({OJson{{"title", "Finish the press kit"},
                                             {"description", "Everything the press needs on launch day"},
                                             {"badges", OJson{{"owner", "Sam"}, {"due", "Friday"}}},
                                             {"evidence", OJson::array({OJson{{"speaker", "Sam"},
                                                                              {"timestamp", "00:09"},
                                                                              {"content", "I can own the press kit by Friday."}}})}}})}},
         OJson{{"id", "risks"},
               {"label", "Risks"},
               {"items", OJson::array({OJson{{"title", "Two checklist items are still open"},
                                             {"badges", OJson{{"severity", "medium"}}},
                                             {"evidence", OJson::array({OJson{{"speaker", "Lee"},
                                                                              {"timestamp", "00:03"},
                                                                              {"content", "Two items are still open."}}})}}})}},
         OJson{{"id", "decisions"},
               {"title", "Decisions"},
               {"items", OJson::array({OJson{{"title", "Launch on the planned date"}}})}}});
    return withEdits(QString::fromStdString(idOf(meeting)), std::move(body), true);
}

DemoInsights::Run &DemoInsights::runOf(const QString &meetingId)
{
    // The starting state depends on the meeting id only while no run is stored. A failed meeting
    // that is triggered therefore goes on to in_progress and does not fall back to failed on the
    // next lookup.
    auto it = m_runs.find(meetingId);
    if (it == m_runs.end()) {
        Run run{QStringLiteral("not_started"), 0};
        if (meetingId == QLatin1String("demo-meeting-2"))
            run.status = QStringLiteral("failed");
        else if (meetingId == QLatin1String("demo-meeting-3"))
            run.status = QStringLiteral("not_owner");
        else if (meetingId == QLatin1String("demo-recent-01"))
            run.status = QStringLiteral("ready");
        it = m_runs.insert(meetingId, run);
    }
    // A reference into m_runs, so the changes status() and trigger() make to it persist between
    // requests.
    return *it;
}

Answer DemoInsights::status(const OJson &meeting)
{
    Run &run = runOf(QString::fromStdString(idOf(meeting)));
    // Neither status() nor trigger() changes a not_owner run, so it keeps answering 403.
    if (run.status == QLatin1String("not_owner"))
        return json(OJson{{"detail", "Only the meeting owner can view generated insights"}}, 403);
    if (run.status == QLatin1String("in_progress")) {
        // Each poll uses up one waiting answer. With pollsLeft at 2, two polls get 404 and the
        // third marks the run ready and falls through to the 200 below; at 0 the first poll
        // already succeeds.
        if (run.pollsLeft > 0) {
            --run.pollsLeft;
            return json(OJson{{"detail", OJson{{"status", "in_progress"}, {"started_at", "2025-03-03T16:00:00Z"},
                                               {"user_id", "demo-user"}}}},
                        404);
        }
        run.status = QStringLiteral("ready");
    }
    if (run.status == QLatin1String("ready"))
        return json(generatedBody(meeting));
    // Failed, running and not-started runs all answer 404, so a client has to tell them apart by
    // the status inside detail.
    if (run.status == QLatin1String("failed"))
        return json(OJson{{"detail", OJson{{"status", "failed"}, {"error", "The generator stopped"},
                                           {"started_at", "2025-03-03T16:00:00Z"}, {"failed_at", "2025-03-03T16:01:00Z"}}}},
                    404);
    return json(OJson{{"detail", OJson{{"status", "not_started"}}}}, 404);
}

Answer DemoInsights::trigger(const OJson &meeting)
{
    Run &run = runOf(QString::fromStdString(idOf(meeting)));
    if (run.status == QLatin1String("not_owner"))
        return json(OJson{{"detail", "Only the meeting owner can generate insights"}}, 403);
    if (run.status == QLatin1String("ready"))
        return json(OJson{{"detail", OJson{{"status", "already_generated"}}}}, 409);
    // Triggering a run in progress leaves pollsLeft alone, so repeated requests do not lengthen
    // the wait.
    if (run.status == QLatin1String("in_progress"))
        return json(OJson{{"detail", OJson{{"status", "in_progress"}, {"started_at", "2025-03-03T16:00:00Z"},
                                           {"user_id", "demo-user"}}}},
                    409);
    // Reached from not_started and from failed, which makes a failed run retryable. The poll count
    // is copied into the run here, so each start waits its full number of polls.
    run.status = QStringLiteral("in_progress");
    run.pollsLeft = pollsBeforeReady;
    return json(OJson{{"status", "started"}, {"started_at", "2025-03-03T16:00:00Z"}, {"user_id", "demo-user"}}, 202);
}

Answer DemoInsights::edit(const OJson &meeting, const OJson &body)
{
    // Indexing creates a null value for a meeting without edits, which is turned into an object
    // before fields are added.
    OJson &stored = m_edits[QString::fromStdString(idOf(meeting))];
    if (!stored.is_object())
        stored = OJson::object();
    // A body that is not an object is acknowledged as a success and changes nothing.
    if (!body.is_object())
        return json(OJson{{"success", true}, {"message", "Insights updated"}});
    // A list of sections is an edit of the sections it names: each is kept by its id, and a later
    // edit of the same section lays its fields over the earlier one.
    for (const char *key : {"insights", "sections"}) {
        const auto edits = body.find(key);
        if (edits == body.end() || !edits->is_array())
            continue;
        // ordered_json keeps its members in a vector, so adding a key can move the others. byId
        // and kept are thus only good until the next insertion into their parent, and each is
        // fetched anew per round.
        OJson &byId = stored[key];
        if (!byId.is_object())
            byId = OJson::object();
        for (const OJson &section : *edits) {
            // Entries without a string id are skipped, as there would be no key to keep them
            // under.
            if (!section.is_object() || !section.contains("id") || !section["id"].is_string())
                continue;
            OJson &kept = byId[section["id"].get<std::string>()];
            if (!kept.is_object())
                kept = OJson::object();
            // Sending a title for "risks" and later its items keeps both, while sending the title
            // again replaces it. The id is left out because it is already the key.
            for (const auto &[field, value] : section.items())
                if (field != "id")
                    kept[field] = value;
        }
    }
    // These two have no ids to merge by, so a new value replaces the earlier one whole.
    for (const char *key : {"narrative", "executiveBrief"})
        if (body.contains(key))
            stored[key] = body[key];
    return json(OJson{{"success", true}, {"message", "Insights updated"}});
}

OJson DemoInsights::withEdits(const QString &meetingId, OJson body, bool generated) const
{
    const auto it = m_edits.find(meetingId);
    if (it == m_edits.end())
        return body;
    const OJson &edits = *it;
    // Edited sections replace the fields they carry in the section of the same id; an id the
    // body does not hold changes nothing.
    const char *listKey = generated ? "sections" : "insights";
    // The contains() tests guard the indexing of the const edits, which must not be done with an
    // absent key.
    if (edits.contains(listKey) && body.contains(listKey) && body[listKey].is_array())
        for (OJson &section : body[listKey]) {
            const auto edit = edits[listKey].find(section.value("id", std::string()));
            if (edit != edits[listKey].end())
                for (const auto &[field, value] : edit->items())
                    section[field] = value;
        }
    if (generated)
        for (const char *key : {"narrative", "executiveBrief"})
            if (edits.contains(key))
                body[key] = edits[key];
    return body;
}

} // namespace mirel::fake
