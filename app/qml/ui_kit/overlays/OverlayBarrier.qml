import QtQuick

// The full-window barrier under a modal overlay: a tap on it is the entry's barrier tap (which
// closes the entry when it allows it). Takes every click and wheel below the overlay.
Rectangle {
    id: barrier
    objectName: "overlayBarrier"
    property QtObject entry: null
    anchors.fill: parent
    color: "transparent"

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onClicked: if (barrier.entry) barrier.entry.barrierTapped()
        onWheel: (wheel) => { wheel.accepted = true }
    }
}
