import QtQuick
import Mirel

// moreButton: an icon button with the "more" icon (0xE402, 24 pt) that calls `action` (a
// function), if given.
Item {
    id: button

    property var action: null

    implicitWidth: 48
    implicitHeight: 48
    // A click on the button (what `action` or the page pop answer to).
    signal clicked()

    MouseArea {
        anchors.fill: parent
        onClicked: button.clicked()
    }

    onClicked: {
        if (typeof action === "function")
            action()
    }

    SvgIcon {
        objectName: "moreButtonIcon"
        anchors.centerIn: parent
        name: "0xE402"
        size: 24
        color: Colors.textPrimary
    }
}
