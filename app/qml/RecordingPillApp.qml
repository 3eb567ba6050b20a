import QtQuick
import "ui_kit"
import Mirel

// The recording pill: brand glyph with its status dot, elapsed time, title, and the open,
// pause/resume and stop buttons, each with its tooltip. Texts, time and which tooltip shows come
// from the model (RecordingPillModel).
UIKitScope {
    id: root
    required property QtObject model
    // While the engine tears the panel down the model goes first: bindings read this stand-in.

    // Whether the pill's window is on screen: the dot pulses only then.
    readonly property bool onScreen: Window.visibility !== Window.Hidden
    onOnScreenChanged: if (model) model.setShown(onScreen)
    Component.onCompleted: if (model) model.setShown(onScreen)

    Rectangle {
        anchors.fill: parent
        color: Colors.pillBackground
        radius: 32
        clip: true

        Row {
            id: bar
            x: 10
            y: 8
            width: parent.width - 20
            height: parent.height - 16
            spacing: 0

            // Brand glyph and status dot
            // The dot's pulse moves in the model's steps (a few a second), never per frame.
            Item {
                id: glyph
                width: 36
                height: 36
                anchors.verticalCenter: parent.verticalCenter
                SvgIcon { anchors.fill: parent; size: 36; name: "mirel_circle" }
                Rectangle {
                    objectName: "statusDot"
                    x: 0
                    y: parent.height - height
                    width: 10
                    height: 10
                    radius: 5
                    border.width: 2
                    border.color: Colors.pillBackground
                    color: (root.model ? root.model.paused : false) ? Colors.recordingPaused : Qt.tint(Colors.recording, Qt.rgba(1, 0.439, 0.384, root.model ? root.model.dotPulse : 0))
                }
            }
            Item { width: 10; height: 1 }
            // Fixed-width cells keep the time's width steady: each digit gets the font's tabular
            // advance (11.4 at this size and weight; the colon keeps its own 4.94), centred, and
            // 0.5 of letter spacing after it.
            Row {
                objectName: "elapsed"
                property string text: (root.model ? root.model.elapsedText : "")
                anchors.verticalCenter: parent.verticalCenter
                Repeater {
                    model: parent.text.length
                    delegate: Item {
                        required property int index
                        readonly property string ch: parent.text.charAt(index)
                        readonly property real advance: ch === ":" ? 4.94 : 11.4
                        width: advance + 0.5
                        height: digit.implicitHeight
                        Text {
                            id: digit
                            width: parent.advance
                            horizontalAlignment: Text.AlignHCenter
                            text: parent.ch
                            textFormat: Text.PlainText
                            font.family: "Inter"
                            font.pixelSize: 17
                            font.weight: Font.DemiBold
                            color: Colors.textOnColor
                        }
                    }
                }
            }
            Item { width: 12; height: 1 }
            // Title area: a press starts a window drag.
            Item {
                id: dragArea
                objectName: "dragArea"
                width: bar.width - x - 10 - 36 - 6 - 36 - 6 - 36
                height: bar.height
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.SizeAllCursor
                    onPressed: root.model && root.model.startDrag()
                }
                Column {
                    width: parent.width
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    Text {
                        objectName: "title"
                        width: parent.width
                        text: (root.model ? root.model.title : "")
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.family: "Inter"
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        color: Colors.textOnColor
                    }
                    Text {
                        objectName: "subtitle"
                        width: parent.width
                        text: (root.model ? root.model.subtitle : "")
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.family: "Inter"
                        font.pixelSize: 11
                        color: Qt.rgba(1, 1, 1, 0.6)
                    }
                }
            }
            Item { width: 10; height: 1 }
            PillIconButton {
                id: openButton
                objectName: "openButton"
                anchors.verticalCenter: parent.verticalCenter
                onHoveredChanged: root.model && root.model.hoverButton(objectName, hovered)
                color: Colors.pillButton
                tip: "Open Mirel"
                onActivated: root.model && root.model.sendAction("open_mirel")
                // The brand disc in white with its mark cut out (the plain disc tinted white would
                // hide the mark).
                SvgIcon { objectName: "openGlyph"; anchors.centerIn: parent; size: 18; name: "mirel_circle_knockout"; color: Colors.textOnColor }
            }
            Item { width: 6; height: 1 }
            PillIconButton {
                id: pauseButton
                objectName: "pauseButton"
                anchors.verticalCenter: parent.verticalCenter
                onHoveredChanged: root.model && root.model.hoverButton(objectName, hovered)
                color: Colors.pillButton
                tip: (root.model ? root.model.paused : false) ? "Resume recording" : "Pause recording"
                onActivated: root.model && root.model.sendAction((root.model ? root.model.paused : false) ? "resume_recording" : "pause_recording")
                SvgIcon {
                    objectName: "pauseIcon"
                    anchors.centerIn: parent
                    size: 20
                    name: (root.model ? root.model.paused : false) ? "pill_play_rounded" : "pill_pause_rounded"
                    color: Colors.textOnColor
                }
            }
            Item { width: 6; height: 1 }
            PillIconButton {
                id: stopButton
                objectName: "stopButton"
                anchors.verticalCenter: parent.verticalCenter
                onHoveredChanged: root.model && root.model.hoverButton(objectName, hovered)
                color: Colors.recording
                tip: "Stop recording"
                onActivated: root.model && root.model.sendAction("stop_recording")
                Rectangle { anchors.centerIn: parent; width: 10; height: 10; radius: 2; color: Colors.surface }
            }
        }

        // The tooltip of the hovered button, to the left of the buttons: the pill is its own
        // small window, so a tooltip above a button would cover the button itself. It takes no
        // input.
        Rectangle {
            id: tooltip
            objectName: "pillTooltip"
            readonly property string shownFor: root.model ? root.model.tooltipButton : ""
            readonly property Item button: shownFor === "openButton" ? openButton
                                           : shownFor === "pauseButton" ? pauseButton
                                           : shownFor === "stopButton" ? stopButton : null
            visible: button !== null
            x: bar.x + openButton.x - 8 - width
            anchors.verticalCenter: parent.verticalCenter
            width: tipText.implicitWidth + 16
            height: tipText.implicitHeight + 8
            radius: 6
            color: Colors.surface
            border.width: 1
            border.color: Colors.border
            Text {
                id: tipText
                anchors.centerIn: parent
                text: tooltip.button ? tooltip.button.tip : ""
                textFormat: Text.PlainText
                font.family: "Inter"
                font.pixelSize: 12
                color: Colors.textPrimary
            }
        }

        // The faint light rim, drawn over the pill's own colour (a Rectangle's own border leaves
        // its fill out from under it, so a translucent one would show the transparent window).
        Rectangle {
            objectName: "pillRim"
            anchors.fill: parent
            radius: 32
            color: "transparent"
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.08)
        }
    }
}
