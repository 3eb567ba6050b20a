// Every wire record known to mirel-wire and the fixture tests, one line each, grouped by family.
// Add a record at the end of its family's block (keep the blocks in place: each family's lines
// then merge without touching the others).

#include "core/wire/record_registry.h"

// Record headers, by family.
#include "data/models/auth_models.h"
#include "data/models/chat_models.h"
#include "data/models/notification_models.h"
#include "data/models/profile_models.h"

namespace mirel::wire {

void registerRecords(RecordRegistry& r) {
    // ---- Meeting record

    // ---- Meeting lists, upcoming meetings and search results

    // ---- Transcript records

    // ---- Agenda, tracker, note and bot-settings records

    // ---- Comprehensive insights

    // ---- New insights layout and derived insight views

    // ---- Spaces and documents

    // ---- Today dashboard and momentum

    // ---- Chat
    r.add<ChatsListResponse>("ChatsListResponse");
    r.add<Chat>("Chat");
    r.add<ChatThreadResponse>("ChatThreadResponse");
    r.add<Message>("Message");
    r.add<PromptsResponseModel>("PromptsResponseModel");
    r.add<Prompt>("Prompt");

    // ---- Notifications
    r.add<NotificationDo>("NotificationDo", &NotificationDo::keptFields);
    r.add<MeetingData>("MeetingData", &MeetingData::keptFields);
    r.add<ActivateNotificationResponse>("ActivateNotificationResponse");

    // ---- Recording sessions and chunks

    // ---- Authentication, user and linked accounts
    r.add<AppToken>("AppToken");
    r.add<UserDo>("UserDo");
    r.add<LoginResponse>("LoginResponse", &LoginResponse::keptFields);
    r.add<RegisterResponse>("RegisterResponse", &RegisterResponse::keptFields);
    r.add<VerifyForgotPasswordOtpResponse>("VerifyForgotPasswordOtpResponse", &VerifyForgotPasswordOtpResponse::keptFields);
    r.add<LinkAccountResponse>("LinkAccountResponse", &LinkAccountResponse::keptFields);
    r.add<UnlinkAccountResponse>("UnlinkAccountResponse", &UnlinkAccountResponse::keptFields);
    r.add<LinkedAccountsResponse>("LinkedAccountsResponse", &LinkedAccountsResponse::keptFields);
    r.add<LinkedAccount>("LinkedAccount", &LinkedAccount::keptFields);

    // ---- Profile, settings, onboarding and voice check
    r.add<MeResponse>("MeResponse");
    r.add<LinkedTools>("LinkedTools");
    r.add<UpdateUserRequest>("UpdateUserRequest");
    r.add<UpdateSchedulingRequest>("UpdateSchedulingRequest");
    r.add<UpdateUserResponse>("UpdateUserResponse");
    r.add<UpdatePictureResponse>("UpdatePictureResponse");
    r.add<VerifyVoiceResponse>("VerifyVoiceResponse");
}

}  // namespace mirel::wire
