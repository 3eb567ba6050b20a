#pragma once
// Profile, settings, onboarding and voice-check records. Strict readers (ground/wire/README.md).
// MeResponse, LinkedTools, UpdateUserRequest, UpdateSchedulingRequest, UpdateUserResponse and
// UpdatePictureResponse are generated value classes (equality, hash, "Name(field: value, ...)").

#include "ground/wire/value_class.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace mirel {

// Whether an integration is connected.
struct LinkedTools {
    bool whatsapp = false;
    bool slack = false;
    bool jira = false;

    MIREL_VALUE_CLASS(LinkedTools, MIREL_FIELD(whatsapp, "whatsapp"), MIREL_FIELD(slack, "slack"),
                      MIREL_FIELD(jira, "jira"))
    MIREL_VALUE_JSON(LinkedTools)
};

// The answer of the profile request.
struct MeResponse {
    std::optional<QString> uid;
    std::optional<QString> email;
    std::optional<QString> name;
    bool onboardingCompleted = false;
    std::optional<QString> defaultBotName;
    std::optional<qint64> timezone;  // any JSON number, truncated toward zero
    std::optional<QString> version;
    bool isFirstTimeUser = false;
    bool hasSimpleAuth = false;
    bool defaultBotScheduling = true;  // unlike UserDo, true when absent
    LinkedTools linked;
    std::optional<QString> picture;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;

    MIREL_VALUE_CLASS(MeResponse, MIREL_FIELD(uid, "uid"), MIREL_FIELD(email, "email"), MIREL_FIELD(name, "name"),
                      MIREL_FIELD(onboardingCompleted, "onboardingCompleted"),
                      MIREL_FIELD(defaultBotName, "default_bot_name"), MIREL_FIELD(timezone, "timezone"),
                      MIREL_FIELD(version, "version"), MIREL_FIELD(isFirstTimeUser, "isFirstTimeUser"),
                      MIREL_FIELD(hasSimpleAuth, "hasSimpleAuth"),
                      MIREL_FIELD(defaultBotScheduling, "defaultBotScheduling"), MIREL_FIELD(linked, "linked"),
                      MIREL_FIELD(picture, "picture"), MIREL_FIELD(createdAt, "created_at"),
                      MIREL_FIELD(updatedAt, "updated_at"))
    MIREL_VALUE_JSON(MeResponse)
};

// Body of the profile update. The writer always carries seven keys, "profile" always null.
struct UpdateUserRequest {
    std::optional<bool> defaultBotScheduling;
    std::optional<QString> defaultBotName;
    std::optional<QString> name;
    std::optional<bool> onboardingCompleted;
    std::optional<qint64> timezone;  // set by no caller: written as null
    std::optional<QString> version;

    MIREL_VALUE_CLASS(UpdateUserRequest, MIREL_FIELD(defaultBotScheduling, "defaultBotScheduling"),
                      MIREL_FIELD(defaultBotName, "default_bot_name"), MIREL_FIELD(name, "name"),
                      MIREL_FIELD(onboardingCompleted, "onboardingCompleted"), MIREL_FIELD(timezone, "timezone"),
                      MIREL_FIELD(version, "version"))
    static UpdateUserRequest read(const wire::JsonReader& r) { return wire::readValueClass<UpdateUserRequest>(r); }
    static UpdateUserRequest fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    Json toJson() const;
};

// Body of the change of one meeting's bot scheduling.
struct UpdateSchedulingRequest {
    std::optional<QString> meetingId;
    std::optional<bool> scheduleBot;
    std::optional<QString> botName;

    MIREL_VALUE_CLASS(UpdateSchedulingRequest, MIREL_FIELD(meetingId, "meeting_id"),
                      MIREL_FIELD(scheduleBot, "schedule_bot"), MIREL_FIELD(botName, "bot_name"))
    MIREL_VALUE_JSON(UpdateSchedulingRequest)
};

struct UpdateUserResponse {
    std::optional<QString> message;
    MIREL_VALUE_CLASS(UpdateUserResponse, MIREL_FIELD(message, "message"))
    MIREL_VALUE_JSON(UpdateUserResponse)
};

// Answer of the picture upload: the address of the new profile picture.
struct UpdatePictureResponse {
    std::optional<QString> picture;
    MIREL_VALUE_CLASS(UpdatePictureResponse, MIREL_FIELD(picture, "picture"))
    MIREL_VALUE_JSON(UpdatePictureResponse)
};

// Answer of the voice-sample upload. similarity_score takes any JSON number (a perfect match is
// often sent as the integer 1).
struct VerifyVoiceResponse {
    std::optional<QString> originalString;
    std::optional<QString> transcribedString;
    std::optional<bool> matchSuccess;
    std::optional<double> similarityScore;
    std::optional<QString> cleanedOriginal;
    std::optional<QString> cleanedTranscribed;
    std::optional<QString> voiceSampleUrl;

    static VerifyVoiceResponse read(const wire::JsonReader& r);
    static VerifyVoiceResponse fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    Json toJson() const;
    friend bool operator==(const VerifyVoiceResponse&, const VerifyVoiceResponse&) = default;
};

// One onboarding answer. Written only.
struct Profile {
    QString question;
    QStringList answer;
    Json toJson() const;
    friend bool operator==(const Profile&, const Profile&) = default;
};

// The onboarding answers sent to the service. Written only.
struct SelectedOnboardingOptions {
    bool onboardingCompleted = false;
    QList<Profile> profile;
    Json toJson() const;
};

}  // namespace mirel
