import QtQuick
import Mirel
import "../../ui_kit"

// One "connect your tools" row: the tool's 16-pt icon, its title and, at the end, the pill, or a
// small spinner while the tool's action runs. `row` is one of the rows of `integrations` (an
// IntegrationsModel); a tap on the row or the pill asks the model to act for that tool, which it
// ignores while the tool is busy.
Item {
    id: root

    property var row: ({})
    property QtObject integrations

    readonly property string key: row.key || ""
    readonly property bool busy: !!row.busy

    objectName: "toolRow_" + key
    implicitWidth: 16 + icon.width + 12 + title.implicitWidth + 12 + 50 + 16
    implicitHeight: 48

    function activate() {
        if (root.integrations)
            root.integrations.activate(root.key)
    }

    MouseArea {
        id: rowArea
        objectName: "toolRowArea_" + root.key
        anchors.fill: parent
        enabled: !root.busy
        cursorShape: Qt.PointingHandCursor
        onClicked: root.activate()
    }

    SvgIcon {
        id: icon
        objectName: "toolIcon_" + root.key
        name: root.row.icon || ""
        size: 16
        x: 16
        anchors.verticalCenter: parent.verticalCenter
    }

    InterText {
        id: title
        objectName: "toolTitle_" + root.key
        text: root.row.title || ""
        fontSize: 16
        color: Colors.textPrimary
        wrapMode: Text.NoWrap
        elide: Text.ElideRight
        anchors.left: icon.right
        anchors.leftMargin: 12
        anchors.right: trailing.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
    }

    Item {
        id: trailing
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        width: root.busy ? spinner.width : pill.implicitWidth
        height: root.busy ? spinner.height : pill.implicitHeight

        ProfileActionButton {
            id: pill
            objectName: "toolPill_" + root.key
            anchors.fill: parent
            visible: !root.busy
            label: root.row.label || ""
            backgroundColor: root.row.fill || "transparent"
            textColor: root.row.textColor || "transparent"
            borderColor: root.row.borderColor || "transparent"
            onClicked: root.activate()
        }

        CircularProgress {
            id: spinner
            objectName: "toolSpinner_" + root.key
            visible: root.busy
            width: 20
            height: 20
            strokeWidth: 2
            color: Colors.textPrimary
        }
    }
}
