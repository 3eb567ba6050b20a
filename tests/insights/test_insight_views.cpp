// The insights records beyond what the fixture cases show: scores in their extended forms, the
// recording rule, the new layout's helpers and derived views, spaces held by shared pointer and
// the momentum state parsing.
#include "ground/records/comprehensive_insights.h"
#include "ground/records/new_insights.h"
#include "ground/records/spaces.h"
#include "ground/utils/text_utils.h"
#include "ground/wire/reader.h"

#include <QLoggingCategory>
#include <QtTest>

#include <cmath>

using namespace mirel;

// The table columns below store Json inside a QVariant, which goes through Qt's meta-type system.
// The macro specialises a Qt template, so it has to stand at global scope and spell out the full
// type name.
Q_DECLARE_METATYPE(mirel::Json)

namespace {

Json js(const char* text) { return wire::parseJson(QByteArray(text)); }

// A record of the new layout around the given fields, with a plain meeting.
FormattedNewInsightsResponse layout(Json fields) {
    // The fields come in by value, so filling in the default leaves the caller's table row
    // unchanged. Only a missing key is filled: a row that brings its own meetingData keeps it.
    // Tests that write through meetingData rely on a meeting being there.
    if (!fields.contains("meetingData")) fields["meetingData"] = Json::object();
    return FormattedNewInsightsResponse::fromJson(fields);
}

// An absent value gets a text of its own, so a comparison can tell it from a value that is present
// but empty.
QString optText(const std::optional<QString>& v) { return v ? *v : QStringLiteral("<none>"); }

// Gives the ids exactly as the items hold them, in order and with duplicates, so a test can see
// that matching ignored case or padding without rewriting the id.
QStringList ids(const QList<MeetingInsightItem>& items) {
    QStringList out;
    for (const auto& i : items) out << i.id;
    return out;
}

}  // namespace

// QtTest runs the private slots in declaration order. A slot whose name ends in _data is not a
// test itself: it fills the table for the slot of the same name, which then runs once per row and
// reads the row with QFETCH. Column names and types must therefore match between the two. Each
// test builds its own records from inline JSON, so no state passes from one to the next.
class TestInsightViews : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first test and holds for the whole process. Only the debug level of
    // this category is switched off, so its warnings still reach the output.
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("mirel.wire.meeting.debug=false")); }

    void overallScoreForms_data();
    void overallScoreForms();
    void recordingType_data();
    void recordingType();

    void contentTypeAndMarkdown_data();
    void contentTypeAndMarkdown();
    void summaryConfidence_data();
    void summaryConfidence();

    void useV3Layout_data();
    void useV3Layout();
    void markdownSections();
    void ancillaryOrderAndDuplicates_data();
    void ancillaryOrderAndDuplicates();
    void listRowFieldFallbacks_data();
    void listRowFieldFallbacks();
    void listSectionsSkipAndSummarise();
    void headerMetrics_data();
    void headerMetrics();
    void itemTypeFromInsightId_data();
    void itemTypeFromInsightId();
    void formattedMeetingTime_data();
    void formattedMeetingTime();
    void meetingViews();
    void viewsFollowChanges();
    void equalityFollowsMeetingIdentity();

    void spaceReading_data();
    void spaceReading();
    void spacesAreShared();
    void documentsValueEquality();
    void momentumBar_data();
    void momentumBar();
};

// ---- comprehensive insights ------------------------------------------------------------------

