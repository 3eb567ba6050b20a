import QtQuick
import Mirel
import "qrc:/Mirel/qml/ui_kit"

// The live waveform from the gallery's scripted level source (--levels), recording and not, and
// the two pulsing widgets. "Live" pushes a level every 100 ms as a recorder would.
Column {
    id: page
    property QtObject levels
    padding: 16
    spacing: 12

    component Caption: Text {
        textFormat: Text.PlainText
        font: TextStyles.font("Inter", 12, 400)
        color: "#FF7E818B"
    }

    Caption { text: "AudioWaveforms, recording" }
    AudioWaveforms {
        objectName: "waveRecording"
        width: page.width - 2 * page.padding
        source: page.levels
        recording: true
    }
    Caption { text: "AudioWaveforms, not recording" }
    AudioWaveforms {
        objectName: "waveIdle"
        width: page.width - 2 * page.padding
        source: page.levels
        recording: false
    }
    Row {
        spacing: 8
        Rectangle {
            objectName: "liveButton"
            width: 120; height: 32; radius: 16
            color: live.running ? "#FFF44336" : "#FF6F5BF0"
            Text {
                anchors.centerIn: parent
                textFormat: Text.PlainText
                text: live.running ? "Stop" : "Live"
                font: TextStyles.font("Inter", 14, 500)
                color: "white"
            }
            MouseArea { anchors.fill: parent; onClicked: live.running = !live.running }
        }
    }
    Timer {
        id: live
        interval: 100
        repeat: true
        property real phase: 0
        onTriggered: {
            phase += 0.35
            page.levels.push(0.1 + 0.9 * Math.abs(Math.sin(phase) * Math.sin(phase / 3.7)))
        }
    }

    Caption { text: "AnimatedWaveformWidget in brand, red and grey" }
    Row {
        spacing: 12
        AnimatedWaveformWidget { objectName: "badgeBrand"; color: "#FF6F5BF0" }
        AnimatedWaveformWidget { objectName: "badgeRed"; color: "#FFF44336" }
        AnimatedWaveformWidget { objectName: "badgeGrey"; color: "#FFADAFB7" }
    }
    Caption { text: "AudioWaveWidget in the recording button (30 pt high, 2 pt gap, 14 pt icon)" }
    Rectangle {
        width: buttonRow.width + 24
        height: 44
        radius: 22
        color: "#FF6F5BF0"
        Row {
            id: buttonRow
            anchors.centerIn: parent
            spacing: 2
            Item {
                width: wave.width
                height: 30
                AudioWaveWidget { id: wave; objectName: "audioWave"; anchors.verticalCenter: parent.verticalCenter }
            }
            SvgIcon { anchors.verticalCenter: parent.verticalCenter; name: "ic_microphone"; size: 14; color: "#FFFFFFFF" }
        }
    }
}
