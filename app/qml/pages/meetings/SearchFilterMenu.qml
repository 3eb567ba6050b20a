import QtQuick
import Mirel
import "../../ui_kit"

// The category filters in a row: the selected one dark with white text, the others light grey.
ListView {
    id: root
    property var options: []
    property string selected: "All"
    signal chosen(string name)

    orientation: ListView.Horizontal
    spacing: 12
    clip: true
    model: root.options
    delegate: Rectangle {
        id: button
        required property string modelData
        required property int index
        readonly property bool isSelected: modelData === root.selected
        objectName: "searchFilter" + index
        y: 1
        height: root.height - 2
        width: label.implicitWidth + 32
        radius: 20
        color: isSelected ? Colors.textPrimary : Colors.border
        InterText {
            id: label
            anchors.centerIn: parent
            text: button.modelData
            fontSize: 14
            color: button.isSelected ? Colors.textOnColor : Colors.textSecondary
        }
        MouseArea {
            anchors.fill: parent
            onClicked: root.chosen(button.modelData)
        }
    }
}