void TestInsightViews::overallScoreForms_data() {
    QTest::addColumn<Json>("input");
    QTest::addColumn<QString>("expected");  // doubleText of the score, or <none>
    // doubleText writes whole numbers with a decimal, so the integer 7 is expected as "7.0".
    QTest::newRow("plain integer") << js(R"({"overall_score": 7})") << "7.0";
    QTest::newRow("$numberDouble text") << js(R"({"overall_score": {"$numberDouble": "8.25"}})") << "8.25";
    // The score may also sit one level down, inside an "insights" object.
    QTest::newRow("$numberDouble nested") << js(R"({"insights": {"overall_score": {"$numberDouble": "-1.5"}}})") << "-1.5";
    // Comparing text instead of numbers lets this row work, since a NaN is not equal to itself.
    QTest::newRow("$numberDouble NaN") << js(R"({"overall_score": {"$numberDouble": "NaN"}})") << "NaN";
    QTest::newRow("$numberDouble Infinity") << js(R"({"overall_score": {"$numberDouble": "Infinity"}})") << "Infinity";
    QTest::newRow("$numberDouble -Infinity") << js(R"({"overall_score": {"$numberDouble": "-Infinity"}})") << "-Infinity";
    QTest::newRow("overall score fallback") << js(R"({"overall": {"score": 6}})") << "6.0";
    QTest::newRow("overall_score wins over overall") << js(R"({"overall_score": 3, "overall": {"score": 6}})") << "3.0";
    // An explicit null counts as missing, so the reader goes on to overall.score and finds 2.5.
    QTest::newRow("null score falls back") << js(R"({"overall_score": null, "overall": {"score": 2.5}})") << "2.5";
    QTest::newRow("nothing") << js(R"({"overall": {}})") << "<none>";
    // The type is matched whatever its case, so AUDIO_STREAM makes this a recording and the 9 that
    // was sent is not kept.
    QTest::newRow("recording drops the score")
        << js(R"({"insights": {"meeting_type": "AUDIO_STREAM", "overall_score": {"$numberDouble": "9"}}})") << "<none>";
}

void TestInsightViews::overallScoreForms() {
    QFETCH(Json, input);
    QFETCH(QString, expected);
    const auto c = ComprehensiveInsights::fromJson(input);
    QCOMPARE(c.overallScore ? wire::doubleText(*c.overallScore) : QStringLiteral("<none>"), expected);
}

void TestInsightViews::recordingType_data() {
    QTest::addColumn<std::optional<QString>>("type");
    QTest::addColumn<bool>("recording");
    QTest::newRow("audio_upload") << std::optional<QString>(u"audio_upload"_qs) << true;
    QTest::newRow("Audio_Upload") << std::optional<QString>(u"Audio_Upload"_qs) << true;
    QTest::newRow("audio_stream") << std::optional<QString>(u"audio_stream"_qs) << true;
    // Case is ignored for recording types but spaces are not: the leading blank is enough to make
    // this an ordinary meeting. Confidence levels, by contrast, are trimmed.
    QTest::newRow("padded is not trimmed") << std::optional<QString>(u" audio_upload"_qs) << false;
    QTest::newRow("zoom") << std::optional<QString>(u"zoom"_qs) << false;
    QTest::newRow("absent") << std::optional<QString>() << false;
}

void TestInsightViews::recordingType() {
    QFETCH(std::optional<QString>, type);
    QFETCH(bool, recording);
    // The static rule and the member that applies it to a record's meetingType are both checked,
    // so the two cannot drift apart unnoticed.
    QCOMPARE(ComprehensiveInsights::isRecordingType(type), recording);
    ComprehensiveInsights c;
    c.meetingType = type;
    QCOMPARE(c.isRecording(), recording);
}

// ---- new layout helpers ----------------------------------------------------------------------

void TestInsightViews::contentTypeAndMarkdown_data() {
    QTest::addColumn<QString>("contentType");
    QTest::addColumn<InsightContentType>("expected");
    QTest::newRow("markdown") << "text/markdown" << InsightContentType::markdown;
    QTest::newRow("list") << "application/vnd.list" << InsightContentType::list;
    // Content types must match exactly, in case and in spacing. An item that comes out as unknown
    // appears in neither the Markdown nor the list views.
    QTest::newRow("capitals") << "Text/Markdown" << InsightContentType::unknown;
    QTest::newRow("padded") << " text/markdown" << InsightContentType::unknown;
    QTest::newRow("other") << "text/plain" << InsightContentType::unknown;
}

void TestInsightViews::contentTypeAndMarkdown() {
    QFETCH(QString, contentType);
    QFETCH(InsightContentType, expected);
    MeetingInsightItem item;
    item.contentType = contentType;
    // Each entry pairs a text with its attributes. The blank second entry is dropped and the
    // others are joined by an empty line without trimming, which gives "A\n\nB " with its last
    // space kept.
    item.content = {{u"A"_qs, Json::object()}, {u"  "_qs, Json::object()}, {u"B "_qs, Json::object()}};
    QCOMPARE(item.contentTypeEnum(), expected);
    QCOMPARE(item.contentAsMarkdown(), u"A\n\nB "_qs);
}

