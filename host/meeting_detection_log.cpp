/*
 * Defines the one logging category behind the detection log macros.
 */
#include "host/meeting_detection_log.h"

namespace mirel::host {
Q_LOGGING_CATEGORY(lcMeetingDetection, "mirel.MeetingDetection")
}
