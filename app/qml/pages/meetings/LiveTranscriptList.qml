import QtQuick
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"

// The live transcript tab over LiveTranscriptTab: one row per line, oldest first. New lines
// scroll to the end over 300 ms unless older lines are loading; older lines go in front with
// the view kept on the lines it showed; pulling down past the top asks for earlier lines.
ListView {
    id: list
    objectName: "liveTranscriptList"
    property QtObject tab
    model: tab ? tab.lineModel : null
    clip: true
    spacing: 0
    boundsBehavior: Flickable.DragOverBounds
    onDragEnded: if (contentY < originY - 40 && tab) tab.loadPrevious()

    // The pull's ring (stroke 2.5), 40 below the top while earlier lines load.
    CircularProgress {
        objectName: "liveTranscriptLoadingPrevious"
        parent: list
        color: Colors.textPrimary
        strokeWidth: 2.5
        width: 24
        height: 24
        z: 2
        x: (list.width - width) / 2
        y: 40
        visible: !!list.tab && list.tab.loadingPrevious
    }

    NumberAnimation {
        id: toEnd
        target: list; property: "contentY"; duration: 300
        easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
    }
    Connections {
        target: list.tab
        function onScrollToEndRequested() {
            Qt.callLater(function() {
                toEnd.stop();
                toEnd.to = Math.max(list.originY, list.originY + list.contentHeight - list.height);
                toEnd.start();
            })
        }
        function onLinesPrepended(count) {
            if (count > 0)
                list.positionViewAtIndex(count, ListView.Beginning)
        }
    }

    // One white card per line: the speaker on the left, the time and the pin on the right, the
    // text below; 8 pt above each card.
    delegate: Item {
        required property var modelData
        required property int index
        width: ListView.view ? ListView.view.width : 0
        height: card.height + 8
        Rectangle {
            id: card
            objectName: "liveTranscriptCard_" + index
            y: 8
            width: parent.width
            height: cardColumn.implicitHeight + 32
            radius: 16
            color: Colors.surface
            border.width: 1
            border.color: Colors.transcriptCardBorder
            Column {
                id: cardColumn
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 8
                Item {
                    width: parent.width
                    height: Math.max(speaker.implicitHeight, 16)
                    InterMediumText {
                        id: speaker
                        objectName: "liveTranscriptSpeaker"
                        anchors { left: parent.left; right: timeRow.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
                        text: modelData.speaker
                        fontSize: 14
                        fontWeight: 500
                        wrapMode: Text.NoWrap
                        elide: Text.ElideRight
                        color: Colors.textPrimary
                    }
                    Row {
                        id: timeRow
                        anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                        spacing: 8
                        InterText {
                            objectName: "liveTranscriptTime"
                            anchors.verticalCenter: parent.verticalCenter
                            text: modelData.time || ""
                            fontSize: 14
                            wrapMode: Text.NoWrap
                            color: Colors.textSecondary
                        }
                        SvgIcon {
                            objectName: "liveTranscriptPin"
                            anchors.verticalCenter: parent.verticalCenter
                            name: "assets/images/icon_pin.webp"
                            size: 16
                        }
                    }
                }
                InterText {
                    objectName: "liveTranscriptText"
                    width: parent.width
                    text: modelData.text
                    fontSize: 14
                    color: Colors.textSecondary
                }
            }
        }
    }
}
