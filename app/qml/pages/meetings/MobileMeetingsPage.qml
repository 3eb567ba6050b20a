import QtQuick
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"

// The dashboard's meetings tab: a white header (version, web-app button, profile button, divider,
// search row with the calendar) above the meetings list body, which pulls to refresh. The view
// model (MobileMeetingsPageModel) owns the bloc and the list body's controller.
Rectangle {
    id: root
    objectName: "mobileMeetingsPage"
    property var page
    property QtObject router
    property QtObject pageTable
    property QtObject theme
    property QtObject viewModel
    color: Colors.background

    Rectangle {
        id: header
        objectName: "meetingsTabHeader"
        anchors { top: parent.top; left: parent.left; right: parent.right }
        height: headerColumn.implicitHeight + 8 + 16
        color: Colors.surface

        Column {
            id: headerColumn
            anchors { left: parent.left; right: parent.right; top: parent.top; leftMargin: 16; rightMargin: 16; topMargin: 8 }
            spacing: 6

            Text {
                objectName: "meetingsVersion"
                anchors.right: parent.right
                visible: text.length > 0
                text: root.viewModel ? root.viewModel.versionText : ""
                textFormat: Text.PlainText
                font: TextStyles.font("Inter", 11, 400)
                color: Colors.textSecondary
            }

            Row {
                width: parent.width
                height: 48

                Rectangle {
                    id: webAppButton
                    objectName: "webAppButton"
                    width: 48
                    height: 48
                    radius: 24
                    color: Colors.textPrimary
                    SvgIcon {
                        anchors.centerIn: parent
                        name: "ic_mirel_big"
                        size: 28
                        color: Colors.textOnColor
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: if (root.viewModel) root.viewModel.openWebApp()
                    }
                }
                Item { width: 8; height: 1 }
                Item {
                    id: profileButton
                    objectName: "profileButton"
                    width: 48
                    height: 48
                    CircularCachedImage {
                        visible: root.viewModel && root.viewModel.profilePicture.length > 0
                        anchors.fill: parent
                        size: 48
                        imageUrl: root.viewModel ? root.viewModel.profilePicture : ""
                        fallback: initialCircle
                    }
                    Loader {
                        anchors.fill: parent
                        active: !(root.viewModel && root.viewModel.profilePicture.length > 0)
                        sourceComponent: initialCircle
                    }
                    Component {
                        id: initialCircle
                        Rectangle {
                            width: 48
                            height: 48
                            radius: 24
                            color: Colors.border
                            Text {
                                objectName: "profileInitial"
                                anchors.centerIn: parent
                                text: root.viewModel ? root.viewModel.profileInitial : ""
                                textFormat: Text.PlainText
                                font: TextStyles.font("Inter", 22, 600)
                                color: "#807E818B"
                            }
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: if (root.viewModel) root.viewModel.openProfile()
                    }
                }
                Item { width: 12; height: 1 }
                Rectangle {
                    objectName: "meetingsHeaderDivider"
                    width: 1
                    height: 24
                    anchors.verticalCenter: parent.verticalCenter
                    color: Colors.border
                }
                Item { width: 12; height: 1 }
                MobileMeetingsSearchHeader {
                    id: searchHeader
                    objectName: "meetingsSearchHeader"
                    width: parent.width - 48 - 8 - 48 - 12 - 1 - 12
                    height: 48
                    selectedDay: root.viewModel ? root.viewModel.selectedDay : null
                    meetingDays: root.viewModel ? root.viewModel.meetingDays : []
                    onSearchTextChanged: (text) => { if (root.viewModel) root.viewModel.body.onSearchChanged(text) }
                    onDaySelected: (day) => { if (root.viewModel) root.viewModel.selectDay(day) }
                    onMonthFocused: (month) => { if (root.viewModel) root.viewModel.focusMonth(month) }
                    onResetRequested: if (root.viewModel) root.viewModel.selectDay(null)
                }
            }
        }
    }

    MeetingsListBody {
        id: list
        anchors { top: header.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
        controller: root.viewModel ? root.viewModel.body : null
        refreshAction: function () { if (root.viewModel) root.viewModel.refresh() }
        // Loaded by address: the card's types are loaded only once a recording runs.
        recordingCard: Component {
            Loader {
                source: "MeetingsRecordingCard.qml"
                onLoaded: item.viewModel = Qt.binding(() => root.viewModel)
            }
        }
    }

    Connections {
        target: root.viewModel
        ignoreUnknownSignals: true
        function onRefreshingChanged() { if (!root.viewModel.refreshing) list.refreshDone() }
    }

    MeetingSelectionFab {
        anchors { right: parent.right; rightMargin: 16; bottom: parent.bottom; bottomMargin: 24 }
        count: root.viewModel ? root.viewModel.selectedCount : 0
    }
}
