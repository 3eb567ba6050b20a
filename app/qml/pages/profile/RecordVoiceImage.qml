import QtQuick
import Mirel
import "../../ui_kit"

// The voice setup's status picture, drawn as concentric circles. `status` comes from the view
// model: "recording" pulses the inner circle, "missed" is the red variant with a cross,
// "matched" the done variant with a check, "idle" the still record picture.
Item {
    id: root
    property string status: "idle"
    readonly property bool missed: status === "missed"
    readonly property bool matched: status === "matched"
    readonly property color ring: missed ? "#FDE7E7" : (matched ? "#E3F6EA" : "#EEF2FE")
    readonly property color ringInner: missed ? "#F9C4C4" : (matched ? "#B9E8CB" : "#D6E0FC")
    readonly property color core: missed ? Colors.alertRed : (matched ? "#30A46C" : Colors.accent)

    width: 200; height: 200

    Rectangle {
        anchors.centerIn: parent
        width: 200; height: 200; radius: 100
        color: root.ring
    }
    Rectangle {
        anchors.centerIn: parent
        width: 150; height: 150; radius: 75
        color: root.ringInner
    }
    PulsingImage {
        objectName: "voicePulse"
        anchors.centerIn: parent
        width: 110; height: 110
        visible: root.status === "recording"
        running: visible
        Rectangle { width: 110; height: 110; radius: 55; color: "#B4C6F8" }
    }
    Rectangle {
        anchors.centerIn: parent
        width: 96; height: 96; radius: 48
        visible: root.status === "idle"
        color: root.ring
    }
    Rectangle {
        objectName: "voiceCore"
        anchors.centerIn: parent
        width: 72; height: 72; radius: 36
        color: root.core
        SvgIcon {
            anchors.centerIn: parent
            size: 32
            color: Colors.textOnColor
            visible: root.missed || root.matched
            name: root.missed ? "ic_close" : "ic_check"
        }
    }
}