void TestInsightViews::summaryConfidence_data() {
    QTest::addColumn<Json>("summary");
    QTest::addColumn<InsightConfidenceLevel>("level");
    QTest::addColumn<QString>("label");
    // The level is trimmed and compared without regard to case, so "  HIGH " reads as high.
    QTest::newRow("HIGH padded") << js(R"({"confidence": {"level": "  HIGH "}})") << InsightConfidenceLevel::high << "High confidence";
    QTest::newRow("low") << js(R"({"confidence": {"level": "low"}})") << InsightConfidenceLevel::low << "Low confidence";
    QTest::newRow("Medium") << js(R"({"confidence": {"level": "Medium"}})") << InsightConfidenceLevel::medium << "Medium confidence";
    // A level that is not recognised becomes medium, the same result as a missing level or a
    // missing confidence object in the next two rows.
    QTest::newRow("unsure") << js(R"({"confidence": {"level": "unsure"}})") << InsightConfidenceLevel::medium << "Medium confidence";
    QTest::newRow("no level") << js(R"({"confidence": {}})") << InsightConfidenceLevel::medium << "Medium confidence";
    QTest::newRow("no confidence") << js(R"({"tldr": "x"})") << InsightConfidenceLevel::medium << "Medium confidence";
}

void TestInsightViews::summaryConfidence() {
    QFETCH(Json, summary);
    QFETCH(InsightConfidenceLevel, level);
    QFETCH(QString, label);
    const auto s = MeetingInsightSummary::fromJson(summary);
    QCOMPARE(s.confidenceLevel(), level);
    // The namespace is needed: the fetched variable named label hides the function of that name
    // here.
    QCOMPARE(mirel::label(s.confidenceLevel()), label);
    // The whole response must report the same level as its summary does when read alone.
    QCOMPARE(layout({{"summary", summary}}).confidenceLevel(), level);
}

// ---- derived views ---------------------------------------------------------------------------

void TestInsightViews::useV3Layout_data() {
    QTest::addColumn<Json>("fields");
    QTest::addColumn<bool>("v3");
    // Whitespace does not count as a narrative, so this blank one leaves the old layout in place.
    // The rows after it each add one thing that is enough alone to choose the new layout.
    QTest::newRow("nothing, blank narrative") << js(R"({"narrative": "   "})") << false;
    QTest::newRow("flag") << js(R"({"is_v3": true})") << true;
    QTest::newRow("one brief line") << js(R"({"narrative": "   ", "executiveBrief": ["b"]})") << true;
    QTest::newRow("narrative") << js(R"({"narrative": " n "})") << true;
    QTest::newRow("one section") << js(R"({"sections": [{"id": "s"}]})") << true;
    // Entries of "sections" that are not objects are not kept as sections, so a list holding only
    // texts counts as having none.
    QTest::newRow("sections of texts only") << js(R"({"sections": ["s"]})") << false;
}

void TestInsightViews::useV3Layout() {
    QFETCH(Json, fields);
    QFETCH(bool, v3);
    QCOMPARE(layout(fields).useV3Layout(), v3);
}

void TestInsightViews::markdownSections() {
    // One insight of six is expected. The frame is listed as ancillary, "blank" has no text left,
    // "untitled" has a blank title, "caps" has a content type that does not match exactly, and
    // "list" belongs to the list view.
    const auto f = layout(js(R"({
        "ancillaryInsights": ["meeting_frame"],
        "insights": [
          {"id": "summary", "title": " Summary ", "contentType": "text/markdown", "content": [{"text": " A "}, {"text": " "}, {"text": "B"}]},
          {"id": " Meeting_Frame ", "title": "Frame", "contentType": "text/markdown", "content": [{"text": "F"}]},
          {"id": "blank", "title": "Blank", "contentType": "text/markdown", "content": [{"text": "  "}]},
          {"id": "untitled", "title": "  ", "contentType": "text/markdown", "content": [{"text": "x"}]},
          {"id": "caps", "title": "Caps", "contentType": "Text/Markdown", "content": [{"text": "x"}]},
          {"id": "list", "title": "List", "contentType": "application/vnd.list", "content": [{"text": "x"}]}
        ]})"));
    const auto sections = f.markdownSections();
    QCOMPARE(sections.size(), 1);
    QCOMPARE(sections[0].id, u"summary"_qs);
    QCOMPARE(sections[0].title, u"Summary"_qs);
    // The blank middle entry is skipped, " A " and "B" are joined by an empty line, and only then
    // are the ends trimmed. That is why the space after A survives.
    QCOMPARE(sections[0].markdown, u"A \n\nB"_qs);
    // The frame is shown apart and counts as provided even without framing.
    QCOMPARE(ids(f.ancillaryInsightSections()), QStringList{u" Meeting_Frame "_qs});
    QVERIFY(f.headerMetrics().frameProvided);
    // The size is tested first so that a wrong count fails the check instead of indexing an empty
    // list. "caps" is missing here as well as from the Markdown view.
    QVERIFY(f.listSections().size() == 1 && f.listSections()[0].id == u"list");
}

