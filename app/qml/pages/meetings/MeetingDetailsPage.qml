import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"

// The meeting details page: a white top bar (back arrow, the title centred in at most two lines,
// the more icon), the agenda card and the information card in a scrolling column, and the
// "Join Meeting" button under it, #15272D while joining is allowed and #AEB0B7 otherwise.
// Everything shown and every action is the view model's (MeetingDetailsScreen).
Rectangle {
    id: root
    objectName: "meetingDetailsPage"
    property var page
    property QtObject router
    property QtObject pageTable
    property QtObject theme
    property QtObject viewModel
    color: Colors.background

    readonly property bool joinEnabled: viewModel ? viewModel.joinEnabled : false

    Rectangle {
        id: topBar
        anchors { top: parent.top; left: parent.left; right: parent.right }
        height: barRow.implicitHeight + 32
        color: Colors.surface

        RowLayout {
            id: barRow
            x: 16
            y: 16
            width: topBar.width - 32
            spacing: 12

            Item {
                objectName: "detailsBack"
                Layout.preferredWidth: 24
                Layout.preferredHeight: 24
                SvgIcon {
                    anchors.centerIn: parent
                    name: "0xE093"
                    size: 20
                    color: Colors.textPrimary
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.viewModel.goBack()
                }
            }
            InterMediumText {
                objectName: "detailsTitle"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: root.viewModel ? root.viewModel.title : ""
                fontSize: 16
                fontWeight: 500
                letterSpacingValue: -0.32
                lineHeightMultiple: 1.5
                maximumLineCount: 2
                elide: Text.ElideRight
                color: Colors.textPrimary
            }
            Item {
                objectName: "detailsMore"
                Layout.preferredWidth: 24
                Layout.preferredHeight: 24
                SvgIcon {
                    anchors.centerIn: parent
                    name: "md_more_vert"
                    size: 24
                    color: Colors.textPrimary
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.viewModel.openMoreMenu()
                }
            }
        }
        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: KitStyle.hairline(0.5, Screen.devicePixelRatio)
            color: Colors.border
        }
    }

    Flickable {
        id: scroller
        objectName: "detailsScroller"
        anchors { top: topBar.bottom; left: parent.left; right: parent.right; bottom: joinArea.top }
        contentHeight: content.implicitHeight + 16 + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: content
            x: 16
            y: 16
            width: scroller.width - 32
            spacing: 12

            AgendaCard {
                objectName: "detailsAgenda"
                width: parent.width
                body: root.viewModel ? root.viewModel.agendaBody : ""
                empty: root.viewModel ? root.viewModel.agendaEmpty : false
            }
            MeetingDetailsInfoCard {
                objectName: "detailsInfo"
                width: parent.width
                info: root.viewModel ? root.viewModel.info : ({})
                onFrameClicked: root.viewModel.frame()
                onParticipantsClicked: root.viewModel.showParticipants()
            }
        }
    }

    Item {
        id: joinArea
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: 48 + 16

        Rectangle {
            id: joinButton
            objectName: "joinMeetingButton"
            x: 16
            width: joinArea.width - 32
            height: 48
            radius: 24
            color: root.joinEnabled ? Colors.textPrimary : Colors.textHint
            Behavior on color { ColorAnimation { duration: 200 } }

            InterMediumText {
                anchors.centerIn: parent
                text: "Join Meeting"
                fontSize: 16
                fontWeight: 500
                letterSpacingValue: -0.32
                wrapMode: Text.NoWrap
                color: Colors.textOnColor
            }
            MouseArea {
                objectName: "joinMeetingTap"
                anchors.fill: parent
                enabled: root.joinEnabled
                cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                onClicked: root.viewModel.join()
            }
        }
    }
}
