import QtQuick
import Mirel
import "../../ui_kit"

// A markdown section: title (with an edit button when editable), a divider, then the text as
// Markdown through the kit's model: cut while collapsed, whole when expanded, with a "Show more"
// toggle when it can be cut.
InsightCard {
    id: card
    property var section: ({})
    property QtObject markdown
    property bool expanded: false
    signal editRequested()

    implicitHeight: column.implicitHeight + 32

    Column {
        id: column
        x: 16; y: 16
        width: card.width - 32
        Item {
            width: column.width
            height: Math.max(title.implicitHeight, 24)
            InterText {
                id: title
                objectName: "insightTextTitle"
                width: parent.width - 32
                text: String(card.section.title || "").trim() || "—"
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                fontSize: 16
                fontWeight: 600
                color: Colors.textPrimary
            }
            SvgIcon {
                objectName: "insightTextEdit"
                visible: !!card.section.editable
                anchors.right: parent.right
                name: "assets/images/pen-tool-02.svg"
                size: 20
                color: Colors.textPrimary
                TapHandler { onTapped: card.editRequested() }
            }
        }
        Item { width: 1; height: 12 }
        Rectangle { width: column.width; height: 1; color: Colors.border }
        Item { width: 1; height: 16 }
        MarkdownView {
            objectName: "insightTextBody"
            width: column.width
            markdown: card.markdown
            inter: true
            text: card.expanded ? (card.section.text || "—") : (card.section.shortText || "—")
        }
        Item { width: 1; height: 12; visible: !!card.section.cut }
        InsightShowMoreToggle {
            objectName: "insightTextToggle"
            visible: !!card.section.cut
            expanded: card.expanded
            onToggled: card.expanded = !card.expanded
        }
    }
}
