import QtQuick
import Mirel
import "../../ui_kit"

// The category pill of a space card (`Status`): grey, fully rounded, one line of plain text.
Rectangle {
    id: root
    property string text

    implicitWidth: label.implicitWidth + 16
    implicitHeight: label.implicitHeight + 6
    radius: 32
    border.width: 1
    border.color: "#FFEEEDED"
    color: "#FFFBF9F9"

    InterText {
        id: label
        objectName: "statusPillText"
        anchors.centerIn: parent
        fontSize: 12
        wrapMode: Text.NoWrap
        color: "#FF666870"
        text: root.text
    }
}
