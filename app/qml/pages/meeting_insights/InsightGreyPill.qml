import QtQuick
import "../../ui_kit"

// A metric pill in grey: #FBF9F9 background, #EEEDED border, #666870 text (plain).
Rectangle {
    property string label
    property color fill: "#FFFBF9F9"
    width: text.implicitWidth + 18
    height: text.implicitHeight + 8
    radius: height / 2
    color: fill
    border.width: 1
    border.color: "#FFEEEDED"
    InterText {
        id: text
        anchors.centerIn: parent
        text: parent.label
        textFormat: Text.PlainText
        fontSize: 14
        fontWeight: 500
        color: "#FF666870"
    }
}
