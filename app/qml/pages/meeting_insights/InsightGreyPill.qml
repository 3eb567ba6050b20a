import QtQuick
import Mirel
import "../../ui_kit"

// A metric pill, grey unless told: #FBF9F9 background, #EEEDED border, #666870 text (plain).
Rectangle {
    property string label
    property color fill: Colors.background
    property color outline: Colors.border
    property color ink: Colors.textTertiary
    width: text.implicitWidth + 18
    height: text.implicitHeight + 8
    radius: height / 2
    color: fill
    border.width: 1
    border.color: outline
    InterText {
        id: text
        anchors.centerIn: parent
        text: parent.label
        textFormat: Text.PlainText
        fontSize: 14
        fontWeight: 500
        color: parent.ink
    }
}
