import QtQuick
import Mirel
import QtQuick.Controls.Basic
import "../../ui_kit"

// The recording card over InsightPlayerController: the seek bar, position and total time, and
// back 15 s / play-pause / forward 15 s. Half opacity and no input while disabled; "Recording
// unavailable" when the recording cannot be played.
InsightCard {
    id: card
    property QtObject player
    readonly property bool enabledState: player ? player.enabled : false
    implicitHeight: column.implicitHeight + 32

    Column {
        id: column
        x: 16; y: 16
        width: card.width - 32
        spacing: 4
        Slider {
            id: slider
            objectName: "playerSlider"
            width: column.width
            opacity: card.enabledState ? 1.0 : 0.5
            enabled: card.enabledState
            from: 0
            to: card.player ? card.player.sliderMaximum : 1
            value: card.player ? card.player.sliderValue : 0
            onPressedChanged: {
                if (!card.player) return
                if (pressed) card.player.dragStart()
                else card.player.dragEndValue(Math.round(value))
            }
            onMoved: if (card.player) card.player.dragToValue(Math.round(value))
            background: Rectangle {
                x: slider.leftPadding
                y: slider.topPadding + slider.availableHeight / 2 - height / 2
                width: slider.availableWidth
                height: 3
                radius: 1.5
                color: Colors.border
                Rectangle { width: slider.visualPosition * parent.width; height: parent.height; radius: 1.5; color: Colors.textPrimary }
            }
            handle: Rectangle {
                x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
                y: slider.topPadding + slider.availableHeight / 2 - height / 2
                width: card.enabledState ? 16 : 0
                height: width
                radius: width / 2
                color: Colors.textPrimary
            }
        }
        Item {
            width: column.width
            height: positionText.implicitHeight
            InterText { id: positionText; objectName: "playerPosition"; text: card.player ? card.player.positionText : "0:00"; fontSize: 14; color: Colors.textSecondary }
            InterText { anchors.right: parent.right; objectName: "playerDuration"; text: card.player ? card.player.durationText : "0:00"; fontSize: 14; color: Colors.textSecondary }
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 32
            opacity: card.enabledState ? 1.0 : 0.5
            component Control: Item {
                id: control
                property string icon
                property real iconSize: 24
                signal pressed()
                width: 44; height: 44
                InkWell { radius: width / 2; pressed: tap.pressed }
                SvgIcon { anchors.centerIn: parent; name: control.icon; size: control.iconSize }
                TapHandler { id: tap; enabled: card.enabledState; onTapped: control.pressed() }
            }
            Control { objectName: "playerBack"; icon: "ArrowCounterClockwise.svg"; onPressed: card.player.skip(-15) }
            Control {
                objectName: "playerPlay"
                icon: card.player && card.player.playing ? "PauseCircle.svg" : "PlayCircle.svg"
                iconSize: 40
                onPressed: card.player.togglePlayPause()
            }
            Control { objectName: "playerForward"; icon: "ArrowClockwise.svg"; onPressed: card.player.skip(15) }
        }
        InterText {
            objectName: "playerUnavailable"
            visible: !!card.player && card.player.failed
            topPadding: 8
            text: card.player ? card.player.unavailableText : ""
            fontSize: 14
            color: Colors.textSecondary
        }
    }
}
