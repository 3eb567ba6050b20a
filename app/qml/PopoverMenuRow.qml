import QtQuick

import Mirel
// A menu row: optional dot, the label in 12 points; hover white at 8%; a tap sends `key`.
Rectangle {
    id: row
    required property string label
    required property string key
    property color dotColor: "transparent"
    signal activated(string key)

    width: parent ? parent.width : 0
    height: content.implicitHeight + 16
    color: hover.hovered ? Qt.rgba(1, 1, 1, 0.08) : "transparent"

    Row {
        id: content
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        Rectangle {
            visible: row.dotColor.a > 0
            width: 8
            height: 8
            radius: 4
            color: row.dotColor
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: row.label
            textFormat: Text.PlainText
            font.family: "Inter"
            font.pixelSize: 12
            color: Colors.textOnColor
        }
    }
    PanelHover {
        id: hover
        objectName: "hover"
        anchors.fill: parent
        onClicked: row.activated(row.key)
    }
}
