// The insights menu's entries and the requests the narrative and list editors send, in both
// layouts (the generated layout read through the repository's reader, as the screen sees it).
#include "presentation/meeting_insights/insight_editors.h"

#include <QtTest>

using namespace mirel;
using namespace mirel::insight_editors;

namespace {

// The classic layout: two markdown sections and one list section. The padding in " All good " is
// there on purpose, so a row can show that stray spaces around a section's text don't count as a
// change.
FormattedNewInsightsResponse classic()
{
    return insights::readInsightsAnswer(Json::parse(
        "{\"meetingData\":{\"id\":\"m-1\"},\"insights\":["
        "{\"id\":\"summary\",\"title\":\"Summary\",\"contentType\":\"text/markdown\",\"content\":[{\"text\":\" All good \"}],\"evidence\":[]},"
        "{\"id\":\"meeting_narrative\",\"title\":\"Story\",\"contentType\":\"text/markdown\",\"content\":[{\"text\":\"Dana opened.\"}],\"evidence\":[]},"
        "{\"id\":\"action_items\",\"title\":\"Actions\",\"contentType\":\"application/vnd.list\",\"content\":[{\"text\":\"Ship\"}],\"evidence\":[]}]}"));
}

// The generated layout. The first item carries what a merge has to tidy: a padded description, a
// padded severity and an empty confidence badge. The second has a title alone, so nothing may be
// added to it. Without a narrative, the executive brief is the only prose to edit.
FormattedNewInsightsResponse generated(bool withNarrative)
{
    Json body = Json::parse(
        "{\"meetingData\":{\"id\":\"m-1\"},\"executiveBrief\":[\"Holds\"],"
        "\"sections\":[{\"id\":\"action_items\",\"title\":\"Actions\",\"items\":["
        "{\"title\":\"Ship\",\"description\":\" Before launch \",\"badges\":{\"owner\":\"Sam\",\"severity\":\" high \",\"confidence\":\"\"}},"
        "{\"title\":\"Call\"}]}]}");
    // The key is left out altogether when there is no narrative, not set to an empty text.
    if (withNarrative)
        body["narrative"] = "Dana opened.";
    return insights::readInsightsAnswer(body);
}

// Requests are compared as exact text, so key order, missing keys and the compact spacing all
// count in the expected strings.
QString dump(const InsightsEdit &edit) { return QString::fromStdString(edit.toJson().dump()); }

CalendarMeetingPtr meeting(const char *json) { return CalendarMeetingDo::fromJson(Json::parse(json)); }

} // namespace

