/*
 * Holds the endpoint table and the lookups over it. An enumerator's numeric value is the index of
 * its row, so finding an endpoint is one array access instead of a search, and a compile-time
 * check keeps that rule true. The path, method and flag lookups all go through endpointInfo(), so
 * its bounds check covers them as well. Only the credentials test is decided outside the table.
 * Nothing here changes after compilation, so the functions need no locking and no order of calls.
 */
#include "data/network/url_common.h"

namespace mirel {

namespace {
// The two booleans that end a row are requiresAuth and then cacheable; swapping them still
// compiles. A new endpoint needs an enumerator, a row at the same position and a higher
// kEndpointCount. One row too many does not compile; one too few leaves a zero-filled last row,
// whose value equals the first enumerator, and the order check rejects it. The cacheable flag is
// also true on POST, PUT and DELETE rows, so it does not mark a request as a read.
constexpr std::array<EndpointInfo, kEndpointCount> kTable{{
    {URLCommon::URL_UPDATE_USER, "URL_UPDATE_USER", RequestType::PUT, "/authentication/update", true, true},
    {URLCommon::URL_GET_USER, "URL_GET_USER", RequestType::GET, "/authentication/me", true, true},
    {URLCommon::URL_AUTH_REFRESH, "URL_AUTH_REFRESH", RequestType::POST, "/authentication/refresh", false, true},
    {URLCommon::URL_GET_PROFILE, "URL_GET_PROFILE", RequestType::GET, "/authentication/profile", true, true},
    {URLCommon::URL_GET_LINKED_ACCOUNTS, "URL_GET_LINKED_ACCOUNTS", RequestType::GET, "/authentication/accounts", true, true},
    {URLCommon::URL_LOGOUT, "URL_LOGOUT", RequestType::POST, "/authentication/logout", true, true},
    {URLCommon::URL_DISCONNECT_INTEGRATION, "URL_DISCONNECT_INTEGRATION", RequestType::DELETE, "/authentication/disconnect", true, true},
    {URLCommon::URL_GET_ONBOARDING_LANGUAGES, "URL_GET_ONBOARDING_LANGUAGES", RequestType::GET, "/authentication/onboarding-languages", true, true},
    {URLCommon::URL_GET_ONBOARDING_VOICE_PROMPTS, "URL_GET_ONBOARDING_VOICE_PROMPTS", RequestType::GET, "/auth/voice-sample-prompts", true, true},
    {URLCommon::URL_CALENDAR_MEETINGS, "URL_CALENDAR_MEETINGS", RequestType::GET, "/meetings/", true, true},
    {URLCommon::URL_CREATE_MEETING, "URL_CREATE_MEETING", RequestType::POST, "/meetings/", true, true},
    {URLCommon::URL_MEETING_TRANSCRIPT, "URL_MEETING_TRANSCRIPT", RequestType::GET, "/meetings/{meeting_id}/transcripts", true, true},
    {URLCommon::URL_MEETING_LIVE_TRANSCRIPT, "URL_MEETING_LIVE_TRANSCRIPT", RequestType::GET, "/meetings/{meeting_id}/live-transcript", true, true},
    {URLCommon::URL_STRUCTURED_TEMPORARY_TRANSCRIPT, "URL_STRUCTURED_TEMPORARY_TRANSCRIPT", RequestType::GET, "/meetings/{meeting_id}/transcripts/temporary", true, true},
    {URLCommon::URL_DELETE_MEETING, "URL_DELETE_MEETING", RequestType::DELETE, "/meetings/{meeting_id}", true, true},
    {URLCommon::URL_UPDATE_MEETING, "URL_UPDATE_MEETING", RequestType::PUT, "/meetings/{meeting_id}", true, true},
    {URLCommon::URL_GET_MEETING_INFO, "URL_GET_MEETING_INFO", RequestType::GET, "/meetings/{meeting_id}", true, true},
    {URLCommon::URL_CREATE_MEETING_SHARE_LINK, "URL_CREATE_MEETING_SHARE_LINK", RequestType::GET, "/meetings/share-link/{meeting_id}", true, true},
    {URLCommon::URL_ACCESS_SHARED_MEETING, "URL_ACCESS_SHARED_MEETING", RequestType::POST, "/meetings/shared-meeting", true, true},
    {URLCommon::URL_GET_BOT_SCHEDULING, "URL_GET_BOT_SCHEDULING", RequestType::GET, "/meetings/settings/bot-scheduling", true, true},
    {URLCommon::URL_GENERATE_MEETING_AGENDA, "URL_GENERATE_MEETING_AGENDA", RequestType::POST, "/meetings/{meeting_id}/generate-agenda", true, true},
    {URLCommon::URL_FRAME_MEETING, "URL_FRAME_MEETING", RequestType::POST, "/meetings/{meeting_id}/framing", true, true},
    {URLCommon::URL_MEETING_UPDATE_TRACKER, "URL_MEETING_UPDATE_TRACKER", RequestType::POST, "/meetings/{meeting_id}/update-tracker", true, true},
    {URLCommon::URL_GET_MEETING_INSIGHTS, "URL_GET_MEETING_INSIGHTS", RequestType::GET, "/insights/{meeting_id}", true, true},
    {URLCommon::URL_GET_ONGOING_MEETING, "URL_GET_ONGOING_MEETING", RequestType::GET, "/meetings/ongoing", true, true},
    {URLCommon::URL_GET_UPCOMING_MEETINGS, "URL_GET_UPCOMING_MEETINGS", RequestType::GET, "/meetings/upcoming", true, true},
    {URLCommon::URL_GET_RECENT_MEETINGS, "URL_GET_RECENT_MEETINGS", RequestType::GET, "/meetings/recent", true, true},
    {URLCommon::URL_CREATE_NOTE, "URL_CREATE_NOTE", RequestType::POST, "/notes/", true, true},
    {URLCommon::URL_UPDATE_NOTE, "URL_UPDATE_NOTE", RequestType::PUT, "/notes/{note_id}", true, true},
    {URLCommon::URL_ACTIVATE_NOTIFICATIONS, "URL_ACTIVATE_NOTIFICATIONS", RequestType::POST, "/notifications/activate", true, true},
    {URLCommon::URL_GET_NOTIFICATIONS, "URL_GET_NOTIFICATIONS", RequestType::GET, "/notifications/", true, true},
    {URLCommon::URL_DELETE_ALL_NOTIFICATION, "URL_DELETE_ALL_NOTIFICATION", RequestType::DELETE, "/notifications/all", true, true},
    {URLCommon::URL_DELETE_NOTIFICATION, "URL_DELETE_NOTIFICATION", RequestType::DELETE, "/notifications/{notification_id}", true, true},
    {URLCommon::URL_AUDIO_END, "URL_AUDIO_END", RequestType::POST, "/audio/end", true, false},
    {URLCommon::URL_UPDATE_MEETING_SPEAKERS, "URL_UPDATE_MEETING_SPEAKERS", RequestType::PUT, "/audio/speakers/{meeting_id}", true, true},
    {URLCommon::URL_GET_MEETING_SPEAKERS, "URL_GET_MEETING_SPEAKERS", RequestType::GET, "/audio/speakers/{meeting_id}", true, true},
    {URLCommon::URL_GET_SPACES, "URL_GET_SPACES", RequestType::GET, "/spaces/", true, true},
    {URLCommon::URL_CREATE_SPACE, "URL_CREATE_SPACE", RequestType::POST, "/spaces/", true, true},
    {URLCommon::URL_UPDATE_SPACE, "URL_UPDATE_SPACE", RequestType::PUT, "/spaces/{space_id}", true, true},
    {URLCommon::URL_DELETE_SPACE, "URL_DELETE_SPACE", RequestType::DELETE, "/spaces/{space_id}", true, true},
    {URLCommon::URL_ADD_MEETING_TO_SPACE, "URL_ADD_MEETING_TO_SPACE", RequestType::POST, "/spaces/{space_id}/meetings/{meeting_id}", true, true},
    {URLCommon::URL_GET_SEARCH_MEETINGS, "URL_GET_SEARCH_MEETINGS", RequestType::GET, "/meetings/search", true, true},
    {URLCommon::URL_GET_SEARCH_CHAT, "URL_GET_SEARCH_CHAT", RequestType::GET, "/chat/search", true, true},
    {URLCommon::URL_GET_CHAT_THREADS, "URL_GET_CHAT_THREADS", RequestType::GET, "/chat/threads/{thread_id}", true, true},
    {URLCommon::URL_POST_CHAT_MEETING_STREAM, "URL_POST_CHAT_MEETING_STREAM", RequestType::POST, "/chat/message/stream", true, true},
    {URLCommon::URL_POST_CHAT_SPACE_STREAM, "URL_POST_CHAT_SPACE_STREAM", RequestType::POST, "/chat/message-space/stream", true, true},
    {URLCommon::URL_POST_CHAT_GLOBAL_STREAM, "URL_POST_CHAT_GLOBAL_STREAM", RequestType::POST, "/chat/message-global/stream", true, true},
    {URLCommon::URL_GET_CHAT_PROMPTS, "URL_GET_CHAT_PROMPTS", RequestType::GET, "/chat/prompts", true, true},
    {URLCommon::URL_DELETE_CHAT_THREADS, "URL_DELETE_CHAT_THREADS", RequestType::DELETE, "/chat/{thread_id}", true, true},
    {URLCommon::URL_GET_STT_TOKEN, "URL_GET_STT_TOKEN", RequestType::GET, "/audio/stt-token", true, false},
    {URLCommon::URL_GET_TODAY_DASHBOARD, "URL_GET_TODAY_DASHBOARD", RequestType::GET, "/insights/today-dashboard", true, true},
    {URLCommon::URL_UPDATE_TODAY_DASHBOARD_STATUS, "URL_UPDATE_TODAY_DASHBOARD_STATUS", RequestType::POST, "/insights/today-dashboard/update-status", true, true},
    {URLCommon::URL_GET_MOMENTUM_DETAILS, "URL_GET_MOMENTUM_DETAILS", RequestType::GET, "/insights/momentum-details", true, true},
    {URLCommon::URL_GET_TODAY_DASHBOARD_DETAILS, "URL_GET_TODAY_DASHBOARD_DETAILS", RequestType::GET, "/insights/today-dashboard/details", true, true},
}};

// Compares each row's enumerator with the row's index. URL_AUTH_REFRESH, for example, is the third
// enumerator, so its value is 2 and its row must be kTable[2]. A swapped, missing or duplicated
// row makes some index differ and the result false.
constexpr bool tableInDeclarationOrder()
{
    // Runs over the full array size, not just the rows written out, so zero-filled rows at the end
    // are compared too.
    for (std::size_t i = 0; i < kTable.size(); ++i)
        if (static_cast<std::size_t>(kTable[i].value) != i)
            return false;
    return true;
}
// Without this check a misplaced row would still compile, and endpointInfo() would return another
// endpoint's path and method. It compares positions only: whether a row's path and method suit its
// enumerator has to be checked by eye.
static_assert(tableInDeclarationOrder(), "endpoint rows must follow the enumeration order");
} // namespace

// The table has static storage, so the reference, and references to its rows, stay valid for the
// whole run.
const std::array<EndpointInfo, kEndpointCount> &endpointTable() { return kTable; }

// The cast gives the row index directly. at() throws std::out_of_range for a value with no row,
// such as an enumerator added at the end without raising kEndpointCount, where operator[] would
// read past the array.
const EndpointInfo &endpointInfo(URLCommon endpoint) { return kTable.at(static_cast<std::size_t>(endpoint)); }

// Returns the path as the table has it, with variables still in braces: URL_UPDATE_NOTE gives
// "/notes/{note_id}". Filling them in is left to the caller.
QString endpointPath(URLCommon endpoint)
{
    const auto p = endpointInfo(endpoint).path;
    // The length is passed because a string_view does not promise a terminating zero. Latin-1
    // loses nothing here, since the paths are plain ASCII.
    return QString::fromLatin1(p.data(), static_cast<qsizetype>(p.size()));
}

// This and the two flag lookups below throw like endpointInfo() for a value outside the table.
RequestType requestType(URLCommon endpoint) { return endpointInfo(endpoint).requestType; }
bool requiresAuth(URLCommon endpoint) { return endpointInfo(endpoint).requiresAuth; }
bool isCacheable(URLCommon endpoint) { return endpointInfo(endpoint).cacheable; }

QByteArray requestTypeName(RequestType type)
{
    // There is no default case, so a compiler with switch warnings on can point out a request type
    // added without a name.
    switch (type) {
    case RequestType::GET: return "GET";
    case RequestType::POST: return "POST";
    case RequestType::PUT: return "PUT";
    case RequestType::DELETE: return "DELETE";
    }
    // Reached only by a value that is none of the four enumerators, for instance one cast from an
    // integer; it is then named as a GET.
    return "GET";
}

// Kept apart from the cacheable flag because the two differ: URL_AUTH_REFRESH is marked cacheable
// in the table, so isCacheable() alone would not hold its answer back from the cache. A new
// endpoint that returns tokens must be added here by hand.
bool carriesCredentials(URLCommon endpoint)
{
    return endpoint == URLCommon::URL_AUTH_REFRESH || endpoint == URLCommon::URL_GET_STT_TOKEN;
}

} // namespace mirel
