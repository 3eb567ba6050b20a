import QtQuick

import Mirel
// A rounded button: `color`, white at 8% blended over it on hover; the label in 11 points, 600.
Rectangle {
    id: button
    required property string label
    required property string key
    signal activated(string key)

    implicitHeight: text.implicitHeight + 14
    radius: 6
    Rectangle {
        anchors.fill: parent
        radius: 6
        color: Qt.rgba(1, 1, 1, 0.08)
        visible: hover.hovered
    }
    Text {
        id: text
        anchors.centerIn: parent
        text: button.label
        textFormat: Text.PlainText
        font.family: "Inter"
        font.pixelSize: 11
        font.weight: Font.DemiBold
        color: Colors.textOnColor
    }
    PanelHover {
        id: hover
        anchors.fill: parent
        onClicked: button.activated(button.key)
    }
}