void TestInsightViews::ancillaryOrderAndDuplicates_data() {
    QTest::addColumn<Json>("fields");
    QTest::addColumn<QStringList>("expected");  // titles of the insights shown apart
    const char* items = R"([{"id": "a", "title": "A1", "contentType": "text/markdown"},
                            {"id": " B ", "title": "B", "contentType": "text/markdown"},
                            {"id": "A", "title": "A2", "contentType": "text/markdown"},
                            {"id": "c", "title": "C", "contentType": "text/markdown"}])";
    // Combines the same four items with a different ancillary list for each row, so that list is
    // all that varies.
    auto with = [&](const char* ancillary) {
        Json f = Json::object();
        f["insights"] = js(items);
        f["ancillaryInsights"] = js(ancillary);
        return f;
    };
    // Ids are compared trimmed and without case, so "a" and "A" are one key and the later item,
    // A2, answers for it. The order follows the ancillary list: B comes first although A1 leads
    // the items.
    QTest::newRow("ancillary order, later duplicate item wins") << with(R"(["b", "a"])") << QStringList{u"B"_qs, u"A2"_qs};
    // The listed ids are not reduced to distinct ones: "c", " C " and "c" each find the same item,
    // which therefore appears three times.
    QTest::newRow("id listed twice gives the item twice") << with(R"(["c", " C ", "c"])") << QStringList{u"C"_qs, u"C"_qs, u"C"_qs};
    QTest::newRow("ids without an item are skipped") << with(R"(["zz", "c"])") << QStringList{u"C"_qs};
    QTest::newRow("no ancillary ids") << with("[]") << QStringList{};
}

void TestInsightViews::ancillaryOrderAndDuplicates() {
    QFETCH(Json, fields);
    QFETCH(QStringList, expected);
    QStringList titles;
    // Titles are collected because they tell the two items sharing the id "a" apart, which the
    // normalised id could not.
    for (const auto& i : layout(fields).ancillaryInsightSections()) titles << i.title;
    QCOMPARE(titles, expected);
}

void TestInsightViews::listRowFieldFallbacks_data() {
    QTest::addColumn<Json>("attributes");
    QTest::addColumn<QStringList>("expected");  // owner, due, description, severity, confidence
    // Texts are trimmed, and a numeric confidence is turned into text, so 0.8 is expected as
    // "0.8".
    QTest::newRow("first keys") << js(R"({"owner": " Ann ", "due": "Fri", "description": "d", "severity": "high", "confidence": 0.8})")
                                << QStringList{u"Ann"_qs, u"Fri"_qs, u"d"_qs, u"high"_qs, u"0.8"_qs};
    // A blank owner is treated like a missing one, so the search moves on to decided_by instead of
    // stopping at an empty name.
    QTest::newRow("blank owner falls back to decided_by") << js(R"({"owner": "  ", "decided_by": "Ann"})")
                                                          << QStringList{u"Ann"_qs, u"<none>"_qs, u"<none>"_qs, u"<none>"_qs, u"<none>"_qs};
    // Every field here comes from a later key: the null owner gives way to needs_answer_from,
    // deadline stands in for due with its number 5 read as "5", and rationale, trimmed, becomes
    // the description.
    QTest::newRow("needs_answer_from, deadline, rationale") << js(R"({"owner": null, "needs_answer_from": "Bob", "deadline": 5, "rationale": " why "})")
                                                            << QStringList{u"Bob"_qs, u"5"_qs, u"why"_qs, u"<none>"_qs, u"<none>"_qs};
    QTest::newRow("nothing") << js("{}") << QStringList{u"<none>"_qs, u"<none>"_qs, u"<none>"_qs, u"<none>"_qs, u"<none>"_qs};
}

