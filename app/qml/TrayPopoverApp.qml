import QtQuick
import QtQuick.Controls.Basic
import Mirel

// The tray popover: the next meeting, up to three more, the recording controls and the menu.
// Everything shown comes from the model (TrayPopoverModel); presses go back as action keys.
UIKitScope {
    id: root
    required property QtObject model
    // While the engine tears the panel down the model goes first: bindings read this stand-in.

    function send(key) { root.model && root.model.sendAction(key) }

    Rectangle {
        anchors.fill: parent
        color: Colors.pillBackground
        radius: 12
        clip: true

        Column {
            id: page
            anchors.fill: parent

            // Header
            Item {
                width: parent.width
                height: 12 + title.implicitHeight + 10
                Text {
                    id: title
                    x: 14
                    y: 12
                    text: "Mirel Listener"
                    textFormat: Text.PlainText
                    font.family: "Inter"
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    font.letterSpacing: 0.2
                    color: Colors.textOnColor
                }
                Text {
                    objectName: "versionText"
                    anchors.right: parent.right
                    anchors.rightMargin: 14
                    anchors.verticalCenter: title.verticalCenter
                    visible: text.length > 0
                    text: (root.model ? root.model.versionText : "")
                    textFormat: Text.PlainText
                    font.family: "Inter"
                    font.pixelSize: 10
                    color: Qt.rgba(1, 1, 1, 0.4)
                }
            }
            PopoverDivider {}

            Flickable {
                width: parent.width
                height: page.height - y
                contentHeight: body.implicitHeight + 8
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

                Column {
                    id: body
                    y: 4
                    width: parent.width

                    // Signed out: open and quit only.
                    Column {
                        width: parent.width
                        visible: !(root.model ? root.model.authenticated : false)
                        PopoverMenuRow { objectName: "signedOutOpen"; label: "Open Mirel Listener"; key: "open_main"; onActivated: (k) => root.send(k) }
                        PopoverDivider {}
                        PopoverMenuRow { objectName: "signedOutQuit"; label: "Quit Mirel Listener"; key: "quit"; onActivated: (k) => root.send(k) }
                    }

                    Column {
                        objectName: "signedInBody"
                        width: parent.width
                        visible: (root.model ? root.model.authenticated : false)

                        // Next meeting
                        Text {
                            objectName: "noUpcoming"
                            visible: !(root.model ? root.model.next : ({})).id
                            x: 14
                            topPadding: 10
                            bottomPadding: 10
                            text: "No upcoming meetings"
                            textFormat: Text.PlainText
                            font.family: "Inter"
                            font.pixelSize: 12
                            color: Qt.rgba(1, 1, 1, 0.4)
                        }
                        Item {
                            visible: !!(root.model ? root.model.next : ({})).id
                            width: parent.width
                            height: visible ? card.height + 10 : 0
                            Rectangle {
                                id: card
                                objectName: "nextCard"
                                x: 6
                                y: 6
                                width: parent.width - 12
                                height: cardColumn.implicitHeight + 18
                                radius: 8
                                color: cardHover.hovered ? Qt.rgba(1, 1, 1, 0.08) : "transparent"
                                PanelHover {
                                    id: cardHover
                                    anchors.fill: parent
                                    onClicked: root.send("meeting:" + (root.model ? root.model.next : ({})).id)
                                }
                                Column {
                                    id: cardColumn
                                    x: 8
                                    y: 8
                                    width: parent.width - 16
                                    Row {
                                        spacing: 6
                                        Rectangle {
                                            objectName: "nextDot"
                                            width: 6
                                            height: 6
                                            radius: 3
                                            anchors.verticalCenter: parent.verticalCenter
                                            color: (root.model ? root.model.next : ({})).ongoing ? Colors.recording : "#4FC3F7"
                                        }
                                        Text {
                                            objectName: "nextCaption"
                                            text: (root.model ? root.model.next : ({})).caption || ""
                                            textFormat: Text.PlainText
                                            font.family: "Inter"
                                            font.pixelSize: 11
                                            font.weight: Font.Medium
                                            color: Qt.rgba(1, 1, 1, 0.8)
                                        }
                                    }
                                    Item { width: 1; height: 4 }
                                    Text {
                                        objectName: "nextTitle"
                                        width: parent.width
                                        text: (root.model ? root.model.next : ({})).title || ""
                                        textFormat: Text.PlainText
                                        wrapMode: Text.Wrap
                                        maximumLineCount: 2
                                        elide: Text.ElideRight
                                        font.family: "Inter"
                                        font.pixelSize: 13
                                        font.weight: Font.DemiBold
                                        color: Colors.textOnColor
                                    }
                                    Item { width: 1; height: 6 }
                                    Item {
                                        width: parent.width
                                        height: Math.max(range.implicitHeight, join.height)
                                        Text {
                                            id: range
                                            anchors.verticalCenter: parent.verticalCenter
                                            text: (root.model ? root.model.next : ({})).timeRange || ""
                                            textFormat: Text.PlainText
                                            font.family: "Inter"
                                            font.pixelSize: 11
                                            color: Qt.rgba(1, 1, 1, 0.6)
                                        }
                                        Rectangle {
                                            id: join
                                            objectName: "joinButton"
                                            visible: !!(root.model ? root.model.next : ({})).hasLink
                                            anchors.right: parent.right
                                            width: joinText.implicitWidth + 20
                                            height: joinText.implicitHeight + 8
                                            radius: 6
                                            color: (root.model ? root.model.next : ({})).ongoing ? Colors.recordingButton
                                                 : (joinHover.hovered ? Qt.rgba(1, 1, 1, 0.2) : "#22FFFFFF")
                                            Text {
                                                id: joinText
                                                anchors.centerIn: parent
                                                text: (root.model ? root.model.next : ({})).joinText || ""
                                                textFormat: Text.PlainText
                                                font.family: "Inter"
                                                font.pixelSize: 11
                                                font.weight: Font.DemiBold
                                                color: Colors.textOnColor
                                            }
                                            PanelHover {
                                                id: joinHover
                                                anchors.fill: parent
                                                onClicked: root.send("join_next")
                                            }
                                        }
                                    }
                                }
                            }
                        }

                        // TODAY / TOMORROW / LATER
                        Repeater {
                            model: (root.model ? root.model.sections : [])
                            delegate: Column {
                                id: section
                                required property var modelData
                                width: body.width
                                Item { width: 1; height: 6 }
                                Text {
                                    objectName: "sectionHeader"
                                    x: 14
                                    topPadding: 4
                                    bottomPadding: 4
                                    text: section.modelData.header
                                    textFormat: Text.PlainText
                                    font.family: "Inter"
                                    font.pixelSize: 10
                                    font.weight: Font.DemiBold
                                    font.letterSpacing: 0.6
                                    color: Colors.pillTextMuted
                                }
                                Repeater {
                                    model: section.modelData.rows
                                    delegate: Column {
                                        id: rowItem
                                        required property var modelData
                                        required property int index
                                        width: section.width
                                        Rectangle {
                                            visible: rowItem.index > 0
                                            x: 14
                                            width: parent.width - 28
                                            height: 1
                                            color: "#0AFFFFFF"
                                        }
                                        Rectangle {
                                            objectName: "meetingRow"
                                            width: parent.width
                                            height: rowColumn.implicitHeight + 12
                                            color: rowHover.hovered ? Qt.rgba(1, 1, 1, 0.08) : "transparent"
                                            Column {
                                                id: rowColumn
                                                x: 14
                                                y: 6
                                                width: parent.width - 28
                                                spacing: 1
                                                Text {
                                                    width: parent.width
                                                    text: rowItem.modelData.title
                                                    textFormat: Text.PlainText
                                                    elide: Text.ElideRight
                                                    maximumLineCount: 1
                                                    font.family: "Inter"
                                                    font.pixelSize: 12
                                                    font.weight: Font.Medium
                                                    color: Colors.textOnColor
                                                }
                                                Text {
                                                    objectName: "meetingTime"
                                                    text: rowItem.modelData.time
                                                    textFormat: Text.PlainText
                                                    font.family: "Inter"
                                                    font.pixelSize: 10
                                                    color: Colors.pillTextMuted
                                                }
                                            }
                                            PanelHover {
                                                id: rowHover
                                                anchors.fill: parent
                                                onClicked: root.send("meeting:" + rowItem.modelData.id)
                                            }
                                        }
                                    }
                                }
                                Text {
                                    objectName: "moreRow"
                                    visible: section.modelData.moreText.length > 0
                                    x: 14
                                    topPadding: 4
                                    bottomPadding: 4
                                    text: section.modelData.moreText
                                    textFormat: Text.PlainText
                                    font.family: "Inter"
                                    font.pixelSize: 10
                                    color: Qt.rgba(1, 1, 1, 0.33)
                                }
                            }
                        }

                        PopoverDivider {}

                        // Recording
                        PopoverMenuRow {
                            objectName: "startRecording"
                            visible: !(root.model ? root.model.recording : false)
                            label: "Start recording"
                            key: "start_recording"
                            dotColor: Colors.recording
                            onActivated: (k) => root.send(k)
                        }
                        Item {
                            visible: (root.model ? root.model.recording : false)
                            width: parent.width
                            height: visible ? recBox.height + 12 : 0
                            Rectangle {
                                id: recBox
                                objectName: "recordingBox"
                                x: 8
                                y: 6
                                width: parent.width - 16
                                height: recColumn.implicitHeight + 20
                                radius: 8
                                color: (root.model ? root.model.paused : false) ? "#14FFA726" : "#14E53935"
                                Column {
                                    id: recColumn
                                    x: 10
                                    y: 10
                                    width: parent.width - 20
                                    Item {
                                        width: parent.width
                                        height: 16
                                        PulsingDot {
                                            id: dot
                                            objectName: "recordingDot"
                                            anchors.verticalCenter: parent.verticalCenter
                                            color: (root.model ? root.model.paused : false) ? Colors.recordingPaused : Colors.recording
                                            pulsing: (root.model ? root.model.recording : false) && !(root.model ? root.model.paused : false)
                                        }
                                        Text {
                                            objectName: "recordingState"
                                            anchors.left: dot.right
                                            anchors.leftMargin: 8
                                            anchors.verticalCenter: parent.verticalCenter
                                            text: (root.model ? root.model.paused : false) ? "Paused" : "Recording"
                                            textFormat: Text.PlainText
                                            font.family: "Inter"
                                            font.pixelSize: 12
                                            font.weight: Font.DemiBold
                                            color: Colors.textOnColor
                                        }
                                        Text {
                                            objectName: "elapsed"
                                            anchors.right: parent.right
                                            anchors.verticalCenter: parent.verticalCenter
                                            text: (root.model ? root.model.elapsedText : "")
                                            textFormat: Text.PlainText
                                            font.family: "Inter"
                                            font.pixelSize: 14
                                            font.weight: Font.DemiBold
                                            color: Colors.textOnColor
                                        }
                                    }
                                    Item { width: 1; height: 10 }
                                    Row {
                                        spacing: 6
                                        PopoverPillButton {
                                            objectName: "pauseResume"
                                            width: (recColumn.width - 6) / 2
                                            label: (root.model ? root.model.paused : false) ? "Resume" : "Pause"
                                            key: (root.model ? root.model.paused : false) ? "resume_recording" : "pause_recording"
                                            color: Colors.pillButton
                                            onActivated: (k) => root.send(k)
                                        }
                                        PopoverPillButton {
                                            objectName: "finish"
                                            width: (recColumn.width - 6) / 2
                                            label: "Finish"
                                            key: "stop_recording"
                                            color: Colors.recordingButton
                                            onActivated: (k) => root.send(k)
                                        }
                                    }
                                }
                            }
                        }

                        PopoverDivider {}
                        PopoverMenuRow { objectName: "allMeetings"; label: "All meetings"; key: "open_all_meetings"; onActivated: (k) => root.send(k) }
                        PopoverMenuRow { label: "Refresh meetings"; key: "refresh_meetings"; onActivated: (k) => root.send(k) }
                        PopoverMenuRow { label: "Open Mirel Listener"; key: "open_main"; onActivated: (k) => root.send(k) }
                        PopoverMenuRow { label: "Settings"; key: "open_settings"; onActivated: (k) => root.send(k) }
                        PopoverDivider {}
                        PopoverMenuRow { objectName: "quit"; label: "Quit Mirel Listener"; key: "quit"; onActivated: (k) => root.send(k) }
                    }
                }
            }
        }
    }
}
