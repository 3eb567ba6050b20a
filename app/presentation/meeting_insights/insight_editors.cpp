/*
 * Builds the insights page's menu and turns edited text into the changes to send. The menu is made
 * in two steps: menuEntries() picks the labels, and menuRows() adds icons and dividers by matching
 * those labels. For the narrative, narrativeInitialText() gives the editor its text and
 * narrativeEdit() compares the result with that same text. Both edit functions choose the shape of
 * the change by whether the insights use the v3 layout.
 */
#include "presentation/meeting_insights/insight_editors.h"

#include <QVariantMap>

#include "ground/records/comprehensive_insights.h"
#include "presentation/meeting_insights/insight_text_rules.h"
#include "presentation/meeting_insights/meeting_insights_screen.h"

#include <QRegularExpression>

namespace mirel::insight_editors {

namespace {

std::string utf8(const QString &text) { return text.toStdString(); }

// Treats blank text like a missing value, so that callers can leave the field out with a single
// test.
std::optional<QString> nonBlank(const std::optional<QString> &value)
{
    if (!value)
        return std::nullopt;
    const QString t = value->trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

} // namespace

QStringList menuEntries(const MenuInputs &in)
{
    QStringList out;
    out << (in.v3 ? QStringLiteral("Switch to classic insights") : QStringLiteral("Try new insights (beta)"));
    out << QStringLiteral("Edit meeting name");
    // The loaded meeting wins over the data the page was opened with. Both may be null, and then
    // the type is unknown.
    const CalendarMeetingPtr &typed = in.loadedMeeting ? in.loadedMeeting : in.meetingData;
    if (!ComprehensiveInsights::isRecordingType(typed ? typed->meetingType : std::nullopt))
        out << QStringLiteral("Edit speaker names");
    // An unset transcriptAvailable does not count as true, so the entry stays away until the
    // loaded meeting confirms a transcript.
    if (in.loaded && in.loadedMeeting && in.loadedMeeting->transcriptAvailable == true && !in.meetingId.trimmed().isEmpty())
        out << QStringLiteral("View transcript");
    // Either a filled agenda or a description that is more than blanks is enough. Only meetingData
    // is asked here, not the loaded meeting.
    if (in.meetingData
        && ((in.meetingData->agenda && !in.meetingData->agenda->isEmpty())
            || !in.meetingData->description.value_or(QString()).trimmed().isEmpty()))
        out << QStringLiteral("View agenda");
    out << (in.hasNotes ? QStringLiteral("Edit note") : QStringLiteral("Add a note"));
    out << QStringLiteral("Attach Files") << QStringLiteral("Delete");
    return out;
}

QVariantList menuRows(const QStringList &entries)
{
    struct Look { const char *label; const char *icon; bool tinted; };
    // The labels must equal those of menuEntries() letter for letter. An entry without a match
    // still gets its row, but with an empty icon and no tint.
    static constexpr Look kLooks[] = {
        {"Switch to classic insights", "assets/images/ic_switch_insights.svg", true},
        {"Try new insights (beta)", "assets/images/ic_switch_insights.svg", true},
        {"Edit meeting name", "assets/images/icon_space_edit.webp", false},
        {"Edit speaker names", "assets/images/users-02.svg", true},
        {"View transcript", "assets/images/file-07.svg", true},
        {"View agenda", "assets/images/ic_agenda.svg", true},
        {"Add a note", "assets/images/pen-tool-02.svg", false},
        {"Edit note", "assets/images/pen-tool-02.svg", false},
        {"Attach Files", "assets/images/icon_attachments.webp", false},
        {"Delete", "assets/images/trash-01.svg", false},
    };
    const QVariantMap divider{{QStringLiteral("divider"), true}};
    QVariantList rows;
    // Dividers are rows of their own, so a position in the result is not a position in entries. A
    // handler must go by the label.
    for (const QString &entry : entries) {
        if (entry == QLatin1String("Add a note") || entry == QLatin1String("Edit note") || entry == QLatin1String("Attach Files")
            || entry == QLatin1String("Delete"))
            rows << divider;
        QVariantMap row{{QStringLiteral("divider"), false}, {QStringLiteral("label"), entry},
                        {QStringLiteral("icon"), QString()}, {QStringLiteral("tinted"), false}};
        for (const Look &look : kLooks)
            if (entry == QLatin1String(look.label)) {
                row[QStringLiteral("icon")] = QString::fromLatin1(look.icon);
                row[QStringLiteral("tinted")] = look.tinted;
            }
        rows << row;
        if (entry == QLatin1String("Edit meeting name") || entry == QLatin1String("Edit speaker names")
            || entry == QLatin1String("View transcript") || entry == QLatin1String("View agenda"))
            rows << divider;
    }
    return rows;
}

QString narrativeInitialText(const FormattedNewInsightsResponse &insights)
{
    QStringList parts;
    // As the page shows it: the service's escaped line breaks become line breaks.
    for (const InsightMarkdownSection &s : insights.markdownSections())
        parts << insight_text::normalizeMarkdown(s.markdown);
    return parts.join(QStringLiteral("\n\n"));
}

std::optional<InsightsEdit> narrativeEdit(const FormattedNewInsightsResponse &insights, const QString &newText)
{
    // Both sides are trimmed, so blanks or line breaks added only at the ends are no edit. The
    // comparison works only while the editor was filled from narrativeInitialText().
    const QString text = newText.trimmed();
    if (text == narrativeInitialText(insights).trimmed())
        return std::nullopt;
    const QList<InsightMarkdownSection> sections = insights.markdownSections();
    if (sections.isEmpty())
        return std::nullopt;
    // The first section is the fallback, and the first one recognised as narrative replaces it.
    InsightMarkdownSection target = sections.first();
    for (const InsightMarkdownSection &s : sections)
        if (MeetingInsightsScreenController::isNarrativeSection(s.id, s.title)) {
            target = s;
            break;
        }
    // Lower case is for the matching below only; the generic change sends the id as it was. The
    // order of the tests matters: an id with both "narrative" and "brief" is sent as the
    // narrative.
    const QString id = target.id.toLower();
    InsightsEdit edit;
    if (insights.useV3Layout() && id.contains(QLatin1String("narrative"))) {
        edit.narrative = Json(utf8(text));
    } else if (insights.useV3Layout() && (id.contains(QLatin1String("executive")) || id.contains(QLatin1String("brief")))) {
        // The brief is a list with one string per line. One leading bullet is removed and empty
        // lines are skipped: "- Ship Friday", an empty line and "* Hire" become "Ship Friday" and
        // "Hire".
        static const QRegularExpression bullet(QStringLiteral("^\\s*[-*]\\s*"));
        Json lines = Json::array();
        for (const QString &line : text.split(u'\n')) {
            const QString cleaned = QString(line).remove(bullet).trimmed();
            if (!cleaned.isEmpty())
                lines.push_back(utf8(cleaned));
        }
        edit.executiveBrief = std::move(lines);
    } else {
        // The general form, also used for every section outside the v3 layout: a list with one
        // section, named by its id, whose content is a single text item.
        edit.insights = Json::array({Json{{"id", utf8(target.id)}, {"content", Json::array({Json{{"text", utf8(text)}}})}}});
    }
    return edit;
}

InsightsEdit listSectionEdit(const FormattedNewInsightsResponse &insights, const InsightListSection &section,
                             const QList<ListEntry> &entries)
{
    // An entry whose text was emptied is left out, which is how an item is removed. Owner and due
    // date are kept as given and treated differently by the two layouts below.
    QList<ListEntry> kept;
    for (const ListEntry &e : entries)
        if (!e.text.trimmed().isEmpty())
            kept << ListEntry{e.text.trimmed(), e.owner, e.due};
    InsightsEdit edit;
    if (insights.useV3Layout()) {
        Json items = Json::array();
        for (qsizetype i = 0; i < kept.size(); ++i) {
            // Entries past the end of the stored items have no counterpart, so they are sent
            // without description, severity or confidence.
            const InsightListItemData *existing = i < section.items.size() ? &section.items[i] : nullptr;
            Json item{{"title", utf8(kept[i].text)}};
            if (existing)
                if (auto d = nonBlank(existing->description))
                    item["description"] = utf8(*d);
            // Owner and due date come from the editor, while severity and confidence are carried
            // over from the stored item because the entry does not hold them. With no badge at all
            // the key is left out.
            Json badges = Json::object();
            if (auto v = nonBlank(kept[i].owner))
                badges["owner"] = utf8(*v);
            if (auto v = nonBlank(kept[i].due))
                badges["due"] = utf8(*v);
            if (existing) {
                if (auto v = nonBlank(existing->severity))
                    badges["severity"] = utf8(*v);
                if (auto v = nonBlank(existing->confidence))
                    badges["confidence"] = utf8(*v);
            }
            if (!badges.empty())
                item["badges"] = std::move(badges);
            items.push_back(std::move(item));
        }
        Json object{{"id", utf8(section.id)}};
        // An untitled section is sent without the key, not with an empty title.
        if (!section.title.isEmpty())
            object["title"] = utf8(section.title);
        object["items"] = std::move(items);
        edit.sections = Json::array({std::move(object)});
    } else {
        Json content = Json::array();
        for (const ListEntry &e : kept) {
            Json entry{{"text", utf8(e.text)}};
            // Here only presence counts, unlike the blank test above: an owner that is set but
            // empty is written as an empty string. The attributes appear once either value is set.
            if (e.owner || e.due) {
                Json attributes = Json::object();
                if (e.owner)
                    attributes["owner"] = utf8(*e.owner);
                if (e.due)
                    attributes["due"] = utf8(*e.due);
                entry["attributes"] = std::move(attributes);
            }
            content.push_back(std::move(entry));
        }
        edit.insights = Json::array({Json{{"id", utf8(section.id)}, {"content", std::move(content)}}});
    }
    return edit;
}

} // namespace mirel::insight_editors
