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

    Item {
        objectName: "expandableHeader"
        width: expandable.width
        height: header.implicitHeight + 32
        InterText {
            id: header
            objectName: "expandableTitle"
            x: 16; y: 16
            width: parent.width - 64
            text: expandable.section.title || "—"
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            fontSize: 16
            fontWeight: 500
            color: Colors.textPrimary
        }
        Text {
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: "\u2304"
            font.pixelSize: 20
            color: Colors.textPrimary
            rotation: expandable.expanded ? 180 : 0
            Behavior on rotation { NumberAnimation { duration: 200; easing.type: Easing.InQuad } }
        }
        TapHandler { onTapped: expandable.expanded = !expandable.expanded }
    }
    Item {
        objectName: "expandableBody"
        width: expandable.width
        clip: true
        visible: expandable.hasContent && height > 0
        height: expandable.expanded && expandable.hasContent ? body.implicitHeight + 16 : 0
        Behavior on height { NumberAnimation { duration: 200; easing.type: Easing.OutQuad } }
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
                            width: parent.width
                            text: modelData.text
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            fontSize: 14
                            color: Colors.textPrimary
                        }
                        Flow {
                            width: parent.width
                            spacing: 8
                            visible: !!modelData.owner || !!modelData.due
                            InsightGreyPill { visible: !!modelData.owner; label: "Owner: " + modelData.owner }
                            InsightGreyPill { visible: !!modelData.due; label: "Due: " + modelData.due }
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
                text: expandable.section.isList ? "" : (expandable.section.markdown || "—")
            }
        }
    }
}
