import QtQuick
import Mirel

// The chat's history drawer: a panel 95 % of the page wide that slides in from the start or the
// end edge over a barrier. It is drawn inside the page, so the engine's overlays (the deletion's
// confirmation sheet) show above it. Whether it is open is the page model's; a click on the
// barrier or Escape asks it to close. While open it holds the keyboard focus and gives it back
// to where it was once it closes.
Item {
    id: drawer
    objectName: "chatHistoryDrawer"
    property bool open: false
    property bool fromStart: true
    default property alias content: panel.data
    signal closeRequested()

    property real position: open ? 1 : 0 // 0 closed, 1 open
    Behavior on position { NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }
    visible: position > 0

    property Item focusBefore: null
    onOpenChanged: {
        if (open) {
            focusBefore = KitOverlays.keyItem(drawer)
            drawer.forceActiveFocus()
        } else {
            // The window need not be active: then the drawer is where its keys go once it is.
            if (focusBefore && (drawer.activeFocus || KitOverlays.keyItem(drawer) === drawer))
                focusBefore.forceActiveFocus()
            focusBefore = null
        }
    }
    Keys.onEscapePressed: (event) => { drawer.closeRequested(); event.accepted = true }

    Rectangle {
        objectName: "chatHistoryBarrier"
        anchors.fill: parent
        color: Colors.barrier
        opacity: drawer.position
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            enabled: drawer.open
            onClicked: drawer.closeRequested()
            onWheel: (wheel) => { wheel.accepted = true }
        }
    }

    Item {
        id: panel
        objectName: "chatHistoryDrawerPanel"
        width: drawer.width * 0.95
        height: drawer.height
        x: drawer.fromStart ? -width * (1 - drawer.position) : drawer.width - width * drawer.position

        // Clicks and wheel turns on the panel that its content leaves stay in the panel.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            onWheel: (wheel) => { wheel.accepted = true }
        }
    }
}
