#pragma once
// Identifiers and text conversions: the random ad-hoc meeting identifier, sentence case, and the
// momentum and meeting-platform names (compared lower-cased, with a fixed fallback).

#include "ground/records/meeting_platform.h"
#include "ground/records/momentum_bar.h"

#include <QString>

namespace mirel {

// 12 characters from a-z and 0-9, drawn from the system's secure random source.
QString generateRandomId();
// SentenceCase: "hELLO wORLD" -> "Hello world"; a blank text is answered unchanged.
QString toSentenceCase(const QString& text);
// MomentumBarParser: stable when no name matches; letter case and "_" are ignored.
MomentumBarEnum toMomentumBar(const QString& text);
// MeetingPlatformParser: unknown when no name matches ("GOOGLEMEET" -> googleMeet).
MeetingPlatform toMeetingPlatform(const QString& text);

}  // namespace mirel
