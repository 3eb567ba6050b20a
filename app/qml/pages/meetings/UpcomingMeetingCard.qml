import QtQuick
import Mirel
import "../../ui_kit"

// An upcoming meeting's card: title, time, and the frame, attend and prep actions.
Rectangle {
    id: root
    property var card: ({})
    signal tapped()
    signal frameClicked()
    signal attendClicked()
    signal prepClicked()

    readonly property bool denied: !!(card && card.denied)
    implicitHeight: column.implicitHeight + 32
    radius: 16
    color: "#FFFFFF"
    border { width: 1; color: "#EEEDED" }
    opacity: denied ? 0.5 : 1

    MouseArea {
        anchors.fill: parent
        enabled: !root.denied
        onClicked: root.tapped()
    }

    Column {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
        spacing: 8
        InterText {
            width: parent.width
            text: root.card && root.card.title ? root.card.title : ""
            fontSize: 16
            fontWeight: 500
            color: "#15272D"
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        InterText {
            width: parent.width
            visible: text.length > 0
            text: root.card && root.card.timeText ? root.card.timeText : ""
            fontSize: 14
            color: "#7E818B"
        }
        Row {
            spacing: 8
            Repeater {
                model: [
                    { key: "frame", label: root.card && root.card.framed ? "Reframe" : "Frame" },
                    { key: "attend", label: "Attend with Mirel" },
                    { key: "prep", label: "Prep" }
                ]
                delegate: Rectangle {
                    required property var modelData
                    height: 32
                    width: label.implicitWidth + 24
                    radius: 16
                    color: "#F4F3F3"
                    InterText {
                        id: label
                        anchors.centerIn: parent
                        text: parent.modelData.label
                        fontSize: 13
                        fontWeight: 500
                        color: "#15272D"
                    }
                    MouseArea {
                        anchors.fill: parent
                        enabled: !root.denied
                        onClicked: {
                            if (parent.modelData.key === "frame") root.frameClicked()
                            else if (parent.modelData.key === "attend") root.attendClicked()
                            else root.prepClicked()
                        }
                    }
                }
            }
        }
    }
}
