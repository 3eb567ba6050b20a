/*
 * Works out a meeting's platform from free text and turns it back into the type text the service
 * expects. Types are compared whole and links are searched for known hosts, both trimmed and in
 * lower case. An unknown from one source lets the combined lookup try the next.
 */
#include "ground/records/meeting_platform.h"

using namespace Qt::StringLiterals;

namespace mirel {

std::optional<QString> toBackendMeetingType(MeetingPlatform platform) {
    switch (platform) {
    case MeetingPlatform::googleMeet: return u"googlemeet"_s;
    case MeetingPlatform::zoom: return u"zoom"_s;
    case MeetingPlatform::teams: return u"teams"_s;
    case MeetingPlatform::voiceNote:
    case MeetingPlatform::unknown: break;
    }
    return std::nullopt;
}

QString meetingPlatformText(MeetingPlatform platform) { return wire::enumText(platform); }

// Whole-text match: " Google Meet " gives googleMeet, but "zoom call" gives unknown.
MeetingPlatform meetingPlatformFromMeetingType(const std::optional<QString>& type) {
    const QString t = type.value_or(QString()).trimmed().toLower();
    if (t.isEmpty()) return MeetingPlatform::unknown;
    if (t == u"googlemeet" || t == u"google meet" || t == u"gmeet") return MeetingPlatform::googleMeet;
    if (t == u"zoom") return MeetingPlatform::zoom;
    if (t == u"teams" || t == u"microsoft teams" || t == u"msteams") return MeetingPlatform::teams;
    if (t == u"voice" || t == u"voicenote" || t == u"voice note" || t == u"audio" || t == u"recording")
        return MeetingPlatform::voiceNote;
    return MeetingPlatform::unknown;
}

MeetingPlatform meetingPlatformFromMeetingLink(const std::optional<QString>& link) {
    const QString l = link.value_or(QString()).trimmed().toLower();
    if (l.isEmpty()) return MeetingPlatform::unknown;
    if (l.contains(u"meet.google.com")) return MeetingPlatform::googleMeet;
    if (l.contains(u"zoom.us")) return MeetingPlatform::zoom;
    if (l.contains(u"teams.microsoft.com") || l.contains(u"teams.live.com") || l.contains(u"microsoft.com"))
        return MeetingPlatform::teams;
    return MeetingPlatform::unknown;
}

// The type wins over the link: "voice" with a Zoom link is a voice note, while "webinar" with that
// link is zoom.
MeetingPlatform meetingPlatformFrom(const std::optional<QString>& link, const std::optional<QString>& type) {
    if (auto p = meetingPlatformFromMeetingType(type); p != MeetingPlatform::unknown) return p;
    if (auto p = meetingPlatformFromMeetingLink(link); p != MeetingPlatform::unknown) return p;
    // The link is not trimmed here, so one made only of spaces ends as unknown.
    if (!link || link->isEmpty()) return MeetingPlatform::voiceNote;
    return MeetingPlatform::unknown;
}

}  // namespace mirel
