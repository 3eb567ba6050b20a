import QtQuick
import Mirel
import "../../ui_kit"

// The selection button over the meeting lists: hidden while nothing is selected, otherwise a
// rounded blue button showing how many meetings are selected. It runs no action yet.
Rectangle {
    id: root
    objectName: "meetingSelectionFab"

    property int count: 0

    visible: count > 0
    implicitWidth: label.implicitWidth + 40
    implicitHeight: 48
    width: implicitWidth
    height: implicitHeight
    radius: 24
    color: Colors.accent

    InterText {
        id: label
        objectName: "meetingSelectionFabLabel"
        anchors.centerIn: parent
        text: root.count + " selected"
        fontSize: 14
        fontWeight: 500
        color: Colors.textOnColor
    }
}
