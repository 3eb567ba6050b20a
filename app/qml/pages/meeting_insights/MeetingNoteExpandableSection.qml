import QtQuick
import Mirel
import "../../ui_kit"

// "Your note": collapsed at first; each note a tappable row with an edit icon. Nothing without
// notes.
InsightCard {
    id: card
    property var notes: []
    property bool expanded: false
    signal editRequested(int index)

    visible: notes.length > 0
    implicitHeight: visible ? column.implicitHeight : 0

    Column {
        id: column
        width: card.width
        Item {
            objectName: "noteHeader"
            width: column.width
            height: 56
            InterText {
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                text: "Your note"
                fontSize: 16
                fontWeight: 600
                lineHeightMultiple: 1.25
                color: Colors.textPrimary
            }
            // The 24 chevron turns half a turn (ease-in) while the body opens (ease-out), 200 ms.
            SvgIcon {
                objectName: "noteChevron"
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                name: "assets/images/ic_arrow_down.svg"
                size: 24
                color: Colors.textPrimary
                rotation: card.expanded ? 180 : 0
                Behavior on rotation { NumberAnimation { duration: 200; easing.type: Easing.BezierSpline; easing.bezierCurve: [0.42, 0, 1, 1, 1, 1] } }
            }
            TapHandler { onTapped: card.expanded = !card.expanded }
        }
        Item {
            width: column.width
            clip: true
            height: card.expanded ? body.implicitHeight + 16 : 0
            Behavior on height { NumberAnimation { duration: 200; easing.type: Easing.BezierSpline; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] } }
            Column {
                id: body
                x: 16
                width: column.width - 32
                Repeater {
                    model: card.notes
                    delegate: Column {
                        required property var modelData
                        required property int index
                        width: body.width
                        Item { visible: index > 0; width: 1; height: 8 }
                        // A divider 1 high with a 0.5 line.
                        Item {
                            visible: index > 0; width: body.width; height: 1
                            Rectangle { objectName: "noteDivider"; anchors.verticalCenter: parent.verticalCenter; width: parent.width; height: KitStyle.hairline(0.5, Screen.devicePixelRatio); color: Colors.border }
                        }
                        Item { visible: index > 0; width: 1; height: 8 }
                        Item {
                            objectName: "noteRow_" + index
                            width: body.width
                            height: noteText.implicitHeight
                            InterText {
                                id: noteText
                                width: parent.width - 24
                                text: modelData.text
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                fontSize: 14
                                lineHeightMultiple: 1.5
                                color: Colors.textTertiary
                            }
                            SvgIcon {
                                anchors.right: parent.right
                                y: 4
                                name: "assets/images/pen-tool-02.svg"
                                size: 16
                                color: Colors.textHint
                            }
                            TapHandler { onTapped: card.editRequested(index) }
                        }
                    }
                }
            }
        }
    }
}
