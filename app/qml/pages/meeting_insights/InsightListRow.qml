import QtQuick
import Mirel
import "../../ui_kit"

// One item of a list section: icon, text, the owner/due pills and the evidence chip; the
// evidence panel (semantic pills, then the quotes) below while open.
Column {
    id: row
    property var item: ({})
    property string icon
    property bool evidenceOpen: false
    readonly property var evidence: item.evidence || []
    spacing: 8

    Row {
        width: row.width
        spacing: 12
        SvgIcon { name: row.icon; size: 20; color: Colors.textPrimary; y: 2 }
        Column {
            width: row.width - 32
            spacing: 8
            InterText {
                objectName: "insightItemText"
                width: parent.width
                text: row.item.text || ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                fontSize: 14
                color: Colors.textPrimary
            }
            Flow {
                width: parent.width
                spacing: 8
                visible: !!row.item.owner || !!row.item.due || row.evidence.length > 0
                InsightGreyPill { visible: !!row.item.owner; label: "Owner: " + (row.item.owner || "") }
                InsightGreyPill { visible: !!row.item.due; label: "Due: " + (row.item.due || "") }
                InsightGreyPill {
                    objectName: "evidenceChip"
                    visible: row.evidence.length > 0
                    label: row.evidenceOpen ? "Hide evidence" : "Evidence (" + row.evidence.length + ")"
                    TapHandler { onTapped: row.evidenceOpen = !row.evidenceOpen }
                }
            }
        }
    }
    Rectangle {
        objectName: "evidencePanel"
        visible: row.evidenceOpen
        width: row.width
        height: visible ? panel.implicitHeight + 20 : 0
        radius: 8
        border.width: 1
        border.color: Colors.border
        Column {
            id: panel
            x: 12; y: 10
            width: parent.width - 24
            spacing: 6
            Flow {
                width: parent.width
                spacing: 8
                Repeater {
                    model: row.item.semanticPills || []
                    delegate: InsightGreyPill {
                        required property var modelData
                        label: modelData.label
                        fill: modelData.level === "high" ? (modelData.kind === "severity" ? Colors.warningSurface : Colors.successSurface)
                            : modelData.level === "medium" ? (modelData.kind === "severity" ? "#FFFAF2EA" : Colors.accentSurface)
                            : (modelData.level === "low" && modelData.kind === "confidence" ? Colors.negativeSurface : Colors.background)
                    }
                }
            }
            Repeater {
                model: row.evidence
                delegate: InterText {
                    required property var modelData
                    width: panel.width
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    fontSize: 13
                    color: Colors.textTertiary
                    text: [modelData.speaker, modelData.timestamp].filter(s => s.length > 0).join(" · ")
                          + (modelData.speaker || modelData.timestamp ? "\n" : "") + modelData.text
                }
            }
        }
    }
}
