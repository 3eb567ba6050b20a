import QtQuick
import Mirel
import "../../ui_kit"

// InsightMetricPills: one metric pill per count above 0, in the order action items, risks,
// decisions ("<n> action items", "<n> risks", "<n> decision"), 8 pt apart in a wrap; nothing
// when all three are 0. A pill whose action is given (a function) is tappable.
Flow {
    id: pills
    property int actionItems: 0
    property int risks: 0
    property int decisions: 0
    property var onActionItemsTap: null
    property var onRisksTap: null
    property var onDecisionsTap: null

    readonly property var entries: MeetingCardRules.metricPills(actionItems, risks, decisions)

    function actionOf(kind) {
        if (kind === "actionItems") return onActionItemsTap
        if (kind === "risks") return onRisksTap
        return onDecisionsTap
    }

    spacing: 8
    visible: entries.length > 0

    Repeater {
        model: pills.entries
        delegate: UIPill {
            id: pill
            required property var modelData
            readonly property var action: pills.actionOf(modelData.kind)
            objectName: "metricPill_" + modelData.kind
            variant: "metric"
            icon: modelData.icon
            label: modelData.text
            verticalPadding: 4
            MouseArea {
                anchors.fill: parent
                enabled: typeof pill.action === "function"
                cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                onClicked: pill.action()
            }
        }
    }
}
