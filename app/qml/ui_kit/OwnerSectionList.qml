import QtQuick
import QtQuick.Controls.Basic
import Mirel

// OwnerSectionList: the sheet in which an agenda item's owner is chosen. The participants
// sheet's box and header, then one row per name (Inter 20, `textTertiary`) with a check image
// that marks the chosen row, and "Assign owner". A tap on a row chooses it; "Assign owner" does
// nothing until a row is chosen, then closes the sheet with the chosen name and calls
// `ownerSelected` with it.
Item {
    id: sheet
    objectName: "ownerSheet"
    property var names: []
    property QtObject overlay
    property int selectedIndex: -1
    signal ownerSelected(string name)

    readonly property real maxHeight: (Window.window ? Window.window.height : 900) * 2 / 3

    function assign() {
        if (selectedIndex < 0 || selectedIndex >= names.length)
            return
        const name = names[selectedIndex]
        if (overlay)
            overlay.close(name)
        ownerSelected(name)
    }

    width: parent ? parent.width : implicitWidth
    implicitWidth: 480
    // Two thirds of the window, the list filling what the header and the button leave.
    implicitHeight: maxHeight

    ParticipantsSheetHeader {
        id: header
        x: 32
        y: 32
        width: sheet.width - 64
        onCloseRequested: if (sheet.overlay) sheet.overlay.dismiss()
    }
    Rectangle {
        id: divider
        x: 16 + 24
        y: header.y + header.height + 24
        width: sheet.width - 32 - 48
        height: 1
        color: Colors.border
    }
    ListView {
        id: list
        objectName: "ownerList"
        x: 16
        y: divider.y + 1
        width: sheet.width - 32
        height: Math.max(0, assignButton.y - 16 - 8 - y)
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: sheet.names
        delegate: Item {
            id: row
            required property int index
            required property var modelData
            objectName: "ownerRow_" + index
            width: ListView.view.width
            height: 56
            MouseArea {
                anchors.fill: parent
                onClicked: sheet.selectedIndex = row.index
            }
            InterText {
                x: 16
                width: parent.width - 32 - 24 - 16
                anchors.verticalCenter: parent.verticalCenter
                fontSize: 20
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
                text: row.modelData
                color: Colors.textTertiary
            }
            SvgIcon {
                objectName: "ownerCheck_" + row.index
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                size: 24
                name: row.index === sheet.selectedIndex ? "assets/images/icon_check_selected.webp"
                                                        : "assets/images/icon_check.webp"
            }
            Rectangle {
                visible: row.index < sheet.names.length - 1
                x: 16
                width: parent.width - 32
                anchors.bottom: parent.bottom
                height: 1
                color: Colors.border
            }
        }
    }
    // Elevation 1.
    KitShadow {
        target: assignButton
        radius: 24
        shadows: [{color: Colors.shadowNear, dx: 0, dy: 2, blur: 1, spread: -1},
                  {color: "#24000000", dx: 0, dy: 1, blur: 1, spread: 0},
                  {color: Colors.shadowFar, dx: 0, dy: 1, blur: 3, spread: 0}]
    }
    Button {
        id: assignButton
        objectName: "assignOwnerButton"
        x: 16
        y: sheet.height - 48 - 16 - height
        width: Math.max(172, sheet.width - 32)
        height: 48
        padding: 0
        onClicked: sheet.assign()
        background: Rectangle {
            radius: 24
            color: Colors.textPrimary
        }
        contentItem: InterMediumText {
            fontSize: 16
            fontWeight: 500
            wrapMode: Text.NoWrap
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: "Assign owner"
            color: Colors.textOnColor
        }
    }
}
