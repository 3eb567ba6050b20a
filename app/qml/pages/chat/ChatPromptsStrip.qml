import QtQuick
import Mirel
import "../../ui_kit"

// The suggested prompts: white pills flowing left to right and wrapping, 8 apart, 16 in from the
// sides. While `disabled` they are half transparent and take no taps. A prompt without an icon
// address shows no icon.
Item {
    id: root
    property var prompts: []
    property bool disabled: false
    signal chosen(string message)
    implicitHeight: flow.implicitHeight + 8

    Flow {
        id: flow
        x: 16
        width: root.width - 32
        spacing: 8
        Repeater {
            model: root.prompts
            delegate: Rectangle {
                required property var modelData
                objectName: "chatPromptChip"
                // The padding (8, 8, 12, 8) lies inside the 1-point border.
                width: chipRow.implicitWidth + 8 + 12 + 2 * border.width
                height: chipRow.implicitHeight + 8 + 8 + 2 * border.width
                radius: height / 2
                color: Colors.surface
                border.width: 1
                border.color: Colors.chatBorder
                opacity: root.disabled ? 0.5 : 1
                Row {
                    id: chipRow
                    x: 8 + parent.border.width
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6
                    Image {
                        objectName: "chatPromptIcon"
                        visible: modelData.iconUrl !== ""
                        source: modelData.iconUrl
                        width: visible ? 16 : 0
                        height: 16
                        sourceSize: Qt.size(32, 32)
                        fillMode: Image.PreserveAspectFit
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    InterText {
                        text: modelData.label
                        textFormat: Text.PlainText
                        fontSize: 14
                        color: Colors.textPrimary
                        wrapMode: Text.NoWrap
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    enabled: !root.disabled
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.chosen(modelData.message)
                }
            }
        }
    }
}
