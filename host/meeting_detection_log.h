#pragma once
// The host's meeting-detection log: the meeting process monitor's lines, all beginning with
// "[Mirel] ", on the category "mirel.MeetingDetection".

#include <QLoggingCategory>

namespace mirel::host {
Q_DECLARE_LOGGING_CATEGORY(lcMeetingDetection)
}

#define MIREL_DETECTION_LOG qCInfo(mirel::host::lcMeetingDetection).noquote() << "[Mirel]"
#define MIREL_DETECTION_WARN qCWarning(mirel::host::lcMeetingDetection).noquote() << "[Mirel]"
#define MIREL_DETECTION_ERROR qCCritical(mirel::host::lcMeetingDetection).noquote() << "[Mirel]"