void TestInsightViews::listRowFieldFallbacks() {
    QFETCH(Json, attributes);
    QFETCH(QStringList, expected);
    Json item = js(R"({"id": "decisions", "title": "Decisions", "contentType": "application/vnd.list"})");
    // Json::array says outright that this is a list. The inner braces hold key and value pairs and
    // so form an object.
    item["content"] = Json::array({Json{{"text", " Go "}, {"attributes", attributes}}});
    Json fields = Json::object();
    fields["insights"] = Json::array({item});
    const auto sections = layout(fields).listSections();
    // QCOMPARE leaves the test on a mismatch, so the indexing below is reached only when the
    // section exists.
    QCOMPARE(sections.size(), 1);
    const auto& row = sections[0].items.at(0);
    QCOMPARE(row.text, u"Go"_qs);
    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    QCOMPARE((QStringList{optText(row.owner), optText(row.due), optText(row.description), optText(row.severity),
                          optText(row.confidence)}),
             expected);
}

void TestInsightViews::listSectionsSkipAndSummarise() {
    // The first three insights yield no section: one has only blank rows, one has no content and
    // one has a blank title. In Key_Risks the blank row is dropped although it carries an owner,
    // which leaves Budget and Scope.
    const auto f = layout(js(R"({"insights": [
        {"id": "blank_rows", "title": "Blank", "contentType": "application/vnd.list", "content": [{"text": " "}, {"text": ""}]},
        {"id": "no_content", "title": "Empty", "contentType": "application/vnd.list"},
        {"id": "untitled", "title": " ", "contentType": "application/vnd.list", "content": [{"text": "x"}]},
        {"id": "Key_Risks", "title": " Risks ", "contentType": "application/vnd.list",
         "content": [{"text": " ", "attributes": {"owner": "skipped"}},
                     {"text": "Budget", "attributes": {"evidence": [
                         {"content": " over "}, {"speaker": "Ann"}, "text", {"content": "  "},
                         {"speaker": " Bob ", "timestamp": 12, "content": "late"}]}},
                     {"text": "Scope", "attributes": {"evidence": "not a list"}}],
         "evidence": [{"text": " first ", "segment": 1}, {"text": "  ", "segment": 2}, {"text": "second", "segment": 3}]},
        {"id": "open_questions", "title": "Q", "contentType": "application/vnd.list", "content": [{"text": "Why?"}],
         "evidence": [{"text": " ", "segment": 1}]}
    ]})"));
    const auto sections = f.listSections();
    QCOMPARE(sections.size(), 2);

    const auto& risks = sections[0];
    QCOMPARE(risks.id, u"Key_Risks"_qs);
    QCOMPARE(risks.title, u"Risks"_qs);
    QCOMPARE(risks.itemType, TodayItemType::red_flag);
    // The section's own evidence is joined like Markdown text: the blank segment is skipped and
    // the result is trimmed only at its ends, so "first " keeps its inner space.
    QCOMPARE(risks.evidenceSummary, std::optional<QString>(u"first \n\nsecond"_qs));
    QCOMPARE(risks.items.size(), 2);
    const auto& lines = risks.items[0].evidence;
    // Two of Budget's five evidence entries remain. Ann's has no content, "text" is not an object
    // and another has blank content.
    QCOMPARE(lines.size(), 2);
    // A quote is enough to keep a line; a missing speaker or timestamp becomes an empty text.
    QCOMPARE((QStringList{lines[0].speaker, lines[0].timestamp, lines[0].quote}), (QStringList{u""_qs, u""_qs, u"over"_qs}));
    QCOMPARE((QStringList{lines[1].speaker, lines[1].timestamp, lines[1].quote}), (QStringList{u"Bob"_qs, u"12"_qs, u"late"_qs}));
    // Evidence of the wrong shape, here a text where a list is expected, gives no lines and does
    // not cost the row itself.
    QVERIFY(risks.items[1].evidence.isEmpty());

    QCOMPARE(sections[1].itemType, TodayItemType::insight);
    // Evidence with nothing but blanks gives no summary at all, not an empty one.
    QCOMPARE(sections[1].evidenceSummary, std::nullopt);
}

