import QtQuick
import Mirel

// iosBack: an icon button with the back arrow (0xE093, 24 pt) that calls `action` (a function).
// Without an action it pops the page through the engine's router; an engine without a router
// does nothing.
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
        else
            KitWidgetRules.popPage(button)
    }

    SvgIcon {
        objectName: "iosBackIcon"
        anchors.centerIn: parent
        name: "0xE093"
        size: 24
        color: Colors.textPrimary
    }
}
