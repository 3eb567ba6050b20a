#pragma once
// The service's REST operations. Callers name an endpoint; the client builds the address from
// its path, method and flags. The table is constant and shared by every engine.

#include <QString>
#include <array>
#include <string_view>

namespace mirel {

enum class RequestType { GET, POST, PUT, DELETE };

enum class URLCommon {
    URL_UPDATE_USER,
    URL_GET_USER,
    URL_AUTH_REFRESH,
    URL_GET_PROFILE,
    URL_GET_LINKED_ACCOUNTS,
    URL_LOGOUT,
    URL_DISCONNECT_INTEGRATION,
    URL_GET_ONBOARDING_LANGUAGES,
    URL_GET_ONBOARDING_VOICE_PROMPTS,
    URL_CALENDAR_MEETINGS,
    URL_CREATE_MEETING,
    URL_MEETING_TRANSCRIPT,
    URL_MEETING_LIVE_TRANSCRIPT,
    URL_STRUCTURED_TEMPORARY_TRANSCRIPT,
    URL_DELETE_MEETING,
    URL_UPDATE_MEETING,
    URL_GET_MEETING_INFO,
    URL_CREATE_MEETING_SHARE_LINK,
    URL_ACCESS_SHARED_MEETING,
    URL_GET_BOT_SCHEDULING,
    URL_GENERATE_MEETING_AGENDA,
    URL_FRAME_MEETING,
    URL_MEETING_UPDATE_TRACKER,
    URL_GET_MEETING_INSIGHTS,
    URL_GET_ONGOING_MEETING,
    URL_GET_UPCOMING_MEETINGS,
    URL_GET_RECENT_MEETINGS,
    URL_CREATE_NOTE,
    URL_UPDATE_NOTE,
    URL_ACTIVATE_NOTIFICATIONS,
    URL_GET_NOTIFICATIONS,
    URL_DELETE_ALL_NOTIFICATION,
    URL_DELETE_NOTIFICATION,
    URL_AUDIO_END,
    URL_UPDATE_MEETING_SPEAKERS,
    URL_GET_MEETING_SPEAKERS,
    URL_GET_SPACES,
    URL_CREATE_SPACE,
    URL_UPDATE_SPACE,
    URL_DELETE_SPACE,
    URL_ADD_MEETING_TO_SPACE,
    URL_GET_SEARCH_MEETINGS,
    URL_GET_SEARCH_CHAT,
    URL_GET_CHAT_THREADS,
    URL_POST_CHAT_MEETING_STREAM,
    URL_POST_CHAT_SPACE_STREAM,
    URL_POST_CHAT_GLOBAL_STREAM,
    URL_GET_CHAT_PROMPTS,
    URL_DELETE_CHAT_THREADS,
    URL_GET_STT_TOKEN,
    URL_GET_TODAY_DASHBOARD,
    URL_UPDATE_TODAY_DASHBOARD_STATUS,
    URL_GET_MOMENTUM_DETAILS,
    URL_GET_TODAY_DASHBOARD_DETAILS,
};

struct EndpointInfo {
    URLCommon value;
    std::string_view name;
    RequestType requestType;
    std::string_view path;   // absolute; {name} segments are path variables
    bool requiresAuth;
    bool cacheable;
};

inline constexpr std::size_t kEndpointCount = 54;

// Every endpoint, in declaration order.
const std::array<EndpointInfo, kEndpointCount> &endpointTable();
const EndpointInfo &endpointInfo(URLCommon endpoint);

QString endpointPath(URLCommon endpoint);
RequestType requestType(URLCommon endpoint);
bool requiresAuth(URLCommon endpoint);
bool isCacheable(URLCommon endpoint);
QByteArray requestTypeName(RequestType type); // "GET", "POST", "PUT", "DELETE"

// Endpoints whose answers carry credentials: never read from or written to the response cache,
// and their bodies are never printed.
bool carriesCredentials(URLCommon endpoint);

} // namespace mirel