void TestInsightViews::headerMetrics_data() {
    QTest::addColumn<Json>("fields");
    QTest::addColumn<QList<qint64>>("counts");  // action items, risks, decisions
    QTest::addColumn<bool>("frame");
    QTest::newRow("first matching metric wins")
        << js(R"({"insightMetrics": [{"id": " Risks ", "label": "R", "value": 2}, {"id": "blockers", "label": "B", "value": 5},
                                     {"id": "ACTION_ITEMS", "label": "A", "value": 4}, {"id": "scope_decisions", "label": "S", "value": 1},
                                     {"id": "decisions", "label": "D", "value": 9}]})")
        << QList<qint64>{4, 2, 1} << false;
    QTest::newRow("no metrics") << js("{}") << QList<qint64>{0, 0, 0} << false;
    QTest::newRow("framing given") << js(R"({"framing": {"goal": "x"}})") << QList<qint64>{0, 0, 0} << true;
    // Listing the frame's id is enough, even with no insight of that id present; the id is matched
    // trimmed and without case.
    QTest::newRow("frame insight listed apart") << js(R"({"ancillaryInsights": [" Meeting_Frame "]})") << QList<qint64>{0, 0, 0} << true;
}

void TestInsightViews::headerMetrics() {
    QFETCH(Json, fields);
    QFETCH(QList<qint64>, counts);
    QFETCH(bool, frame);
    const auto h = layout(fields).headerMetrics();
    QCOMPARE((QList<qint64>{h.actionItems, h.risks, h.decisions}), counts);
    QCOMPARE(h.frameProvided, frame);
}

void TestInsightViews::itemTypeFromInsightId_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<TodayItemType>("type");
    QTest::newRow("action") << "Action_Items" << TodayItemType::action;
    // Ids are searched for keywords in a fixed order, so an id holding two of them takes the
    // earlier kind: action, then decision, then the risk group, then the time-sensitive one.
    // Reordering the checks would break this row and the other "before" rows.
    QTest::newRow("action before risk") << "risk_action_items" << TodayItemType::action;
    QTest::newRow("decision") << "key_decisions" << TodayItemType::decision;
    QTest::newRow("decision before risk") << "risky_decision" << TodayItemType::decision;
    QTest::newRow("risk") << " RISKS " << TodayItemType::red_flag;
    QTest::newRow("red_flag") << "red_flags" << TodayItemType::red_flag;
    QTest::newRow("tension") << "tensions" << TodayItemType::red_flag;
    QTest::newRow("risk before urgent") << "urgent_risks" << TodayItemType::red_flag;
    QTest::newRow("time_sensitive") << "time_sensitive_items" << TodayItemType::time_sensitive;
    QTest::newRow("urgent") << "urgent" << TodayItemType::time_sensitive;
    QTest::newRow("theme") << "themes" << TodayItemType::theme;
    // No keyword covers questions, so this id falls to the default, insight, as the empty one
    // does.
    QTest::newRow("question") << "open_questions" << TodayItemType::insight;
    QTest::newRow("empty") << "" << TodayItemType::insight;
}

void TestInsightViews::itemTypeFromInsightId() {
    QFETCH(QString, id);
    QFETCH(TodayItemType, type);
    QCOMPARE(InsightListSection::itemTypeFromInsightId(id), type);
}

// Runs with TZ=Asia/Kolkata (UTC+05:30): times with a zone are shown in local time.
void TestInsightViews::formattedMeetingTime_data() {
    QTest::addColumn<Json>("meeting");
    QTest::addColumn<QString>("expected");
    // 08:35 UTC plus 5:30 is 14:05, shown as 2:05 PM, and 09:30 becomes 3:00 PM. The end time also
    // shows that fractions of a second are accepted.
    QTest::newRow("UTC times shown local") << js(R"({"start_time": "2025-03-05T08:35:00Z", "end_time": "2025-03-05T09:30:00.000Z"})")
                                           << u"05 Mar 2:05 PM \u2013 3:00 PM"_qs;
    // 20:00 UTC on 4 March is 01:30 on 5 March locally, so the day must be taken after the
    // conversion, not from the sent text.
    QTest::newRow("date is the local date") << js(R"({"start_time": "2025-03-04T20:00:00Z", "end_time": "2025-03-04T21:00:00Z"})")
                                            << u"05 Mar 1:30 AM \u2013 2:30 AM"_qs;
    QTest::newRow("time without zone is local") << js(R"({"start_time": "2025-12-01T09:00:00", "end_time": "2025-12-01T12:15:00"})")
                                                << u"01 Dec 9:00 AM \u2013 12:15 PM"_qs;
    // Both ends are required: with either one missing there is no text, not half a range.
    QTest::newRow("no end time") << js(R"({"start_time": "2025-03-05T08:35:00Z"})") << u"<none>"_qs;
    QTest::newRow("no start time") << js(R"({"end_time": "2025-03-05T08:35:00Z"})") << u"<none>"_qs;
}

