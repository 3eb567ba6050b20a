#pragma once
// The platform of a meeting, with its backend meeting type ("googlemeet", "zoom", "teams"; none
// for voice notes and unknown meetings). Text form "MeetingPlatform.<name>".

#include "core/wire/enum_table.h"

#include <QString>

#include <optional>

namespace mirel {

enum class MeetingPlatform { googleMeet, zoom, teams, voiceNote, unknown };
MIREL_ENUM_TABLE(MeetingPlatform,
                 {MeetingPlatform::googleMeet, "googleMeet", "googlemeet"},
                 {MeetingPlatform::zoom, "zoom", "zoom"},
                 {MeetingPlatform::teams, "teams", "teams"},
                 {MeetingPlatform::voiceNote, "voiceNote", ""},
                 {MeetingPlatform::unknown, "unknown", ""})

inline std::optional<QString> toBackendMeetingType(MeetingPlatform p) {
    const QString wire = wire::enumWire(p);
    if (wire.isEmpty()) return std::nullopt;
    return wire;
}

}  // namespace mirel
