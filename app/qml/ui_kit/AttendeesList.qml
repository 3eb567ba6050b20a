import QtQuick
import QtQuick.Controls.Basic
import Mirel

// AttendeesList: the participants sheet. Two thirds of the window high (the list fills what the
// header leaves, however few names it holds); padding 16 left,
// 32 top, 16 right, 48 bottom; the header, 24 pt, an inset divider, then one row per name (Inter
// 16, black) separated by the same divider. The close image closes the sheet.
Item {
    id: sheet
    objectName: "attendeesSheet"
    property var names: []
    // The sheet's entry, when shown as an overlay.
    property QtObject overlay

    readonly property real maxHeight: (Window.window ? Window.window.height : 900) * 2 / 3

    width: parent ? parent.width : implicitWidth
    implicitWidth: 480
    implicitHeight: maxHeight

    ParticipantsSheetHeader {
        id: header
        x: 16 + 16
        y: 32
        width: sheet.width - 32 - 32
        onCloseRequested: if (sheet.overlay) sheet.overlay.dismiss()
    }
    Rectangle {
        id: divider
        x: 16 + 16
        y: header.y + header.height + 24
        width: sheet.width - 64
        height: 1
        color: Colors.border
    }
    ListView {
        id: list
        objectName: "attendeesList"
        x: 16
        y: divider.y + 1
        width: sheet.width - 32
        height: Math.max(0, sheet.height - y - 48)
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: sheet.names
        delegate: Item {
            required property int index
            required property var modelData
            width: ListView.view.width
            height: 56
            InterText {
                objectName: "attendeeName_" + index
                x: 16
                width: parent.width - 32
                anchors.verticalCenter: parent.verticalCenter
                fontSize: 16
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
                text: modelData
                color: Colors.inkBlack
            }
            Rectangle {
                visible: index < sheet.names.length - 1
                x: 16
                width: parent.width - 32
                anchors.bottom: parent.bottom
                height: 1
                color: Colors.border
            }
        }
    }
}
