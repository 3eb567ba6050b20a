import QtQuick
import Mirel
import "../../ui_kit"

// MeetingListShimmerLoading: the placeholder list drawn while meetings load: `rowCount` card
// skeletons, `gap` apart (5 rows in the meetings list; 5 or 3 with a gap of 12 on the
// more-meetings screen).
Column {
    id: list
    property int rowCount: 5
    property real gap: 12
    property bool running: true

    spacing: gap
    Repeater {
        model: Math.max(0, list.rowCount)
        delegate: MeetingCardShimmer {
            required property int index
            objectName: "meetingCardShimmer_" + index
            width: list.width > 0 ? list.width : implicitWidth
            running: list.running
        }
    }
}
