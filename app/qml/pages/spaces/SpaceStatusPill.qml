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
    border.color: Colors.border
    color: Colors.background

    InterText {
        id: label
        objectName: "statusPillText"
        anchors.centerIn: parent
        fontSize: 12
        wrapMode: Text.NoWrap
        color: Colors.textTertiary
        text: root.text
    }
}
