import QtQuick
import Mirel
import "../../ui_kit"

// A list section: title, count badge and (classic insights) an edit button; the first 2 items
// while collapsed, with "Show <n> more" below when there are more; each item with its type icon,
// owner and due pills, and an evidence chip that opens the item's evidence panel.
InsightCard {
    id: card
    property var section: ({})
    property bool editable: false
    property bool expanded: false
    // The items whose evidence is open, by index; kept by the page across new answers.
    property var openEvidence: ({})
    signal editRequested()

    readonly property var items: section.items || []
    implicitHeight: column.implicitHeight + 32

    Column {
        id: column
        x: 16; y: 16
        width: card.width - 32
        spacing: 8
        Item {
            width: column.width
            height: 28
            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12
                InterText {
                    objectName: "insightListTitle"
                    text: card.section.title || ""
                    textFormat: Text.PlainText
                    // The theme's large label: 16, 500, lines of 1.25.
                    fontSize: 16
                    fontWeight: 500
                    lineHeightMultiple: 1.25
                    color: Colors.textPrimary
                    width: Math.min(implicitWidth, column.width - 80)
                    elide: Text.ElideRight
                }
                Rectangle {
                    width: countText.implicitWidth + 12
                    height: 20
                    radius: 10
                    color: Colors.background
                    InterText { id: countText; anchors.centerIn: parent; text: card.items.length; fontSize: 12; color: Colors.textTertiary }
                }
            }
            Rectangle {
                objectName: "insightListEdit"
                visible: card.editable
                anchors.right: parent.right
                width: 28; height: 28; radius: 14
                color: Colors.background
                SvgIcon { anchors.centerIn: parent; name: "assets/images/pen-tool-02.svg"; size: 16; color: Colors.textPrimary }
                TapHandler { onTapped: card.editRequested() }
            }
        }
        Repeater {
            model: card.expanded ? card.items : card.items.slice(0, 2)
            delegate: InsightListRow {
                required property var modelData
                required property int index
                objectName: "insightListItem_" + index
                width: column.width
                item: modelData
                icon: card.section.icon || ""
                evidenceOpen: !!card.openEvidence[index]
                onEvidenceOpenChanged: card.openEvidence[index] = evidenceOpen
            }
        }
        InsightShowMoreToggle {
            objectName: "insightListToggle"
            visible: card.items.length > 2
            expanded: card.expanded
            hiddenCount: card.items.length - 2
            onToggled: card.expanded = !card.expanded
        }
    }
}
