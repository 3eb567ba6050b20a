import QtQuick
import QtQuick.Controls.Basic
import Mirel

// The overlay examples: a button for each; what each answers prints as `result NAME VALUE`.
Column {
    id: page
    required property QtObject demos
    spacing: 8
    padding: 16

    Text {
        text: "Overlays"
        font.pixelSize: 20
        font.weight: Font.Medium
    }
    // An anchor for the menus.
    Rectangle {
        objectName: "dropdownAnchor"
        width: 160
        height: 36
        radius: 8
        border.color: "#EEEDED"
        Text { anchors.centerIn: parent; text: "Menu anchor" }
    }
    Repeater {
        model: page.demos ? page.demos.names : []
        delegate: Button {
            required property string modelData
            objectName: "demo_" + modelData
            text: modelData
            onClicked: page.demos.run(modelData)
        }
    }
}
