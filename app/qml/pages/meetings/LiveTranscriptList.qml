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
    spacing: 12
    boundsBehavior: Flickable.DragOverBounds
    onDragEnded: if (contentY < originY - 40 && tab) tab.loadPrevious()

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

    delegate: Column {
        required property var modelData
        width: ListView.view ? ListView.view.width : 0
        spacing: 4
        Row {
            spacing: 8
            Text { text: modelData.speaker; textFormat: Text.PlainText; font.pixelSize: 14; font.bold: true; color: "#FF15272D" }
            Text { text: modelData.time; font.pixelSize: 12; color: "#FF7E818B"; anchors.verticalCenter: parent.verticalCenter }
        }
        Text {
            width: parent.width; wrapMode: Text.Wrap; textFormat: Text.PlainText
            text: modelData.text; font.pixelSize: 14; color: "#FF666870"
        }
    }
}
