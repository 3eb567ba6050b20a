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
                // The kit's metric pills in grey: 14 pt, 500, lines of 1.25.
                UIPill {
                    objectName: "ownerPill"
                    visible: !!row.item.owner; label: "Owner: " + (row.item.owner || "")
                    variant: "metric"; backgroundColor: Colors.background; borderColor: Colors.border; textColor: Colors.textTertiary
                    textStyle: ({ fontSize: 14, fontWeight: 500, height: 1.25 })
                }
                UIPill {
                    objectName: "duePill"
                    visible: !!row.item.due; label: "Due: " + (row.item.due || "")
                    variant: "metric"; backgroundColor: Colors.background; borderColor: Colors.border; textColor: Colors.textTertiary
                    textStyle: ({ fontSize: 14, fontWeight: 500, height: 1.25 })
                }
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
                    // Confidence: high green, medium blue, low red; severity: high strong amber,
                    // medium light amber; anything else grey.
                    delegate: InsightGreyPill {
                        required property var modelData
                        readonly property bool severity: modelData.kind === "severity"
                        objectName: "semanticPill_" + modelData.kind
                        label: modelData.label
                        fill: modelData.level === "high" ? (severity ? Colors.warningSurface : Colors.successSurface)
                            : modelData.level === "medium" ? (severity ? Colors.severityMediumSurface : Colors.accentSurface)
                            : (modelData.level === "low" && !severity ? Colors.negativeSurface : Colors.background)
                        outline: severity ? (modelData.level === "high" || modelData.level === "medium" ? Colors.warning : Colors.border)
                               : modelData.level === "high" ? Colors.successBorder
                               : modelData.level === "medium" ? Colors.accentBorder
                               : modelData.level === "low" ? Colors.dangerBorder : Colors.border
                        ink: severity ? Colors.textTertiary
                           : modelData.level === "high" ? Colors.successText
                           : modelData.level === "medium" ? Colors.accent
                           : modelData.level === "low" ? Colors.negative : Colors.textTertiary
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
