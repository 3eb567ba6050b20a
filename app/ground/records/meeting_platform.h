#pragma once
// The platform a meeting runs on, found from the meeting's type and its join link.
//
//   meetingPlatformFrom(link, type): the type decides first, then the link; a meeting without a
//   link (absent or empty text) is a voice note; anything else is unknown.

#include "ground/wire/enum_table.h"

#include <QString>

#include <optional>

namespace mirel {

enum class MeetingPlatform { googleMeet, zoom, teams, voiceNote, unknown };
MIREL_ENUM_TABLE(MeetingPlatform,
    {MeetingPlatform::googleMeet, "googleMeet", "googleMeet"},
    {MeetingPlatform::zoom, "zoom", "zoom"},
    {MeetingPlatform::teams, "teams", "teams"},
    {MeetingPlatform::voiceNote, "voiceNote", "voiceNote"},
    {MeetingPlatform::unknown, "unknown", "unknown"})

// The meeting type the service expects for a platform: "googlemeet", "zoom", "teams"; none for a
// voice note or an unknown platform.
std::optional<QString> toBackendMeetingType(MeetingPlatform platform);

// "MeetingPlatform.googleMeet" and so on.
QString meetingPlatformText(MeetingPlatform platform);

MeetingPlatform meetingPlatformFromMeetingType(const std::optional<QString>& type);
MeetingPlatform meetingPlatformFromMeetingLink(const std::optional<QString>& link);
MeetingPlatform meetingPlatformFrom(const std::optional<QString>& link, const std::optional<QString>& type);

}  // namespace mirel