void TestInsightViews::formattedMeetingTime() {
    QFETCH(Json, meeting);
    QFETCH(QString, expected);
    Json fields = Json::object();
    fields["meetingData"] = meeting;
    QCOMPARE(optText(layout(fields).formattedMeetingTime()), expected);

    // A time that is no date-time (set on the device after reading) gives no text either.
    auto f = layout(fields);
    // This matters for the rows that have both times; where one is missing, the result was already
    // absent.
    f.meetingData->startTime = u"soon"_qs;
    QCOMPARE(f.formattedMeetingTime(), std::nullopt);
}

void TestInsightViews::meetingViews() {
    // An attendee may be a plain address or an object with an email. The blank text and the object
    // with only a name are left out. With no link given, the meeting type alone makes this a voice
    // note.
    const auto f = layout(js(R"({"meetingData": {"attendees": ["a@x.io", "  ", {"email": "b@x.io"}, {"name": "n"}],
                                                  "meeting_type": "audio_upload"},
                                 "summary": {"tldr": "  "}})"));
    QCOMPARE(f.participantEmails(), (QStringList{u"a@x.io"_qs, u"b@x.io"_qs}));
    QCOMPARE(f.meetingPlatform(), MeetingPlatform::voiceNote);
    // A blank TL;DR is reduced to an empty text, which is why hasTldr is false below.
    QCOMPARE(f.tldr(), QString());
    QVERIFY(!f.hasTldr());

    const auto g = layout(js(R"({"meetingData": {"meeting_link": "https://zoom.us/j/123"}, "summary": {"tldr": " Short "}})"));
    QVERIFY(g.participantEmails().isEmpty());
    QCOMPARE(g.meetingPlatform(), MeetingPlatform::zoom);
    QCOMPARE(g.tldr(), u"Short"_qs);
    QVERIFY(g.hasTldr());
    QVERIFY(!layout(Json::object()).hasTldr());
}

void TestInsightViews::viewsFollowChanges() {
    auto f = layout(js(R"({"insights": [{"id": "s", "title": "S", "contentType": "text/markdown", "content": [{"text": "x"}]}]})"));
    QCOMPARE(f.markdownSections().size(), 1);
    // The views are worked out from the current fields at each call, so listing "S" moves the item
    // with id "s" from the Markdown sections to those shown apart. A cached result would fail
    // here.
    f.ancillaryInsights = {u"S"_qs};
    QCOMPARE(f.markdownSections().size(), 0);
    QCOMPARE(f.ancillaryInsightSections().size(), 1);
    f.meetingData->attendees = QStringList{u"c@x.io"_qs};
    QCOMPARE(f.participantEmails(), QStringList{u"c@x.io"_qs});
}

void TestInsightViews::equalityFollowsMeetingIdentity() {
    const Json input = js(R"({"meetingData": {"id": "m"}, "insights": [{"id": "a", "title": "A", "contentType": "x"}],
                              "sections": [{"id": "s", "items": [{"badges": {"k": "v"}}]}]})");
    auto a = FormattedNewInsightsResponse::fromJson(input);
    auto b = FormattedNewInsightsResponse::fromJson(input);
    QVERIFY(!(a == b));  // two readings give two meeting objects
    // The meeting is held by pointer and compared by identity, so sharing one object is what makes
    // the two records equal. All their other fields were already equal by value.
    b.meetingData = a.meetingData;
    QVERIFY(a == b);
    QCOMPARE(qHash(a), qHash(b));
    // Shows that equality reaches down to the badges inside a section's items, which are kept as a
    // list of key and value pairs.
    b.sections[0].items[0].badges[0].second = u"w"_qs;
    QVERIFY(!(a == b));
}

// ---- spaces ----------------------------------------------------------------------------------

void TestInsightViews::spaceReading_data() {
    QTest::addColumn<Json>("input");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("updated");  // ISO text or <none>
    QTest::newRow("meeting_count alone") << js(R"({"meeting_count": 4})") << "4" << "<none>";
    QTest::newRow("meetings_count wins") << js(R"({"meetings_count": 2, "meeting_count": 4})") << "2" << "<none>";
    // A null meetings_count does not win over meeting_count; only an actual value does.
    QTest::newRow("null meetings_count falls back") << js(R"({"meetings_count": null, "meeting_count": 4})") << "4" << "<none>";
    QTest::newRow("date") << js(R"({"updated_at": "2025-03-05T10:00:00Z"})") << "<none>" << "2025-03-05T10:00:00.000Z";
    // A date that cannot be read leaves updatedAt absent and does not make the whole space fail;
    // the number in the next row is handled the same way.
    QTest::newRow("date that does not parse") << js(R"({"updated_at": "yesterday"})") << "<none>" << "<none>";
    QTest::newRow("number for a date") << js(R"({"updated_at": 20250305})") << "<none>" << "<none>";
}

