/*
 * Turns the answers of the insights calls into typed results. Reads of an insights record hand
 * readInsightsAnswer to the client as decoder, so a coroutine sees the record only after the
 * layout has been converted. Failures of the status and trigger calls go through two mapping
 * functions, which test the kind of failure, then the HTTP status code, then the "status" text
 * inside "detail". An id that goes into a path is checked before the path is built. The remaining
 * calls report trouble as an exception, a Failure or a plain default value, depending on the
 * method.
 */
#include "data/repositories/meeting_insights_repository.h"

#include "data/repositories/repository_support.h"
#include "ground/utils/uri_components.h"

#include <stdexcept>

namespace mirel {

namespace insights {

// Objects and arrays also give text, in their compact JSON form: true gives true, 12 gives 12 and
// {"a": 1} gives {"a":1}. An empty string stays a present, empty text, so callers that care about
// blanks test for them separately.
std::optional<QString> textOf(const Json &value)
{
    if (value.is_null())
        return std::nullopt;
    // Strings are taken out directly because dump() would add quotes and escapes around them.
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

namespace {

// A missing key and a JSON null both give the fallback, but an empty string does not: {"title":
// ""} gives the empty text even when a fallback is passed.
QString textOr(const Json &object, const char *key, const QString &fallback = {})
{
    const auto it = object.find(key);
    if (it == object.end())
        return fallback;
    return textOf(*it).value_or(fallback);
}

// Accepts the optional that readDetail returns, so the failure mappers need no check of their own
// before asking for a field. A value that is not text is converted, so a user_id of 42 gives "42".
std::optional<QString> optionalText(const std::optional<Json> &object, const char *key)
{
    if (!object || !object->is_object())
        return std::nullopt;
    const auto it = object->find(key);
    if (it == object->end())
        return std::nullopt;
    return textOf(*it);
}

// Puts the whole text into a single content entry. The item has the same five keys as one built by
// sectionItem, with empty attributes and evidence, so both kinds can stand in one list.
Json markdownItem(const char *id, const char *title, const QString &text)
{
    return Json{{"id", id},
                {"title", title},
                {"contentType", "text/markdown"},
                {"content", Json::array({Json{{"text", text.toStdString()}, {"attributes", Json::object()}}})},
                {"evidence", Json::array()}};
}

// The section item, or nothing when no item of the section is an object.
std::optional<Json> sectionItem(const Json &section)
{
    const QString id = textOr(section, "id");
    // The label is used only if the title is missing or null. An empty title still wins: {"title":
    // "", "label": "Risks"} gives an empty title.
    QString title;
    if (section.contains("title") && !section["title"].is_null())
        title = textOr(section, "title");
    else
        title = textOr(section, "label");
    const auto items = section.find("items");
    if (items == section.end() || !items->is_array())
        return std::nullopt;

    // The loop fills two lists at once: content gets one entry for each item that is an object,
    // while quotes collects the evidence of all those items for the section as a whole.
    Json content = Json::array();
    Json quotes = Json::array();
    for (const Json &item : *items) {
        if (!item.is_object())
            continue;
        Json attributes = Json::object();
        // Each badge becomes a text attribute under its own key, so {"score": 3} gives "score":
        // "3", and null badges are skipped. Badges are written first, so a badge named
        // "description" or "evidence" is replaced when the item has a usable value of that name.
        if (const auto badges = item.find("badges"); badges != item.end() && badges->is_object()) {
            for (const auto &[key, value] : badges->items())
                if (auto text = textOf(value))
                    attributes[key] = text->toStdString();
        }
        // A description that is not a string, or is blank after trimming, adds no attribute.
        if (const auto d = item.find("description"); d != item.end() && d->is_string()) {
            const QString description = QString::fromStdString(d->get<std::string>()).trimmed();
            if (!description.isEmpty())
                attributes["description"] = description.toStdString();
        }
        Json evidence = Json::array();
        if (const auto e = item.find("evidence"); e != item.end() && e->is_array()) {
            for (const Json &element : *e) {
                if (!element.is_object())
                    continue;
                const QString speaker = textOr(element, "speaker").trimmed();
                const QString timestamp = textOr(element, "timestamp").trimmed();
                const QString said = textOr(element, "content").trimmed();
                // An evidence entry without spoken words is dropped from both the item and the
                // section, even if it names a speaker or a time.
                if (said.isEmpty())
                    continue;
                // The entry is stored twice: here as separate fields for the item's attributes,
                // and below as one ready-made text for the section's quotes.
                evidence.push_back(Json{{"speaker", speaker.toStdString()},
                                        {"timestamp", timestamp.toStdString()},
                                        {"content", said.toStdString()}});
                // Only the parts that exist are joined, so no stray separator appears. Speaker
                // Ann, timestamp 00:12 and content Yes give the line Ann · 00:12 followed by "Yes"
                // in quotes on the next line; with neither speaker nor timestamp only the quoted
                // words remain.
                QStringList who;
                if (!speaker.isEmpty())
                    who << speaker;
                if (!timestamp.isEmpty())
                    who << timestamp;
                const QString quoted = u'"' + said + u'"';
                const QString quote = who.isEmpty() ? quoted : who.join(QStringLiteral(" · ")) + u'\n' + quoted;
                quotes.push_back(Json{{"text", quote.toStdString()}, {"segment", 0}});
            }
        }
        // The key is set only when at least one entry survived, so a reader finds either no
        // "evidence" attribute or a list that is not empty.
        if (!evidence.empty())
            attributes["evidence"] = std::move(evidence);
        // An item without a title is still kept, with an empty text, because its attributes may
        // carry content.
        content.push_back(Json{{"text", textOr(item, "title").toStdString()}, {"attributes", std::move(attributes)}});
    }
    if (content.empty())
        return std::nullopt;
    return Json{{"id", id.toStdString()},
                {"title", title.toStdString()},
                {"contentType", "application/vnd.list"},
                {"content", std::move(content)},
                {"evidence", std::move(quotes)}};
}

} // namespace

void convertGeneratedLayoutInPlace(Json &body)
{
    if (!body.is_object())
        return;
    // These iterators point into body, so the result is built in a separate array and body is
    // changed only after their last use.
    const auto sections = body.find("sections");
    const auto narrative = body.find("narrative");
    const auto brief = body.find("executiveBrief");
    const bool hasSections = sections != body.end() && sections->is_array();
    const bool hasNarrative = narrative != body.end() && narrative->is_string();
    const bool hasBrief = brief != body.end() && brief->is_array();
    // A body already in the classic layout leaves here unchanged.
    if (!hasSections && !hasNarrative && !hasBrief)
        return;

    // The order of the pushes is the order of the final list: brief, narrative, then the sections
    // in the order they arrived.
    Json out = Json::array();
    if (hasBrief) {
        QStringList lines;
        for (const Json &element : *brief) {
            // Each usable element becomes one Markdown bullet; null and blank ones are skipped.
            // ["Ship", null, " ", 3] gives the two lines "- Ship" and "- 3".
            const std::optional<QString> text = textOf(element);
            if (!text)
                continue;
            const QString line = text->trimmed();
            if (!line.isEmpty())
                lines << QStringLiteral("- ") + line;
        }
        const QString joined = lines.join(u'\n');
        if (!joined.isEmpty())
            out.push_back(markdownItem("executive_brief", "Executive Brief", joined));
    }
    if (hasNarrative) {
        // Trimming serves only the test for a blank narrative; the text itself is stored with its
        // original white space, which can matter in Markdown.
        const QString text = QString::fromStdString(narrative->get<std::string>());
        if (!text.trimmed().isEmpty())
            out.push_back(markdownItem("meeting_narrative", "Meeting Narrative", text));
    }
    if (hasSections) {
        for (const Json &section : *sections) {
            if (!section.is_object())
                continue;
            if (std::optional<Json> item = sectionItem(section))
                out.push_back(std::move(*item));
        }
    }
    // A new list replaces any "insights" already in the body. If all three sources turned out
    // blank, the existing value stays, and the source keys are left in the body in either case.
    if (!out.empty())
        body["insights"] = std::move(out);
}

FormattedNewInsightsResponse readInsightsAnswer(const Json &body)
{
    if (!body.is_object())
        throw std::runtime_error("the insights answer is not a JSON object");
    // The conversion writes into its argument, while the decoder receives a const body, hence the
    // copy.
    Json copy = body;
    convertGeneratedLayoutInPlace(copy);
    FormattedNewInsightsResponse response = FormattedNewInsightsResponse::fromJson(copy);
    // Both conditions are needed: without a meeting record there is nowhere to copy to, and an
    // empty framing must not overwrite the record's own framing or set its flag.
    if (!response.framing.empty() && response.meetingData) {
        response.meetingData->framing = response.framing;
        response.meetingData->frameProvided = true;
    }
    return response;
}

// A "detail" that is plain text or a list counts as absent, which sends the failure mappers to the
// default result for the status code.
std::optional<Json> readDetail(const std::optional<Json> &data)
{
    if (!data || !data->is_object())
        return std::nullopt;
    const auto it = data->find("detail");
    if (it == data->end() || !it->is_object())
        return std::nullopt;
    return *it;
}

// A status that is not a string gives nothing. An empty optional equals no text, so the
// comparisons in the mappers then all fail without a separate check.
std::optional<QString> readDetailStatus(const std::optional<Json> &detail)
{
    if (!detail)
        return std::nullopt;
    const auto it = detail->find("status");
    if (it == detail->end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// The network kind is tested first, so such a failure is reported as a network error whatever code
// or data it carries.
SolvaneStatusResult mapSolvaneStatusFailure(const ApiException &e)
{
    if (e.kind() == ApiException::Kind::network)
        return SolvaneStatusNetworkError{};
    const std::optional<int> status = e.statusCode();
    const std::optional<Json> detail = readDetail(e.data());
    // A 404 covers four outcomes, told apart by the detail. {"detail": {"status": "in_progress",
    // "started_at": "10:00"}} gives InProgress with that start and no user; a 404 with no
    // recognised status means the meeting was not found.
    if (status == 404) {
        const std::optional<QString> s = readDetailStatus(detail);
        if (s == QLatin1String("not_started"))
            return SolvaneStatusNotStarted{};
        if (s == QLatin1String("in_progress"))
            return SolvaneStatusInProgress{optionalText(detail, "started_at"), optionalText(detail, "user_id")};
        if (s == QLatin1String("failed"))
            return SolvaneStatusFailed{optionalText(detail, "error")};
        return SolvaneStatusMeetingNotFound{};
    }
    if (status == 403)
        return SolvaneStatusNotOwner{};
    if (status == 400)
        return SolvaneStatusMeetingNotFound{};
    return SolvaneStatusUnknown{e.message()};
}

// Here the detail is read for a 409 only, and a 404 means a missing meeting whatever its body
// says. A 409 with an unrecognised status becomes Unknown with the exception's message, not a
// guess at one of the known conflicts.
SolvaneTriggerResult mapSolvaneTriggerFailure(const ApiException &e)
{
    if (e.kind() == ApiException::Kind::network)
        return SolvaneTriggerNetworkError{};
    const std::optional<int> status = e.statusCode();
    if (status == 409) {
        const std::optional<Json> detail = readDetail(e.data());
        const std::optional<QString> s = readDetailStatus(detail);
        if (s == QLatin1String("already_generated"))
            return SolvaneTriggerAlreadyGenerated{};
        if (s == QLatin1String("transcript_not_ready"))
            return SolvaneTriggerTranscriptNotReady{};
        if (s == QLatin1String("in_progress"))
            return SolvaneTriggerInProgress{optionalText(detail, "started_at"), optionalText(detail, "user_id")};
        return SolvaneTriggerUnknown{e.message()};
    }
    if (status == 403)
        return SolvaneTriggerNotOwner{};
    if (status == 404 || status == 400)
        return SolvaneTriggerMeetingNotFound{};
    return SolvaneTriggerUnknown{e.message()};
}

} // namespace insights

namespace {

// The quotes keep an empty text, shown as "", apart from an absent one, shown as null.
QString opt(const std::optional<QString> &v) { return v ? u'"' + *v + u'"' : QStringLiteral("null"); }

// The tail is appended unencoded and must bring its own leading slash: id 42 with "/edit" gives
// /insights/42/edit.
QString insightsPath(const QString &meetingId, const char *tail)
{
    return QStringLiteral("/insights/") + encodePathSegment(meetingId) + QLatin1String(tail);
}

} // namespace

QString describe(const SolvaneStatusResult &result)
{
    return std::visit(
        [](const auto &r) -> QString {
            using T = std::decay_t<decltype(r)>;
            // The last branch reads r.message, so a new alternative without that member stops the
            // build until it gets a branch here. One that has a message would be printed as
            // Unknown. The two-argument arg() fills both places in one pass, so a "%2" inside the
            // first value is not replaced.
            if constexpr (std::is_same_v<T, SolvaneStatusNotStarted>)
                return QStringLiteral("NotStarted");
            else if constexpr (std::is_same_v<T, SolvaneStatusInProgress>)
                return QStringLiteral("InProgress(%1, %2)").arg(opt(r.startedAt), opt(r.userId));
            else if constexpr (std::is_same_v<T, SolvaneStatusReady>)
                return QStringLiteral("Ready(%1 items)").arg(r.insights.insights.size());
            else if constexpr (std::is_same_v<T, SolvaneStatusFailed>)
                return QStringLiteral("Failed(%1)").arg(opt(r.error));
            else if constexpr (std::is_same_v<T, SolvaneStatusNotOwner>)
                return QStringLiteral("NotOwner");
            else if constexpr (std::is_same_v<T, SolvaneStatusMeetingNotFound>)
                return QStringLiteral("MeetingNotFound");
            else if constexpr (std::is_same_v<T, SolvaneStatusNetworkError>)
                return QStringLiteral("NetworkError");
            else
                return QStringLiteral("Unknown(%1)").arg(r.message);
        },
        result);
}

QString describe(const SolvaneTriggerResult &result)
{
    // Works like the status overload: the closing else takes whatever has no branch of its own and
    // needs a message member.
    return std::visit(
        [](const auto &r) -> QString {
            using T = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<T, SolvaneTriggerStarted>)
                return QStringLiteral("Started(%1, %2)").arg(opt(r.startedAt), opt(r.userId));
            else if constexpr (std::is_same_v<T, SolvaneTriggerInProgress>)
                return QStringLiteral("InProgress(%1, %2)").arg(opt(r.startedAt), opt(r.userId));
            else if constexpr (std::is_same_v<T, SolvaneTriggerAlreadyGenerated>)
                return QStringLiteral("AlreadyGenerated");
            else if constexpr (std::is_same_v<T, SolvaneTriggerTranscriptNotReady>)
                return QStringLiteral("TranscriptNotReady");
            else if constexpr (std::is_same_v<T, SolvaneTriggerNotOwner>)
                return QStringLiteral("NotOwner");
            else if constexpr (std::is_same_v<T, SolvaneTriggerMeetingNotFound>)
                return QStringLiteral("MeetingNotFound");
            else if constexpr (std::is_same_v<T, SolvaneTriggerNetworkError>)
                return QStringLiteral("NetworkError");
            else
                return QStringLiteral("Unknown(%1)").arg(r.message);
        },
        result);
}

// Presence is decided by the optional, not by the JSON inside it: a part holding null is sent as
// null, and an edit with no parts gives {}.
Json InsightsEdit::toJson() const
{
    Json out = Json::object();
    if (insights)
        out["insights"] = *insights;
    if (sections)
        out["sections"] = *sections;
    if (narrative)
        out["narrative"] = *narrative;
    if (executiveBrief)
        out["executiveBrief"] = *executiveBrief;
    return out;
}

QCoro::Task<SolvaneStatusResult> MeetingInsightsRepositoryImpl::fetchSolvaneStatus(QString meetingId)
{
    // An unusable id is answered at once, without a request.
    if (!repo::usableSegment(meetingId))
        co_return SolvaneStatusMeetingNotFound{};
    auto task = m_client.get<FormattedNewInsightsResponse>(insightsPath(meetingId, "/solvane"), &insights::readInsightsAnswer);
    const ApiResult<FormattedNewInsightsResponse> result = co_await std::move(task);
    // The failure handler comes first, the success handler second. The second lambda names its
    // return type so that both give the same variant rather than a bare SolvaneStatusReady.
    co_return result.when([](const ApiException &e) { return insights::mapSolvaneStatusFailure(e); },
                          [](const FormattedNewInsightsResponse &r) -> SolvaneStatusResult { return SolvaneStatusReady{r}; });
}

QCoro::Task<SolvaneTriggerResult> MeetingInsightsRepositoryImpl::triggerSolvane(QString meetingId)
{
    if (!repo::usableSegment(meetingId))
        co_return SolvaneTriggerMeetingNotFound{};
    auto task = m_client.post<Json>(insightsPath(meetingId, "/solvane"));
    const ApiResult<Json> result = co_await std::move(task);
    co_return result.when([](const ApiException &e) { return insights::mapSolvaneTriggerFailure(e); },
                          [](const Json &body) -> SolvaneTriggerResult {
                              // Any successful answer counts as started, even one without a usable
                              // body. value() throws on anything but an object, so other shapes
                              // are replaced by {} and both fields come out absent.
                              const Json object = body.is_object() ? body : Json::object();
                              return SolvaneTriggerStarted{insights::textOf(object.value("started_at", Json())),
                                                           insights::textOf(object.value("user_id", Json()))};
                          });
}

QCoro::Task<FormattedNewInsightsResponse> MeetingInsightsRepositoryImpl::fetchInsights(QString meetingId,
                                                                                       InsightsLayoutVersion version)
{
    // Thrown inside the coroutine, so the caller meets the exception when awaiting the task, just
    // like a failure raised by valueOrThrow below.
    if (!repo::usableSegment(meetingId))
        throw ApiException(BadRequestException(QStringLiteral("Invalid meeting id")));
    auto task = m_client.get<FormattedNewInsightsResponse>(
        insightsPath(meetingId, version == InsightsLayoutVersion::v3 ? "/solvane" : "/new"), &insights::readInsightsAnswer);
    const ApiResult<FormattedNewInsightsResponse> result = co_await std::move(task);
    co_return repo::valueOrThrow(result);
}

QCoro::Task<QList<NoteData>> MeetingInsightsRepositoryImpl::fetchMeetingNotes(QString meetingId)
{
    // The request carries no meeting id, so the whole answer is filtered here and the id needs no
    // path check.
    auto task = m_client.get<Json>(QStringLiteral("/notes/"));
    const ApiResult<Json> result = co_await std::move(task);
    QList<NoteData> notes;
    const Success<Json> *ok = result.success();
    if (!ok || !ok->data.is_array())
        co_return notes;
    for (const Json &element : ok->data) {
        if (!element.is_object())
            continue;
        const auto id = element.find("meeting_id");
        // Comparing as text lets a numeric meeting_id of 42 match the id "42"; a null one matches
        // no id, not even an empty one.
        if (id == element.end() || insights::textOf(*id) != meetingId)
            continue;
        try {
            notes.append(NoteData::fromJson(element));
        } catch (const std::exception &) {
            // a note that does not read is left out
        }
    }
    co_return notes;
}

QCoro::Task<int> MeetingInsightsRepositoryImpl::fetchFileCount(QString meetingId)
{
    if (!repo::usableSegment(meetingId))
        co_return 0;
    auto task = m_client.get<Json>(QStringLiteral("/documents/meeting/") + encodePathSegment(meetingId));
    const ApiResult<Json> result = co_await std::move(task);
    const Success<Json> *ok = result.success();
    if (!ok || !ok->data.is_object())
        co_return 0;
    // Only a JSON integer counts: "3" and 3.0 both give 0, so a caller cannot tell an odd answer
    // from a meeting without files.
    const auto total = ok->data.find("total");
    if (total == ok->data.end() || !total->is_number_integer())
        co_return 0;
    co_return total->get<int>();
}

QCoro::Task<bool> MeetingInsightsRepositoryImpl::updateMeetingTitle(QString meetingId, QString title)
{
    if (!repo::usableSegment(meetingId))
        co_return false;
    Json body{{"title", title.toStdString()}};
    auto task = m_client.put<Json>(QStringLiteral("/meetings/") + encodePathSegment(meetingId), std::move(body));
    const ApiResult<Json> result = co_await std::move(task);
    // Only success matters; the body of the answer is not looked at.
    co_return result.isSuccess();
}

QCoro::Task<ApiResult<Json>> MeetingInsightsRepositoryImpl::editInsights(QString meetingId, InsightsEdit edit)
{
    // Unlike fetchInsights, this reports a bad id as a Failure value, so callers handle it along
    // with the failures of the request itself.
    if (!repo::usableSegment(meetingId))
        co_return Failure{BadRequestException(QStringLiteral("Invalid meeting id"))};
    auto task = m_client.patch<Json>(insightsPath(meetingId, "/edit"), edit.toJson());
    co_return co_await std::move(task);
}

} // namespace mirel
