import QtQuick
import Mirel
import "../../ui_kit"

// BarWithStatus: a space's momentum, drawn from the map of `presentMomentumBar(...)`: a 4 pt bar
// filled by the percentage, then the status icon and text with the momentum pill at the right.
Column {
    id: root
    property var bar: ({})
    readonly property var b: bar ? bar : ({})

    spacing: 12

    Rectangle {
        objectName: "momentumTrack"
        width: root.width
        height: 4
        radius: 16
        color: Colors.border
        Rectangle {
            objectName: "momentumFill"
            width: parent.width * (root.b.fill !== undefined ? root.b.fill : 0.5)
            height: parent.height
            radius: 16
            color: root.b.barColor !== undefined ? root.b.barColor : "#FF25D366"
        }
    }

    Item {
        width: root.width
        height: Math.max(statusRow.implicitHeight, pill.implicitHeight)
        Row {
            id: statusRow
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            SvgIcon {
                objectName: "momentumIcon"
                anchors.verticalCenter: parent.verticalCenter
                name: root.b.icon !== undefined ? root.b.icon : ""
                size: 16
            }
            InterText {
                objectName: "momentumStatus"
                anchors.verticalCenter: parent.verticalCenter
                fontSize: 14
                fontWeight: 500
                wrapMode: Text.NoWrap
                color: root.b.barColor !== undefined ? root.b.barColor : Colors.statusBar
                text: root.b.statusText !== undefined ? root.b.statusText : ""
            }
        }
        Rectangle {
            id: pill
            objectName: "momentumPill"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: pillText.implicitWidth + 12
            implicitHeight: pillText.implicitHeight + 8
            width: implicitWidth
            height: implicitHeight
            radius: 32
            border.width: 1
            border.color: root.b.pillBorder !== undefined ? root.b.pillBorder : "#2925D366"
            color: root.b.pillFill !== undefined ? root.b.pillFill : "#0A25D366"
            InterText {
                id: pillText
                objectName: "momentumPillText"
                anchors.centerIn: parent
                fontSize: 12
                fontWeight: 500
                wrapMode: Text.NoWrap
                color: root.b.pillColor !== undefined ? root.b.pillColor : Colors.statusBar
                text: root.b.pillText !== undefined ? root.b.pillText : ""
            }
        }
    }
}
