import QtQuick
import Mirel
import "../../ui_kit"

// The TL;DR card: "TLDR" with the confidence pill, the summary (bold and italic runs, written by
// the model into Qt's own HTML), and the Frame/Reframe button.
InsightCard {
    id: card
    property var tldr: ({})
    signal evidenceRequested()
    signal frameRequested()

    // The confidence pill's fill, outline and text: green, blue or red by level.
    readonly property var colors: tldr.confidenceLevel === "high" ? [Colors.successSurface, Colors.successBorder, Colors.successText]
                                : tldr.confidenceLevel === "medium" ? [Colors.accentSurface, Colors.accentBorder, Colors.accent]
                                : [Colors.negativeSurface, Colors.dangerBorder, Colors.negative]
    implicitHeight: column.implicitHeight + 32

    Column {
        id: column
        x: 16; y: 16
        width: card.width - 32
        spacing: 8
        Item {
            width: column.width
            height: Math.max(tldrLabel.implicitHeight, pill.height)
            InterText {
                id: tldrLabel
                text: "TLDR"
                fontSize: 18
                fontWeight: 600
                lineHeightMultiple: 1.3
                color: Colors.textPrimary
                anchors.verticalCenter: parent.verticalCenter
            }
            // The kit's metric pill: the level's icon and label; with evidence it opens it.
            UIPill {
                id: pill
                objectName: "tldrConfidence"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                variant: "metric"
                icon: card.tldr.confidenceIcon || ""
                label: card.tldr.confidenceLabel || ""
                backgroundColor: card.colors[0]
                borderColor: card.colors[1]
                textColor: card.colors[2]
                HoverHandler { id: pillHover; enabled: !!card.tldr.hasEvidence; cursorShape: Qt.PointingHandCursor }
                TapHandler { enabled: !!card.tldr.hasEvidence; onTapped: card.evidenceRequested() }
                ToolTipText { visible: pillHover.hovered; text: "Evidence" }
            }
        }
        Text {
            objectName: "tldrBody"
            width: column.width
            wrapMode: Text.Wrap
            // Qt's export of a document the runs were inserted into as text.
            textFormat: Text.RichText
            text: card.tldr.html || ""
            font.family: "Inter"
            font.pixelSize: 14
            font.weight: 500
            lineHeight: 1.35
            color: Colors.textPrimary
        }
        Rectangle {
            objectName: "tldrFrameButton"
            width: frameRow.implicitWidth + 32
            height: frameText.implicitHeight + 16
            radius: height / 2
            color: Colors.textPrimary
            Row {
                id: frameRow
                anchors.centerIn: parent
                spacing: 6
                SvgIcon {
                    objectName: "tldrFrameIcon"
                    anchors.verticalCenter: parent.verticalCenter
                    name: card.tldr.frameIcon || ""
                    size: 16
                    color: Colors.textOnColor
                }
                InterText {
                    id: frameText
                    anchors.verticalCenter: parent.verticalCenter
                    text: card.tldr.frameLabel || "Frame"
                    fontSize: 14
                    fontWeight: 500
                    color: Colors.textOnColor
                }
            }
            TapHandler { onTapped: card.frameRequested() }
        }
    }
}