void TestInsightViews::spaceReading() {
    QFETCH(Json, input);
    QFETCH(QString, count);
    QFETCH(QString, updated);
    const Space s = Space::fromJson(input);
    QCOMPARE(s.meetingsCount ? QString::number(*s.meetingsCount) : u"<none>"_qs, count);
    QCOMPARE(s.updatedAt ? isoText(*s.updatedAt) : u"<none>"_qs, updated);
    // Selection is not part of these inputs, so a freshly read space must start unselected.
    QVERIFY(!s.isSelected);
}

void TestInsightViews::spacesAreShared() {
    auto page = SpacesResponse::fromJson(js(R"({"spaces": [{"id": "s1", "name": "A", "space_momentum": {"momentum_status": "rising"}}]})"));
    QCOMPARE(page.spaces.size(), 1);
    // Copies the pointer, not the space: what is set through held must show up in the page's own
    // list.
    SpacePtr held = page.spaces[0];
    held->isSelected = true;
    held->meetingIds = QStringList{u"m9"_qs};
    QVERIFY(page.spaces[0]->isSelected);
    // The dumped text also fixes the order of the keys. Only meeting_ids, description and name are
    // written for a space, so its id, selection and momentum do not appear, while absent values
    // are written as null.
    QCOMPARE(page.toJson().dump(), std::string(R"({"spaces":[{"meeting_ids":["m9"],"description":null,"name":"A"}],)"
                                               R"("page":null,"limit":null,"total_pages":null,"total_spaces":null})"));
    QCOMPARE(page.spaces[0]->momentum->momentumStatus, std::optional<QString>(u"rising"_qs));
}

void TestInsightViews::documentsValueEquality() {
    const Json input = js(R"({"documents": [{"document_id": "d1", "file_size_bytes": 10}], "total": 1})");
    const auto a = SpaceDocumentsResponse::fromJson(input);
    const auto b = SpaceDocumentsResponse::fromJson(input);
    // Documents compare by value, so two separate readings are equal at once, unlike the insights
    // response above, whose meeting is compared by identity.
    QVERIFY(a == b);
    QCOMPARE(qHash(a), qHash(b));
    auto c = b;
    c.documents[0].filename = u"x"_qs;
    QVERIFY(!(a == c));
    // enumText puts the type's name before the value, while enumName gives the value alone.
    QCOMPARE(wire::enumText(SourceType::space), u"SourceType.space"_qs);
    QCOMPARE(wire::enumName(SourceType::meeting), u"meeting"_qs);
}

void TestInsightViews::momentumBar_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<MomentumBarEnum>("expected");
    // The form with an underscore and the joined form both lead to atRisk, and case is ignored
    // throughout.
    QTest::newRow("at_risk") << "at_risk" << MomentumBarEnum::atRisk;
    QTest::newRow("AT_RISK") << "AT_RISK" << MomentumBarEnum::atRisk;
    QTest::newRow("atRisk") << "atRisk" << MomentumBarEnum::atRisk;
    QTest::newRow("Surge") << "Surge" << MomentumBarEnum::surge;
    QTest::newRow("rising") << "rising" << MomentumBarEnum::rising;
    QTest::newRow("dropping") << "DROPPING" << MomentumBarEnum::dropping;
    // Texts that are not known, the empty one included, fall back to stable; "falling" is not
    // taken as another word for dropping.
    QTest::newRow("unknown") << "falling" << MomentumBarEnum::stable;
    QTest::newRow("empty") << "" << MomentumBarEnum::stable;
}

void TestInsightViews::momentumBar() {
    QFETCH(QString, text);
    QFETCH(MomentumBarEnum, expected);
    QCOMPARE(toMomentumBar(text), expected);
}

// These tests touch no window or font, so the variant with a core application is enough and no
// display is needed. The moc file is included below because the Q_OBJECT class is defined in this
// source file.
QTEST_GUILESS_MAIN(TestInsightViews)
#include "test_insight_views.moc"
