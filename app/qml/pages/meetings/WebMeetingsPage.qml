import QtQuick
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"

// The wide meetings page ("/all-meetings"): title and version, the search row with the sort chip
// and the calendar, the subtitle, then the meetings list body, all scrolling together. The view
// model (WebMeetingsScreenModel) owns the bloc and the list body's controller.
Rectangle {
    id: root
    objectName: "webMeetingsPage"
    property var page
    property QtObject router
    property QtObject pageTable
    property QtObject theme
    property QtObject viewModel
    color: Colors.background

    // Shown first, and again when a page over it closes: the model logs the page's view then.
    Component.onCompleted: if (viewModel) viewModel.setShown(visible)
    onVisibleChanged: if (viewModel) viewModel.setShown(visible)

    MeetingsListBody {
        id: list
        anchors.fill: parent
        anchors.topMargin: 24
        controller: root.viewModel ? root.viewModel.body : null
        refreshAction: function () { if (root.viewModel) root.viewModel.refresh() }
        header: Column {
            width: list.width
            spacing: 16
            leftPadding: 16
            rightPadding: 16

            Item {
                width: parent.width - 32
                height: title.implicitHeight
                Text {
                    id: title
                    objectName: "webMeetingsTitle"
                    anchors { left: parent.left; right: version.left; rightMargin: 12 }
                    text: "Meetings"
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: TextStyles.font("Inter", 24, 600)
                    color: Colors.textPrimary
                }
                Text {
                    id: version
                    objectName: "meetingsVersion"
                    anchors { right: parent.right; verticalCenter: title.verticalCenter }
                    visible: text.length > 0
                    text: root.viewModel ? root.viewModel.versionText : ""
                    textFormat: Text.PlainText
                    font: TextStyles.font("Inter", 11, 400)
                    color: Colors.textSecondary
                }
            }

            CalendarSearchInput {
                objectName: "webMeetingsSearch"
                width: parent.width - 32
                sortLabel: root.viewModel ? root.viewModel.sortLabel : ""
                selectedDay: root.viewModel ? root.viewModel.selectedDay : null
                meetingDays: root.viewModel ? root.viewModel.meetingDays : []
                onSearchTextChanged: (text) => { if (root.viewModel) root.viewModel.body.onSearchChanged(text) }
                onSortClicked: if (root.viewModel) root.viewModel.toggleSort()
                onDaySelected: (day) => { if (root.viewModel) root.viewModel.selectDay(day) }
                onMonthFocused: (month) => { if (root.viewModel) root.viewModel.focusMonth(month) }
            }

            Text {
                objectName: "webMeetingsSubtitle"
                width: parent.width - 32
                wrapMode: Text.Wrap
                text: "Captured meetings become smart notes you can reason with."
                font: TextStyles.font("Inter", 14, 400)
                color: Colors.textSecondary
            }
        }
        recordingCard: Component {
            Item {
                implicitHeight: root.viewModel && root.viewModel.recordingShown ? webCard.implicitHeight + 12 : 0
                visible: implicitHeight > 0
                LiveVoiceNoteCardWeb {
                    id: webCard
                    objectName: "meetingsRecordingCard"
                    width: parent.width
                    title: root.viewModel ? root.viewModel.recordingTitle : ""
                    subtitle: root.viewModel ? root.viewModel.recordingElapsed : ""
                    levelSource: root.viewModel ? root.viewModel.recordingLevels : null
                    // Dimmed, with a grey border and waveform, while the service is out of reach.
                    recording: root.viewModel ? root.viewModel.isOnline : false
                }
                MouseArea {
                    anchors.fill: webCard
                    cursorShape: Qt.PointingHandCursor
                    onClicked: if (root.viewModel) root.viewModel.openRecording()
                }
            }
        }
    }

    Connections {
        target: root.viewModel
        ignoreUnknownSignals: true
        function onRefreshingChanged() { if (!root.viewModel.refreshing) list.refreshDone() }
    }

    MeetingSelectionFab {
        anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: 24 }
        count: root.viewModel ? root.viewModel.selectedCount : 0
    }
}
