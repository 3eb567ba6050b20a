import QtQuick
import Mirel
import "../../ui_kit"

// One collapsible extra section: the title ("—" when blank) with a chevron turning half a turn,
// and below it, when there is content, a list body (typed items with owner and due pills) or a
// Markdown body; it opens and closes over 200 ms.
Column {
    id: expandable
    property var section: ({})
    property QtObject markdown
    property bool expanded: false
    readonly property bool hasContent: !!expandable.section.hasContent

    // The header, padded 16: the title (16 pt, 500, lines of 1.25), 8, and the 24 chevron that
    // turns half a turn (ease-in) while the body opens (ease-out), both over 200 ms.
    Item {
        objectName: "expandableHeader"
        width: expandable.width
        height: Math.max(header.implicitHeight, 24) + 32
        InterText {
            id: header
            objectName: "expandableTitle"
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 32 - 8 - 24
            text: String(expandable.section.title || "").trim() || "\u2014"
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            fontSize: 16
            fontWeight: 500
            lineHeightMultiple: 1.25
            color: Colors.textPrimary
        }
        SvgIcon {
            objectName: "expandableChevron"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            name: "assets/images/ic_arrow_down.svg"
            size: 24
            color: Colors.textPrimary
            rotation: expandable.expanded ? 180 : 0
            Behavior on rotation { NumberAnimation { duration: 200; easing.type: Easing.BezierSpline; easing.bezierCurve: [0.42, 0, 1, 1, 1, 1] } }
        }
        TapHandler { onTapped: expandable.expanded = !expandable.expanded }
    }
    Item {
        objectName: "expandableBody"
        width: expandable.width
        clip: true
        visible: expandable.hasContent && height > 0
        height: expandable.expanded && expandable.hasContent ? body.implicitHeight + 16 : 0
        Behavior on height { NumberAnimation { duration: 200; easing.type: Easing.BezierSpline; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] } }
        Column {
            id: body
            x: 16
            width: expandable.width - 32
            Repeater {
                model: expandable.section.isList ? (expandable.section.items || []) : []
                delegate: Row {
                    required property var modelData
                    width: body.width
                    spacing: 12
                    topPadding: 6
                    bottomPadding: 6
                    SvgIcon { name: expandable.section.icon || ""; size: 20; color: Colors.textPrimary; y: 2 }
                    Column {
                        width: body.width - 32
                        spacing: 8
                        InterText {
                            objectName: "expandableItemText"
                            width: parent.width
                            text: modelData.text
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            fontSize: 14
                            lineHeightMultiple: 1.4
                            color: Colors.textPrimary
                        }
                        // The metric pills in grey: 14 pt, 500, lines of 1.25.
                        Flow {
                            width: parent.width
                            spacing: 8
                            visible: !!modelData.owner || !!modelData.due
                            UIPill {
                                objectName: "expandableOwnerPill"
                                visible: !!modelData.owner; label: "Owner: " + modelData.owner
                                variant: "metric"; backgroundColor: Colors.background; borderColor: Colors.border; textColor: Colors.textTertiary
                                textStyle: ({ fontSize: 14, fontWeight: 500, height: 1.25 })
                            }
                            UIPill {
                                visible: !!modelData.due; label: "Due: " + modelData.due
                                variant: "metric"; backgroundColor: Colors.background; borderColor: Colors.border; textColor: Colors.textTertiary
                                textStyle: ({ fontSize: 14, fontWeight: 500, height: 1.25 })
                            }
                        }
                    }
                }
            }
            MarkdownView {
                visible: !expandable.section.isList
                width: body.width
                markdown: expandable.markdown
                inter: true
                styleName: "insight"
                selectable: false
                text: expandable.section.isList ? "" : (expandable.section.markdown || "—")
            }
        }
    }
}
