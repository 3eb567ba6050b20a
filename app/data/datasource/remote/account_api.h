#pragma once
// API functions for the account, notifications, spaces, chat and the today view. One request
// each; the result styles and failure rules are those of api_support.h.

#include "data/datasource/remote/api_support.h"
#include "ground/records/auth_models.h"
#include "ground/records/chat_models.h"
#include "ground/records/notification_models.h"
#include "ground/records/profile_models.h"
#include "ground/records/spaces.h"
#include "ground/records/today_models.h"

#include <QList>
#include <QString>

namespace mirel {

using ChatType = RestCommon::ChatType;

// ---- profile and settings ----

// Reads the user, stores it (and waits for that), then keeps the answer's "defaultBotName" in
// the stored token when it has one.
QCoro::Task<std::optional<UserDo>> fetchMeAwait(ApiContext api);
// Reads the user without storing it; keeps the answer's "default_bot_name" in the stored token.
QCoro::Task<std::optional<UserDo>> requestUserDetailsAwait(ApiContext api);
// The answer, which must be an array or null (anything else throws); nothing on failure.
QCoro::Task<std::optional<Json>> requestUserProfile(ApiContext api);
// Sets options.onboardingCompleted on the caller's object before sending.
void updateUserPreference(ApiContext api, Callback<RecordOrFailure<Json>> callback,
                          SelectedOnboardingOptions &options);
QCoro::Task<bool> updateTimezoneAndAppVersion(ApiContext api, QString version);
QCoro::Task<bool> logout(ApiContext api, std::optional<QString> pushToken, bool unscheduleBots);
QCoro::Task<RestCallback> disconnectIntegration(ApiContext api, QString serviceName);
void getOnboardingLanguages(ApiContext api, Callback<RecordOrFailure<Json>> callback);
void getOnboardingVoicePrompts(ApiContext api, Callback<RecordOrFailure<Json>> callback);
QCoro::Task<RestCallback> getLinkedAccounts(ApiContext api);

// The device's offset from UTC in hours as a fraction (+05:30 gives 5.5), whole minutes
// truncated toward zero.
double timezoneOffsetHours(const QDateTime &now);
// Keeps `botName` as the stored token's default bot name; nothing when no token is stored.
void _saveBotName(const ApiContext &api, const QString &botName);

// ---- notifications ----

QCoro::Task<> callNotificationsAwait(ApiContext api, Callback<QList<NotificationDo>> callback, int page);
QCoro::Task<bool> removeNotification(ApiContext api, QString notificationId);
QCoro::Task<bool> clearNotifications(ApiContext api);
QCoro::Task<bool> setNotificationStatus(ApiContext api, QString pushToken);

// ---- spaces ----

void getSpaces(ApiContext api, Callback<RecordOrFailure<SpacesResponse>> callback);
void addMeetingToSpace(ApiContext api, Callback<RestCallback> callback, QString meetingId, Space space);
void createSpace(ApiContext api, Callback<RecordOrFailure<Space>> callback, Space space);
void updateSpace(ApiContext api, Callback<RecordOrFailure<Space>> callback, Space space);
void deleteSpace(ApiContext api, Callback<RecordOrFailure<DeleteSpaceResponse>> callback, Space space);

// ---- chat ----

QCoro::Task<std::optional<ChatsListResponse>> searchChat(ApiContext api, QString searchText);
QCoro::Task<bool> deleteChatThread(ApiContext api, QString threadId);
QCoro::Task<std::optional<PromptsResponseModel>> getPrompts(ApiContext api, ChatType type);

// ---- today ----

QCoro::Task<std::optional<TodayDashboardResponse>> getTodayDashboard(ApiContext api);
QCoro::Task<std::optional<TodayDashboardDetailsResponse>> getTodayDashboardDetails(ApiContext api, QString itemId);
QCoro::Task<std::optional<MomentumDetailsResponse>> getMomentumDetails(ApiContext api);
QCoro::Task<bool> updateTodayDashboardItemStatus(ApiContext api, QString itemUuid, QString status);

} // namespace mirel