class InsightEditorsTest : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the whole menu in order. The meeting's facts can come from the loaded meeting
    // or from the insights answer's meeting data, and the rows vary which of the two is present.
    void menuVisibility_data()
    {
        QTest::addColumn<bool>("v3");
        QTest::addColumn<QByteArray>("loadedMeeting");  // empty: not loaded
        QTest::addColumn<QByteArray>("meetingData");    // empty: none
        QTest::addColumn<bool>("hasNotes");
        QTest::addColumn<QStringList>("entries");
        // Both entries close the menu in each row, whatever the meeting is.
        const QStringList tail{"Attach Files", "Delete"};
        // With no meeting known from either source, speaker names are still offered, while the
        // transcript and agenda entries need data and stay out.
        QTest::newRow("calendar meeting, minimal")
            << false << QByteArray() << QByteArray() << false
            << QStringList{"Try new insights (beta)", "Edit meeting name", "Edit speaker names", "Add a note"} + tail;
        // Both sources are used at once: the type and the transcript flag stand only in the loaded
        // meeting, the description only in the meeting data. Existing notes turn "Add a note" into
        // "Edit note".
        QTest::newRow("upload recording: no speaker names; transcript; agenda from description")
            << true << QByteArray("{\"id\":\"m\",\"meeting_type\":\"audio_upload\",\"transcript_available\":true}")
            << QByteArray("{\"id\":\"m\",\"description\":\" Plan \"}") << true
            << QStringList{"Switch to classic insights", "Edit meeting name", "View transcript", "View agenda", "Edit note"} + tail;
        // Nothing is loaded, so the type comes from the meeting data and still removes the speaker
        // names. A description of two spaces counts as none, so there is no agenda entry.
        QTest::newRow("stream recording from the meeting data, blank description")
            << false << QByteArray() << QByteArray("{\"id\":\"m\",\"meeting_type\":\"audio_stream\",\"description\":\"  \"}") << false
            << QStringList{"Try new insights (beta)", "Edit meeting name", "Add a note"} + tail;
        // A meeting type that is not a recording keeps the speaker names. A missing
        // transcript_available reads as false.
        QTest::newRow("no transcript flag")
            << false << QByteArray("{\"id\":\"m\",\"meeting_type\":\"googlemeet\"}") << QByteArray() << false
            << QStringList{"Try new insights (beta)", "Edit meeting name", "Edit speaker names", "Add a note"} + tail;
    }
    void menuVisibility()
    {
        QFETCH(bool, v3);
        QFETCH(QByteArray, loadedMeeting);
        QFETCH(QByteArray, meetingData);
        QFETCH(bool, hasNotes);
        QFETCH(QStringList, entries);
        MenuInputs in;
        in.v3 = v3;
        // The flag and the pointer below come from the same column, so they agree in each row.
        in.loaded = !loadedMeeting.isEmpty();
        in.loadedMeeting = loadedMeeting.isEmpty() ? nullptr : meeting(loadedMeeting.constData());
        in.meetingData = meetingData.isEmpty() ? nullptr : meeting(meetingData.constData());
        in.hasNotes = hasNotes;
        in.meetingId = QStringLiteral("m");
        QCOMPARE(menuEntries(in), entries);
    }

    // The text column is what the user leaves in the editor. The request column is the exact JSON
    // sent, or "none" when no edit results.
    void narrativeRequests_data()
    {
        QTest::addColumn<int>("layout");  // 0 classic, 1 generated with narrative, 2 generated brief only
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("request");
        // Only the narrative section is named in the request; the summary, which the editor's text
        // also covers, is not sent.
        QTest::newRow("classic: the narrative section replaced")
            << 0 << "New story" << "{\"insights\":[{\"id\":\"meeting_narrative\",\"content\":[{\"text\":\"New story\"}]}]}";
        // The text compared against is the trimmed summary and the narrative joined by a blank
        // line: "All good", an empty line, "Dana opened.". The extra spaces at both ends are
        // ignored, so this equals the original.
        QTest::newRow("classic unchanged: nothing sent") << 0 << "  All good\n\nDana opened. " << "none";
        QTest::newRow("generated narrative") << 1 << " Told again " << "{\"narrative\":\"Told again\"}";
        // The brief is split by line: "- One" gives One, the empty line gives nothing, "* Two "
        // gives Two and "  -   Three" gives Three. Both bullet signs, the indent and the spaces
        // after the sign go.
        QTest::newRow("generated brief: bullets stripped, blanks dropped")
            << 2 << "- One\n\n* Two \n  -   Three" << "{\"executiveBrief\":[\"One\",\"Two\",\"Three\"]}";
    }
    void narrativeRequests()
    {
        QFETCH(int, layout);
        QFETCH(QString, text);
        QFETCH(QString, request);
        const FormattedNewInsightsResponse in = layout == 0 ? classic() : generated(layout == 1);
        const std::optional<InsightsEdit> edit = narrativeEdit(in, text);
        // "none" stands for an absent edit and can't be mistaken for a request, since a dumped
        // JSON object starts with a brace.
        QCOMPARE(edit ? dump(*edit) : QStringLiteral("none"), request);
    }

    // The service writes line breaks as "\\n"; the editor starts from the text as the page shows
    // it, and saving it untouched sends nothing.
    void narrativeEditorUndoesEscapes()
    {
        // In a raw string both backslashes reach the JSON parser, which turns them into one
        // backslash followed by the letter n. The content therefore holds the two-character
        // sequence, not a line break.
        const FormattedNewInsightsResponse in = insights::readInsightsAnswer(Json::parse(
            R"({"meetingData":{"id":"m-1"},"insights":[{"id":"summary","title":"Summary","contentType":"text/markdown",)"
            R"("content":[{"text":"Walked it.\\n\\n- Pricing done\\n- Kit open"}],"evidence":[]}]})"));
        const QString shown = narrativeInitialText(in);
        QCOMPARE(shown, QStringLiteral("Walked it.\n\n- Pricing done\n- Kit open"));
        // A line break added at the end is trimmed before the comparison, so it is still no edit.
        QVERIFY(!narrativeEdit(in, shown + QStringLiteral("\n")));
        // Dropping the blank line and the last bullet is a real change. There is no narrative
        // section here, so the edit goes to the summary.
        const std::optional<InsightsEdit> edit = narrativeEdit(in, QStringLiteral("Walked it.\n- Pricing done"));
        QVERIFY(edit);
        // The single backslash here is JSON's own escape for a real line break: the request
        // carries real breaks, not the escaped pair the service sent.
        QCOMPARE(dump(*edit), QStringLiteral(R"({"insights":[{"id":"summary","content":[{"text":"Walked it.\n- Pricing done"}]}]})"));
    }

    // Both rows are fed the same four entries, so they differ only in how each layout writes them.
    void listRequests_data()
    {
        QTest::addColumn<bool>("generatedLayout");
        QTest::addColumn<QString>("request");
        // "Call" has neither owner nor due date, so it gets no attributes key at all, not an empty
        // object.
        QTest::newRow("classic: blanks dropped, attributes only when given")
            << false
            << "{\"insights\":[{\"id\":\"action_items\",\"content\":[{\"text\":\"Ship it\",\"attributes\":{\"owner\":\"Lee\"}},"
               "{\"text\":\"Call\"},{\"text\":\"New\",\"attributes\":{\"due\":\"Mon\"}}]}]}";
        // The first item keeps its description and severity, both trimmed, while the owner changes
        // from Sam to Lee and the empty confidence badge disappears. "New" has no earlier item to
        // merge with and holds only what was entered.
        QTest::newRow("generated: merged by position")
            << true
            << "{\"sections\":[{\"id\":\"action_items\",\"title\":\"Actions\",\"items\":["
               "{\"title\":\"Ship it\",\"description\":\"Before launch\",\"badges\":{\"owner\":\"Lee\",\"severity\":\"high\"}},"
               "{\"title\":\"Call\"},{\"title\":\"New\",\"badges\":{\"due\":\"Mon\"}}]}]}";
    }
    void listRequests()
    {
        QFETCH(bool, generatedLayout);
        QFETCH(QString, request);
        const FormattedNewInsightsResponse in = generatedLayout ? generated(false) : classic();
        // The action items are the only list in either layout, so the first list section is the
        // one to edit.
        const InsightListSection section = in.listSections().value(0);
        // Each entry is text, owner, due date. The second has an owner but blank text, which shows
        // that the text alone decides whether an entry is kept.
        const QList<ListEntry> entries{{" Ship it ", QStringLiteral("Lee"), std::nullopt},
                                       {"   ", QStringLiteral("dropped"), std::nullopt},
                                       {"Call", std::nullopt, std::nullopt},
                                       {"New", std::nullopt, QStringLiteral("Mon")}};
        QCOMPARE(dump(listSectionEdit(in, section, entries)), request);
    }

    // Removing the last item must reach the service as an empty array. Sending nothing, or leaving
    // the key out, would not say that the list was cleared.
    void emptiedListSendsEmptyContent()
    {
        // One blank entry rather than an empty list, so the list becomes empty only once blanks
        // are dropped.
        const QList<ListEntry> none{{" ", std::nullopt, std::nullopt}};
        const FormattedNewInsightsResponse c = classic();
        QCOMPARE(dump(listSectionEdit(c, c.listSections().value(0), none)),
                 QStringLiteral("{\"insights\":[{\"id\":\"action_items\",\"content\":[]}]}"));
        const FormattedNewInsightsResponse g = generated(false);
        // The section keeps its id and title even with no items left.
        QCOMPARE(dump(listSectionEdit(g, g.listSections().value(0), none)),
                 QStringLiteral("{\"sections\":[{\"id\":\"action_items\",\"title\":\"Actions\",\"items\":[]}]}"));
    }
};

// No window or display is needed, so a core application is enough.
QTEST_GUILESS_MAIN(InsightEditorsTest)
#include "test_insight_editors.moc"
