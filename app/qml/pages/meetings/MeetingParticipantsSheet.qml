import QtQuick
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"

// The participants sheet of the details page: a drag handle (40 × 4), "Participants (n)", then
// one row per participant (a 32 × 32 circle with the initial, the display name, the participant
// text under it) in a list at most half the window high, rows separated by dividers.
// `rows` holds {initial, name, text} per participant.
Item {
    id: sheet
    property var rows: []
    property QtObject overlay

    readonly property real maxListHeight: (Window.window ? Window.window.height : 900) / 2

    width: parent ? parent.width : implicitWidth
    implicitWidth: 480
    implicitHeight: column.implicitHeight + 24

    Column {
        id: column
        x: 16
        width: sheet.width - 32
        topPadding: 12
        spacing: 16

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 40
            height: 4
            radius: 2
            color: Colors.inputBorder
        }
        InterMediumText {
            objectName: "participantsSheetHeading"
            width: parent.width
            text: "Participants (" + sheet.rows.length + ")"
            fontSize: 16
            fontWeight: 500
            wrapMode: Text.NoWrap
            color: Colors.textPrimary
        }
        ListView {
            id: list
            objectName: "participantsSheetList"
            width: parent.width
            height: Math.min(sheet.maxListHeight, contentHeight)
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: sheet.rows
            delegate: Item {
                required property int index
                required property var modelData
                width: ListView.view.width
                height: 56
                Rectangle {
                    x: 0
                    anchors.verticalCenter: parent.verticalCenter
                    width: 32
                    height: 32
                    radius: 16
                    color: Colors.participantAvatar
                    InterMediumText {
                        anchors.centerIn: parent
                        text: modelData.initial
                        fontSize: 14
                        fontWeight: 500
                        wrapMode: Text.NoWrap
                        color: Colors.textPrimary
                    }
                }
                Column {
                    x: 48
                    width: parent.width - 48
                    anchors.verticalCenter: parent.verticalCenter
                    InterMediumText {
                        objectName: "participantName_" + index
                        width: parent.width
                        text: modelData.name
                        fontSize: 14
                        fontWeight: 500
                        wrapMode: Text.NoWrap
                        elide: Text.ElideRight
                        color: Colors.textPrimary
                    }
                    InterText {
                        width: parent.width
                        text: modelData.text
                        fontSize: 12
                        wrapMode: Text.NoWrap
                        elide: Text.ElideRight
                        color: Colors.textSecondary
                    }
                }
                Rectangle {
                    // One device pixel: a half-point line falls between pixels and is not drawn.
                    objectName: "participantDivider"
                    visible: index < sheet.rows.length - 1
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 1
                    color: Colors.border
                }
            }
        }
    }
}
