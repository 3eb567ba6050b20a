/*
 * Holds the hand-written JSON conversions of the profile, voice-check and onboarding records; the
 * other records in the header get theirs from the value-class macros.
 */
#include "ground/records/profile_models.h"

namespace mirel {

// Written by hand because "profile" has no field in the struct, so the field table that read()
// uses cannot supply it. Key spelling is mixed, with default_bot_name beside defaultBotScheduling,
// and must stay as it is in that table.
Json UpdateUserRequest::toJson() const {
    return wire::JsonWriter()
        .put("defaultBotScheduling", defaultBotScheduling)
        .put("default_bot_name", defaultBotName)
        .put("name", name)
        .put("onboardingCompleted", onboardingCompleted)
        .putNull("profile")
        .put("timezone", timezone)
        .put("version", version)
        .take();
}

VerifyVoiceResponse VerifyVoiceResponse::read(const wire::JsonReader& r) {
    VerifyVoiceResponse v;
    v.originalString = r.optText("original_string");
    v.transcribedString = r.optText("transcribed_string");
    v.matchSuccess = r.optBool("match_success");
    v.similarityScore = r.optDouble("similarity_score");
    v.cleanedOriginal = r.optText("cleaned_original");
    v.cleanedTranscribed = r.optText("cleaned_transcribed");
    v.voiceSampleUrl = r.optText("voice_sample_url");
    return v;
}

Json VerifyVoiceResponse::toJson() const {
    return wire::JsonWriter()
        .put("original_string", originalString)
        .put("transcribed_string", transcribedString)
        .put("match_success", matchSuccess)
        .put("similarity_score", similarityScore)
        .put("cleaned_original", cleanedOriginal)
        .put("cleaned_transcribed", cleanedTranscribed)
        .put("voice_sample_url", voiceSampleUrl)
        .take();
}

Json Profile::toJson() const { return wire::JsonWriter().put("question", question).put("answer", answer).take(); }

// The flag is a plain bool, so left unset it goes out as false; UpdateUserRequest holds it as
// optional and can tell unset from false.
Json SelectedOnboardingOptions::toJson() const {
    return wire::JsonWriter().put("onboardingCompleted", onboardingCompleted).put("profile", profile).take();
}

}  // namespace mirel
